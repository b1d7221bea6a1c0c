// The read-only checks of a disk image of a Commodore drive, run after its
// listing when the output asks for them.
#pragma once

#include <cstdint>

#include "formats/disk_sectors.h"
#include "listing/output.h"

// Checks the disk whose directory chain starts at track and sector: the BAM
// against the sectors the directory and the files use, its counts against
// its bitmaps, the chains two entries share; with the output's show_all
// also each entry's block count and the sectors marked used that no chain
// reaches. `error_sectors` is the number of sectors followed by an error
// byte each, 0 for an image without them.
void check_disk(disk_image& d, uint8_t dir_track, uint8_t dir_sector, uint32_t error_sectors,
                listing_output& out);
