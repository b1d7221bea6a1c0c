// Byte-level input shared by the readers, served from a cache of windows.
#include "detect/reader_io.h"

#include <cerrno>
#include <climits>
#include <cstring>

const char* const progname = "lumbo";

namespace {

// Aligned windows of the file. Eight of 4 KB hold a disk image's directory
// track beside the blocks of the file being measured, and a sequential walk
// reads each window once; memory does not grow with the file.
const uint64_t window_size = 4096;
const size_t window_count = 8;

struct window {
    uint64_t start;
    size_t length;  // short of window_size only at the end of the file
    uint64_t last_use;
    bool valid;
    uint8_t bytes[window_size];
};

struct input_state {
    FILE* file;
    uint64_t position;
    // Where the stream itself stands, so that a sequential fill needs no seek.
    uint64_t stream_position;
    bool stream_position_known;
    bool ended;
    int error;  // errno of the last failed system call, 0 for none
    uint64_t clock;
    window windows[window_count];
};

input_state input;

void use(FILE* f) {
    if (input.file != f) begin_input(f);
}

// Fills a window with the file's bytes from `start` on.
void fill(window& w, uint64_t start) {
    w.valid = true;
    w.start = start;
    w.length = 0;
    FILE* f = input.file;
    if (!input.stream_position_known || input.stream_position != start) {
        errno = 0;
        if (start > static_cast<uint64_t>(LONG_MAX) ||
            fseek(f, static_cast<long>(start), SEEK_SET) != 0) {
            // Seeking past the end of a memory stream fails: nothing there.
            input.error = errno == EINVAL ? 0 : errno;
            input.stream_position_known = false;
            return;
        }
    }
    errno = 0;
    w.length = fread(w.bytes, 1, window_size, f);
    input.stream_position = start + w.length;
    input.stream_position_known = true;
    if (ferror(f)) {
        input.error = errno != 0 ? errno : EIO;
        clearerr(f);
        input.stream_position_known = false;
        // A window that failed is not kept: the next read tries again.
        w.valid = false;
    }
}

// The window holding `position`, filled if need be.
window& window_at(uint64_t position) {
    const uint64_t start = position - position % window_size;
    window* oldest = &input.windows[0];
    for (window& w : input.windows) {
        if (w.valid && w.start == start) {
            w.last_use = ++input.clock;
            return w;
        }
        if (!w.valid || w.last_use < oldest->last_use) oldest = &w;
    }
    fill(*oldest, start);
    oldest->last_use = ++input.clock;
    return *oldest;
}

}  // namespace

void begin_input(FILE* f) {
    input.file = f;
    for (window& w : input.windows) w.valid = false;
    const long here = ftell(f);
    input.position = here > 0 ? static_cast<uint64_t>(here) : 0;
    input.stream_position = input.position;
    input.stream_position_known = here >= 0;
    input.ended = false;
    input.error = 0;
}

bool seek_to(FILE* f, uint32_t offset) {
    use(f);
    input.position = offset;
    input.ended = false;
    input.error = 0;
    return true;
}

size_t read_some(FILE* f, void* buffer, size_t n) {
    use(f);
    input.error = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const window& w = window_at(input.position);
        const uint64_t offset = input.position - w.start;
        if (offset >= w.length) break;
        size_t take = w.length - static_cast<size_t>(offset);
        if (take > n - done) take = n - done;
        memcpy(out + done, w.bytes + offset, take);
        done += take;
        input.position += take;
    }
    if (done < n) input.ended = true;
    return done;
}

bool read_exact(FILE* f, void* buffer, size_t n) {
    return read_some(f, buffer, n) == n;
}

int read_byte(FILE* f) {
    uint8_t c;
    return read_some(f, &c, 1) == 1 ? c : EOF;
}

void unread_byte(FILE* f) {
    use(f);
    if (input.position > 0) --input.position;
}

uint32_t read_position(FILE* f) {
    use(f);
    return input.position > UINT32_MAX ? UINT32_MAX
                                        : static_cast<uint32_t>(input.position);
}

bool input_ended(FILE* f) {
    use(f);
    return input.ended;
}

long file_size(FILE* f) {
    use(f);
    input.stream_position_known = false;
    errno = 0;
    if (fseek(f, 0, SEEK_END) != 0) {
        input.error = errno;
        return -1;
    }
    const long size = ftell(f);
    if (size < 0) input.error = errno;
    return size;
}

void report_io_failure(FILE* f) {
    use(f);
    // A short read with no error behind it is the end of the file; errno may
    // hold a stale value then (from the ".sda" retry, say), so it is not used.
    if (input.error != 0) {
        fprintf(stderr, "%s: %s\n", progname, strerror(input.error));
    } else {
        fprintf(stderr, "%s: Unexpected end of file\n", progname);
    }
}
