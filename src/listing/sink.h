// Where the outputs' bytes go: standard output (stream 1) and standard error
// (stream 2), either straight to the descriptors or kept in memory for a
// listing that is printed later.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

enum { sink_out = 1, sink_err = 2 };

class text_sink {
public:
    virtual ~text_sink() = default;
    virtual void write(int stream, const char* data, size_t n) = 0;
    // The end of one file's listing: what is held back goes out now.
    virtual void flush() = 0;
    // The end of a listing: the empty line between it and the next, written
    // to standard output only in front of whatever is written next, to
    // either stream (a file passed over in silence gets none).
    virtual void separate() = 0;
};

// Standard output is buffered fully when it is not a terminal and by line
// on a terminal; before anything goes to standard error it is flushed, so
// lines and messages keep the order in which they were written. The first
// failed write of standard output is kept, and nothing more is written to it.
// One thread writes the listings; the status line may be drawn from another,
// and never waits for a write to standard output that is not the terminal.
class descriptor_sink : public text_sink {
public:
    descriptor_sink(int out_fd, int err_fd, bool line_buffered);
    ~descriptor_sink() override;
    void write(int stream, const char* data, size_t n) override;
    void flush() override;
    // errno of the first failed write to standard output, 0 for none.
    int out_error() const { return out_error_; }
    // Standard output was closed when lumbo started: its first write fails
    // as a write to a closed descriptor does.
    void out_was_closed() { out_closed_ = true; }
    void separate() override { pending_ = "\n"; }
    // The empty line owed after the last listing is not written.
    void drop_pending() { pending_.clear(); }
    // A line on standard error that is no part of any listing (the closing
    // count): written at once, and leaves the pending text where it is.
    void write_aside(const char* data, size_t n);
    // A status line on a terminal's standard error (the progress line): it
    // stands until anything else is written to that terminal, which erases
    // it first, or until it is cleared or replaced. Either may be called
    // from a thread of its own.
    void show_status(const std::string& line);
    void clear_status();
    // The run ends on a signal: the status line is erased, standard output
    // is ended at a line end when it stopped inside a line, and nothing more
    // is written to either stream. Called from any thread.
    void end_for_signal();

private:
    void drain();  // with terminal_m_ held when standard output is the terminal
    void write_out(const char* data, size_t n);
    void erase_status();  // with terminal_m_ held
    int out_fd_, err_fd_;
    bool line_buffered_;
    int out_error_ = 0;
    bool out_closed_ = false;
    bool status_shown_ = false;  // guarded by terminal_m_
    // What reaches the terminal: standard error, and standard output when it
    // is the terminal (line_buffered_).
    std::mutex terminal_m_;
    // A write to standard output under way.
    std::timed_mutex out_m_;
    std::atomic<bool> out_line_end_{true};  // what was written ends a line
    std::string pending_;
    std::vector<char> buffer_;
};

// Keeps both streams in memory in the order written, for one file's listing
// that waits for its turn.
class memory_sink : public text_sink {
public:
    void write(int stream, const char* data, size_t n) override;
    void flush() override {}
    void separate() override { separator_owed_ = true; }
    // Writes everything kept to `to`, in order, and forgets it; an empty
    // line still owed is owed there.
    void replay(text_sink& to);
    size_t size() const { return bytes_.size(); }

private:
    struct piece {
        int stream;
        size_t length;
    };
    std::string bytes_;
    std::vector<piece> pieces_;
    bool separator_owed_ = false;
};
