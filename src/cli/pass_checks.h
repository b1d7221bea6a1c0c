// The walk's question of each file it finds in a catalogue run, whether
// the catalogue holds it as it is: one status call a file, which a walk of
// an unchanged collection is made of. A few threads share the calls of each
// batch of the walk, a folder's files each, so that the walk is not one
// call after another.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/work_list.h"

class pass_checks {
public:
    // `threads` beside the walk's own ask `pass_by`.
    pass_checks(unsigned threads, std::function<bool(const work_item&)> pass_by);
    ~pass_checks();
    pass_checks(const pass_checks&) = delete;
    pass_checks& operator=(const pass_checks&) = delete;

    // Begins to set passed[i] for each item of `batch` that pass_by takes;
    // both stay as they are until finish returns.
    void start(const std::vector<work_item>& batch, std::vector<char>& passed);
    // Takes a share of the calls, and returns once all have been made.
    void finish();
    // Whether every call of the batch begun has been made (false when none
    // was begun).
    bool done();

private:
    void help();
    // Asks pass_by of the batch's items not yet taken by another thread.
    void take_items(const std::vector<work_item>& batch, std::vector<char>& passed);
    const std::function<bool(const work_item&)> pass_by_;
    std::mutex m_;
    std::condition_variable start_, done_;
    const std::vector<work_item>* batch_ = nullptr;
    std::vector<char>* passed_ = nullptr;
    // Where each run of one folder's files begins in the batch, and its end.
    std::vector<size_t> runs_;
    std::atomic<size_t> next_{0};  // the next run of the round to take
    size_t busy_ = 0;               // helpers within a round
    size_t round_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};
