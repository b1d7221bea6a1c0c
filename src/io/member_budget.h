// The memory that the members of wrappers may take while they are read,
// shared by every listing of a run: workers list side by side, and each
// would otherwise hold a member buffer of its own. A buffer takes its bytes
// from the budget before it grows and gives them back when it shrinks; when
// the budget has none left the member goes to a temporary file instead, so
// no listing ever waits for another to give bytes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// What one run's members may hold at once, beyond each buffer's free chunk.
const uint64_t member_budget_size = uint64_t{64} << 20;

class member_budget {
public:
    explicit member_budget(uint64_t size = member_budget_size) : left_(size) {}
    member_budget(const member_budget&) = delete;
    member_budget& operator=(const member_budget&) = delete;

    // Takes `n` bytes; false, taking nothing, when fewer are left.
    bool take(uint64_t n) {
        std::lock_guard<std::mutex> lock(m_);
        if (n > left_) return false;
        left_ -= n;
        return true;
    }
    void give(uint64_t n) {
        std::lock_guard<std::mutex> lock(m_);
        left_ += n;
    }
    uint64_t left() {
        std::lock_guard<std::mutex> lock(m_);
        return left_;
    }

private:
    std::mutex m_;
    uint64_t left_;
};
