// The records that connect every reader with the output, and the printing of
// the header, entry and totals lines in both listing styles.
#pragma once

#include <cstdint>

#include "detect/kind.h"

// 1: full table; 0: short listing laid out like a C64 disk directory.
extern int full_listing;

// 1 when standard output is a terminal: control bytes of names are then
// shown as '?' so that a file's names cannot drive the terminal.
extern int mask_controls;

// Totals of one listed file; each reader zeroes it before reading anything.
struct listing_summary {
    uint16_t files;
    uint16_t blocks;
    uint16_t blocks_now;
    uint32_t length;
    int16_t stub_blocks;
    // > 0 a plain number; < 0 -(major * 10 + minor); 0 none.
    int16_t version;
};

// One directory entry. The texts belong to the caller and are only read
// during the call. A negative check means the entry has no checksum.
using entry_fn = int (*)(const char* name, const char* type, uint32_t length,
                         uint16_t blocks, const char* method, int16_t sf,
                         uint16_t now, int32_t check);

extern const char* const kind_names[KIND_UNKNOWN];

void print_header();
int print_entry(const char* name, const char* type, uint32_t length,
                uint16_t blocks, const char* method, int16_t sf, uint16_t now,
                int32_t check);
void print_totals(archive_kind kind, const listing_summary& summary);
