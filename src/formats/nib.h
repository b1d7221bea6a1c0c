// NIB images and their compressed form, NBZ: the sizes both readers and
// detection share, and the NBZ stream's decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/input.h"

// The header has room for 120 track reads of 8192 bytes each.
const size_t nib_header_size = 0x100;
const size_t nib_read_size = 8192;
const size_t nib_read_count = 120;
const size_t nib_largest = nib_header_size + nib_read_count * nib_read_size;

const size_t nib_signature_size = 13;
extern const char nib_signature[nib_signature_size + 1];

enum nbz_result : uint8_t {
    NBZ_WHOLE,    // the stream ended where an item may end, or `limit` was reached
    NBZ_DAMAGED,  // a copy from no byte, a number too long, or an item cut short
    NBZ_FAILED,   // the system refused a read; the input holds the error
};

// Decodes the NBZ stream from the input's position on into `out`, at most
// `limit` bytes; `produced` tells how many. Reads at most what `limit`
// bytes take (nine bytes per item), so a short limit reads a short prefix.
// With a null `out` the stream is only measured.
nbz_result nbz_decode(input& in, uint8_t* out, size_t limit, size_t& produced);

// True when the input's stream decodes to the NIB signature; puts the read
// position back.
bool is_nbz(input& in);
