// The Commodore drives whose disk images lumbo lists, one row each, and the
// addressing of a sector in an image of that drive: the file holds every
// sector of track 1, then of track 2, and so on, each of 256 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/kind.h"

// Tracks from `first_track` on, up to the next zone, have `sectors` sectors.
struct disk_zone {
    uint8_t first_track;
    uint8_t sectors;
};

// The free counts of the BAM for the tracks `first_track` to `last_track`:
// in sector track/sector, from `offset` on, one count every `stride` bytes.
struct disk_bam_part {
    uint8_t track;
    uint8_t sector;
    uint8_t offset;
    uint8_t stride;
    uint8_t first_track;
    uint8_t last_track;
};

const size_t disk_zone_capacity = 4;
const size_t disk_size_capacity = 6;
const size_t disk_bam_part_capacity = 4;
const size_t disk_other_kind_capacity = 2;

// One drive's row; src/formats/disk_geometry.cpp builds each by name.
struct disk_geometry {
    const char* drive;
    archive_kind image_kind;  // the kind of a plain sector image of this drive
    // Kinds whose files hold this drive's disk in another form (an X64's
    // header, a G64's GCR tracks); KIND_UNKNOWN ends the list.
    archive_kind other_kinds[disk_other_kind_capacity];
    uint8_t tracks;           // the highest track a link may name
    // Tracks of one side; the tracks after it repeat the zones of the first.
    uint8_t side_tracks;
    disk_zone zones[disk_zone_capacity];  // the first at track 1; 0 sectors ends
    uint8_t header_track;
    uint8_t header_sector;
    uint8_t format_byte;  // byte 2 of the header sector
    // The first directory sector; a track of 0 means the header's link.
    uint8_t dir_track;
    uint8_t dir_sector;
    // The image sizes by which detection knows the drive, without and with
    // the error bytes; 0 ends the list.
    long sizes[disk_size_capacity];
    bool partitions;  // type 5 is a partition of whole sectors, not a chain
    // The tracks of the drive's common disk: an image that holds fewer
    // (a cut one) is still a disk of that many.
    uint8_t base_tracks;
    // The link the drive writes into the header sector, which tells its disk
    // whatever the format byte says, and the sector where the drive itself
    // starts reading the directory; the directory's track is left out of the
    // blocks free.
    uint8_t header_link_track;
    uint8_t header_link_sector;
    uint8_t first_dir_track;
    uint8_t first_dir_sector;
    // Where the header sector holds the disk's name; the ID follows 18 bytes
    // and the DOS type 21 bytes after it.
    uint8_t header_name;
    // Where the BAM keeps the free counts; a stride of 0 ends the list.
    disk_bam_part bam[disk_bam_part_capacity];
    // The counts of the tracks after the first side count only when bit 7
    // of byte 3 of their BAM sector says the disk is double-sided (a 1571
    // formats either).
    bool bam_sides_flagged;
};

// Every drive's row, disk_geometry_count of them, in no order that
// matters but that the 1541 is the first.
const size_t disk_geometry_count = 6;
const disk_geometry* disk_geometries();

// The drive whose row names the kind, as its plain image or as one of its
// other forms (X64 and G64 are 1541 disks, G71 1571 disks); null for any
// other kind.
const disk_geometry* disk_geometry_of(archive_kind kind);

uint8_t disk_sectors_on(const disk_geometry& g, uint8_t track);

// The highest track of any drive, and the most sector slots any layout has.
const uint8_t disk_max_tracks = 154;
const uint32_t disk_max_slots = 4143 + 256;

// One slot for every sector a link can name: sector numbers are not compared
// with the track's number of sectors, so 17/21 of a 1541 disk is 18/0, and the
// last track reaches 255 sectors further.
struct disk_layout {
    const disk_geometry* geometry;
    uint16_t first_slot[disk_max_tracks + 1];  // index t: sectors before track t
    uint32_t slot_count;
};

void make_disk_layout(const disk_geometry& g, disk_layout& layout);

bool track_in_layout(const disk_layout& layout, uint8_t track);

// The slot of a sector of a track in the layout; the track must be in it.
uint32_t sector_slot(const disk_layout& layout, uint8_t track, uint8_t sector);

// What ts_offset gives for a track outside the layout; no image reaches it.
const uint32_t no_sector_offset = UINT32_MAX;

// Byte offset of a sector counted from track 1, sector 0.
uint32_t ts_offset(const disk_layout& layout, uint8_t track, uint8_t sector);
