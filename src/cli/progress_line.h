// The run's watch, a thread of its own: it draws the progress line on a
// terminal's standard error at a steady pace, whatever the listing and
// standard output are doing, as wide as the terminal, and it answers the
// signals that end a run.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "listing/sink.h"

// Where the run stands.
struct progress_snapshot {
    size_t done;
    size_t found;
    bool complete;        // the walk has ended: `found` is the total
    std::string current;  // the file whose listing is awaited
};

// The line for a terminal of `columns` columns: "done/found", once the walk
// is complete the percentage and the rate, then the end of the current
// file's name, never wider than columns - 1 and cut only between characters.
std::string progress_text(const progress_snapshot& s, double seconds, size_t columns);

// Blocks the signals the run's watch answers (the terminal's size and the
// three that end a run) in the calling thread and in every thread it starts
// later, so that only the watch takes them; the old mask comes back at the
// end.
class progress_signals {
public:
    progress_signals();
    ~progress_signals();
    progress_signals(const progress_signals&) = delete;
    progress_signals& operator=(const progress_signals&) = delete;

private:
    sigset_t old_;
};

class progress_line {
public:
    using source = std::function<progress_snapshot()>;
    // With `draw`, draws the line of `what` on `sink` for the terminal
    // `terminal_fd`, from the first redraw after a short delay, while at
    // least two files are found. On SIGINT, SIGTERM or SIGHUP it calls
    // `before_end` (the listings complete in order go out), erases the line
    // and ends the process as the signal would have.
    progress_line(descriptor_sink& sink, int terminal_fd, bool draw, source what,
                  std::function<void()> before_end);
    ~progress_line();
    progress_line(const progress_line&) = delete;
    progress_line& operator=(const progress_line&) = delete;
    // Ends the thread; the line stays until the sink clears it.
    void stop();

private:
    void run();
    size_t read_width() const;
    descriptor_sink& sink_;
    const int terminal_fd_;
    const bool draw_;
    const source what_;
    const std::function<void()> before_end_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
