// Raw track reads of a 1541 disk as a nibbler writes them (NIB images), and
// their NBZ compression, written here from the formats' descriptions and
// from the GCR tracks of disk_fixtures.
#pragma once

#include <vector>

#include "disk_fixtures.h"
#include "support.h"

// The bytes of each track read, and the largest NIB: its header and 120 reads.
const size_t nib_read_bytes = 8192;
const size_t nib_largest_bytes = 0x100 + 120 * nib_read_bytes;

// `size` bytes read off the ring of a track's GCR bytes from byte `start`
// on, round it again as far as the read goes: a little more than one
// revolution, whose first sector is cut at the start and comes again whole.
bytes raw_read(const bytes& ring, size_t start, size_t size = nib_read_bytes);

// Bytes without ten 1 bits in a row anywhere: a track never formatted.
bytes unformatted_read(uint32_t seed, size_t size = nib_read_bytes);

struct nib_read {
    int half_track;  // 2t for track t
    bytes data;
};

// A NIB of the reads in this order.
bytes make_nib(const std::vector<nib_read>& reads, uint8_t version = 3);

struct nib_shape {
    std::vector<int> unformatted;  // tracks read without a sync
    std::vector<int> absent;       // tracks not read at all
    bool half_tracks = false;      // an odd half-track before each track, with other bytes
};

// The NIB of a 1541 image of 35, 40 or 42 tracks (by its size): every sector
// GCR-encoded, track t behind syncs of 40 + t % 8 bits, each read begun
// part-way round its track.
bytes nib_of_d64(const bytes& d64, const nib_shape& shape = {});

// The NBZ stream of `data`: the marker (by default the byte used least),
// then literals and copies of at least five bytes.
bytes nbz_of(const bytes& data, int marker = -1);

// The D64 of the sectors a NIB's reads give, decoded bit by bit here (each
// read from its start to its end, odd half-tracks passed over, the first copy
// of a sector whose header and data block are sound): zeros where no read
// gives a sector. Its tracks are 35, 40 or 42, by the highest track that
// gives one.
bytes d64_of_nib(const bytes& nib);
