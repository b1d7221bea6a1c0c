// GEOS files in a disk's directory: their kind, and the length of a VLIR
// file, whose data stand in one chain per record.
#pragma once

#include <cstdint>

#include "formats/disk_sectors.h"
#include "listing/output.h"

// A SEQ, PRG or USR entry (the 32-byte record from its type byte on) with a
// GEOS type and a structure of 0 (sequential) or 1 (VLIR).
bool geos_file(const uint8_t* record);
bool geos_vlir(const uint8_t* record);

// The name of the entry's GEOS type ("application", ...); null for an entry
// that is no GEOS file.
const char* geos_type_name(const uint8_t* record);

// Byte length of the VLIR file whose first block is at track and sector:
// the data bytes of its record chains when that block is a record block,
// each record counted whole, unless the sum is more than the disk's sectors
// hold: then the records share sectors (told, status 2), and each sector
// counts once. Otherwise the length of its chain as for any file. A chain
// that fails gives 0, its message and status 2, as chain_length does.
uint32_t vlir_length(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                     int& status);
