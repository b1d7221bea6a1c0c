// Input from a descriptor through a cache of windows, or from memory.
#include "io/input.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Fills a window with the file's bytes from `start` on; a window that
// failed is not kept, so the next read tries again. A file of known size is
// not asked for bytes past its end.
void fill_window(input& in, input_window& w, input_offset start) {
    w.valid = true;
    w.start = start;
    w.length = 0;
    size_t want = input_window_size;
    if (in.file_size_ >= 0) {
        const input_offset size = static_cast<input_offset>(in.file_size_);
        want = start >= size ? 0 : size - start < want ? static_cast<size_t>(size - start) : want;
    }
    while (w.length < want) {
        const ssize_t n = pread(in.fd_, w.bytes + w.length, want - w.length,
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

// The window holding `position`, filled if need be: into an empty window
// while there is one, else over the least recently used.
input_window& window_at(input& in, input_offset position) {
    const input_offset start = position - position % input_window_size;
    std::unique_ptr<input_window>* spare = nullptr;
    for (size_t i = 0; i < input_window_count; ++i) {
        std::unique_ptr<input_window>& slot = in.windows_[i];
        if (!slot) {
            // An empty slot is taken before any window is overwritten.
            if (!spare || *spare) spare = &slot;
            continue;
        }
        input_window& w = *slot;
        if (w.valid && w.start == start) {
            w.last_use = ++in.clock_;
            return w;
        }
        const input_window* s = spare ? spare->get() : nullptr;
        const bool better = !spare || (s && s->valid && (!w.valid || w.last_use < s->last_use));
        if (better) spare = &slot;
    }
    if (!*spare) spare->reset(new input_window);
    input_window& w = **spare;
    fill_window(in, w, start);
    w.last_use = ++in.clock_;
    return w;
}

namespace {

void reset(input& in) {
    seek_to(in, 0);
    set_read_map(in, nullptr);
}

}  // namespace

void input_from_file(input& in, int fd, int64_t size, input_offset start) {
    reset(in);
    in.fd_ = fd;
    in.memory_ = nullptr;
    in.memory_size_ = 0;
    // A size of 0 is asked of the file again when needed: the files of /proc
    // tell it whatever they hold.
    in.file_size_ = size > 0 ? size : -1;
    // Each file starts with no windows: none of them is taken for the last
    // file's.
    in.clock_ = 0;
    for (std::unique_ptr<input_window>& w : in.windows_) w.reset();
    in.position_ = start;
}

void input_from_fd(input& in, int fd) {
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t here = lseek(fd, 0, SEEK_CUR);
    input_from_file(in, fd, regular ? static_cast<int64_t>(st.st_size) : -1,
                    here > 0 ? static_cast<input_offset>(here) : 0);
}

void input_from_memory(input& in, const uint8_t* data, size_t size) {
    reset(in);
    in.fd_ = -1;
    in.memory_ = data;
    in.memory_size_ = size;
    in.file_size_ = -1;
    for (std::unique_ptr<input_window>& w : in.windows_) w.reset();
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
    if (in.file_size_ >= 0) return in.file_size_;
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

void share_helpers(input& in, member_helpers* helpers) { in.helpers_ = helpers; }

member_helpers* input_helpers(const input& in) { return in.helpers_; }
