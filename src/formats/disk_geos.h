// GEOS files in a disk's directory: their kind, and the length of a VLIR
// file, whose data stand in one chain per record.
#pragma once

#include <cstddef>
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

// A VLIR record block's pairs, one per record, as they follow its link: a
// first byte of 0 is no record, and with a second byte of 0 it ends the
// list (0xFF marks an absent record).
const size_t vlir_record_pairs = 127;

// Calls `record` with each record's pair up to the end of the list, in
// order, while it returns true; `pairs` holds 2 * vlir_record_pairs bytes.
template <typename Record>
void each_vlir_record(const uint8_t* pairs, Record record) {
    for (size_t k = 0; k < vlir_record_pairs; ++k) {
        const uint8_t first = pairs[2 * k];
        const uint8_t second = pairs[2 * k + 1];
        if (first == 0) {
            if (second == 0) return;
            continue;
        }
        if (!record(first, second)) return;
    }
}

// Byte length of the VLIR file whose first block is at track and sector:
// the data bytes of its record chains when that block is a record block,
// each record counted whole, unless the sum is more than the disk's sectors
// hold: then the records share sectors (told, status 2), and each sector
// counts once. Otherwise the length of its chain as for any file. A chain
// that fails gives 0, its message and status 2, as chain_length does.
uint32_t vlir_length(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                     int& status);

// Feeds the data of the VLIR file that vlir_length measured at `length`
// bytes to the hash: its records' chains in record order, or its one chain
// when its first block is no record block. False when a sector cannot be
// read.
bool hash_vlir(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
               uint32_t length, data_hash& hash);
