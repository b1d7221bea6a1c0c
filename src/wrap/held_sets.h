// The sets of one multi-part kind that a wrapper's walk holds while their
// parts arrive among its members: found by a key, oldest first, and a
// bounded number of them at once; when one more begins, the oldest is
// listed as it stands.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wrap/series.h"

template <typename Set>
class held_sets {
public:
    using lister = void (*)(const Set& set, listing_series& series);
    held_sets(size_t most, lister list) : most_(most), list_(list) {}

    // The set of `key`; a new one is made by `make` (a Set) when there is
    // none, after the oldest is listed if `most` are held.
    template <typename Make>
    Set& find(const std::string& key, Make make, listing_series& series) {
        for (size_t at = 0; at < keys_.size(); ++at) {
            if (keys_[at] == key) return sets_[at];
        }
        if (sets_.size() == most_) list_oldest(series);
        sets_.push_back(make());
        keys_.push_back(key);
        return sets_.back();
    }

    // Lists the set of `key`, complete, and lets it go.
    void list(const std::string& key, listing_series& series) {
        for (size_t at = 0; at < keys_.size(); ++at) {
            if (keys_[at] != key) continue;
            list_(sets_[at], series);
            sets_.erase(sets_.begin() + static_cast<long>(at));
            keys_.erase(keys_.begin() + static_cast<long>(at));
            return;
        }
    }

    // Lists the sets still held, oldest first.
    void finish(listing_series& series) {
        while (!sets_.empty()) list_oldest(series);
    }

private:
    void list_oldest(listing_series& series) {
        list_(sets_.front(), series);
        sets_.erase(sets_.begin());
        keys_.erase(keys_.begin());
    }
    size_t most_;
    lister list_;
    std::vector<Set> sets_;
    std::vector<std::string> keys_;
};
