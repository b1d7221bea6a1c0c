// Commodore facts that the readers share: the disk sector, the file data one
// block of a chain holds, how long a chain's last block is, and the ways in
// which the formats turn a byte length into a block count.
#pragma once

#include <cstddef>
#include <cstdint>

const uint32_t cbm_sector_bytes = 256;

// Above the size of every image of a fixed size, a D4M's with its error
// bytes the largest: as much of a file that cannot be sought, or of a
// wrapper's member, as is read before its kind is known.
const size_t image_head_size = size_t{4} << 20;
// A sector less its two link bytes.
const uint32_t cbm_block_bytes = 254;

// The data of a chain of `blocks` blocks whose last block's link holds `last`,
// the position of its last byte counted with the link: that block holds
// `last` - 1 bytes. A chain of no blocks holds none, and so does a single
// block whose position is 0 or 1.
inline uint32_t chain_bytes(uint32_t blocks, uint32_t last) {
    if (blocks == 0) return 0;
    const uint32_t through_last = (blocks - 1) * cbm_block_bytes + last;
    return through_last > 0 ? through_last - 1 : 0;
}

// Rounded up; no bytes take no block (LHA, and the self-extractors' stubs).
inline uint32_t blocks_rounded_up(uint32_t bytes) {
    return bytes == 0 ? 0 : (bytes - 1) / cbm_block_bytes + 1;
}

// Rounded up, but no bytes still take one block (ARC entries, Lynx totals).
inline uint32_t blocks_at_least_one(uint32_t bytes) {
    return bytes == 0 ? 1 : blocks_rounded_up(bytes);
}

// Rounded down plus one, so a whole multiple of 254 counts one block more
// (T64, PC64, and the ARC saving factor's divisor).
inline uint32_t blocks_down_plus_one(uint32_t bytes) { return bytes / cbm_block_bytes + 1; }
