// Zipcode file-packs: the files of a disk packed block by block into parts
// A!NAME, B!NAME.., behind a directory file X!NAME. The directory gives the
// files; each part, scanned alone, gives where the files it holds end, from
// which the files' lengths follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/input.h"
#include "listing/output.h"

// Parts are named by the letters A to Z.
const int zipfile_most_parts = 26;
// The directory's entries begin at 0x201, 21 bytes each, 255 at most.
const size_t zipfile_directory_limit = 0x201 + 255 * 21;
// A part's start says how many block records it holds, 255 at most, each
// of at most 256 bytes.
const size_t zipfile_part_limit = 3 + 255 * 256;

// True when `data` begins as a directory file does: a BASIC program's load
// address, a part count of 1 to 26, room for the entries it counts and a
// file type in each.
bool zipfile_directory_fits(const uint8_t* data, size_t n);

// The parts the directory counts.
int zipfile_directory_parts(const uint8_t* data);

// True when `data` begins as a part does: its load address and a record
// count.
bool zipfile_part_fits(const uint8_t* data, size_t n);

enum zipfile_part_state : uint8_t {
    ZIPFILE_PART_ABSENT,  // not read: no file ends can be known from it on
    ZIPFILE_PART_WHOLE,
    ZIPFILE_PART_BROKEN,  // the ends before its fault count; none after it
};

// What one part tells about the files: the records that end a file, in
// order, each with the blocks of the file in this part up to it, and the
// blocks after the last end, which run on into the next part.
struct zipfile_part_scan {
    uint8_t state;  // a zipfile_part_state
    uint16_t ends;
    uint16_t blocks[255];
    uint8_t last_used[255];  // the last used index of each file's last block
    uint16_t trailing;
};

// Scans a part's records. False with what is wrong with the part in
// `fault`; the ends found before the fault stay in the scan.
bool zipfile_scan_part(const uint8_t* data, size_t n, zipfile_part_scan& scan, std::string& fault);

// A Zipcode file-pack's directory, the lengths of its files from the scans
// of its parts in order (`scan_count` of them, null for none). A file whose
// end no scan gives is listed with length 0, and so is every file after a
// part absent or broken.
int read_zipcode_file_dir(input& in, const zipfile_part_scan* scans, int scan_count,
                          listing_summary& summary, listing_output& out);
