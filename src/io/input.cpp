// Input from a descriptor through a cache of windows, or from memory.
#include "io/input.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Fills a window with the file's bytes from `start` on; a window that
// failed is not kept, so the next read tries again.
void fill(input& in, input_window& w, uint64_t start) {
    w.valid = true;
    w.start = start;
    w.length = 0;
    while (w.length < input_window_size) {
        const ssize_t n = pread(in.fd, w.bytes + w.length, input_window_size - w.length,
                                static_cast<off_t>(start + w.length));
        if (n < 0) {
            if (errno == EINTR) continue;
            in.error = errno;
            w.valid = false;
            return;
        }
        if (n == 0) break;
        w.length += static_cast<size_t>(n);
    }
}

// The window holding `position`, filled if need be.
input_window& window_at(input& in, uint64_t position) {
    const uint64_t start = position - position % input_window_size;
    input_window* oldest = &in.windows[0];
    for (input_window& w : in.windows) {
        if (w.valid && w.start == start) {
            w.last_use = ++in.clock;
            return w;
        }
        if (!w.valid || w.last_use < oldest->last_use) oldest = &w;
    }
    fill(in, *oldest, start);
    oldest->last_use = ++in.clock;
    return *oldest;
}

void reset(input& in) {
    in.fd = -1;
    in.memory = nullptr;
    in.memory_size = 0;
    in.position = 0;
    in.ended = false;
    in.error = 0;
    in.clock = 0;
    in.read_map = nullptr;
    for (input_window& w : in.windows) w.valid = false;
}

}  // namespace

void input_from_fd(input& in, int fd) {
    reset(in);
    in.fd = fd;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    in.position = here > 0 ? static_cast<uint64_t>(here) : 0;
}

void input_from_memory(input& in, const uint8_t* data, size_t size) {
    reset(in);
    in.memory = data;
    in.memory_size = size;
}

bool seek_to(input& in, uint32_t offset) {
    in.position = offset;
    in.ended = false;
    in.error = 0;
    return true;
}

const uint8_t* bytes_at_hand(input& in, size_t& count) {
    count = 0;
    if (in.fd < 0) {
        if (in.position >= in.memory_size) return nullptr;
        count = static_cast<size_t>(in.memory_size - in.position);
        return in.memory + in.position;
    }
    const input_window& w = window_at(in, in.position);
    if (!w.valid) return nullptr;
    const uint64_t offset = in.position - w.start;
    if (offset >= w.length) return nullptr;
    count = w.length - static_cast<size_t>(offset);
    return w.bytes + offset;
}

void skip_bytes(input& in, size_t n) {
    in.position += n;
}

void note_examined(input& in, uint64_t offset, size_t n) {
    if (!in.read_map || offset >= in.memory_size) return;
    if (n > in.memory_size - offset) n = static_cast<size_t>(in.memory_size - offset);
    memset(in.read_map + offset, 1, n);
}

size_t read_some(input& in, void* buffer, size_t n) {
    in.error = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        size_t available = 0;
        const uint8_t* p = bytes_at_hand(in, available);
        if (available == 0) break;
        const size_t take = available < n - done ? available : n - done;
        memcpy(out + done, p, take);
        note_examined(in, in.position, take);
        done += take;
        in.position += take;
    }
    if (done < n) in.ended = true;
    return done;
}

bool read_exact(input& in, void* buffer, size_t n) {
    return read_some(in, buffer, n) == n;
}

int read_byte(input& in) {
    uint8_t c;
    return read_some(in, &c, 1) == 1 ? c : -1;
}

void unread_byte(input& in) {
    if (in.position > 0) --in.position;
}

uint32_t read_position(const input& in) {
    return in.position > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(in.position);
}

bool input_ended(const input& in) {
    return in.ended;
}

long input_size(input& in) {
    if (in.fd < 0) return static_cast<long>(in.memory_size);
    const off_t size = lseek(in.fd, 0, SEEK_END);
    if (size < 0) {
        in.error = errno;
        return -1;
    }
    return size > LONG_MAX ? LONG_MAX : static_cast<long>(size);
}
