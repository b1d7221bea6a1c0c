// Unpacking one member of a C64 ARC archive (plain, or behind an SDA stub).
//
// Member header (version 1 or 2; every entry begins on a 254-byte block)
//   0   1  version: 1, or 2 for the header with record length and date
//   1   1  method (below)
//   2   2  checksum of the unpacked bytes
//   4   3  length before packing (not valid for a one-pass crunch)
//   7   2  blocks the member fills inside the archive, header included
//   9   1  CBM type letter
//  10   1  name length n, at most 16
//  11   n  name
//  version 2 only:
//  11+n 1  record length of a REL file
//  12+n 2  date, as MS-DOS packs it
// The packed data follows the header up to the member's last block.
//
// Methods, each of the symbols before the run-length step:
//   0 Stored    the bytes
//   1 Packed    the bytes: first the run marker, then runs
//   2 Squeezed  Huffman codes, no runs
//   3 Crunched  LZW codes, then runs
//   4 Squashed  Huffman codes, then runs
//   5 Crunched in one pass: as 3, with checksum and length after the end
// A run is the marker, a count (0 for the most a version allows) and the
// byte; methods 3 to 5 mark runs with 0xFE.
// The Huffman table: for each byte value, 5 bits of code length and that
// many bits of code; bits come from each byte lowest first. LZW codes are
// read highest bit first from the same bit order: 9 bits for the first 254
// codes, 10 bits for the next 512, 11 bits for the next 1024, then 12 bits;
// 256 ends the data, 257 is reserved, the table of 4096 codes is never
// reset.
// The checksum: version 1 adds the bytes, version 2 adds each byte XOR its
// position counted from 1 modulo 256; both in 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

enum arc_method : uint8_t {
    ARC_STORED = 0,
    ARC_PACKED = 1,
    ARC_SQUEEZED = 2,
    ARC_CRUNCHED = 3,
    ARC_SQUASHED = 4,
    ARC_CRUNCHED_ONE_PASS = 5,
};

// The most a name holds.
const size_t arc_name_size = 16;

struct arc_header {
    uint8_t version;
    uint8_t method;
    uint16_t check;
    uint32_t length;
    uint16_t blocks;
    uint8_t type;
    uint8_t name_length;
    uint8_t record_length;  // 0 in a version 1 header
    uint16_t date;          // likewise
    size_t size;            // header bytes; the packed data follows them
};

// The header at `p`, `n` bytes available; false when it is not a member
// header (a version other than 1 or 2, a name over 16 bytes) or is cut off.
bool arc_read_header(const uint8_t* p, size_t n, arc_header& h);

enum arc_unpack_status {
    ARC_UNPACKED = 0,      // every byte, up to the length
    ARC_DATA_SHORT = 1,    // the data ended before the length
    ARC_DATA_DAMAGED = 2,  // a code no packer writes, or a run past the length
    ARC_FORM_UNKNOWN = 3,  // a version or method this decoder does not know
    ARC_SINK_STOPPED = 4,  // the sink asked to stop
};

// The sink receives the unpacked bytes in order, in chunks of at most
// arc_chunk_size bytes; false stops the unpacking.
using arc_sink_fn = bool (*)(const uint8_t* bytes, size_t n, void* ctx);
const size_t arc_chunk_size = 4096;

struct arc_unpacked {
    uint32_t length;         // bytes handed to the sink
    uint16_t check;          // their checksum
    uint16_t stated_check;   // the header's, or a one-pass crunch's trailer's
    uint32_t stated_length;  // likewise
};

// Unpacks the member whose header is `h` from its packed data, the `n`
// bytes at `data`, and never reads past them. The output stops at the
// header's length (a one-pass crunch at its end code, and at most 2^24 - 1
// bytes); `result` tells what was handed over even when the status is not
// ARC_UNPACKED.
int arc_unpack(const uint8_t* data, size_t n, const arc_header& h, arc_sink_fn sink, void* ctx,
               arc_unpacked& result);

// Whether the unpacked bytes are the member's: all of them, their checksum
// the stated one.
inline bool arc_check_matches(const arc_unpacked& r) {
    return r.length == r.stated_length && r.check == r.stated_check;
}
