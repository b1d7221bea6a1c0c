#include "cli/pass_checks.h"

pass_checks::pass_checks(unsigned threads, std::function<bool(const work_item&)> pass_by)
    : pass_by_(std::move(pass_by)) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { help(); });
}

pass_checks::~pass_checks() {
    {
        std::lock_guard<std::mutex> lock(m_);
        ending_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void pass_checks::take_items(const std::vector<work_item>& batch, std::vector<char>& passed) {
    // A thread takes a folder's files at a time: the status calls of one
    // folder's files from several threads wait on each other in the kernel,
    // those of different folders do not.
    for (size_t run = next_.fetch_add(1); run + 1 < runs_.size(); run = next_.fetch_add(1)) {
        for (size_t i = runs_[run]; i < runs_[run + 1]; ++i) passed[i] = pass_by_(batch[i]) ? 1 : 0;
    }
}

void pass_checks::help() {
    size_t seen = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        start_.wait(lock, [&] { return ending_ || round_ != seen; });
        if (ending_) return;
        seen = round_;
        // A round the walk has ended already is left alone: its batch may
        // be changing.
        if (!batch_) continue;
        const std::vector<work_item>& batch = *batch_;
        std::vector<char>& passed = *passed_;
        ++busy_;
        lock.unlock();
        take_items(batch, passed);
        lock.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

void pass_checks::start(const std::vector<work_item>& batch, std::vector<char>& passed) {
    passed.assign(batch.size(), 0);
    runs_.clear();
    for (size_t i = 0; i < batch.size(); ++i) {
        if (i == 0 || batch[i].folder != batch[i - 1].folder) runs_.push_back(i);
    }
    runs_.push_back(batch.size());
    {
        std::lock_guard<std::mutex> lock(m_);
        batch_ = &batch;
        passed_ = &passed;
        next_.store(0);
        ++round_;
    }
    start_.notify_all();
}

void pass_checks::finish() {
    if (!batch_) return;
    take_items(*batch_, *passed_);
    // Every run has been taken once the caller's own share ends; the
    // helpers that took some are waited for.
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return busy_ == 0; });
    batch_ = nullptr;
    passed_ = nullptr;
}

bool pass_checks::done() {
    if (!batch_) return false;
    std::lock_guard<std::mutex> lock(m_);
    return next_.load() + 1 >= runs_.size() && busy_ == 0;
}
