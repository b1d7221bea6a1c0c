// LHA archives: a chain of members, each a header and then its packed data,
// the next header right behind the data; a zero byte where a header would be
// closes the chain. The C64 self-extractor puts a 3721-byte loader before the
// first header.
//
// Member header of levels 0 and 1, as C64 archivers write them (H + 2 bytes)
//    0   1  header size H
//    1   1  header checksum (not examined)
//    2   3  "-lh"
//    5   1  method character
//    6   1  closing '-' of the method id (not examined)
//    7   4  packed size: data bytes behind the header
//   11   4  unpacked size
//   15   6  time stamp, attribute, header level (offset 20 only through
//           the type letter rule and to tell levels 2 and 3)
//   21   1  name length n
//   22   n  name field; C64 archivers end it with a zero byte and the CBM
//           type letter
//   22+n 2  check value (the header's CRC field)
//
// Levels 2 and 3, as PC archivers write them, share offsets 2 to 20 and go on
//    0   2  level 2: the whole header's size; level 3: the word size, 4
//   21   2  check value (the data's CRC)
//   23   1  operating system
//   24      level 2: a 2-byte size of the first extended header;
//           level 3: the whole header's 4-byte size, then a 4-byte size of
//           the first extended header
// and a chain of extended headers, each a type byte, its data and the size
// of the next (0 for none), the size counting all three. Type 1 holds the
// file name, type 2 the directory; the data begin behind the whole header.
#include <cstdint>
#include <cstring>

#include "formats/cbm.h"
#include "formats/member_checks.h"
#include "formats/lha_unpack.h"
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

// Levels 2 and 3.
const size_t header_level = 20;
const size_t extended_check = 21;
const size_t level2_first_size = 24;
const uint32_t level2_shortest = 26;
const size_t level3_word_field = 0;
const uint16_t level3_word_size = 4;
const size_t level3_header_size = 24;
const size_t level3_first_size = 28;
const uint32_t level3_shortest = 32;
const uint8_t file_name_type = 1;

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

// What a member's header says beside the sizes and the method, which all
// levels keep at the same offsets.
struct member_header {
    uint64_t length;  // of the whole header in the file
    uint8_t name[name_capacity];
    size_t kept;  // bytes of the name
    uint8_t letter;
    uint16_t check;
};

// A level 0 or 1 header read on to its check value, `got` of its bytes at
// hand; false when the header is not whole.
bool read_basic_header(input& in, uint32_t position, uint8_t* header, size_t got,
                       member_header& m) {
    const size_t n = header[header_name_length];
    const size_t header_end = header_name + n + check_width;
    if (got < header_block) {
        // A short tail: a small last member is listed when the bytes read
        // hold its whole header, name and check value included.
        const size_t own_length = size_t{header[header_h]} + header_uncounted;
        if (header_end > own_length || own_length > got) return false;
    } else if (header_end > header_block) {
        const size_t rest = header_end - header_block;
        if (!read_at(in, uint64_t{position} + header_block, header + header_block, rest))
            return false;
    }
    m.length = uint64_t{header[header_h]} + header_uncounted;
    m.kept = n < name_capacity ? n : name_capacity;
    memcpy(m.name, header + header_name, m.kept);
    // A C64 name field ends in a zero byte and the type letter.
    m.letter = header[type_zero + n] != 0 ? ' ' : header[type_letter + n];
    m.check = le16(header + header_name + n);
    return true;
}

// The file name of a level 2 or 3 header, from its last extended header of
// type 1, `got` bytes of the header at hand. False when the header is not
// whole in the file or its chain of extended headers does not close within
// it; every step of the chain moves on by at least three bytes inside the
// header.
bool read_extended_header(input& in, uint32_t position, const uint8_t* header, size_t got,
                          member_header& m) {
    const bool level3 = header[header_level] == 3;
    const uint32_t shortest = level3 ? level3_shortest : level2_shortest;
    if (got < shortest) return false;
    if (level3 && le16(header + level3_word_field) != level3_word_size) return false;
    const uint64_t length = level3 ? le32(header + level3_header_size) : le16(header);
    const size_t field = level3 ? 4 : 2;  // width of the size fields
    uint8_t last;
    if (length < shortest || !read_at(in, position + length - 1, &last, 1)) return false;

    m.length = length;
    m.kept = 0;
    m.letter = ' ';
    m.check = le16(header + extended_check);
    // `at` is where the next size field lies, inside the header: the first
    // by the header's shortest length, each later one because every
    // extended header ends inside the header.
    for (uint64_t at = level3 ? level3_first_size : level2_first_size;;) {
        uint8_t bytes[4];
        if (!read_at(in, position + at, bytes, field)) return false;
        const uint64_t size = level3 ? le32(bytes) : le16(bytes);
        if (size == 0) return true;
        if (size < field + 1 || size > length - at - field) return false;
        const uint64_t type_at = position + at + field;
        uint8_t type;
        if (!read_at(in, type_at, &type, 1)) return false;
        if (type == file_name_type) {
            const uint64_t name_length = size - field - 1;
            m.kept = name_length < name_capacity ? name_length : name_capacity;
            m.letter = ' ';
            if (!read_at(in, type_at + 1, m.name, m.kept)) return false;
            // A C64 name ends in a zero byte and the type letter.
            uint8_t end[2];
            if (name_length >= 2) {
                if (!read_at(in, type_at + 1 + name_length - 2, end, 2)) return false;
                if (end[0] == 0) m.letter = end[1];
            }
        }
        at += size;
    }
}

// The packed data of one member, read from the input up to their end.
struct packed_source {
    input* in;
    uint64_t left;
};

size_t read_packed(uint8_t* buffer, size_t n, void* ctx) {
    packed_source& source = *static_cast<packed_source*>(ctx);
    if (n > source.left) n = static_cast<size_t>(source.left);
    const size_t got = read_some(*source.in, buffer, n);
    source.left -= got;
    return got;
}

bool hash_unpacked(const uint8_t* bytes, size_t n, void* ctx) {
    static_cast<data_hash*>(ctx)->update(bytes, n);
    return true;
}

// The bytes of a level 1 header's extended headers, which follow its base
// header (`base` bytes from `position`, the first one's size in its last
// two) and count in the packed size: each names the next one's size in
// its last two bytes, 0 closing the chain. Every step moves on by at least
// three bytes within the packed size; false when the chain does not close
// within it.
bool level1_extensions(input& in, uint64_t position, uint64_t base, uint32_t packed,
                       uint32_t& bytes) {
    uint8_t size_field[2];
    if (!read_at(in, position + base - 2, size_field, 2)) return false;
    bytes = 0;
    for (uint32_t size = le16(size_field); size != 0; ) {
        if (size < 3 || size > packed - bytes) return false;
        bytes += size;
        if (!read_at(in, position + base + bytes - 2, size_field, 2)) return false;
        size = le16(size_field);
    }
    return true;
}

// The digests of a member's unpacked bytes, their CRC checked; null, told
// why, when they cannot be had. Data that unpack short or fail their CRC
// set the status to 2.
const data_digests* digest_member(input& in, listing_output& out, const uint8_t* header,
                                  uint64_t position, uint64_t header_length,
                                  const listing_entry& e, uint16_t crc, data_digests& digests,
                                  int& status) {
    lha_packed_member m{};
    memcpy(m.method, header + header_id, sizeof m.method - 1);
    m.length = e.length;
    m.crc = crc;
    const uint32_t packed = le32(header + header_packed);
    uint32_t extensions = 0;
    if (header[header_level] == 1 &&
        !level1_extensions(in, position, header_length, packed, extensions)) {
        status = STATUS_READ_FAILED;
        tell_no_digests(out, e.raw_name, e.raw_length, "its extended headers do not close");
        return nullptr;
    }
    packed_source source{&in, packed - extensions};
    seek_to(in, position + header_length + extensions);
    data_hash hash;
    lha_unpacked result{};
    const char* why = "no memory to unpack";
    bool damaged = false;
    switch (lha_unpack_from(read_packed, &source, m, hash_unpacked, &hash, result)) {
        case LHA_UNPACKED: hash.finish(digests); return &digests;
        case LHA_DATA_SHORT: why = "the data unpack short"; damaged = true; break;
        case LHA_CRC_FAILED: why = "the unpacked data fail their CRC"; damaged = true; break;
        case LHA_METHOD_UNKNOWN: why = "the method is not known"; break;
        default: break;
    }
    if (damaged) status = STATUS_READ_FAILED;
    tell_no_digests(out, e.raw_name, e.raw_length, why);
    return nullptr;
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

    // Only data that fail to unpack whole change it.
    int status = STATUS_LISTED;
    uint8_t header[longest_header];
    member_header m;
    char method_text[4];
    // Every step moves forward by at least a header's length (two bytes or
    // more) and stays within 32-bit offsets; a header that cannot be read
    // ends the walk, and so does a failed positioning.
    for (;;) {
        const size_t got = read_some(in, header, header_block);
        if (got < header_name) return status;  // no whole fixed part
        if (memcmp(header + header_id, lha_id, lha_id_length) != 0) return status;

        // A level 2 or 3 header that does not decode is read as the older
        // levels are, which take offset 20 for no level.
        const uint8_t level = header[header_level];
        const bool extended = (level == 2 || level == 3) &&
                              read_extended_header(in, position, header, got, m);
        if (!extended && !read_basic_header(in, position, header, got, m)) return status;

        const uint32_t packed = le32(header + header_packed);
        listing_entry e;
        e.raw_name = m.name;
        e.raw_length = m.kept;
        e.type = type_letter_name(m.letter);
        e.length = le32(header + header_unpacked);
        e.blocks = blocks_of(e.length);
        e.method = lha_method_name(header[header_method], method_text);
        e.sf = saving_factor(packed, e.length);
        e.now = blocks_of(packed);
        e.check = m.check;
        data_digests digests;
        if (out.wants_data()) {
            e.digests = digest_member(in, out, header, position, m.length, e, m.check, digests,
                                      status);
        }
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, e.now);
        if (out.checks()) {
            lha_packed_member unpacking{};
            memcpy(unpacking.method, header + header_id, sizeof unpacking.method - 1);
            unpacking.length = e.length;
            unpacking.crc = m.check;
            kept_name name;
            keep_name(m.name, m.kept, name);
            check_lha_member(in, uint64_t{position} + m.length, packed, unpacking, name, out);
        }

        const uint64_t next = uint64_t{position} + m.length + packed;
        if (next > last_position) return status;
        position = static_cast<uint32_t>(next);
        seek_to(in, position);
    }
}
