// Walking ahead of the listing.
#include "cli/work_feed.h"

#include <deque>
#include <memory>

namespace {

// How far the walk may run ahead of the files taken for listing: enough to
// keep every worker fed, few enough that the names cost little memory.
const size_t walk_ahead = 1024;
// Each waiting file keeps its folder open: the walk runs ahead by files of at
// most this many folders, so that descriptors are left for the listing.
const size_t folders_ahead = 64;
// The walk hands its files over in batches of this many, or of files of
// this many folders, each batch with one wake-up of the workers.
const size_t walk_batch = 64;
const size_t folders_per_batch = 16;
// In a catalogue run most files are passed by unopened: a batch takes
// more of them, so that its folders' status calls are shared among the
// threads that ask them.
const size_t checked_batch = 512;
// A worker takes at most this many files at once, and no more than its
// share of what waits, so that the last files of a run are shared out too;
// all of them of one folder, so that the folders kept open for the files
// that workers hold are no more than the workers. Larger batches gain
// little time and let the busier workers' memory grow (with 16 workers
// over a tree of small files, by some 3 MiB at 4 files a batch).
const size_t take_batch = 2;

// Whether `item` opens another run of one folder's files after `last`.
bool starts_folder_run(const work_item& item, const work_item* last) {
    return item.folder && (!last || last->folder != item.folder);
}

}  // namespace

work_feed::work_feed(const std::vector<const char*>& names, bool recursive, unsigned workers,
                     std::function<bool(const work_item&)> pass_by)
    : list_(names, recursive),
      pass_by_(std::move(pass_by)),
      batch_limit_(pass_by_ ? checked_batch : walk_batch),
      threaded_(recursive),
      workers_(workers < 1 ? 1 : workers) {
    if (threaded_) {
        walker_ = std::thread([this] { walk(); });
    } else {
        // The names themselves: nothing to walk, the count is known at once.
        work_item item;
        while (list_.next(item)) {
            if (!passes_by(item)) queue_.push_back(item);
        }
        found_ = queue_.size();
        complete_ = true;
    }
}

bool work_feed::passes_by(const work_item& item) {
    if (!pass_by_ || !pass_by_(item)) return false;
    passed_by_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

work_feed::~work_feed() {
    stop();
    if (walker_.joinable()) walker_.join();
}

// Helpers beside the walk that ask whether the catalogue holds its files
// as they are: four take a collection's walk from 15 ms to 7, more gain
// nothing (their calls begin to wait on each other in the kernel).
const unsigned most_pass_helpers = 4;

void work_feed::leave_passed(std::vector<work_item>& batch, const std::vector<char>& passed) {
    size_t kept = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (passed[i]) continue;
        if (kept != i) batch[kept] = std::move(batch[i]);
        ++kept;
    }
    passed_by_.fetch_add(batch.size() - kept, std::memory_order_relaxed);
    batch.resize(kept);
}

void work_feed::walk() {
    // Batches read and not yet asked whether their files pass by, oldest
    // first, and the one being asked beside the reading: the walk reads on
    // while a question waits (for the catalogue's stamps at the start), as
    // far as the folders they keep open allow. Without helpers the walk
    // asks as it reads.
    struct read_batch {
        std::vector<work_item> items;
        size_t runs;  // of one folder's files each
    };
    std::deque<read_batch> read;
    read_batch asked{{}, 0};
    size_t runs_held = 0;
    std::vector<char> passed;
    const unsigned helpers = workers_ - 1 < most_pass_helpers ? workers_ - 1 : most_pass_helpers;
    std::unique_ptr<pass_checks> checks(pass_by_ && helpers > 0 ? new pass_checks(helpers, pass_by_)
                                                                 : nullptr);
    bool more = true;
    const auto may_read = [&] { return more && (!checks || runs_held + folders_per_batch <= folders_ahead); };
    for (;;) {
        read_batch batch{{}, 0};
        if (may_read()) {
            {
                std::unique_lock<std::mutex> lock(m_);
                walker_waits_ = true;
                room_.wait(lock, [this] { return stopped_ || has_room(); });
                walker_waits_ = false;
                if (stopped_) break;
            }
            batch.items.reserve(batch_limit_);
            // The folders are read outside the lock: the listing goes on meanwhile.
            while (batch.items.size() < batch_limit_ && batch.runs < folders_per_batch) {
                work_item item;
                more = list_.next(item);
                if (!more) break;
                if (!checks && passes_by(item)) continue;
                if (starts_folder_run(item, batch.items.empty() ? nullptr : &batch.items.back())) ++batch.runs;
                batch.items.push_back(std::move(item));
            }
        }
        if (!checks) {
            std::lock_guard<std::mutex> lock(m_);
            hand_over(batch.items);
            if (!more) break;
            continue;
        }
        if (!batch.items.empty()) {
            runs_held += batch.runs;
            read.push_back(std::move(batch));
        }
        // The question in hand is waited for only when the walk can read
        // no further.
        if (!asked.items.empty() && (!may_read() || checks->done())) {
            checks->finish();
            leave_passed(asked.items, passed);
            runs_held -= asked.runs;
            std::lock_guard<std::mutex> lock(m_);
            hand_over(asked.items);
        }
        if (asked.items.empty() && !read.empty()) {
            asked = std::move(read.front());
            read.pop_front();
            checks->start(asked.items, passed);
        }
        if (!more && asked.items.empty() && read.empty()) break;
    }
    if (checks) checks->finish();
    std::lock_guard<std::mutex> lock(m_);
    complete_ = true;
    items_.notify_all();
}

void work_feed::hand_over(std::vector<work_item>& batch) {
    if (batch.empty()) return;
    for (work_item& item : batch) {
        if (starts_folder_run(item, queue_.empty() ? nullptr : &queue_.back())) ++folder_runs_;
        queue_.push_back(std::move(item));
    }
    found_ += batch.size();
    batch.clear();
    if (takers_waiting_ > 0) items_.notify_all();
}

bool work_feed::take(std::vector<taken_item>& batch) {
    batch.clear();
    std::unique_lock<std::mutex> lock(m_);
    ++takers_waiting_;
    items_.wait(lock, [this] { return stopped_ || !queue_.empty() || complete_; });
    --takers_waiting_;
    if (stopped_ || queue_.empty()) return false;
    size_t share = queue_.size() / workers_;
    if (share > take_batch) share = take_batch;
    if (share < 1) share = 1;
    for (size_t i = 0; i < share; ++i) {
        if (i > 0 && queue_.front().folder != batch.front().item.folder) break;
        taken_item taken;
        taken.item = std::move(queue_.front());
        queue_.pop_front();
        const auto& folder = taken.item.folder;
        if (folder && (queue_.empty() || queue_.front().folder != folder)) --folder_runs_;
        taken.index = taken_++;
        taken.stdin_used = stdin_used_;
        if (taken.item.path == "-" && !taken.item.found_by_walk) stdin_used_ = true;
        batch.push_back(std::move(taken));
    }
    if (walker_waits_ && has_room()) room_.notify_one();
    return true;
}

bool work_feed::has_room() const {
    return queue_.size() + batch_limit_ <= walk_ahead && folder_runs_ + folders_per_batch <= folders_ahead;
}

void work_feed::stop() {
    std::lock_guard<std::mutex> lock(m_);
    stopped_ = true;
    room_.notify_all();
    items_.notify_all();
}

work_feed::counts work_feed::progress() {
    std::lock_guard<std::mutex> lock(m_);
    return {found_, complete_, passed_by_.load(std::memory_order_relaxed)};
}
