// Native partition checks. Every sector of the root directory, of its
// subdirectories and of their files gets an owner, as on the other disks
// (formats/disk_checks.cpp): the directories own 1/0, the header 1/1, the
// BAM's 32 sectors 1/2 to 1/33 and every directory header and chain; an
// entry owns its chain. The BAM gives each track 32 bytes, bit 7 first: a
// set bit is a free sector; track t is at byte (t % 8) * 32 of sector
// 1/(2 + t / 8), so the first 32 bytes of 1/2 hold the BAM's own header.
// Entries of subdirectories are named by their path.
#include "formats/native_checks.h"

#include <cstring>
#include <string>
#include <vector>

#include "formats/cbm_directory.h"
#include "formats/names.h"
#include "formats/native_dir.h"
#include "formats/sector_owners.h"
#include "io/bytes.h"

namespace {

using namespace cbm_directory;

const uint32_t sector_size = 256;
const uint8_t type_subdir = 6;
const uint8_t bam_first_sector = 2;
const uint8_t bam_sectors = 32;
const uint32_t bam_track_bytes = 32;

struct native_check {
    input& in;
    uint64_t offset;
    uint32_t tracks;
    sector_owners owners;
};

bool read_sector(input& in, uint64_t offset, uint32_t slot, uint8_t* buffer, size_t n) {
    return read_at(in, offset + uint64_t{slot} * sector_size, buffer, n);
}

// A directory found: its header, its name and the directory it is in.
struct found_directory {
    uint8_t track;
    uint8_t sector;
    uint32_t parent;
    uint8_t name[name_size];
    size_t name_length;
};

// The longest path an entry is named by; deeper names are cut.
const size_t longest_path = 255;

// The path of a directory's entries, '/' after each directory below the
// root; the walk up stops at the longest path.
std::string path_of(const std::vector<found_directory>& dirs, uint32_t k) {
    std::string path;
    for (; k != 0 && path.size() <= longest_path; k = dirs[k].parent) {
        path.insert(0, std::string(reinterpret_cast<const char*>(dirs[k].name), dirs[k].name_length) + "/");
    }
    return path.size() > longest_path ? path.substr(path.size() - longest_path) : path;
}

// Directory `index`: its header and chain, then its entries; the
// directories in it are added to `dirs` and `pending`, a header nobody has
// yet only.
void own_directory(native_check& c, std::vector<found_directory>& dirs, uint32_t index,
                   std::vector<uint32_t>& pending) {
    const found_directory dir = dirs[index];
    if (dir.track < 1 || dir.track > c.tracks) return;
    const uint32_t header = (uint32_t{dir.track} - 1) * native_sectors_per_track + dir.sector;
    // A header another walk reached is no directory of its own.
    if (c.owners.owner_of(header) != sector_owners::none) return;
    c.owners.own_for_directory(dir.track, dir.sector);
    uint8_t link[2];
    if (!read_sector(c.in, c.offset, header, link, sizeof link)) return;
    std::vector<uint32_t> slots;
    uint32_t blocks = 0;
    c.owners.walk(sector_owners::directory, link[0], link[1], blocks, &slots);
    uint8_t sector[sector_size];
    for (uint32_t slot : slots) {
        if (!read_sector(c.in, c.offset, slot, sector, sizeof sector)) continue;
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = sector + dir_first_entry + k * entry_size;
            if (!(record[entry_type] & type_closed)) continue;
            size_t n = 0;
            while (n < name_size && record[entry_name + n] != 0 && record[entry_name + n] != name_pad) ++n;
            if ((record[entry_type] & type_bits) == type_subdir) {
                found_directory sub{record[entry_track], record[entry_sector], index, {}, n};
                memcpy(sub.name, record + entry_name, n);
                if (sub.track < 1 || sub.track > c.tracks) continue;
                const uint32_t header = (uint32_t{sub.track} - 1) * native_sectors_per_track + sub.sector;
                if (c.owners.owner_of(header) != sector_owners::none) continue;
                pending.push_back(static_cast<uint32_t>(dirs.size()));
                dirs.push_back(sub);
                continue;
            }
            // The path's bytes as stored, '/' between its parts.
            const std::string path =
                path_of(dirs, index) + std::string(reinterpret_cast<const char*>(record + entry_name), n);
            std::vector<char> cleaned(path.begin(), path.end());
            cleaned.push_back('\0');
            const uint32_t o = c.owners.add_entry(clean_name(cleaned.data()), path);
            uint32_t chained = 0;
            const uint16_t counted = le16(record + entry_blocks);
            if (c.owners.walk(o, record[entry_track], record[entry_sector], chained) &&
                chained != counted) {
                c.owners.blocks_differ(o, counted, chained);
            }
        }
    }
}

}  // namespace

void check_native_partition(input& in, uint64_t offset, uint32_t tracks, listing_output& out) {
    const uint32_t held = tracks < native_max_tracks ? tracks : native_max_tracks;
    native_check c{in, offset, held,
                   sector_owners(
                       held * native_sectors_per_track,
                       [held](uint8_t track, uint8_t sector, uint32_t& slot) {
                           if (track < 1 || track > held) return false;
                           slot = (uint32_t{track} - 1) * native_sectors_per_track + sector;
                           return true;
                       },
                       [&in, offset](uint32_t slot, uint8_t& track, uint8_t& sector) {
                           uint8_t link[2];
                           if (!read_sector(in, offset, slot, link, sizeof link)) return false;
                           track = link[0];
                           sector = link[1];
                           return true;
                       }),
                   };
    c.owners.own_for_directory(native_root_track, 0);
    for (uint8_t s = 0; s < bam_sectors; ++s) {
        c.owners.own_for_directory(native_root_track, static_cast<uint8_t>(bam_first_sector + s));
    }
    // Every directory once: a header is owned before its entries are read.
    std::vector<found_directory> dirs{{native_root_track, native_root_sector, 0, {}, 0}};
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        const uint32_t k = pending.back();
        pending.pop_back();
        own_directory(c, dirs, k, pending);
    }
    uint8_t bam[sector_size];
    for (uint32_t t = 1; t <= c.tracks; ++t) {
        if ((t == 1 || t % 8 == 0) &&
            !read_sector(in, offset, bam_first_sector + t / 8, bam, sizeof bam)) {
            return;
        }
        const uint8_t* bits = bam + (t % 8) * bam_track_bytes;
        for (uint32_t s = 0; s < native_sectors_per_track; ++s) {
            c.owners.bam_says((t - 1) * native_sectors_per_track + s, bits[s / 8] & (0x80 >> (s % 8)));
        }
    }
    c.owners.tell(out,
        [](uint32_t slot, check_problem& p) {
            p.track = static_cast<int32_t>(slot / native_sectors_per_track + 1);
            p.sector = static_cast<int32_t>(slot % native_sectors_per_track);
        });
}
