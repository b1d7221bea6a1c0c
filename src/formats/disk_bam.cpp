// The block availability map (BAM) of each drive: per track a count of its
// free sectors and a bitmap; only the counts are read, as the drive adds
// them up for "BLOCKS FREE.". The drive's geometry row says where they are
// (src/formats/disk_geometry.cpp):
//
// 1541 (D64): header sector 18/0, from offset 4: 4 bytes per track for
//             tracks 1-35 (count, 3 bitmap bytes); tracks beyond 35 are
//             counted by no stock drive.
// 1571 (D71): the same, and for the second side (header byte 3 bit 7 set)
//             one count per track 36-70 at 18/0 offset 0xDD.
// 1581 (D81): 40/1 for tracks 1-40 and 40/2 for 41-80, from offset 0x10:
//             6 bytes per track (count, 5 bitmap bytes).
// 8050 (D80): 38/0 for tracks 1-50, 38/3 for 51-77, from offset 6: 5 bytes
//             per track (count, 4 bitmap bytes). 8250 (D82): also 38/6 for
//             101-150 and 38/9 for 151-154.
// Left out: the directory's track, 18 (D64, D71), 40 (D81) or 39 (D80,
// D82). A 1571 formats track 53 as used, so its count is 0 there; the
// images of other tools leave it free, and count it, as cc1541 does.
#include "formats/disk_bam.h"

#include <cstddef>

namespace {

const size_t sector_size = 256;

// The header byte whose bit 7 tells a double-sided disk.
const size_t bam_sides = 3;
const uint8_t bam_double_sided = 0x80;

}  // namespace

bool disk_blocks_free(disk_image& d, uint32_t& blocks_free) {
    blocks_free = 0;
    const disk_geometry& g = *d.layout.geometry;
    if (g.bam[0].stride == 0) return false;
    uint8_t sector[sector_size];
    for (const disk_bam_part& part : g.bam) {
        if (part.stride == 0) break;
        if (read_disk_sector_quietly(d, part.track, part.sector, sector, sector_size) != 0) {
            return false;
        }
        if (g.bam_sides_flagged && part.first_track > g.side_tracks &&
            !(sector[bam_sides] & bam_double_sided)) {
            continue;
        }
        for (uint8_t t = part.first_track; t <= part.last_track; ++t) {
            // Every part's last count ends within its sector.
            const size_t at = part.offset + size_t{part.stride} * (t - part.first_track);
            if (t != g.first_dir_track) blocks_free += sector[at];
        }
    }
    return true;
}
