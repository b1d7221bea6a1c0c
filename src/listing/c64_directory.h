// A directory as the C64 shows it after LOAD"$",8 and LIST: the drive
// sends the directory as a BASIC program, one line per file, and LIST
// prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "listing/c64_screen.h"

const size_t c64_entry_name_size = 16;
const size_t c64_header_name_capacity = 32;  // a cartridge's name
const size_t c64_header_tail_capacity = 8;

struct c64_directory_entry {
    // The name field as stored; bytes past `name_length` count as its
    // padding (shifted blanks, 0xA0).
    uint8_t name[c64_entry_name_size];
    size_t name_length;
    char type[4];  // "PRG"
    uint16_t blocks;
    bool closed;  // clear for an unclosed ("splat") file
    bool locked;
};

// The header line shows `header_name` in quotes (a disk's 16-byte name
// field), then `header_tail` (its ID, the byte after it and its DOS type;
// for a tape, say, "T64").
struct c64_directory {
    uint8_t header_name[c64_header_name_capacity];
    size_t header_name_length;
    uint8_t header_tail[c64_header_tail_capacity];
    size_t header_tail_length;
    const c64_directory_entry* entries;
    size_t entry_count;
    bool has_blocks_free;
    uint32_t blocks_free;  // shown up to 65535, the largest line number
};

// The program the drive sends: a line numbered 0 for the header, one per
// entry numbered by its blocks, and the blocks free. Shifted blanks in the
// header and after a name's closing quote go out as blanks.
void c64_directory_program(const c64_directory& dir, std::vector<uint8_t>& program);

// LOAD"$",8 and LIST on `screen`.
void list_c64_directory(c64_screen& screen, const c64_directory& dir);
