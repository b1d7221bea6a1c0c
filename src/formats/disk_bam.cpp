// The block availability map (BAM) of each drive: per track a count of its
// free sectors and a bitmap; only the counts are read, as the drive adds
// them up for "BLOCKS FREE.".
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

struct bam_part {
    uint8_t track;
    uint8_t sector;
    uint8_t offset;
    uint8_t stride;
    uint8_t first_track;
    uint8_t last_track;
};

const size_t bam_part_capacity = 4;

struct bam_layout {
    archive_kind kind;
    bam_part parts[bam_part_capacity];  // a stride of 0 ends the list
    uint8_t directory_track;            // not counted
};

const bam_layout bam_layouts[] = {
    {KIND_D64, {{18, 0, 0x04, 4, 1, 35}}, 18},
    {KIND_D71, {{18, 0, 0x04, 4, 1, 35}, {18, 0, 0xDD, 1, 36, 70}}, 18},
    {KIND_D81, {{40, 1, 0x10, 6, 1, 40}, {40, 2, 0x10, 6, 41, 80}}, 40},
    {KIND_D80, {{38, 0, 0x06, 5, 1, 50}, {38, 3, 0x06, 5, 51, 77}}, 39},
    {KIND_D82,
     {{38, 0, 0x06, 5, 1, 50}, {38, 3, 0x06, 5, 51, 100}, {38, 6, 0x06, 5, 101, 150},
      {38, 9, 0x06, 5, 151, 154}},
     39},
};

// The header byte of a D71 whose bit 7 tells a double-sided disk.
const size_t d71_sides = 3;
const uint8_t d71_double_sided = 0x80;
const uint8_t d71_first_side_tracks = 35;

}  // namespace

bool disk_blocks_free(disk_image& d, uint32_t& blocks_free) {
    blocks_free = 0;
    const archive_kind kind = d.layout.geometry->image_kind;
    const bam_layout* layout = nullptr;
    for (const bam_layout& l : bam_layouts) {
        if (l.kind == kind) layout = &l;
    }
    if (!layout) return false;
    uint8_t sector[sector_size];
    for (const bam_part& part : layout->parts) {
        if (part.stride == 0) break;
        if (read_disk_sector_quietly(d, part.track, part.sector, sector, sector_size) != 0) {
            return false;
        }
        if (kind == KIND_D71 && part.first_track > d71_first_side_tracks &&
            !(sector[d71_sides] & d71_double_sided)) {
            continue;
        }
        for (uint8_t t = part.first_track; t <= part.last_track; ++t) {
            // Every part's last count ends within its sector.
            const size_t at = part.offset + size_t{part.stride} * (t - part.first_track);
            if (t != layout->directory_track) blocks_free += sector[at];
        }
    }
    return true;
}
