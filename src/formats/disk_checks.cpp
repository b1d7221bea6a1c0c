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
#include <string>
#include <vector>

#include "formats/cbm_directory.h"
#include "formats/disk_geos.h"
#include "formats/names.h"
#include "formats/sector_owners.h"
#include "io/bytes.h"
#include "listing/problems.h"

namespace {

using namespace cbm_directory;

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

struct disk_check {
    disk_image& d;
    sector_owners owners;
};

bool slot_of(const disk_image& d, uint8_t track, uint8_t sector, uint32_t& slot) {
    if (!track_in_layout(d.layout, track)) return false;
    slot = sector_slot(d.layout, track, sector);
    return true;
}

// The track and sector of a slot: a sector number past the track's own
// names a slot of the tracks after it, the last track's only.
void track_sector_of(const disk_layout& layout, uint32_t slot, uint8_t& track, uint8_t& sector) {
    track = 1;
    while (track < layout.geometry->tracks && layout.first_slot[track + 1] <= slot) ++track;
    sector = static_cast<uint8_t>(slot - layout.first_slot[track]);
}

void place_of(const disk_layout& layout, uint32_t slot, check_problem& p) {
    uint8_t track = 0, sector = 0;
    track_sector_of(layout, slot, track, sector);
    p.track = track;
    p.sector = sector;
}

// A 1581 partition: `blocks` whole sectors from its first on, track after
// track.
void own_run(disk_check& c, uint32_t o, uint8_t track, uint8_t sector, uint16_t blocks) {
    const disk_geometry& g = *c.d.layout.geometry;
    for (uint16_t n = 0; n < blocks && track_in_layout(c.d.layout, track);) {
        if (sector >= disk_sectors_on(g, track)) {
            ++track;
            sector = 0;
            continue;
        }
        c.owners.own_sector(o, sector_slot(c.d.layout, track, sector));
        ++sector;
        ++n;
    }
}

// The chains of a VLIR file from its record block on; false when one does
// not end.
bool walk_vlir(disk_check& c, uint32_t o, uint8_t track, uint8_t sector, uint32_t& blocks) {
    uint8_t block[sector_size];
    if (track == 0 || !track_in_layout(c.d.layout, track) ||
        read_disk_sector_quietly(c.d, track, sector, block, sizeof block) != 0 ||
        block[0] != 0 || block[1] != single_block) {
        return c.owners.walk(o, track, sector, blocks);
    }
    bool ends = c.owners.walk(o, track, sector, blocks);
    for (size_t at = 2; at + 1 < sizeof block; at += 2) {
        if (block[at] == 0) {
            if (block[at + 1] == 0) break;
            continue;
        }
        ends = c.owners.walk(o, block[at], block[at + 1], blocks) && ends;
    }
    return ends;
}

// Gives an entry's sectors to it.
void own_entry(disk_check& c, const uint8_t* record) {
    const disk_geometry& g = *c.d.layout.geometry;
    const uint8_t type = record[entry_type] & type_bits;
    const uint16_t counted = le16(record + entry_blocks);
    // A DEL entry of no blocks is a line of directory art, whatever it
    // links to.
    if (type == type_del && counted == 0) return;
    const uint8_t* field = record + entry_name;
    size_t n = 0;
    while (n < name_size && field[n] != 0 && field[n] != name_pad) ++n;
    char name[name_size + 1];
    memcpy(name, field, n);
    name[n] = '\0';
    const uint32_t o = c.owners.add_entry(clean_name(name),
                                          std::string(reinterpret_cast<const char*>(field), name_size));
    const uint8_t track = record[entry_track];
    const uint8_t sector = record[entry_sector];
    if (g.partitions && type == type_partition) {
        own_run(c, o, track, sector, counted);
        return;
    }
    uint32_t chained = 0;
    bool ends = geos_vlir(record) ? walk_vlir(c, o, track, sector, chained)
                                  : c.owners.walk(o, track, sector, chained);
    if (type == type_rel || geos_file(record)) {
        ends = c.owners.walk(o, record[entry_side_track], record[entry_side_sector], chained) &&
               ends;
    }
    if (ends && chained != counted) c.owners.blocks_differ(o, counted, chained);
}

// The directory chain's sectors, then every closed entry of them.
void own_directory(disk_check& c, uint8_t track, uint8_t sector) {
    std::vector<uint32_t> slots;
    uint32_t blocks = 0;
    c.owners.walk(sector_owners::directory, track, sector, blocks, &slots);
    uint8_t dir[sector_size];
    for (uint32_t slot : slots) {
        uint8_t t = 0, sec = 0;
        track_sector_of(c.d.layout, slot, t, sec);
        if (read_disk_sector_quietly(c.d, t, sec, dir, sizeof dir) != 0) continue;
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = dir + dir_first_entry + k * entry_size;
            if (record[entry_type] & type_closed) own_entry(c, record);
        }
    }
}

// The BAM against the owners and its own bitmaps: tells each count that
// disagrees as it is read, and hands every sector's bit to the owners.
void check_bam(disk_check& c, listing_output& out) {
    disk_image& d = c.d;
    const disk_geometry& g = *d.layout.geometry;
    uint8_t header[sector_size];
    if (read_disk_sector_quietly(d, g.header_track, g.header_sector, header, sizeof header) != 0) {
        return;
    }
    const bool second_side = !g.bam_sides_flagged || (header[header_sides] & double_sided);
    const uint8_t own_track = static_cast<uint8_t>(g.first_dir_track + g.side_tracks);
    uint8_t side_bitmaps[sector_size];
    bool has_side_bitmaps = false;
    uint8_t bam[sector_size];
    for (const disk_bam_part& part : g.bam) {
        if (part.stride == 0) break;
        if (part.first_track > g.side_tracks && !second_side) continue;
        if (read_disk_sector_quietly(d, part.track, part.sector, bam, sizeof bam) != 0) continue;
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
            c.owners.own_for_directory(own_track, 0);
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
                // The 1571 keeps its second directory track for itself.
                if (!(g.bam_sides_flagged && t == own_track)) {
                    c.owners.bam_says(sector_slot(d.layout, t, static_cast<uint8_t>(s)), is_free);
                }
            }
            if (count != free) {
                check_problem p(CHECK_BAM_COUNT);
                p.track = t;
                p.count = count;
                p.expected = free;
                out.problem(p);
            }
        }
    }
}

}  // namespace

void check_disk(disk_image& d, uint8_t dir_track, uint8_t dir_sector, uint32_t error_sectors,
                listing_output& out) {
    disk_check c{d,
                 sector_owners(
                     d.layout.slot_count,
                     [&d](uint8_t track, uint8_t sector, uint32_t& slot) {
                         return slot_of(d, track, sector, slot);
                     },
                     [&d](uint32_t slot, uint8_t& track, uint8_t& sector) {
                         const sector_link& l = disk_sector_link(d, slot);
                         track = l.track;
                         sector = l.sector;
                         return l.state == LINK_READ;
                     }),
                 };
    const disk_geometry& g = *d.layout.geometry;
    c.owners.own_for_directory(g.header_track, g.header_sector);
    for (const disk_bam_part& part : g.bam) {
        if (part.stride == 0) break;
        c.owners.own_for_directory(part.track, part.sector);
    }
    own_directory(c, dir_track, dir_sector);
    // The BAM's counts are told as it is read; the rest after it.
    check_bam(c, out);
    c.owners.tell(out,
                  [&d](uint32_t slot, check_problem& p) { place_of(d.layout, slot, p); });
    if (error_sectors == 0) return;
    visit_sector_errors(d, error_sectors, [&out](uint8_t track, uint8_t sector, uint8_t error) {
        check_problem p(CHECK_SECTOR_ERROR);
        p.track = track;
        p.sector = sector;
        p.count = error;
        out.problem(p);
    });
}
