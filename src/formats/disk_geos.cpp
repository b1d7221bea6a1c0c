// GEOS files on Commodore disks.
//
// Directory entry, from its type byte (0) on:
//  19   2  info block track and sector: one sector, link 00/FF, counted in
//          the entry's blocks but holding no data of the file
//  21   1  structure: 0 sequential, 1 VLIR
//  22   1  GEOS type: 0 no GEOS file, 1 BASIC ... 14 auto-execute
//
// VLIR record block (the entry's first sector):
//   0   2  link 00/FF: a single block
//   2 254  127 track/sector pairs, one per record: the first sector of the
//          record's chain; 00/00 ends the list, 00/FF is an absent record
#include "formats/disk_geos.h"

#include <cstddef>

#include "formats/cbm.h"
#include "formats/cbm_directory.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

using cbm_directory::entry_type;
using cbm_directory::type_bits;
const size_t entry_structure = 21;
const size_t entry_geos_type = 22;

const uint8_t type_seq = 1;
const uint8_t type_usr = 3;

const uint8_t structure_vlir = 1;

const size_t record_block_size = 256;
const size_t record_pairs = 2;
const uint8_t single_block = 0xFF;

// Indexed by the GEOS type byte; a later byte is "unknown".
const char* const geos_type_names[] = {
    nullptr,          "BASIC",          "assembler",   "data file",   "system file",
    "desk accessory", "application",    "application data",           "font",
    "printer driver", "input driver",   "disk driver", "system boot", "temporary",
    "auto-execute",
};
const uint8_t geos_type_count = sizeof geos_type_names / sizeof geos_type_names[0];

}  // namespace

bool geos_file(const uint8_t* record) {
    const uint8_t type = record[entry_type] & type_bits;
    return type >= type_seq && type <= type_usr && record[entry_geos_type] != 0 &&
           record[entry_structure] <= structure_vlir;
}

bool geos_vlir(const uint8_t* record) {
    return geos_file(record) && record[entry_structure] == structure_vlir;
}

const char* geos_type_name(const uint8_t* record) {
    if (!geos_file(record)) return nullptr;
    const uint8_t type = record[entry_geos_type];
    return type < geos_type_count ? geos_type_names[type] : "unknown";
}

namespace {

bool record_block(const uint8_t* block) { return block[0] == 0 && block[1] == single_block; }

}  // namespace

uint32_t vlir_length(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                     int& status) {
    if (track == 0 || !track_in_layout(d.layout, track)) {
        return chain_length(d, out, track, sector, status);
    }
    uint8_t block[record_block_size];
    if (read_disk_sector(d, out, track, sector, block, record_block_size) != 0) {
        status = STATUS_READ_FAILED;
        return 0;
    }
    if (!record_block(block)) return chain_length(d, out, track, sector, status);
    // The records' data as they are read, one after another. Records may
    // share sectors, but more than the disk's sectors hold cannot be data:
    // then each sector counts once, and the sharing is told. The sum stays
    // below 127 times the disk's bytes, far below 2^32.
    sector_set taken{};
    take_sector(d, taken, track, sector);
    uint8_t shared_track = 0, shared_sector = 0;
    uint32_t length = 0, unshared = 0;
    int record_status = 0;
    each_vlir_record(block + record_pairs, [&](uint8_t record_track, uint8_t record_sector) {
        const uint32_t record_length =
            chain_length(d, out, record_track, record_sector, record_status);
        if (record_status != 0) return false;
        length += record_length;
        unshared += unshared_chain_length(d, record_track, record_sector, taken, shared_track,
                                          shared_sector);
        return true;
    });
    if (record_status != 0) {
        status = record_status;
        return 0;
    }
    if (length > d.layout.slot_count * cbm_block_bytes) {
        tell_records_share_sectors(out, shared_track, shared_sector);
        status = STATUS_READ_FAILED;
        return unshared;
    }
    return length;
}

bool hash_vlir(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
               uint32_t length, data_hash& hash) {
    uint8_t block[record_block_size];
    if (track == 0 || !track_in_layout(d.layout, track) ||
        read_disk_sector_quietly(d, track, sector, block, record_block_size) != 0 ||
        !record_block(block)) {
        return hash_chain(d, track, sector, length, hash);
    }
    // vlir_length walked the same records without a fault, so each chain's
    // length comes again from its memo, without a word.
    for (size_t at = record_pairs; at + 1 < record_block_size; at += 2) {
        if (block[at] == 0) {
            if (block[at + 1] == 0) break;
            continue;
        }
        int status = 0;
        const uint32_t record_length = chain_length(d, out, block[at], block[at + 1], status);
        if (status != 0 || !hash_chain(d, block[at], block[at + 1], record_length, hash)) {
            return false;
        }
    }
    return true;
}
