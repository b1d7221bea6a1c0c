// Listings taking their turns at standard output.
#include "cli/listing_turns.h"

#include <chrono>

namespace {

// A held listing's size is counted against the caps each time it has grown
// by this much, so that a worker takes the lock seldom.
const size_t count_step = 65536;

// How long a signal waits for complete listings to be written before the
// run ends anyway (standard output may be held up for ever).
const auto replay_bound = std::chrono::seconds(2);

}  // namespace

// One file's listing: written through when it is the file's turn, held in
// memory before. Only the worker that lists the file writes to it; once
// ended, the turn's holder is whoever writes it.
class listing_turns::turn : public text_sink {
public:
    turn(listing_turns& owner, size_t index, std::string path)
        : owner_(owner), index_(index), path_(std::move(path)) {}

    void write(int stream, const char* data, size_t n) override {
        if (owner_.interrupted_.load(std::memory_order_relaxed)) {
            cut_ = true;
            return;
        }
        if (live_) {
            owner_.sink_.write(stream, data, n);
        } else if (!dropped_) {
            owner_.hold(*this, stream, data, n);
        }
    }
    void flush() override {
        if (live_ && !cut_) owner_.sink_.flush();
    }
    void separate() override {
        if (live_) {
            owner_.sink_.separate();
        } else {
            held_.separate();
        }
    }

    listing_turns& owner_;
    const size_t index_;
    const std::string path_;
    memory_sink held_;
    size_t counted_ = 0;   // of held_, counted in the owner's held bytes
    bool live_ = false;    // written through
    bool dropped_ = false; // the run stopped: nothing of it is kept
    bool cut_ = false;     // a signal came while it was written: never complete
    bool ended_ = false;
    outcome result_{0, false};
};

listing_turns::listing_turns(descriptor_sink& sink, std::function<bool(const outcome&)> after,
                             held_output_caps caps)
    : sink_(sink), after_(std::move(after)), caps_(caps) {}

listing_turns::~listing_turns() = default;

text_sink& listing_turns::begin(size_t index, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_);
    std::unique_ptr<turn>& slot = turns_[index];
    slot.reset(new turn(*this, index, path));
    slot->live_ = index == next_;
    slot->dropped_ = stopped_;
    return *slot;
}

// With the lock held and the turn being t's: what t holds is written, and t
// is written through from now on.
void listing_turns::go_live(turn& t, std::unique_lock<std::mutex>& lock) {
    held_bytes_ -= t.counted_;
    t.counted_ = 0;
    t.live_ = true;
    room_.notify_all();
    lock.unlock();
    t.held_.replay(sink_);
    lock.lock();
}

void listing_turns::hold(turn& t, int stream, const char* data, size_t n) {
    if (next_.load() == t.index_) {
        std::unique_lock<std::mutex> lock(m_);
        go_live(t, lock);
        lock.unlock();
        sink_.write(stream, data, n);
        return;
    }
    t.held_.write(stream, data, n);
    if (t.held_.size() - t.counted_ < count_step) return;
    std::unique_lock<std::mutex> lock(m_);
    held_bytes_ += t.held_.size() - t.counted_;
    t.counted_ = t.held_.size();
    // Past a cap, the worker waits for the file's turn (the file whose turn
    // it is never waits, so the run always moves on).
    turn_changed_.wait(lock, [&] {
        return next_ == t.index_ || stopped_ || interrupted_ ||
               (t.held_.size() <= caps_.per_listing && held_bytes_ <= caps_.in_all);
    });
    if (interrupted_) {
        t.cut_ = true;
    } else if (stopped_) {
        t.dropped_ = true;
    } else if (next_ == t.index_) {
        go_live(t, lock);
    }
}

void listing_turns::end(size_t index, const outcome& result) {
    std::unique_lock<std::mutex> lock(m_);
    const auto found = turns_.find(index);
    turn& t = *found->second;
    t.result_ = result;
    t.ended_ = true;
    if (!t.live_ && !t.cut_) {
        held_bytes_ += t.held_.size() - t.counted_;
        t.counted_ = t.held_.size();
        // Before its turn: it waits whole, and the turn's holder writes it.
        if (next_ != index) return;
    }
    if (stopped_ || t.cut_ || t.dropped_) {
        // Not written whole, or the run has stopped: nothing follows it on
        // standard output.
        turns_.erase(found);
        stopped_ = true;
        turn_changed_.notify_all();
        room_.notify_all();
        replayed_.notify_all();
        return;
    }
    // The turn is this file's: it and the complete listings after it are
    // written, in order.
    bool go_on = true;
    replaying_ = true;
    std::unique_ptr<turn> current = std::move(found->second);
    turns_.erase(found);
    for (;;) {
        held_bytes_ -= current->counted_;
        current->counted_ = 0;
        lock.unlock();
        if (!current->live_) current->held_.replay(sink_);
        go_on = after_(current->result_);
        lock.lock();
        last_path_ = current->path_;
        current.reset();
        next_ = next_ + 1;
        room_.notify_all();
        const auto following = turns_.find(next_);
        if (!go_on || following == turns_.end() || !following->second->ended_) break;
        current = std::move(following->second);
        turns_.erase(following);
    }
    replaying_ = false;
    if (!go_on) stopped_ = true;
    turn_changed_.notify_all();
    replayed_.notify_all();
}

bool listing_turns::wait_for_room(size_t index) {
    std::unique_lock<std::mutex> lock(m_);
    room_.wait(lock, [&] {
        return stopped_ || interrupted_ || held_bytes_ <= caps_.in_all || index == next_;
    });
    return !stopped_ && !interrupted_;
}

void listing_turns::interrupt() {
    std::unique_lock<std::mutex> lock(m_);
    interrupted_ = true;
    turn_changed_.notify_all();
    room_.notify_all();
    replayed_.wait_for(lock, replay_bound, [this] { return !replaying_; });
}

size_t listing_turns::written() {
    return next_.load();
}

std::string listing_turns::current_path() {
    std::lock_guard<std::mutex> lock(m_);
    const auto found = turns_.find(next_);
    return found == turns_.end() ? last_path_ : found->second->path_;
}
