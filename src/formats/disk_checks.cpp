// Read-only checks of a disk image, after its listing. Every sector that the
// directory or a file uses gets an owner: the directory (its header, BAM and
// directory sectors) or one entry. A file's sectors are its chain, and for a
// relative file also its side sectors' chain; a GEOS file adds its info
// block, a VLIR file its record block and every record's chain; a 1581
// partition owns the run of sectors it names. A chain that runs into a
// sector another owner has shares the rest of that owner's chain with it.
//
// The BAM (formats/disk_bam.cpp) keeps, per track, a count of free sectors
// and a bitmap: bit s % 8 of byte s / 8 set for a free sector s. The bitmap
// follows each track's count, but the 1571's second side: its counts stand
// at 18/0 from 0xDD, one byte each, its bitmaps at 53/0 from 0, three bytes
// each, and its track 53 is the drive's own.
#include "formats/disk_checks.h"

#include <cstring>
#include <memory>
#include <vector>

#include "formats/cbm_directory.h"
#include "formats/disk_geos.h"
#include "formats/names.h"
#include "io/bytes.h"
#include "listing/problems.h"

namespace {

using namespace cbm_directory;

const uint16_t no_owner = 0;
const uint16_t directory_owner = 1;
const uint16_t first_entry_owner = 2;
const uint32_t most_owners = UINT16_MAX;

// A relative file's first side sector; a GEOS file's info block.
const size_t entry_side_track = 19;
const size_t entry_side_sector = 20;
const uint8_t type_del = 0;
const uint8_t type_rel = 4;
const uint8_t type_partition = 5;

const size_t sector_size = 256;
const size_t header_sides = 3;
const uint8_t double_sided = 0x80;
// The 1571's second side: bitmaps of three bytes in sector 0 of the
// directory track's twin.
const size_t side_bitmap_bytes = 3;
// A VLIR record block: a single block whose pairs name the records' chains.
const uint8_t single_block = 0xFF;

struct checked_entry {
    char name[name_size + 1];
    uint8_t raw[name_size];
    uint32_t free_first;  // the first of its sectors the BAM marks free
    uint32_t free_count;
};

// Two owners whose chains meet: `b`'s runs into `a`'s at `first`.
struct cross_link {
    uint16_t a;
    uint16_t b;
    uint32_t first;
    uint32_t count;
};

struct blocks_differ {
    uint16_t owner;
    uint16_t counted;
    uint32_t chained;
};

struct disk_check {
    disk_image* d;
    uint16_t owner[disk_max_slots];
    // The sectors from this one to the end of the chain it was first
    // reached by.
    uint16_t rest[disk_max_slots];
    std::vector<checked_entry> entries;  // the owner first_entry_owner + i
    std::vector<cross_link> links;
    size_t links_of_owner;  // where the links of the owner being walked begin
    std::vector<blocks_differ> differ;
    uint32_t dir_free_first;
    uint32_t dir_free_count;
};

uint16_t capped(uint32_t n) {
    return static_cast<uint16_t>(n < UINT16_MAX ? n : UINT16_MAX);
}

void note_cross_link(disk_check& c, uint16_t a, uint16_t b, uint32_t slot) {
    for (size_t i = c.links_of_owner; i < c.links.size(); ++i) {
        if (c.links[i].a == a) {
            c.links[i].count += c.rest[slot];
            return;
        }
    }
    c.links.push_back(cross_link{a, b, slot, c.rest[slot]});
}

// Gives the chain from track and sector to owner `o`, up to a sector that
// another owner has, and adds its sectors to `blocks`. Each step takes a
// sector nobody has, so all walks of a disk take at most one step per
// sector and one per walk. False when the chain does not end: an illegal
// link, a sector that cannot be read, a loop. `slots` receives the chain's
// sectors when given.
bool walk_owned(disk_check& c, uint16_t o, uint8_t track, uint8_t sector, uint32_t& blocks,
                std::vector<uint32_t>* slots = nullptr) {
    if (track == 0) return true;
    disk_image& d = *c.d;
    std::vector<uint32_t> path;
    bool ends = false;
    uint32_t tail = 0;
    for (;;) {
        if (!track_in_layout(d.layout, track)) break;
        const uint32_t slot = sector_slot(d.layout, track, sector);
        if (c.owner[slot] == o) break;
        if (c.owner[slot] != no_owner) {
            note_cross_link(c, c.owner[slot], o, slot);
            tail = c.rest[slot];
            ends = true;
            break;
        }
        const sector_link& l = disk_sector_link(d, slot);
        if (l.state != LINK_READ) break;
        c.owner[slot] = o;
        path.push_back(slot);
        if (l.track == 0) {
            ends = true;
            break;
        }
        track = l.track;
        sector = l.sector;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        c.rest[path[i]] = capped(static_cast<uint32_t>(path.size() - i) + tail);
    }
    blocks += static_cast<uint32_t>(path.size()) + tail;
    if (slots) slots->insert(slots->end(), path.begin(), path.end());
    return ends;
}

// Gives one sector to the directory.
void own_for_directory(disk_check& c, uint8_t track, uint8_t sector) {
    if (!track_in_layout(c.d->layout, track)) return;
    const uint32_t slot = sector_slot(c.d->layout, track, sector);
    if (c.owner[slot] != no_owner) return;
    c.owner[slot] = directory_owner;
    c.rest[slot] = 1;
}

// A 1581 partition: `blocks` whole sectors from its first on, track after
// track.
void own_run(disk_check& c, uint16_t o, uint8_t track, uint8_t sector, uint16_t blocks) {
    const disk_geometry& g = *c.d->layout.geometry;
    for (uint16_t n = 0; n < blocks && track_in_layout(c.d->layout, track); ++n) {
        if (sector >= disk_sectors_on(g, track)) {
            ++track;
            sector = 0;
            --n;
            continue;
        }
        const uint32_t slot = sector_slot(c.d->layout, track, sector);
        if (c.owner[slot] == no_owner) {
            c.owner[slot] = o;
            c.rest[slot] = 1;
        } else if (c.owner[slot] != o) {
            note_cross_link(c, c.owner[slot], o, slot);
        }
        ++sector;
    }
}

// The chains of a VLIR file from its record block on; false when one does
// not end.
bool walk_vlir(disk_check& c, uint16_t o, uint8_t track, uint8_t sector, uint32_t& blocks) {
    uint8_t block[sector_size];
    if (track == 0 || !track_in_layout(c.d->layout, track) ||
        read_disk_sector_quietly(*c.d, track, sector, block, sizeof block) != 0 ||
        block[0] != 0 || block[1] != single_block) {
        return walk_owned(c, o, track, sector, blocks);
    }
    bool ends = walk_owned(c, o, track, sector, blocks);
    for (size_t at = 2; at + 1 < sizeof block; at += 2) {
        if (block[at] == 0) {
            if (block[at + 1] == 0) break;
            continue;
        }
        ends = walk_owned(c, o, block[at], block[at + 1], blocks) && ends;
    }
    return ends;
}

// Gives an entry's sectors to it.
void own_entry(disk_check& c, const uint8_t* record, bool show_all) {
    const disk_geometry& g = *c.d->layout.geometry;
    const uint8_t type = record[entry_type] & type_bits;
    const uint16_t counted = le16(record + entry_blocks);
    // A DEL entry of no blocks is a line of directory art, whatever it
    // links to.
    if (type == type_del && counted == 0) return;
    if (c.entries.size() + first_entry_owner >= most_owners) return;
    const uint16_t o = static_cast<uint16_t>(c.entries.size() + first_entry_owner);
    checked_entry e{};
    memcpy(e.raw, record + entry_name, name_size);
    size_t n = 0;
    while (n < name_size && e.raw[n] != 0 && e.raw[n] != name_pad) ++n;
    memcpy(e.name, e.raw, n);
    e.name[n] = '\0';
    clean_name(e.name);
    c.entries.push_back(e);
    c.links_of_owner = c.links.size();
    const uint8_t track = record[entry_track];
    const uint8_t sector = record[entry_sector];
    if (g.partitions && type == type_partition) {
        own_run(c, o, track, sector, counted);
        return;
    }
    uint32_t chained = 0;
    bool ends = geos_vlir(record) ? walk_vlir(c, o, track, sector, chained)
                                  : walk_owned(c, o, track, sector, chained);
    if (type == type_rel || geos_file(record)) {
        ends = walk_owned(c, o, record[entry_side_track], record[entry_side_sector], chained) &&
               ends;
    }
    if (show_all && ends && chained != counted) c.differ.push_back(blocks_differ{o, counted, chained});
}

// The directory chain's sectors, then every closed entry of them.
void own_directory(disk_check& c, uint8_t track, uint8_t sector, bool show_all) {
    std::vector<uint32_t> slots;
    uint32_t blocks = 0;
    walk_owned(c, directory_owner, track, sector, blocks, &slots);
    const disk_layout& layout = c.d->layout;
    uint8_t dir[sector_size];
    for (uint32_t slot : slots) {
        uint8_t t = 1;
        while (t < layout.geometry->tracks && layout.first_slot[t + 1] <= slot) ++t;
        const uint8_t s = static_cast<uint8_t>(slot - layout.first_slot[t]);
        if (read_disk_sector_quietly(*c.d, t, s, dir, sizeof dir) != 0) continue;
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = dir + dir_first_entry + k * entry_size;
            if (record[entry_type] & type_closed) own_entry(c, record, show_all);
        }
    }
}

problem_name name_of(const disk_check& c, uint16_t o) {
    problem_name n;
    if (o < first_entry_owner) return n;
    const checked_entry& e = c.entries[o - first_entry_owner];
    n.name = e.name;
    n.raw = e.raw;
    n.raw_length = name_size;
    return n;
}

void place_of(const disk_layout& layout, uint32_t slot, check_problem& p) {
    uint8_t t = 1;
    while (t < layout.geometry->tracks && layout.first_slot[t + 1] <= slot) ++t;
    p.track = t;
    p.sector = static_cast<int32_t>(slot - layout.first_slot[t]);
}

void tally_free_used(disk_check& c, uint16_t o, uint32_t slot) {
    uint32_t& first = o == directory_owner ? c.dir_free_first : c.entries[o - first_entry_owner].free_first;
    uint32_t& count = o == directory_owner ? c.dir_free_count : c.entries[o - first_entry_owner].free_count;
    if (count++ == 0) first = slot;
}

// The BAM against the owners and its own bitmaps: tells each count that
// disagrees, tallies the sectors marked free that an owner has, and returns
// those marked used that none has.
uint32_t check_bam(disk_check& c, listing_output& out) {
    disk_image& d = *c.d;
    const disk_geometry& g = *d.layout.geometry;
    uint8_t header[sector_size];
    if (read_disk_sector_quietly(d, g.header_track, g.header_sector, header, sizeof header) != 0) {
        return 0;
    }
    const bool second_side = !g.bam_sides_flagged || (header[header_sides] & double_sided);
    const uint8_t own_track = static_cast<uint8_t>(g.first_dir_track + g.side_tracks);
    uint8_t side_bitmaps[sector_size];
    bool has_side_bitmaps = false;
    uint32_t unreached = 0;
    uint8_t bam[sector_size];
    for (const disk_bam_part& part : g.bam) {
        if (part.stride == 0) break;
        if (part.first_track > g.side_tracks && !second_side) continue;
        if (read_disk_sector_quietly(d, part.track, part.sector, bam, sizeof bam) != 0) continue;
        own_for_directory(c, part.track, part.sector);
        const uint8_t* bitmaps = bam;
        size_t bitmap_at = size_t{part.offset} + 1;
        size_t bitmap_stride = part.stride;
        size_t bitmap_bytes = size_t{part.stride} - 1;
        if (part.stride == 1) {
            if (!has_side_bitmaps &&
                read_disk_sector_quietly(d, own_track, 0, side_bitmaps, sizeof side_bitmaps) != 0) {
                continue;
            }
            has_side_bitmaps = true;
            own_for_directory(c, own_track, 0);
            bitmaps = side_bitmaps;
            bitmap_at = 0;
            bitmap_stride = side_bitmap_bytes;
            bitmap_bytes = side_bitmap_bytes;
        }
        for (uint8_t t = part.first_track; t <= part.last_track && track_in_layout(d.layout, t); ++t) {
            const size_t i = size_t{t} - part.first_track;
            const uint8_t count = bam[part.offset + part.stride * i];
            const uint8_t* bitmap = bitmaps + bitmap_at + bitmap_stride * i;
            const uint8_t sectors = disk_sectors_on(g, t);
            uint32_t free = 0;
            for (uint32_t s = 0; s < sectors && s < bitmap_bytes * 8; ++s) {
                const bool is_free = (bitmap[s / 8] >> (s % 8)) & 1;
                free += is_free;
                const uint32_t slot = sector_slot(d.layout, t, static_cast<uint8_t>(s));
                const uint16_t o = c.owner[slot];
                if (o != no_owner && is_free) tally_free_used(c, o, slot);
                if (o == no_owner && !is_free && !(g.bam_sides_flagged && t == own_track)) ++unreached;
            }
            if (count != free) {
                check_problem p{CHECK_BAM_COUNT};
                p.track = t;
                p.count = count;
                p.expected = free;
                out.problem(p);
            }
        }
    }
    return unreached;
}

void tell_free_used(const disk_check& c, uint16_t o, uint32_t first, uint32_t count,
                    listing_output& out) {
    if (count == 0) return;
    check_problem p{CHECK_BAM_FREE_USED};
    p.entry = name_of(c, o);
    place_of(c.d->layout, first, p);
    p.count = count;
    out.problem(p);
}

}  // namespace

void check_disk(disk_image& d, uint8_t dir_track, uint8_t dir_sector, uint32_t error_sectors,
                listing_output& out) {
    std::unique_ptr<disk_check> c(new disk_check);
    c->d = &d;
    memset(c->owner, 0, sizeof c->owner);
    c->links_of_owner = 0;
    c->dir_free_first = 0;
    c->dir_free_count = 0;
    const disk_geometry& g = *d.layout.geometry;
    const bool show_all = out.shows_all();
    own_for_directory(*c, g.header_track, g.header_sector);
    for (const disk_bam_part& part : g.bam) {
        if (part.stride == 0) break;
        own_for_directory(*c, part.track, part.sector);
    }
    own_directory(*c, dir_track, dir_sector, show_all);
    // The BAM's counts are told as it is read; the rest after it.
    const uint32_t unreached = check_bam(*c, out);
    tell_free_used(*c, directory_owner, c->dir_free_first, c->dir_free_count, out);
    for (size_t i = 0; i < c->entries.size(); ++i) {
        const checked_entry& e = c->entries[i];
        tell_free_used(*c, static_cast<uint16_t>(i + first_entry_owner), e.free_first, e.free_count, out);
    }
    for (const cross_link& l : c->links) {
        check_problem p{CHECK_CROSS_LINKED};
        p.entry = name_of(*c, l.a);
        p.other = name_of(*c, l.b);
        place_of(d.layout, l.first, p);
        p.count = l.count;
        out.problem(p);
    }
    for (const blocks_differ& b : c->differ) {
        check_problem p{CHECK_BLOCKS_DIFFER};
        p.entry = name_of(*c, b.owner);
        p.count = b.counted;
        p.expected = b.chained;
        out.problem(p);
    }
    if (show_all && unreached > 0) {
        check_problem p{CHECK_BAM_UNREACHED};
        p.count = unreached;
        out.problem(p);
    }
    if (error_sectors == 0) return;
    visit_sector_errors(d, error_sectors, [&out](uint8_t track, uint8_t sector, uint8_t error) {
        check_problem p{CHECK_SECTOR_ERROR};
        p.track = track;
        p.sector = sector;
        p.count = error;
        out.problem(p);
    });
}
