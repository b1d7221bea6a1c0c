// LHA archives of header levels 0 and 1, as C64 archivers write them: a
// chain of members, each a header and then its packed data, the next header
// right behind the data; a zero byte where a header would be closes the
// chain. The C64 self-extractor puts a 3721-byte loader before the first
// header.
//
// Member header (H + 2 bytes)
//    0   1  header size H
//    1   1  header checksum (not examined)
//    2   3  "-lh"
//    5   1  method character
//    6   1  closing '-' of the method id (not examined)
//    7   4  packed size: data bytes behind the header
//   11   4  unpacked size
//   15   6  time stamp, attribute, header level (offset 20 only through
//           the type letter rule)
//   21   1  name length n
//   22   n  name field; C64 archivers end it with a zero byte and the CBM
//           type letter
//   22+n 2  check value (the header's CRC field)
#include <cstdint>
#include <cstring>

#include "formats/cbm.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/status.h"

namespace {

const size_t header_h = 0;
const size_t header_id = 2;
const size_t header_method = 5;
const size_t header_packed = 7;
const size_t header_unpacked = 11;
const size_t header_name_length = 21;
const size_t header_name = 22;
const size_t check_width = 2;
// The type letter rule reads offsets 20 + n and 21 + n: the last two bytes
// of a name field of two bytes or more, the level byte and n itself for n 0.
const size_t type_zero = 20;
const size_t type_letter = 21;
// H counts neither itself nor the checksum byte.
const uint32_t header_uncounted = 2;

const char lha_id[] = "-lh";
const size_t lha_id_length = sizeof lha_id - 1;

// The first read of every header: the fixed part and 64 bytes of name field,
// enough for a name field of up to 62 bytes and its check value. Fewer bytes
// arrive only at the end of the file.
const size_t header_block = 86;
// A header read on to its check value with the longest name field.
const size_t longest_name_field = 255;
const size_t longest_header = header_name + longest_name_field + check_width;

const size_t name_capacity = 79;

const uint32_t sfx_loader_length = 3721;
const int16_t sfx_stub_blocks =
    static_cast<int16_t>(blocks_rounded_up(sfx_loader_length));

// Positions are 32-bit offsets; a walk that would pass the last one ends.
const uint64_t last_position = 0xFFFFFFFF;

const char* const lha_method_names[12] = {
    "Stored", "lh1", "lh2", "lh3", "lh4", "lh5",
    "lh6",    "lh7", "lh8", "lh9", "lhA", "lhB",
};

// The digits, A and B come from the table; any other printable character c
// is shown as "lh" and c in `other`, anything else as "lh?".
const char* lha_method_name(uint8_t c, char (&other)[4]) {
    if (c >= '0' && c <= '9') return lha_method_names[c - '0'];
    if (c == 'A') return lha_method_names[10];
    if (c == 'B') return lha_method_names[11];
    other[0] = 'l';
    other[1] = 'h';
    other[2] = c >= 0x21 && c <= 0x7E ? static_cast<char>(c) : '?';
    other[3] = '\0';
    return other;
}

// Of the blocks, the low 16 bits count.
uint16_t blocks_of(uint32_t bytes) { return static_cast<uint16_t>(blocks_rounded_up(bytes)); }

// The product wraps at 32 bits and only the quotient's low 16 bits are
// subtracted, as the C64 tools that these listings match compute it.
int16_t saving_factor(uint32_t packed, uint32_t unpacked) {
    if (unpacked == 0) return 100;
    const uint32_t quotient = packed * 100u / unpacked;
    return static_cast<int16_t>(100 - static_cast<int16_t>(quotient & 0xFFFF));
}

}  // namespace

int read_lha_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint32_t position = 0;
    if (kind == KIND_LHA_SFX) {
        summary.stub_blocks = sfx_stub_blocks;
        position = sfx_loader_length;
    }
    seek_to(in, position);

    uint8_t header[longest_header];
    char name[name_capacity + 1];
    char method_text[4];
    // Every step moves forward by at least the two bytes that H leaves out
    // and stays within 32-bit offsets; a header that cannot be read ends
    // the walk, and so does a failed positioning.
    for (;;) {
        const size_t got = read_some(in, header, header_block);
        if (got < header_name) return STATUS_LISTED;  // no whole fixed part
        if (memcmp(header + header_id, lha_id, lha_id_length) != 0) return STATUS_LISTED;

        const size_t n = header[header_name_length];
        const size_t header_end = header_name + n + check_width;
        if (got < header_block) {
            // A short tail: a small last member is listed when the bytes
            // read hold its whole header, name and check value included.
            const size_t own_length = size_t{header[header_h]} + header_uncounted;
            if (header_end > own_length || own_length > got) return STATUS_LISTED;
        } else if (header_end > header_block) {
            const size_t rest = header_end - header_block;
            if (read_some(in, header + header_block, rest) != rest) return STATUS_LISTED;
        }

        const size_t kept = n < name_capacity ? n : name_capacity;
        memcpy(name, header + header_name, kept);
        name[kept] = '\0';
        // A C64 name field ends in a zero byte and the type letter.
        const uint8_t letter =
            header[type_zero + n] != 0 ? ' ' : header[type_letter + n];
        const uint32_t packed = le32(header + header_packed);
        listing_entry e;
        e.raw_name = reinterpret_cast<const uint8_t*>(name);
        e.raw_length = kept;
        e.type = type_letter_name(letter);
        e.length = le32(header + header_unpacked);
        e.blocks = blocks_of(e.length);
        e.method = lha_method_name(header[header_method], method_text);
        e.sf = saving_factor(packed, e.length);
        e.now = blocks_of(packed);
        e.check = le16(header + header_name + n);
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, e.now);

        const uint64_t next =
            uint64_t{position} + header[header_h] + packed + header_uncounted;
        if (next > last_position) return STATUS_LISTED;
        position = static_cast<uint32_t>(next);
        seek_to(in, position);
    }
}
