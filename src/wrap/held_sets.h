// The sets of one multi-part kind that a wrapper's walk holds while their
// parts arrive among its members: found by a key, oldest first, and a
// bounded number of them at once. A set held is a few names and numbers:
// the bytes of its parts wait in a temporary file of the walk's own, so
// that the sets of a large collection all wait within little memory.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wrap/member_store.h"

// One part that has arrived: its number in the set, its member's name, and
// where its bytes wait, or the errno of why they could not.
struct arrived_part {
    int index;
    std::string member;
    uint64_t at;
    size_t size;
    int error;
};

// Adds a part to a set's: a part that arrives again takes the place of the
// one before, so that a set holds one record for each of its parts however
// often a wrapper repeats them.
inline void add_arrival(std::vector<arrived_part>& parts, const arrived_part& part) {
    for (arrived_part& held : parts) {
        if (held.index == part.index) {
            held = part;
            return;
        }
    }
    parts.push_back(part);
}

// The file the parts' bytes wait in, made when the first part arrives.
class part_file {
public:
    // Keeps the part's `size` bytes, setting its place, or its error when
    // the file cannot be made or written.
    void keep(const uint8_t* data, arrived_part& part) {
        part.error = 0;
        if (file_.fd < 0 && !open_temporary(file_)) {
            part.error = errno != 0 ? errno : EIO;
            return;
        }
        // Where the writes are: past a write that failed half done too.
        const off_t at = lseek(file_.fd, 0, SEEK_CUR);
        if (at < 0 || !file_.append(data, part.size)) {
            part.error = errno != 0 ? errno : EIO;
            return;
        }
        part.at = static_cast<uint64_t>(at);
    }
    // The bytes of a part; false, errno telling why, when they cannot be
    // read back.
    bool take(const arrived_part& part, std::vector<uint8_t>& data) const {
        if (part.error != 0) {
            errno = part.error;
            return false;
        }
        data.resize(part.size);
        if (part.size == 0 || read_spilled(file_, part.at, data.data(), part.size)) return true;
        if (errno == 0) errno = EIO;
        return false;
    }

private:
    spilled_member file_;
};

template <typename Set>
class held_sets {
public:
    explicit held_sets(size_t most) : most_(most) {}

    // The set of `key`, or null.
    Set* find(const std::string& key) {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &found->second->second;
    }
    // Whether a new set must wait for the oldest to be let go.
    bool full() const { return sets_.size() >= most_; }
    bool empty() const { return sets_.empty(); }
    // Holds a new set under `key`, which none holds.
    Set& add(const std::string& key, Set set) {
        sets_.emplace_back(key, std::move(set));
        index_[key] = std::prev(sets_.end());
        return sets_.back().second;
    }
    // Lets the set of `key` go, and gives it.
    Set take(const std::string& key) {
        const auto found = index_.find(key);
        Set set = std::move(found->second->second);
        sets_.erase(found->second);
        index_.erase(found);
        return set;
    }
    // Lets the oldest set go, and gives it.
    Set take_oldest() { return take(sets_.front().first); }

private:
    using held = std::list<std::pair<std::string, Set>>;
    size_t most_;
    held sets_;
    std::unordered_map<std::string, typename held::iterator> index_;
};
