// The threads that may help list the members of one wrapper (a zip's
// members, each inflated by a thread of its own), shared by every listing
// of a run: a listing takes what is free when it starts and gives it back
// when it ends, so a run never holds more helpers than this, however many
// zips its workers list at once.
#pragma once

#include <mutex>

class member_helpers {
public:
    explicit member_helpers(unsigned count) : left_(count) {}
    member_helpers(const member_helpers&) = delete;
    member_helpers& operator=(const member_helpers&) = delete;

    // Takes up to `most` helpers and returns how many it took.
    unsigned take(unsigned most) {
        std::lock_guard<std::mutex> lock(m_);
        const unsigned n = most < left_ ? most : left_;
        left_ -= n;
        return n;
    }
    void give(unsigned n) {
        std::lock_guard<std::mutex> lock(m_);
        left_ += n;
    }

private:
    std::mutex m_;
    unsigned left_;
};
