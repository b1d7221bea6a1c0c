// Small archive builders shared by the tests of the driver, detection and
// the tape and PC64 readers.
#pragma once

#include <string>
#include <vector>

#include "support.h"

struct t64_record {
    std::string name;  // padded to 16 bytes with `pad`
    uint8_t file_type;
    uint16_t start;
    uint16_t end;
    uint8_t pad = 0x20;
    uint8_t entry_type = 1;  // 0 marks a free slot
};

// A T64 image: header with signature, version and count, then the records.
bytes make_t64(const std::vector<t64_record>& records, uint8_t minor = 0,
               uint8_t major = 1, int count = -1,
               const std::string& signature = "C64 tape image file");

// The rule line and the header of the full table, as lumbo prints them.
extern const std::string listing_rule;
extern const std::string listing_header;

// A full-table entry line of an uncompressed entry without a checksum.
// The totals line of uncompressed entries: `method` is the 8 characters of
// the method column, the kind name and the version.
std::string stored_totals(unsigned files, unsigned length, unsigned blocks,
                          const std::string& method);

std::string stored_line(const std::string& name, const char* type, unsigned length,
                        unsigned blocks);

// Disk addressing, counted here from the disk's zones and not taken from the
// reader's table: the sectors on a track, and a sector's byte offset from
// track 1, sector 0.
int d64_sectors_on(int track);
size_t d64_offset(int track, int sector);

// A 35-track D64 image: the header sector at 18/0, the directory at 18/1
// holding one closed PRG file whose first block is 1/0. The file's chain is
// the caller's to write.
bytes d64_with_one_file(const std::string& name, uint16_t blocks);

// One file of an Arkive: its name (padded to 16 bytes with `pad`), its CBM
// type byte and its length in bytes.
struct ark_file {
    std::string name;
    uint8_t type;
    size_t length;
    uint8_t pad = 0xA0;
};

// Blocks of an Arkive file as its record counts them (a REL file's with its
// side sectors), and as the archive stores them (a REL file's data and its
// last side sector). A file of length 0 takes one block.
unsigned ark_blocks(const ark_file& f);
unsigned ark_stored_blocks(const ark_file& f);

// An Arkive: the count, the records, zeros up to the next block boundary and
// each file's data, its bytes counting up from a seed of its own, ending
// with the last file's last byte (a REL file's whole side sector). Every
// byte of the layout is counted here, not taken from the reader.
bytes make_ark(const std::vector<ark_file>& files);
const size_t ark_record_size = 29;

// A PC64 container of `total_size` bytes (at least 26).
bytes make_pc64(const std::string& name, uint8_t record_size, size_t total_size);
