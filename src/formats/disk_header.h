// The header sector of a disk image as the drive reads it: what tells the
// drive's disk, and where the drive starts reading the directory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/disk_geometry.h"

// The link and the format byte open the header sector.
const size_t disk_header_link_track = 0;
const size_t disk_header_link_sector = 1;
const size_t disk_header_format = 2;
const size_t disk_header_probe_size = 3;

// A header of the drive's disk: its format byte, or failing that the link the
// drive writes there. Any other format byte only write-protects a disk, so
// the link tells the many disks that carry one.
bool disk_header_known(const disk_geometry& g, const uint8_t* header);

// The tracks of a disk whose image holds `image_bytes` from track 1, sector 0
// on (the error bytes after the last sector hold no track): at least the
// drive's common disk, at most the drive's highest track.
uint8_t disk_tracks_of(const disk_geometry& g, uint64_t image_bytes);

// The first sector of the directory chain. A header link to no sector of a
// disk of `tracks` tracks is not followed: the drive reads its own first
// directory sector then. A link to track 0 stays, for an empty directory.
void disk_directory_start(const disk_geometry& g, uint8_t tracks, const uint8_t* header,
                          uint8_t& track, uint8_t& sector);
