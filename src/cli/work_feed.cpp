// Walking ahead of the listing.
#include "cli/work_feed.h"

namespace {

// How far the walk may run ahead of the files taken for listing: enough to
// keep every worker fed, few enough that the names cost little memory.
const size_t walk_ahead = 1024;
// Each waiting file keeps its folder open: the walk runs ahead by files of at
// most this many folders, so that descriptors are left for the listing.
const size_t folders_ahead = 64;

}  // namespace

work_feed::work_feed(const std::vector<const char*>& names, bool recursive)
    : list_(names, recursive), threaded_(recursive) {
    if (threaded_) {
        walker_ = std::thread([this] { walk(); });
    } else {
        // The names themselves: nothing to walk, the count is known at once.
        work_item item;
        while (list_.next(item)) queue_.push_back(item);
        found_ = queue_.size();
        complete_ = true;
    }
}

work_feed::~work_feed() {
    stop();
    if (walker_.joinable()) walker_.join();
}

void work_feed::walk() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_);
            walker_waits_ = true;
            room_.wait(lock, [this] { return stopped_ || has_room(); });
            walker_waits_ = false;
            if (stopped_) break;
        }
        // The folders are read outside the lock: the listing goes on meanwhile.
        work_item item;
        const bool more = list_.next(item);
        std::lock_guard<std::mutex> lock(m_);
        if (!more) break;
        if (item.folder && (queue_.empty() || queue_.back().folder != item.folder)) ++folder_runs_;
        queue_.push_back(std::move(item));
        ++found_;
        if (takers_waiting_ > 0) items_.notify_one();
    }
    std::lock_guard<std::mutex> lock(m_);
    complete_ = true;
    items_.notify_all();
}

bool work_feed::take(taken_item& taken) {
    std::unique_lock<std::mutex> lock(m_);
    ++takers_waiting_;
    items_.wait(lock, [this] { return stopped_ || !queue_.empty() || complete_; });
    --takers_waiting_;
    if (stopped_ || queue_.empty()) return false;
    taken.item = std::move(queue_.front());
    queue_.pop_front();
    const auto& folder = taken.item.folder;
    if (folder && (queue_.empty() || queue_.front().folder != folder)) --folder_runs_;
    taken.index = taken_++;
    taken.stdin_used = stdin_used_;
    if (taken.item.path == "-" && !taken.item.found_by_walk) stdin_used_ = true;
    if (walker_waits_ && has_room()) room_.notify_one();
    return true;
}

bool work_feed::has_room() const {
    return queue_.size() < walk_ahead && folder_runs_ < folders_ahead;
}

void work_feed::stop() {
    std::lock_guard<std::mutex> lock(m_);
    stopped_ = true;
    room_.notify_all();
    items_.notify_all();
}

work_feed::counts work_feed::progress() {
    std::lock_guard<std::mutex> lock(m_);
    return {found_, complete_};
}
