// The memory that the members of wrappers may take while they are read,
// shared by every listing of a run: workers list side by side, and each
// would otherwise hold a member buffer of its own. A buffer takes its bytes
// from the budget before it grows and gives them back when it shrinks; when
// the budget has none left the member goes to a temporary file instead, so
// no listing ever waits for another to give bytes back.
//
// Beside it, the decoders' account: what the decoders that hold much memory
// of their own (an xz stream's dictionary, a 7z header's entries) may hold
// at once. A decoder waits for its turn; one that needs more than the whole
// account takes all of it, and so works alone. Only a listing that holds
// none of this account waits for it, so no two wait on each other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// What one run's members may hold at once, beyond each buffer's free chunk.
const uint64_t member_budget_size = uint64_t{64} << 20;
// What one run's large decoders may hold at once: one dictionary of
// `xz -9`.
const uint64_t decoder_budget_size = uint64_t{64} << 20;

class member_budget {
public:
    explicit member_budget(uint64_t size = member_budget_size,
                           uint64_t decoders = decoder_budget_size)
        : left_(size), decoders_(decoders), decoders_left_(decoders) {}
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

    // A decoder's memory, at most the whole account: waiting for its turn,
    // or taken only when there is room (0 when there is none). Returns what
    // was taken, for give_decoder.
    uint64_t wait_for_decoder(uint64_t n) {
        std::unique_lock<std::mutex> lock(m_);
        const uint64_t wanted = n < decoders_ ? n : decoders_;
        turns_.wait(lock, [&] { return decoders_left_ >= wanted; });
        decoders_left_ -= wanted;
        return wanted;
    }
    uint64_t take_decoder(uint64_t n) {
        std::lock_guard<std::mutex> lock(m_);
        const uint64_t wanted = n < decoders_ ? n : decoders_;
        if (wanted > decoders_left_) return 0;
        decoders_left_ -= wanted;
        return wanted;
    }
    void give_decoder(uint64_t n) {
        {
            std::lock_guard<std::mutex> lock(m_);
            decoders_left_ += n;
        }
        turns_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable turns_;
    uint64_t left_;
    const uint64_t decoders_;
    uint64_t decoders_left_;
};
