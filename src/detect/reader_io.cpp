// Byte-level helpers shared by the readers.
#include "detect/reader_io.h"

#include <cerrno>
#include <climits>
#include <cstring>

const char* const progname = "lumbo";

bool seek_to(FILE* f, uint32_t offset) {
    // Clear a stale end-of-file mark so that a later failure is told right.
    clearerr(f);
    if (offset > static_cast<uint32_t>(LONG_MAX)) {
        errno = EINVAL;
        return false;
    }
    errno = 0;
    return fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
}

bool read_exact(FILE* f, void* buffer, size_t n) {
    return read_some(f, buffer, n) == n;
}

size_t read_some(FILE* f, void* buffer, size_t n) {
    if (n == 0) return 0;
    errno = 0;
    return fread(buffer, 1, n, f);
}

long file_size(FILE* f) {
    if (fseek(f, 0, SEEK_END) != 0) return -1;
    return ftell(f);
}

void report_io_failure(FILE* f) {
    // A short read with no error behind it is the end of the file; errno may
    // still hold a stale value then (from the ".sda" retry, say).
    if (feof(f) && !ferror(f)) {
        fprintf(stderr, "%s: Unexpected end of file\n", progname);
    } else if (errno != 0) {
        fprintf(stderr, "%s: %s\n", progname, strerror(errno));
    } else {
        fprintf(stderr, "%s: Unexpected end of file\n", progname);
    }
}
