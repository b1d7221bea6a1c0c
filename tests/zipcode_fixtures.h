// Writers of Zipcode six-packs and file-packs, and readers of them written
// here from the formats' descriptions alone, for the tests and the interop
// tests: a real set decoded by these gives a disk image or files that the
// peers can check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

// The run-length body of a `size`-byte block (length, marker, packed bytes)
// with a marker the block does not hold; empty when it is no shorter than
// the block or no byte value is free.
bytes zipcode_runs(const uint8_t* block, size_t size);

// The order in which a 1541 drive reads the sectors of a track of `count`
// sectors: each 8 on from the last, the next free one where that is taken.
std::vector<int> zipsix_read_order(int count);

// The six parts of a six-pack of a D64 image of `tracks` (35 or 40) tracks.
// The tracks in `bare` are stored without sectors; `stored` gives, for a
// track, how many of its sectors are stored instead of all (0: all).
struct zipsix_options {
    std::vector<int> bare;
    int short_track = 0;
    int short_count = 0;
};
std::vector<bytes> zipsix_pack(const bytes& d64, int tracks, const zipsix_options& options = {});

// Where the stored data block of sector `sector` of track `track` begins in
// its part.
size_t zipsix_block_offset(int track, int sector, const zipsix_options& options = {});

// The D64 image the six parts give, decoded here: zeros for a sector that
// does not decode; 35 or 40 tracks as the parts say.
bytes d64_of_zipsix(const std::vector<bytes>& parts);

struct zipped_file {
    std::string name;
    char type;  // 'P', 'S' or 'U'
    bytes data;
};

// The directory file and the parts of a file-pack of the files, each part
// holding at most `per_part` block records: [X!, A!, B!, ..].
std::vector<bytes> zipfile_pack(const std::vector<zipped_file>& files, int per_part = 166);

// The files' bytes as the parts give them, decoded here: the parts in order,
// each record's block, files ending at the records whose link track is 0.
std::vector<bytes> zipfile_unpack(const std::vector<bytes>& parts);
