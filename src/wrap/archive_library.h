// libarchive, loaded the first time a file is tried as a wrapper. Most
// listings are of Commodore files alone, and loading libarchive with the
// libraries it brings (libxml2 and ICU among them) would cost every run
// some 1.4 ms and 1.3 MB of resident memory before its first file.
#pragma once

#include <archive.h>
#include <archive_entry.h>

// The calls lumbo makes, each `name` standing for libarchive's
// `archive_name`.
#define LUMBO_ARCHIVE_CALLS(X)                                                                   \
    X(read_new) X(read_free) X(read_open1) X(read_next_header) X(read_data)                     \
    X(read_set_read_callback) X(read_set_seek_callback) X(read_set_skip_callback)               \
    X(read_set_callback_data) X(filter_count) X(filter_bytes) X(format) X(error_string)         \
    X(set_error) X(entry_size) X(entry_size_is_set) X(entry_sparse_reset) X(entry_sparse_next)  \
    X(entry_pathname_utf8) X(entry_pathname) X(entry_filetype) X(entry_is_encrypted)            \
    X(read_support_filter_bzip2) X(read_support_filter_compress) X(read_support_filter_gzip)    \
    X(read_support_filter_lz4) X(read_support_filter_lzip) X(read_support_filter_lzma)          \
    X(read_support_filter_xz) X(read_support_filter_zstd) X(read_support_filter_uu)             \
    X(read_support_filter_rpm) X(read_support_format_7zip) X(read_support_format_ar)            \
    X(read_support_format_cab) X(read_support_format_cpio) X(read_support_format_empty)         \
    X(read_support_format_iso9660) X(read_support_format_rar) X(read_support_format_rar5)       \
    X(read_support_format_tar) X(read_support_format_warc) X(read_support_format_xar)           \
    X(read_support_format_zip) X(read_support_format_zip_streamable) X(read_support_format_raw)

struct archive_library {
#define LUMBO_ARCHIVE_MEMBER(name) decltype(&::archive_##name) name;
    LUMBO_ARCHIVE_CALLS(LUMBO_ARCHIVE_MEMBER)
#undef LUMBO_ARCHIVE_MEMBER
};

// The calls, loaded once for the process whichever thread asks first, or
// null when libarchive cannot be loaded; `why` then receives the loader's
// text.
const archive_library* archive_calls(const char** why = nullptr);

// The calls by their libarchive names, for an archive the library opened.
namespace la {
#define LUMBO_ARCHIVE_FORWARD(name)                                                   \
    template <typename... Args>                                                       \
    inline auto name(Args... args) -> decltype(archive_calls()->name(args...)) {      \
        return archive_calls()->name(args...);                                        \
    }
LUMBO_ARCHIVE_CALLS(LUMBO_ARCHIVE_FORWARD)
#undef LUMBO_ARCHIVE_FORWARD
}  // namespace la
