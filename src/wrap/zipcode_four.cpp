// Zipcode four-packs. Each part holds the sectors of a run of tracks:
//   1!NAME tracks 1-8, 2!NAME 9-16, 3!NAME 17-25, 4!NAME 26-35.
//
// Part file                          Sector record
//   0  2  load address: 0x03FE in      0  1  track; bits 6-7 the packing:
//         1!, 0x0400 in the others           00 raw, 01 filled, 10 run-length
//   2  2  disk ID (1! only)            1  1  sector
//   2/4   sector records to the end    2     raw: 256 bytes
//                                            filled: the 1 byte of every place
//                                            run-length: length L, marker M,
//                                            then L bytes in which M, count,
//                                            value stand for count copies of
//                                            value
// The disk ID is the one the sectors' headers carry on a real disk; a D64
// image has no place for it.
#include "wrap/zipcode_four.h"

#include <cstring>

#include "formats/cbm.h"
#include "formats/disk_geometry.h"
#include "formats/zipcode_runs.h"
#include "wrap/wrap_messages.h"

namespace {

const size_t sector_size = cbm_sector_bytes;
// The sectors of tracks 26-35, the most of any part.
const unsigned most_part_sectors = 175;

struct part_layout {
    uint8_t first_track;
    uint8_t last_track;
    uint16_t load_address;
    size_t records_at;
};

const part_layout layouts[zipcode_part_count] = {
    {1, 8, 0x03FE, 4},
    {9, 16, 0x0400, 2},
    {17, 25, 0x0400, 2},
    {26, 35, 0x0400, 2},
};

// The zones of a 1541 disk.
unsigned sectors_on(unsigned track) {
    return disk_sectors_on(*disk_geometry_of(KIND_D64), static_cast<uint8_t>(track));
}

unsigned sectors_before(unsigned track) {
    unsigned count = 0;
    for (unsigned t = 1; t < track; ++t) count += sectors_on(t);
    return count;
}

unsigned sectors_of(const part_layout& layout) {
    return sectors_before(layout.last_track + 1u) - sectors_before(layout.first_track);
}

}  // namespace

bool zipcode_part_fits(const uint8_t* data, size_t n, int part) {
    if (part < 1 || part > zipcode_part_count) return false;
    const part_layout& layout = layouts[part - 1];
    if (n < layout.records_at + zipcode_record_head) return false;
    if (data[0] != (layout.load_address & 0xFF) || data[1] != layout.load_address >> 8) {
        return false;
    }
    const unsigned track = data[layout.records_at] & zipcode_track_bits;
    return track >= layout.first_track && track <= layout.last_track;
}

bool zipcode_unpack(const uint8_t* data, size_t n, int part, uint8_t* image, std::string& fault) {
    if (!zipcode_part_fits(data, n, part)) return fail_with(fault, text_not_four_pack_part);
    const part_layout& layout = layouts[part - 1];
    const unsigned first_index = sectors_before(layout.first_track);
    const unsigned wanted = sectors_of(layout);
    // Sectors of this part seen so far; a sector given twice counts once.
    bool seen[most_part_sectors] = {};
    unsigned seen_count = 0;
    uint8_t sector[sector_size];
    size_t at = layout.records_at;
    while (at < n) {
        const size_t record = at;
        if (n - at < zipcode_record_head) return fail_with(fault, zipcode_cut_short(record));
        const uint8_t head = data[at];
        const unsigned track = head & zipcode_track_bits;
        const unsigned number = data[at + 1];
        at += zipcode_record_head;
        if (track < layout.first_track || track > layout.last_track ||
            number >= sectors_on(track)) {
            return fail_with(fault, zipcode_damaged_record(record));
        }
        const zipcode_body body = zipcode_read_body(data, n, at, head, sector, sector_size);
        if (body == ZIPCODE_BODY_CUT) return fail_with(fault, zipcode_cut_short(record));
        if (body == ZIPCODE_BODY_DAMAGED) return fail_with(fault, zipcode_damaged_record(record));
        const unsigned index = sectors_before(track) + number;
        memcpy(image + size_t{index} * sector_size, sector, sector_size);
        if (!seen[index - first_index]) {
            seen[index - first_index] = true;
            ++seen_count;
        }
    }
    if (seen_count < wanted) {
        return fail_with(fault, text_sectors_missing(seen_count, wanted, layout.first_track,
                                                     layout.last_track));
    }
    return true;
}
