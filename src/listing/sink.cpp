// Writing the outputs' bytes to the descriptors or into memory.
#include "listing/sink.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// One write system call per 16 KB when standard output is a pipe or a file:
// few enough calls, and memory that does not grow with the listing.
const size_t out_buffer_size = 16384;

// Writes all n bytes; the errno of the failure otherwise.
int write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return 0;
}

}  // namespace

descriptor_sink::descriptor_sink(int out_fd, int err_fd, bool line_buffered)
    : out_fd_(out_fd), err_fd_(err_fd), line_buffered_(line_buffered) {
    buffer_.reserve(out_buffer_size);
}

descriptor_sink::~descriptor_sink() {
    drain();
}

void descriptor_sink::write_out(const char* data, size_t n) {
    if (n == 0 || out_error_ != 0) return;
    std::lock_guard<std::timed_mutex> lock(out_m_);
    out_error_ = write_all(out_fd_, data, n);
    out_line_end_ = data[n - 1] == '\n';
}

void descriptor_sink::drain() {
    write_out(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void descriptor_sink::write_aside(const char* data, size_t n) {
    std::lock_guard<std::mutex> lock(terminal_m_);
    erase_status();
    drain();
    write_all(err_fd_, data, n);
}

void descriptor_sink::erase_status() {
    if (!status_shown_) return;
    status_shown_ = false;
    write_all(err_fd_, "\r\x1b[K", 4);
}

void descriptor_sink::show_status(const std::string& line) {
    std::lock_guard<std::mutex> lock(terminal_m_);
    // On a terminal shared with standard output, only at the start of a
    // line (a partial line waits in the buffer, unwritten).
    if (line_buffered_ && !out_line_end_) return;
    const std::string text = "\r" + line + "\x1b[K";
    write_all(err_fd_, text.data(), text.size());
    status_shown_ = true;
}

void descriptor_sink::clear_status() {
    std::lock_guard<std::mutex> lock(terminal_m_);
    erase_status();
}

void descriptor_sink::end_for_signal() {
    // Both locks are kept: the process ends with nothing more written. A
    // write to standard output that does not finish soon is left as it is.
    terminal_m_.lock();
    erase_status();
    if (out_m_.try_lock_for(std::chrono::milliseconds(200)) && !out_line_end_ && !out_closed_) {
        write_all(out_fd_, "\n", 1);
    }
}

void descriptor_sink::write(int stream, const char* data, size_t n) {
    if (!pending_.empty() && n > 0) {
        const std::string text = std::move(pending_);
        pending_.clear();
        write(sink_out, text.data(), text.size());
    }
    if (stream == sink_err) {
        // Standard output first, so that lines and messages keep their
        // order; under the terminal's lock, which the status line takes,
        // only when standard output is that terminal.
        std::unique_lock<std::mutex> lock(terminal_m_, std::defer_lock);
        if (line_buffered_) lock.lock();
        drain();
        if (!lock.owns_lock()) lock.lock();
        // The status line gives way to what the terminal shows next.
        if (n > 0) erase_status();
        write_all(err_fd_, data, n);
        return;
    }
    std::unique_lock<std::mutex> lock(terminal_m_, std::defer_lock);
    if (line_buffered_) {
        lock.lock();
        if (n > 0) erase_status();
    }
    if (out_error_ != 0) return;
    if (out_closed_ && n > 0) {
        out_error_ = EBADF;
        return;
    }
    if (buffer_.size() + n > out_buffer_size) drain();
    if (n >= out_buffer_size) {
        write_out(data, n);
        return;
    }
    buffer_.insert(buffer_.end(), data, data + n);
    if (line_buffered_ && memchr(data, '\n', n) != nullptr) drain();
}

void descriptor_sink::flush() {
    std::unique_lock<std::mutex> lock(terminal_m_, std::defer_lock);
    if (line_buffered_) lock.lock();
    drain();
}

void memory_sink::write(int stream, const char* data, size_t n) {
    if (n == 0) return;
    if (separator_owed_) {
        separator_owed_ = false;
        write(sink_out, "\n", 1);
    }
    if (!pieces_.empty() && pieces_.back().stream == stream) {
        pieces_.back().length += n;
    } else {
        pieces_.push_back({stream, n});
    }
    bytes_.append(data, n);
}

void memory_sink::replay(text_sink& to) {
    size_t at = 0;
    for (const piece& p : pieces_) {
        to.write(p.stream, bytes_.data() + at, p.length);
        at += p.length;
    }
    bytes_.clear();
    pieces_.clear();
    if (separator_owed_) to.separate();
    separator_owed_ = false;
}
