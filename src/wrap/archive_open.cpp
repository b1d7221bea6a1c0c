// Opening wrappers: the filters and formats offered to libarchive's
// bidding, and the callbacks that serve it the bytes.
#include "wrap/archive_open.h"

#include <cerrno>
#include <cstring>

#include "detect/detect.h"
#include "io/input.h"
#include "wrap/archive_library.h"
#include "wrap/decoder_memory.h"
#include "wrap/wrap_messages.h"
#include "wrap/zip_directory.h"

namespace {

// libarchive is served the bytes the input has at hand, without a copy;
// they stay valid until the next read, as libarchive asks.
la_ssize_t source_read(archive* a, void* data, const void** buffer) {
    input& in = *static_cast<input*>(data);
    size_t n = 0;
    const uint8_t* bytes = bytes_at_hand(in, n);
    if (n == 0) {
        if (input_error(in) == 0) return 0;
        la::set_error(a, input_error(in), "%s", strerror(input_error(in)));
        return -1;
    }
    *buffer = bytes;
    skip_bytes(in, n);
    return static_cast<la_ssize_t>(n);
}

la_int64_t source_seek(archive*, void* data, la_int64_t offset, int whence) {
    input& in = *static_cast<input*>(data);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(read_position(in));
    if (whence == SEEK_END) base = input_size(in);
    if (base < 0 || offset < -base) return ARCHIVE_FATAL;
    seek_to(in, static_cast<input_offset>(base + offset));
    return static_cast<la_int64_t>(read_position(in));
}

la_int64_t source_skip(archive*, void* data, la_int64_t request) {
    input& in = *static_cast<input*>(data);
    const int64_t size = input_size(in);
    const input_offset position = read_position(in);
    if (request <= 0 || size < 0 || position >= static_cast<uint64_t>(size)) return 0;
    const uint64_t left = static_cast<uint64_t>(size) - position;
    const uint64_t step = static_cast<uint64_t>(request) < left ? static_cast<uint64_t>(request) : left;
    seek_to(in, position + step);
    return static_cast<la_int64_t>(step);
}

// The compression filters libarchive runs itself. lrzip, grzip and lzop
// are left out, and so is any filter this libarchive would run as an
// outside program: a listing starts no programs.
using support_call = decltype(archive_library::read_support_filter_gzip) archive_library::*;
const support_call filters[] = {
    &archive_library::read_support_filter_bzip2, &archive_library::read_support_filter_compress,
    &archive_library::read_support_filter_gzip,  &archive_library::read_support_filter_lz4,
    &archive_library::read_support_filter_lzip,  &archive_library::read_support_filter_lzma,
    &archive_library::read_support_filter_xz,    &archive_library::read_support_filter_zstd,
    &archive_library::read_support_filter_uu,    &archive_library::read_support_filter_rpm,
};

void add_filters(const archive_library& lib, archive* a) {
    archive_handle trial;
    for (support_call add : filters) {
        trial.reset(lib.read_new());
        if (trial.a && (lib.*add)(trial.a) == ARCHIVE_OK) (lib.*add)(a);
    }
}

// The archive formats libarchive reads, but for LHA: lumbo reads LHA
// archives itself, and one it does not know (too short, damaged) is no
// wrapper either. mtree is left out too: it describes files on a disk and
// holds no data of its own, and any text whose first line is one word reads
// as one.
const support_call formats[] = {
    &archive_library::read_support_format_7zip,    &archive_library::read_support_format_ar,
    &archive_library::read_support_format_cab,     &archive_library::read_support_format_cpio,
    &archive_library::read_support_format_empty,   &archive_library::read_support_format_iso9660,
    &archive_library::read_support_format_rar,     &archive_library::read_support_format_rar5,
    &archive_library::read_support_format_tar,     &archive_library::read_support_format_warc,
    &archive_library::read_support_format_xar,
};

// The smallest central directory entry: its 46 bytes without a name.
const uint64_t smallest_directory_entry = 46;

// Whether `source` is a zip whose central directory passes the bound. A
// file too small to hold a directory that large is not looked at.
bool directory_too_large(input& source, const zip_directory_bound& bound) {
    const int64_t size = input_size(source);
    const uint64_t fewest = bound.entries < UINT64_MAX / smallest_directory_entry
                                ? bound.entries * smallest_directory_entry
                                : UINT64_MAX;
    if (size < 0 || static_cast<uint64_t>(size) < (fewest < bound.bytes ? fewest : bound.bytes)) {
        return false;
    }
    zip_directory_size directory{0, 0};
    if (!read_zip_directory_size(source, directory)) return false;
    return directory.entries > bound.entries || directory.bytes > bound.bytes;
}

// Opens `source` with the compression filters and, unless `raw_only`,
// every archive format, and reads the first member's header. Returns the
// header's result, or `failed_open` when no filter could start.
const int failed_open = ARCHIVE_FATAL - 1;

int open_as(archive_handle& h, input& source, archive_entry*& entry, bool raw_only,
            bool& packed, const zip_directory_bound& bound) {
    packed = false;
    const archive_library* lib = archive_calls();
    if (!lib) return failed_open;
    h.reset(lib->read_new());
    archive* a = h.a;
    if (!a) return failed_open;
    add_filters(*lib, a);
    if (!raw_only) {
        for (support_call add : formats) (lib->*add)(a);
        if (directory_too_large(source, bound)) {
            lib->read_support_format_zip_streamable(a);
        } else {
            lib->read_support_format_zip(a);
        }
    }
    lib->read_support_format_raw(a);
    seek_to(source, 0);
    lib->read_set_read_callback(a, source_read);
    if (input_size(source) >= 0) lib->read_set_seek_callback(a, source_seek);
    lib->read_set_skip_callback(a, source_skip);
    lib->read_set_callback_data(a, &source);
    const int opened = lib->read_open1(a);
    packed = lib->filter_count(a) > 1;
    if (opened != ARCHIVE_OK) return failed_open;
    return lib->read_next_header(a, &entry);
}

// True when the unpacked stream of `source` begins as a Commodore file.
bool stream_is_commodore(input& source) {
    archive_handle h;
    archive_entry* entry = nullptr;
    bool packed = false;
    const int r = open_as(h, source, entry, true, packed, zip_directory_limit);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return false;
    uint8_t head[32];
    size_t n = 0;
    while (n < sizeof head) {
        const la_ssize_t got = la::read_data(h.a, head + n, sizeof head - n);
        if (got <= 0) break;
        n += static_cast<size_t>(got);
    }
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, head, n);
    return probe_kind(*in, nullptr) != KIND_UNKNOWN;
}

bool stream_family(int family) {
    return family == ARCHIVE_FORMAT_RAW || family == ARCHIVE_FORMAT_EMPTY;
}

// Decoders that hold less than this are not counted.
const uint64_t large_decoder = uint64_t{4} << 20;

// Takes what a decoder will hold, if it is large, from the run's account.
void take_decoder_memory(archive_handle& h, uint64_t memory, member_budget& decoders,
                         decoder_turn turn) {
    if (memory < large_decoder) return;
    h.decoders = &decoders;
    h.decoder_memory =
        turn == decoder_turn::wait ? decoders.wait_for_decoder(memory) : decoders.take_decoder(memory);
}

}  // namespace

int format_family(archive* a) {
    return la::format(a) & ARCHIVE_FORMAT_BASE_MASK;
}

std::string error_text(archive* a) {
    const char* text = la::error_string(a);
    std::string error = text ? text : "";
    // Some of libarchive's texts end in a line end; a message is one line.
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    return error.empty() ? text_damaged : error;
}

// Opens `source` and reads the first member's header. Only a format of
// libarchive's or a compression filter makes a wrapper.
opening open_wrapper(archive_handle& h, input& source, archive_entry*& entry,
                     std::string& error, const zip_directory_bound& bound,
                     member_budget* decoders, decoder_turn turn) {
    // Without libarchive no file can be told a wrapper or not: each is told so.
    const char* why = nullptr;
    if (!archive_calls(&why)) {
        error = std::string("libarchive cannot be loaded: ") + (why ? why : "");
        return opening::broken;
    }
    uint64_t header = 0, memory = 0;
    if (read_7z_header_size(source, header)) {
        if (header > sevenzip_header_limit) {
            error = text_7z_header_too_large(sevenzip_header_limit);
            return opening::broken;
        }
        memory = header * sevenzip_memory_per_header_byte;
    } else if (!read_xz_dictionary(source, memory)) {
        memory = 0;
    }
    if (decoders) take_decoder_memory(h, memory, *decoders, turn);
    bool packed = false;
    int r = open_as(h, source, entry, false, packed, bound);
    if (r == failed_open) {
        error = h.a ? error_text(h.a) : strerror(ENOMEM);
        return packed ? opening::broken : opening::not_wrapper;
    }
    int family = format_family(h.a);
    // Behind a filter, a Commodore file is one stream, even where an archive
    // format of libarchive's takes it: tar takes the zero blocks that many
    // disk images begin with for an empty archive.
    if (packed && !stream_family(family) && (r == ARCHIVE_EOF || stream_is_commodore(source))) {
        r = open_as(h, source, entry, true, packed, bound);
        if (r == failed_open) {
            error = h.a ? error_text(h.a) : strerror(ENOMEM);
            return opening::broken;
        }
        family = format_family(h.a);
    }
    const bool stream = stream_family(family);
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
        return stream && !packed ? opening::not_wrapper : opening::wrapper;
    }
    if (r == ARCHIVE_EOF) {
        return packed || (family != 0 && !stream) ? opening::empty : opening::not_wrapper;
    }
    error = error_text(h.a);
    return packed || (family != 0 && !stream) ? opening::broken : opening::not_wrapper;
}

