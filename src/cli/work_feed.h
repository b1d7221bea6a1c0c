// The work list of a run handed to the listing threads in order. With
// --recursive the walk runs in a thread of its own, a bounded number of
// files ahead of the listing, so that the count of files found is honest
// while the listing goes on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/pass_checks.h"
#include "cli/work_list.h"

// One item as it is taken: its place in the run, and whether standard input
// was named before it.
struct taken_item {
    work_item item;
    size_t index;
    bool stdin_used;
};

class work_feed {
public:
    // `workers` take from the feed: each takes its share of what waits.
    // An item that `pass_by` takes (a catalogue's unchanged file) is
    // counted and not handed to them.
    work_feed(const std::vector<const char*>& names, bool recursive, unsigned workers,
              std::function<bool(const work_item&)> pass_by = nullptr);
    ~work_feed();
    work_feed(const work_feed&) = delete;
    work_feed& operator=(const work_feed&) = delete;

    // The next items in order, a batch for one worker: into `batch`
    // (emptied first), waiting for the walk when it has to; false once every
    // item has been taken (or the feed was stopped).
    bool take(std::vector<taken_item>& batch);
    // Ends the walk early: take returns false from now on.
    void stop();

    struct counts {
        size_t found;   // items the walk has handed over so far
        bool complete;  // the walk has ended: `found` is the total
        size_t passed_by;  // items pass_by took, beside `found`
    };
    counts progress();

private:
    void walk();
    // Whether the walk may hand over one more batch (the lock held).
    bool has_room() const;
    // Hands the walk's batch over, with one wake-up (the lock held).
    void hand_over(std::vector<work_item>& batch);
    // Whether pass_by takes `item`, counted.
    bool passes_by(const work_item& item);
    // Leaves out of the walk's `batch` the items pass_by took (`passed`),
    // counted.
    void leave_passed(std::vector<work_item>& batch, const std::vector<char>& passed);
    work_list list_;
    const std::function<bool(const work_item&)> pass_by_;
    const size_t batch_limit_;  // the most files the walk hands over at once
    std::atomic<size_t> passed_by_{0};
    const bool threaded_;
    const unsigned workers_;
    std::mutex m_;
    std::condition_variable items_, room_;
    std::deque<work_item> queue_;
    size_t found_ = 0;
    // Runs of items of one folder in the queue: at least as many as the
    // folders its items keep open.
    size_t folder_runs_ = 0;
    size_t taken_ = 0;
    bool complete_ = false;
    bool stopped_ = false;
    bool stdin_used_ = false;
    bool walker_waits_ = false;
    size_t takers_waiting_ = 0;
    std::thread walker_;
};
