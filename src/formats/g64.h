// G64 and G71 images: the GCR bits of each track of a 1541 or 1571 disk, and
// the sectors decoded from them, one track at a time; also the raw track
// reads of a NIB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/input.h"

// Tracks 1 to 42 of a 1541 disk; half-tracks are not read.
const uint8_t g64_track_count = 42;
// The most tracks an image holds: the 1571's two sides of 35.
const uint8_t gcr_max_tracks = 70;
// A track's length is a 16-bit number.
const size_t g64_track_capacity = 65535;

// Where the data block of each sector of one track begins, as a bit position
// in the track's ring of bits; -1 when the track has no sound header for it.
struct gcr_track_index {
    int32_t data_bit[256];
};

// Finds the header blocks of `track` in the ring of `length` GCR bytes: for
// each sector number the first header, in ring order from bit 0, whose
// checksum holds and that names this track, and the block that follows it.
void gcr_index_track(const uint8_t* gcr, size_t length, uint8_t track, gcr_track_index& index);

// The same for a linear read of a little more than one revolution, whose
// end does not run on into its start, so that a sector may come twice: its
// first copy. The index ends where a sector comes again (a revolution has
// passed), or once each of the track's `sectors` (0: not told) has come
// with its data block; a sector not found by then is gcr_not_reached, for
// gcr_find_sound_copy to look for.
const int32_t gcr_not_reached = -2;
void gcr_index_read(const uint8_t* gcr, size_t length, uint8_t track, uint8_t sectors,
                    gcr_track_index& index);

// The first copy of `sector` in a linear read whose header begins after bit
// `after` (-1: anywhere), whose header checksum holds and whose data block
// is sound: the data block's bit and its 256 bytes in `data`; -1 for none.
int32_t gcr_find_sound_copy(const uint8_t* gcr, size_t length, uint8_t track, uint8_t sector,
                            int32_t after, uint8_t* data);

// The track that the header block of `length` GCR bytes (from its first
// bit on) names, when its codes are valid and its checksum holds; -1
// otherwise.
int gcr_header_track(const uint8_t* gcr, size_t length);

// Decodes the data block at `bit`: true and the 256 data bytes when it is a
// data block whose codes are all valid and whose checksum holds.
bool gcr_decode_data(const uint8_t* gcr, size_t length, int32_t bit, uint8_t* data);

enum g64_track_result : uint8_t {
    G64_TRACK_READ,
    G64_TRACK_MISSING,  // not in the table, empty, or cut by the end of the file
    G64_TRACK_FAILED,   // the system refused the read; the input holds the error
    G64_TRACK_UNSEEN,
};

// The track table and the index of every track read so far. One track's
// bytes at a time are held, while it is indexed. The tracks of a G64 are
// rings, each behind its 16-bit length; those of a raw read (NIB) are linear
// reads of read_length bytes each, at their offsets.
struct g64_image {
    uint16_t read_length;                       // 0 for a G64 or G71
    uint32_t track_offset[gcr_max_tracks + 1];  // index t; 0: no track
    uint8_t track_state[gcr_max_tracks + 1];    // a g64_track_result
    uint16_t track_length[gcr_max_tracks + 1];
    // The sectors a linear read's track holds when sound (0: not told); its
    // index ends once each has come.
    uint8_t track_sectors[gcr_max_tracks + 1];
    gcr_track_index index[gcr_max_tracks + 1];
    uint8_t track_bytes[g64_track_capacity];
};

// Reads the header after the signature and the track table of a disk of
// `tracks` tracks (at most gcr_max_tracks), `side_tracks` of them on a
// side: a G64 holds one side, a G71 the second side's tracks after the
// first's slots. False when they cannot be read whole; the input tells why.
bool g64_open(input& in, g64_image& image, uint8_t tracks, uint8_t side_tracks);

// An image without tracks yet: rings (read_length 0) or linear reads of
// read_length bytes each; the caller then sets the tracks' offsets.
void gcr_reads_open(g64_image& image, uint16_t read_length);

// Reads a track's bits and indexes them, the first time the track is asked
// for; tells whether the image holds the track.
g64_track_result g64_index_track(input& in, g64_image& image, uint8_t track);

// The 256 bytes of a sector: G64_TRACK_READ, G64_TRACK_MISSING when the
// track does not give them (no sound header, no data block, an invalid code
// or a wrong checksum; on a linear read, in none of its copies), or
// G64_TRACK_FAILED.
g64_track_result g64_read_sector(input& in, g64_image& image, uint8_t track, uint8_t sector,
                                 uint8_t* data);
