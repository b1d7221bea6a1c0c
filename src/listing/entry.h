// The records that connect every reader with the outputs: one directory
// entry, and the totals of one listed file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/data_hash.h"
#include "listing/cartridge_facts.h"
#include "listing/format_version.h"

// What a tape's entry says beside the common columns, for the outputs that
// show it (JSON): the load addresses of its header, and where the entry
// stands in the file.
struct tape_entry_facts {
    uint16_t start;
    uint16_t end;  // one past the last byte
    uint64_t offset;
};

// What a loose program file tells beside the common columns: its load
// address and where it ends (one past the last byte), and the address of
// the SYS in its first BASIC line.
struct program_entry_facts {
    uint16_t start;
    uint32_t end;
    bool has_sys;
    uint16_t sys;
};

// What a disk directory entry tells beyond the columns. Its texts, like the
// entry's, are only read during the call.
struct disk_entry_facts {
    bool closed;       // clear for an unclosed ("splat") file
    bool locked;
    const char* geos;  // the GEOS type's name; null for no GEOS file
    bool vlir;         // a GEOS file of records
    // The name field's text after its first shifted blank (directory art),
    // its padding cut: cleaned like `name`, and as stored. Empty for none.
    const char* art;
    const uint8_t* raw_art;
    size_t raw_art_length;
};

// One directory entry. Every text belongs to the reader and is only read
// during the call. `name` is the cleaned name (bit 7 cleared, trailing
// blanks cut); its characters are the first strlen(name) bytes of
// `raw_name`, the name as stored after the format's own padding rule.
struct listing_entry {
    const char* name = nullptr;
    const uint8_t* raw_name = nullptr;
    size_t raw_length = 0;
    const char* type = nullptr;
    uint32_t length = 0;
    uint16_t blocks = 0;
    const char* method = "Stored";
    int16_t sf = 0;
    uint16_t now = 0;
    int32_t check = -1;  // negative: no checksum
    const tape_entry_facts* tape = nullptr;  // null for the kinds without these facts
    const disk_entry_facts* disk = nullptr;  // null for entries of other kinds
    const program_entry_facts* program = nullptr;  // a loose program file's, else null
    // The name is a host file's, shown as its bytes are (not as PETSCII),
    // and `raw_name` holds the same bytes.
    bool host_name = false;
    // The digests of the entry's data; null when they were not asked for or
    // the data could not be read whole.
    const data_digests* digests = nullptr;
};

// What a TAP file's header says of the machine it was recorded on: the
// names as JSON gives them, null for a number of no known meaning. Records
// of this kind are constants, so they outlive the reader that names one.
struct tape_summary_facts {
    const char* machine;  // "c64", "vic20", "c16"
    const char* video;    // "pal", "ntsc"
    // As the table's header line shows them: "C64", "VIC-20", "C16";
    // "PAL", "NTSC"; never null.
    const char* shown_machine;
    const char* shown_video;
};

// The header of a disk, as its drive shows it at the top of the directory.
const size_t disk_header_name_size = 16;
struct disk_header_facts {
    // The name field as stored, and how much of it is the name (up to its
    // first shifted blank), cleaned like an entry's name.
    uint8_t raw_name[disk_header_name_size];
    size_t name_length;
    char name[disk_header_name_size + 1];
    uint8_t id[2];
    uint8_t id_gap;  // the byte between the ID and the DOS type, a blank as a rule
    uint8_t dos_type[2];
    uint8_t format_byte;
    bool has_blocks_free;  // false when the BAM could not be read
    uint32_t blocks_free;
    uint32_t sectors_with_errors;  // by the image's error bytes; 0 without them
};

// A T64's tape name, as its header stores it and cleaned like an entry's
// name; not present for every other kind.
const size_t tape_name_size = 24;
struct tape_name_facts {
    bool present;
    uint8_t raw_name[tape_name_size];
    size_t name_length;  // the stored name up to its first zero byte
    char name[tape_name_size + 1];
};

// The true totals of one listed file, which never wrap.
struct whole_totals {
    uint64_t files;
    uint64_t blocks;
    uint64_t blocks_now;
    uint64_t length;
};

// Totals of one listed file; each reader zeroes it before reading anything.
// The classic counts wrap as the totals line keeps them; `whole` holds the
// true ones beside them.
struct listing_summary {
    uint16_t files;
    uint16_t blocks;
    uint16_t blocks_now;
    uint32_t length;
    int16_t stub_blocks;
    format_version version;
    // A cartridge image's header; not present for every other kind.
    cartridge_facts cartridge{};
    const tape_summary_facts* tape = nullptr;  // null for the kinds without these facts
    tape_name_facts tape_name{};
    whole_totals whole{};
};

// Adds one entry to the totals; the classic counts wrap at 16 bits (the
// length at 32), as the totals line keeps them, the whole ones do not.
inline void count_entry(listing_summary& summary, uint32_t length, uint16_t blocks,
                        uint16_t now) {
    summary.files = static_cast<uint16_t>(summary.files + 1);
    summary.length += length;
    summary.blocks = static_cast<uint16_t>(summary.blocks + blocks);
    summary.blocks_now = static_cast<uint16_t>(summary.blocks_now + now);
    ++summary.whole.files;
    summary.whole.length += length;
    summary.whole.blocks += blocks;
    summary.whole.blocks_now += now;
}

// For the kinds that store no packed size: the blocks now are the blocks.
inline void count_now_as_blocks(listing_summary& summary) {
    summary.blocks_now = summary.blocks;
    summary.whole.blocks_now = summary.whole.blocks;
}

// The counts of the table's totals line: as the classic fields keep them
// (16 bits, the blocks signed; the length 32), or the true ones.
struct totals_line_counts {
    long long files;
    long long length;
    long long blocks;
    long long blocks_now;
};
totals_line_counts totals_line_of(const listing_summary& summary, bool wrapped);

// The saving factor of the totals line: the quotient in 32 bits, the
// subtraction in 16.
int16_t summary_saving_factor(const listing_summary& summary);

// The summary's version as JSON shows it, without padding ("2", "1.0");
// empty for none. `text` holds at least 16 bytes.
void summary_version_text(const listing_summary& summary, char* text, size_t size);
