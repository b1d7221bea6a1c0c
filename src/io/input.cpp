// Input from a descriptor through a cache of windows, or from memory.
#include "io/input.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Fills a window with the file's bytes from `start` on; a window that
// failed is not kept, so the next read tries again.
void fill_window(input& in, input_window& w, input_offset start) {
    w.valid = true;
    w.start = start;
    w.length = 0;
    while (w.length < input_window_size) {
        const ssize_t n = pread(in.fd_, w.bytes + w.length, input_window_size - w.length,
                                static_cast<off_t>(start + w.length));
        if (n < 0) {
            if (errno == EINTR) continue;
            in.error_ = errno;
            w.valid = false;
            return;
        }
        if (n == 0) break;
        w.length += static_cast<size_t>(n);
    }
}

// The window holding `position`, filled if need be.
input_window& window_at(input& in, input_offset position) {
    const input_offset start = position - position % input_window_size;
    input_window* oldest = &in.windows_[0];
    for (size_t i = 0; i < input_window_count; ++i) {
        input_window& w = in.windows_[i];
        if (w.valid && w.start == start) {
            w.last_use = ++in.clock_;
            return w;
        }
        if (!w.valid || w.last_use < oldest->last_use) oldest = &w;
    }
    fill_window(in, *oldest, start);
    oldest->last_use = ++in.clock_;
    return *oldest;
}

namespace {

void reset(input& in) {
    seek_to(in, 0);
    set_read_map(in, nullptr);
}

}  // namespace

void input_from_fd(input& in, int fd) {
    reset(in);
    in.fd_ = fd;
    in.memory_ = nullptr;
    in.memory_size_ = 0;
    in.clock_ = 0;
    if (!in.windows_) in.windows_.reset(new input_window[input_window_count]);
    for (size_t i = 0; i < input_window_count; ++i) in.windows_[i].valid = false;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    in.position_ = here > 0 ? static_cast<input_offset>(here) : 0;
}

void input_from_memory(input& in, const uint8_t* data, size_t size) {
    reset(in);
    in.fd_ = -1;
    in.memory_ = data;
    in.memory_size_ = size;
    in.windows_.reset();
}

void seek_to(input& in, input_offset offset) {
    in.position_ = offset;
    in.ended_ = false;
    in.error_ = 0;
}

const uint8_t* bytes_at_hand(input& in, size_t& count) {
    count = 0;
    if (in.fd_ < 0) {
        if (in.position_ >= in.memory_size_) return nullptr;
        count = static_cast<size_t>(in.memory_size_ - in.position_);
        return in.memory_ + in.position_;
    }
    const input_window& w = window_at(in, in.position_);
    if (!w.valid) return nullptr;
    const input_offset offset = in.position_ - w.start;
    if (offset >= w.length) return nullptr;
    count = w.length - static_cast<size_t>(offset);
    return w.bytes + offset;
}

void skip_bytes(input& in, size_t n) {
    in.position_ += n;
}

void note_examined(input& in, input_offset offset, size_t n) {
    if (!in.read_map_ || offset >= in.memory_size_) return;
    if (n > in.memory_size_ - offset) n = static_cast<size_t>(in.memory_size_ - offset);
    memset(in.read_map_ + offset, 1, n);
}

size_t read_some(input& in, void* buffer, size_t n) {
    in.error_ = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        size_t available = 0;
        const uint8_t* p = bytes_at_hand(in, available);
        if (available == 0) break;
        const size_t take = available < n - done ? available : n - done;
        memcpy(out + done, p, take);
        note_examined(in, in.position_, take);
        done += take;
        in.position_ += take;
    }
    if (done < n) in.ended_ = true;
    return done;
}

bool read_exact(input& in, void* buffer, size_t n) {
    return read_some(in, buffer, n) == n;
}

bool read_at(input& in, input_offset offset, void* buffer, size_t n) {
    seek_to(in, offset);
    return read_exact(in, buffer, n);
}

int read_byte(input& in) {
    uint8_t c;
    return read_some(in, &c, 1) == 1 ? c : -1;
}

input_offset read_position(const input& in) { return in.position_; }

bool input_ended(const input& in) { return in.ended_; }

int input_error(const input& in) { return in.error_; }

int64_t input_size(input& in) {
    if (in.fd_ < 0) return static_cast<int64_t>(in.memory_size_);
    const off_t end = lseek(in.fd_, 0, SEEK_END);
    if (end < 0) {
        in.error_ = errno;
        return -1;
    }
    return static_cast<int64_t>(end);
}

int input_descriptor(const input& in) { return in.fd_; }

const uint8_t* input_memory(const input& in) { return in.memory_; }

void set_read_map(input& in, uint8_t* map) { in.read_map_ = map; }

void share_budget(input& in, member_budget* budget) { in.budget_ = budget; }

member_budget* input_budget(const input& in) { return in.budget_; }
