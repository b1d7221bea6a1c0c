// The progress line on a terminal's standard error: drawn by a thread of its
// own at a steady pace, whatever the listing and standard output are doing,
// as wide as the terminal, and erased when a signal ends the run.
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

// Blocks the signals the progress line answers (the terminal's size and the
// three that end a run) in the calling thread and in every thread it starts
// later; the old mask comes back at the end. Nothing happens when `active`
// is false.
class progress_signals {
public:
    explicit progress_signals(bool active);
    ~progress_signals();
    progress_signals(const progress_signals&) = delete;
    progress_signals& operator=(const progress_signals&) = delete;

private:
    bool active_;
    sigset_t old_;
};

class progress_line {
public:
    using source = std::function<progress_snapshot()>;
    // Draws the line of `what` on `sink` for the terminal `terminal_fd`,
    // from the first redraw after `delay`, while at least two files are found.
    progress_line(descriptor_sink& sink, int terminal_fd, source what);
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
    const source what_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
