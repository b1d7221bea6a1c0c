// Sector owners and what the checks tell of them.
#include "formats/sector_owners.h"

sector_owners::sector_owners(uint32_t slots, slot_fn slot_of, link_fn link_of)
    : slot_of_(std::move(slot_of)), link_of_(std::move(link_of)), owner_(slots, none),
      rest_(slots, 0), tallies_(2, tally{0, 0}), names_(2) {}

void sector_owners::own_for_directory(uint8_t track, uint8_t sector) {
    uint32_t slot = 0;
    if (!slot_of_(track, sector, slot) || owner_[slot] != none) return;
    owner_[slot] = directory;
    rest_[slot] = 1;
}

uint32_t sector_owners::add_entry(const std::string& cleaned, const std::string& stored) {
    tallies_.push_back(tally{0, 0});
    names_.push_back(entry_name{cleaned, stored});
    links_of_owner_ = links_.size();
    return static_cast<uint32_t>(tallies_.size() - 1);
}

void sector_owners::note_cross(uint32_t a, uint32_t b, uint32_t slot) {
    for (size_t i = links_of_owner_; i < links_.size(); ++i) {
        if (links_[i].a == a) {
            links_[i].count += rest_[slot];
            return;
        }
    }
    links_.push_back(cross_link{a, b, slot, rest_[slot]});
}

void sector_owners::own_sector(uint32_t o, uint32_t slot) {
    if (owner_[slot] == none) {
        owner_[slot] = o;
        rest_[slot] = 1;
    } else if (owner_[slot] != o) {
        note_cross(owner_[slot], o, slot);
    }
}

bool sector_owners::walk(uint32_t o, uint8_t track, uint8_t sector, uint32_t& blocks,
                         std::vector<uint32_t>* slots) {
    if (track == 0) return true;
    std::vector<uint32_t> path;
    bool ends = false;
    uint32_t tail = 0;
    for (;;) {
        uint32_t slot = 0;
        if (!slot_of_(track, sector, slot) || owner_[slot] == o) break;
        if (owner_[slot] != none) {
            note_cross(owner_[slot], o, slot);
            tail = rest_[slot];
            ends = true;
            break;
        }
        uint8_t next_track = 0, next_sector = 0;
        if (!link_of_(slot, next_track, next_sector)) break;
        owner_[slot] = o;
        path.push_back(slot);
        if (next_track == 0) {
            ends = true;
            break;
        }
        track = next_track;
        sector = next_sector;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        rest_[path[i]] = static_cast<uint32_t>(path.size() - i) + tail;
    }
    blocks += static_cast<uint32_t>(path.size()) + tail;
    if (slots) slots->insert(slots->end(), path.begin(), path.end());
    return ends;
}

void sector_owners::blocks_differ(uint32_t o, uint32_t counted, uint32_t chained) {
    differ_.push_back(differ{o, counted, chained});
}

void sector_owners::bam_says(uint32_t slot, bool is_free) {
    const uint32_t o = owner_[slot];
    if (o == none) {
        if (!is_free) ++unreached_;
        return;
    }
    if (!is_free) return;
    tally& t = tallies_[o];
    if (t.free_count++ == 0) t.free_first = slot;
}

problem_name sector_owners::name_of(uint32_t o) const {
    problem_name n;
    if (o <= directory) return n;
    n.name = names_[o].cleaned.c_str();
    n.raw = reinterpret_cast<const uint8_t*>(names_[o].stored.data());
    n.raw_length = names_[o].stored.size();
    return n;
}

void sector_owners::tell(listing_output& out,
                         const std::function<void(uint32_t, check_problem&)>& place_of) const {
    for (uint32_t o = directory; o < tallies_.size(); ++o) {
        if (tallies_[o].free_count == 0) continue;
        check_problem p(CHECK_BAM_FREE_USED);
        p.entry = name_of(o);
        place_of(tallies_[o].free_first, p);
        p.count = tallies_[o].free_count;
        out.problem(p);
    }
    for (const cross_link& l : links_) {
        check_problem p(CHECK_CROSS_LINKED);
        p.entry = name_of(l.a);
        p.other = name_of(l.b);
        place_of(l.first, p);
        p.count = l.count;
        out.problem(p);
    }
    if (!out.shows_all()) return;
    for (const differ& d : differ_) {
        check_problem p(CHECK_BLOCKS_DIFFER);
        p.entry = name_of(d.o);
        p.count = d.counted;
        p.expected = d.chained;
        out.problem(p);
    }
    if (unreached_ > 0) {
        check_problem p(CHECK_BAM_UNREACHED);
        p.count = unreached_;
        out.problem(p);
    }
}
