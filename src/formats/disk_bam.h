// The blocks free of a disk, as its drive reports them.
#pragma once

#include <cstdint>

#include "formats/disk_sectors.h"

// The free counts of the BAM for every track the drive counts (the
// directory's track left out), read quietly: false when a BAM sector cannot
// be read.
bool disk_blocks_free(disk_image& d, uint32_t& blocks_free);
