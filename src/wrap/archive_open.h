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

// Frees the archive it holds.
struct archive_handle {
    archive* a = nullptr;
    archive_handle() = default;
    archive_handle(const archive_handle&) = delete;
    archive_handle& operator=(const archive_handle&) = delete;
    void reset(archive* fresh) {
        if (a) archive_read_free(a);
        a = fresh;
    }
    ~archive_handle() { reset(nullptr); }
};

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
opening open_wrapper(archive_handle& h, input& source, archive_entry*& entry,
                     std::string& error,
                     const zip_directory_bound& bound = zip_directory_limit);

// The format of what libarchive opened, without its variant.
int format_family(archive* a);

// libarchive's text for its last failure.
std::string error_text(archive* a);
