// libarchive opened on a file or on bytes in memory, and the decision
// whether what it opened is a wrapper. A wrapper is known by its content
// alone: a compression filter or an archive format of libarchive's must take
// it. libarchive's "raw" format takes any bytes, so it is allowed only behind
// a compression filter, where it gives the one stream of a compressed file.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <string>

#include "io/input.h"
#include "io/member_budget.h"
#include "wrap/archive_library.h"

// Frees the archive it holds, and gives its decoder's memory back to the
// run's account once the archive is freed.
struct archive_handle {
    archive* a = nullptr;
    member_budget* decoders = nullptr;
    uint64_t decoder_memory = 0;  // taken from `decoders`
    archive_handle() = default;
    archive_handle(const archive_handle&) = delete;
    archive_handle& operator=(const archive_handle&) = delete;
    void reset(archive* fresh) {
        if (a) la::read_free(a);
        a = fresh;
    }
    ~archive_handle() {
        reset(nullptr);
        if (decoders) decoders->give_decoder(decoder_memory);
    }
};

// How a wrapper whose decoder holds much memory (an xz dictionary, a 7z
// header) gets it from the run's account: a listing that holds none waits
// for its turn; one inside a wrapper takes it when there is room and
// otherwise goes on without.
enum class decoder_turn { wait, if_room };

// What libarchive's 7z reader may unpack of a 7z's header, which it keeps
// whole with some 90 bytes for each entry (a million entries in 4 MiB):
// past it the 7z is told and left. The decoders' account is charged this
// many bytes for each byte of the header.
const uint64_t sevenzip_header_limit = uint64_t{2} << 20;
const uint64_t sevenzip_memory_per_header_byte = 24;

// What the bytes are: no wrapper, a wrapper whose first member's header
// was read, a wrapper without members, or a wrapper damaged at its start.
enum class opening { not_wrapper, wrapper, empty, broken };

// libarchive's seeking zip reader keeps a zip's whole central directory in
// memory, some 160 bytes for each entry: past either bound the zip is read
// by its streaming reader instead, member by member from the local headers.
// Every zip a collection holds is far below them, and is read by the
// seeking reader.
struct zip_directory_bound {
    uint64_t entries;
    uint64_t bytes;
};
const zip_directory_bound zip_directory_limit{65536, uint64_t{8} << 20};

// Opens `source` (from its start, whatever its read position) and reads the
// first member's header into `entry`; `error` receives libarchive's text for
// a broken wrapper. The input serves libarchive for as long as `h` reads.
// With `decoders`, a decoder that holds much memory takes its share of the
// run's account first, as `turn` says, until `h` is freed.
opening open_wrapper(archive_handle& h, input& source, archive_entry*& entry,
                     std::string& error,
                     const zip_directory_bound& bound = zip_directory_limit,
                     member_budget* decoders = nullptr, decoder_turn turn = decoder_turn::if_room);

// The format of what libarchive opened, without its variant.
int format_family(archive* a);

// libarchive's text for its last failure.
std::string error_text(archive* a);
