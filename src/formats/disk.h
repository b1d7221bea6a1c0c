// Sector addressing and block-chain measuring of D64 and X64 disk images,
// open to the tests beside read_disk_dir.
#pragma once

#include <cstdint>
#include "io/input.h"
#include "listing/output.h"

// Tracks 1 to 42: the 35 of a standard disk and the extended 40 and 42.
const uint8_t disk_track_count = 42;

// The sectors on tracks 1 to t - 1, at index t - 1.
extern const uint16_t sectors_before_track[disk_track_count];

// What ts_offset gives for a track outside 1 to 42; no image reaches it.
const uint32_t no_sector_offset = UINT32_MAX;

// Byte offset of a sector counted from track 1, sector 0. The sector is not
// compared with the track's number of sectors.
uint32_t ts_offset(uint8_t track, uint8_t sector);

// Byte length of the file whose first block is at track and sector, read
// from the two link bytes of each block only. A first track of 0 is a file
// without blocks (length 0). A failed read, an illegal track or a loop
// prints its message, sets status to 2 and gives length 0; status is left
// alone otherwise.
uint32_t chain_length(input& in, listing_output& out, uint32_t image_offset, uint8_t track,
                      uint8_t sector, int& status);
