// The owners of a disk's sectors, for the read-only checks of every disk
// kind: the directory, or one entry. Each sector has one link, so a chain
// that runs into a sector another owner has shares the rest of that
// owner's chain with it. The BAM's word on each sector is then set against
// its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "listing/output.h"
#include "listing/problems.h"

class sector_owners {
public:
    static constexpr uint32_t none = 0;
    static constexpr uint32_t directory = 1;

    // The slot of a track and sector, false for one outside the disk; the
    // link of a sector by its slot, false when it cannot be read.
    using slot_fn = std::function<bool(uint8_t track, uint8_t sector, uint32_t& slot)>;
    using link_fn = std::function<bool(uint32_t slot, uint8_t& track, uint8_t& sector)>;

    sector_owners(uint32_t slots, slot_fn slot_of, link_fn link_of);

    uint32_t owner_of(uint32_t slot) const { return owner_[slot]; }

    // A sector of the directory's that is no chain (a header, the BAM).
    void own_for_directory(uint8_t track, uint8_t sector);
    // A new entry's owner number, whose walks follow; its name as the
    // listing shows it, cleaned and as stored.
    uint32_t add_entry(const std::string& cleaned, const std::string& stored);
    // One sector of a run of whole sectors (a 1581 partition).
    void own_sector(uint32_t o, uint32_t slot);
    // Gives the chain from track and sector to `o`, up to a sector another
    // owner has, and adds its sectors to `blocks`. Each step takes a sector
    // nobody has, so all walks take at most one step per sector and one per
    // walk. False when the chain does not end: an illegal link, a sector
    // that cannot be read, a loop. `slots` receives the chain's sectors.
    bool walk(uint32_t o, uint8_t track, uint8_t sector, uint32_t& blocks,
              std::vector<uint32_t>* slots = nullptr);
    // An entry whose directory count is not its chain's.
    void blocks_differ(uint32_t o, uint32_t counted, uint32_t chained);
    // What the BAM says of a sector.
    void bam_says(uint32_t slot, bool is_free);

    // Tells the sectors the BAM marks free by owner, the chains that meet,
    // and with show_all the differing counts and the sectors the BAM marks
    // used that no chain reaches; `place_of` gives a slot's track and
    // sector.
    void tell(listing_output& out, const std::function<void(uint32_t, check_problem&)>& place_of) const;

private:
    void note_cross(uint32_t a, uint32_t b, uint32_t slot);
    problem_name name_of(uint32_t o) const;

    struct entry_name {
        std::string cleaned;
        std::string stored;
    };

    struct tally {
        uint32_t free_first;
        uint32_t free_count;
    };
    struct cross_link {
        uint32_t a;  // `b`'s chain runs into `a`'s at `first`
        uint32_t b;
        uint32_t first;
        uint32_t count;
    };
    struct differ {
        uint32_t o;
        uint32_t counted;
        uint32_t chained;
    };

    slot_fn slot_of_;
    link_fn link_of_;
    std::vector<uint32_t> owner_;
    // The sectors from this one to the end of the chain it was first
    // reached by.
    std::vector<uint32_t> rest_;
    std::vector<tally> tallies_;  // by owner
    std::vector<entry_name> names_;  // by owner, empty for none and the directory
    std::vector<cross_link> links_;
    size_t links_of_owner_ = 0;  // where the links of the entry being walked begin
    std::vector<differ> differ_;
    uint32_t unreached_ = 0;
};
