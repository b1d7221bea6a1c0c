// The directory sectors that every Commodore drive writes, and the CMD
// native partition too: eight 32-byte entries after the sector's link,
// each with its type byte, its first track and sector, its 16-byte name
// padded with shifted blanks and its size in blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cbm_directory {

const size_t dir_entries = 8;
const size_t dir_first_entry = 2;
const size_t entry_size = 32;
const size_t entry_type = 0;
const size_t entry_track = 1;
const size_t entry_sector = 2;
const size_t entry_name = 3;
const size_t entry_blocks = 28;
const size_t name_size = 16;

const uint8_t type_closed = 0x80;
const uint8_t type_locked = 0x40;
const uint8_t type_bits = 0x07;
const uint8_t name_pad = 0xA0;

}  // namespace cbm_directory
