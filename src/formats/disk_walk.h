// The directory walk of a disk image that its reader has set up, for the
// readers that decode a disk from something other than its image (raw track
// reads).
#pragma once

#include "formats/disk_sectors.h"
#include "listing/entry.h"
#include "listing/output.h"

// Lists the directory from the header sector on: 0, 2 when a sector or a
// chain could not be read (told), 3 for a header without the drive's format
// byte. The summary's counts are added to, its other fields left alone.
int list_disk_image(disk_image& d, listing_summary& summary, listing_output& out);
