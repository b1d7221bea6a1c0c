// The directory walk of a disk image, for the readers that decode a disk
// from something other than its image (raw track reads) as for the disk
// images themselves.
#pragma once

#include <cstdint>

#include "formats/disk_geometry.h"
#include "formats/g64.h"
#include "formats/readers.h"
#include "io/input.h"
#include "listing/entry.h"
#include "listing/output.h"

// Lists the directory of a disk of `tracks` tracks of the drive whose
// sectors begin at image_offset, `image_bytes` of them with any error bytes
// (0 when they come from raw tracks), or come from the GCR image: a status,
// having told what failed, a byte in the texts of a disk of no file of its
// own in hex. A partition's sectors past its image_bytes are told, not read.
int list_image(input& in, const disk_geometry& geometry, uint32_t image_offset, uint8_t tracks,
               uint64_t image_bytes, g64_image* g64, disk_source source,
               listing_summary& summary, listing_output& out);

// Hands one directory entry (its 16-byte name field at `field`) to the
// output: the name up to its first zero or padding byte, all 16 stored
// bytes beside it, and what follows a shifted blank as its art, which
// `facts` receives; `digests` are its data's, or null.
void emit_disk_entry(listing_output& out, const uint8_t* field, const char* type,
                     uint32_t length, uint16_t blocks, disk_entry_facts& facts,
                     const data_digests* digests = nullptr);
