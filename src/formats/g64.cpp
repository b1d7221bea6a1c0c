// G64 and G71 images: each track of a 1541 or 1571 disk as the bits its head
// would read.
//
// Header (offset 0)                     Track (at its offset)
//   0   8  signature "GCR-1541"           0   2  length n in bytes
//          (G71: "GCR-1571")              2   n  GCR bits, most significant
//   8   1  version, 0 (not read)                 bit first, a ring: the last
//   9   1  slots s (half-tracks)                 bit is followed by the first
//  10   2  largest track size (not read)
//  12  4s  offset of each slot's track, 0 for none; slot 2(t-1) is track t
//          of the first side; a G71's second side follows in slots 84 on,
//          slot 84 + 2(t-36) holding track t (36 to 70)
//  ..  4s  speed zone of each slot (not read)
//
// On a track, a sync (ten or more 1 bits) precedes each block, and the
// block begins at the first 0 bit after it, at any bit position. Each
// 4-bit half of a byte is written as a 5-bit code. Blocks, as decoded:
//   header (8 bytes): 0x08, checksum (XOR of the next four), sector,
//                     track, second and first disk ID byte, 0x0F, 0x0F
//   data (260 bytes): 0x07, 256 bytes of the sector, checksum (XOR of
//                     the 256), two 0x00 bytes
// A sector's data block is the block after its header. The raw track reads
// of a NIB (formats/nib.cpp) are decoded by the same code as linear reads.
#include "formats/g64.h"

#include <cstring>

#include "io/bytes.h"

namespace {

const size_t header_size = 12;
const size_t header_slots = 9;
// The half-tracks 1 to 42 of a side; a G71 holds two sides' worth.
const size_t side_slots = 2 * g64_track_count;
const size_t slots_read = 2 * side_slots;

const uint8_t header_block_id = 0x08;
const uint8_t data_block_id = 0x07;
const size_t header_block_bytes = 8;
const size_t sync_bits = 10;
const size_t gcr_byte_bits = 10;
// The identifier, the 256 bytes and the checksum of a data block.
const size_t data_block_bits = (1 + 256 + 1) * gcr_byte_bits;

// The nibble of each 5-bit code; -1 for a code that is no nibble's.
constexpr int8_t nibble_of_code[32] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, 8,  0,  1,  -1, 12, 4,  5,
    -1, -1, 2,  3,  -1, 15, 6,  7,  -1, 9,  10, 11, -1, 13, 14, -1,
};

// The byte of each pair of codes (ten bits), -1 where either is invalid:
// one look-up per byte on the tracks' hot path.
struct byte_codes {
    int16_t byte_of[1024];
};

constexpr byte_codes make_byte_codes() {
    byte_codes t{};
    for (unsigned v = 0; v < 1024; ++v) {
        const int hi = nibble_of_code[v >> 5];
        const int lo = nibble_of_code[v & 31];
        t.byte_of[v] = static_cast<int16_t>(hi < 0 || lo < 0 ? -1 : hi << 4 | lo);
    }
    return t;
}

constexpr byte_codes byte_of_codes = make_byte_codes();

// A track's bits: a ring (G64), or a linear read whose end is not followed
// by its start (NIB).
struct ring {
    const uint8_t* bytes;
    size_t bits;
    bool wraps;
};

unsigned bit_at(const ring& r, size_t p) {
    return (r.bytes[p >> 3] >> (7 - (p & 7))) & 1u;
}

// The ten bits from p on, the ring's end followed by its start.
unsigned ten_bits(const ring& r, size_t p) {
    const size_t byte = p >> 3;
    if (byte + 2 < r.bits / 8) {
        const uint32_t w = uint32_t{r.bytes[byte]} << 16 | uint32_t{r.bytes[byte + 1]} << 8 |
                           r.bytes[byte + 2];
        return (w >> (14 - (p & 7))) & 0x3FFu;
    }
    unsigned v = 0;
    for (size_t k = 0; k < gcr_byte_bits; ++k) {
        v = v << 1 | bit_at(r, p);
        if (++p == r.bits) p = 0;
    }
    return v;
}

// Decodes n bytes from bit p on; false at the first invalid code, and on a
// linear read at its end.
bool decode(const ring& r, size_t p, uint8_t* out, size_t n) {
    if (!r.wraps && (p > r.bits || n * gcr_byte_bits > r.bits - p)) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned v = ten_bits(r, p);
        p += gcr_byte_bits;
        while (p >= r.bits) p -= r.bits;
        const int16_t byte = byte_of_codes.byte_of[v];
        if (byte < 0) return false;
        out[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

// The sector whose header begins at bit p, or -1 when none does.
int header_sector(const ring& r, size_t p, uint8_t track) {
    uint8_t h[header_block_bytes];
    if (!decode(r, p, h, 1) || h[0] != header_block_id) return -1;
    if (!decode(r, p, h, header_block_bytes)) return -1;
    if ((h[2] ^ h[3] ^ h[4] ^ h[5]) != h[1] || h[3] != track) return -1;
    return h[2];
}

// The 256 data bytes of the data block at bit p, when its codes are all
// valid and its checksum holds.
bool decode_data(const ring& r, size_t p, uint8_t* data) {
    uint8_t block[1 + 256 + 1];
    if (!decode(r, p, block, sizeof block) || block[0] != data_block_id) return false;
    uint8_t sum = 0;
    for (size_t i = 1; i <= 256; ++i) sum = static_cast<uint8_t>(sum ^ block[i]);
    if (sum != block[257]) return false;
    memcpy(data, block + 1, 256);
    return true;
}

// The 1 bits that begin and end each byte value.
struct one_runs {
    uint8_t leading[256];
    uint8_t trailing[256];
};

constexpr one_runs make_one_runs() {
    one_runs t{};
    for (unsigned b = 0; b < 256; ++b) {
        uint8_t n = 0;
        while (n < 8 && (b & (0x80u >> n))) ++n;
        t.leading[b] = n;
        n = 0;
        while (n < 8 && (b & (1u << n))) ++n;
        t.trailing[b] = n;
    }
    return t;
}

constexpr one_runs ones_of = make_one_runs();

unsigned leading_ones(uint8_t b) { return ones_of.leading[b]; }

unsigned trailing_ones(uint8_t b) { return ones_of.trailing[b]; }

// Walks the block starts of one revolution, then on past the ring's end only
// as far as the block after the revolution's last header. A block starts at
// a 0 bit after ten 1 bits, so only the first 0 bit of a byte can start one.
// A sector's first header whose checksum holds counts. A linear read holds
// more than a revolution, so a sector may come twice: its index ends where a
// sector comes again (`once`), and when a sector's first copy is not sound,
// or lies beyond that end, the read is searched for it (`wanted`).
struct block_walk {
    const ring& r;
    uint8_t track;
    gcr_track_index& index;
    bool taken[256];
    int waiting;  // the sector whose data block comes next, or -1
    // In a search, the one sector wanted, the first bit its header may begin
    // at and where its data go; -1 otherwise.
    int wanted;
    size_t from;
    uint8_t* data;
    // Stop at the first sector that comes again, or once each of the
    // track's `sectors` (0: not told) has come with its data block.
    bool once;
    bool repeated;  // and the walk stopped so
    uint8_t sectors;
    uint8_t come;


    void at_block(size_t p, bool headers) {
        if (waiting >= 0) {
            if (wanted < 0 || decode_data(r, p, data)) {
                index.data_bit[waiting] = static_cast<int32_t>(p);
                taken[waiting] = true;
                if (once && waiting < sectors && ++come == sectors) repeated = true;
            }
            waiting = -1;
        }
        if (!headers || p < from) return;
        const int sector = header_sector(r, p, track);
        if (once && sector >= 0 && taken[sector]) repeated = true;
        if (sector >= 0 && !taken[sector] && (wanted < 0 || sector == wanted)) {
            if (wanted < 0) taken[sector] = true;
            waiting = sector;
        }
    }

    // Scans the ring's bytes with `run` 1 bits before them; returns the run
    // at the end.
    size_t scan(size_t run, bool headers) {
        const size_t length = r.bits / 8;
        for (size_t i = 0; i < length && (headers || waiting >= 0) && !repeated; ++i) {
            const uint8_t b = r.bytes[i];
            if (b == 0xFF) {
                run += 8;
                continue;
            }
            const unsigned lead = leading_ones(b);
            if (run + lead >= sync_bits) at_block(i * 8 + lead, headers);
            run = trailing_ones(b);
        }
        return run;
    }
};

}  // namespace

void gcr_index_track(const uint8_t* gcr, size_t length, uint8_t track, gcr_track_index& index) {
    for (int32_t& bit : index.data_bit) bit = -1;
    const ring r{gcr, length * 8, true};
    // The 1 bits at the ring's end run on into those at its start.
    size_t last = length;
    while (last > 0 && gcr[last - 1] == 0xFF) --last;
    if (last == 0) return;  // all sync, or no bits: no block starts
    const size_t trailing = (length - last) * 8 + trailing_ones(gcr[last - 1]);
    block_walk walk{r, track, index, {}, -1, -1, 0, nullptr, false, false, 0, 0};
    const size_t run = walk.scan(trailing, true);
    walk.scan(run, false);
}

void gcr_index_read(const uint8_t* gcr, size_t length, uint8_t track, uint8_t sectors,
                    gcr_track_index& index) {
    for (int32_t& bit : index.data_bit) bit = -1;
    const ring r{gcr, length * 8, false};
    block_walk walk{r, track, index, {}, -1, -1, 0, nullptr, true, false, sectors, 0};
    walk.scan(0, true);
    if (!walk.repeated) return;
    for (int32_t& bit : index.data_bit) {
        if (bit < 0) bit = gcr_not_reached;
    }
}

int32_t gcr_find_sound_copy(const uint8_t* gcr, size_t length, uint8_t track, uint8_t sector,
                            int32_t after, uint8_t* data) {
    gcr_track_index found;
    found.data_bit[sector] = -1;
    const ring r{gcr, length * 8, false};
    const size_t from = after < 0 ? 0 : static_cast<size_t>(after) + 1;
    block_walk walk{r, track, found, {}, -1, sector, from, data, false, false, 0, 0};
    walk.scan(0, true);
    return found.data_bit[sector];
}

int gcr_header_track(const uint8_t* gcr, size_t length) {
    const ring r{gcr, length * 8, false};
    uint8_t h[header_block_bytes];
    if (!decode(r, 0, h, header_block_bytes) || h[0] != header_block_id) return -1;
    return (h[2] ^ h[3] ^ h[4] ^ h[5]) == h[1] ? h[3] : -1;
}

bool gcr_decode_data(const uint8_t* gcr, size_t length, int32_t bit, uint8_t* data) {
    const ring r{gcr, length * 8, true};
    if (bit < 0 || static_cast<size_t>(bit) >= r.bits) return false;
    return decode_data(r, static_cast<size_t>(bit), data);
}

bool g64_open(input& in, g64_image& image, uint8_t tracks, uint8_t side_tracks) {
    if (tracks > gcr_max_tracks) tracks = gcr_max_tracks;
    if (side_tracks == 0 || side_tracks > g64_track_count) side_tracks = g64_track_count;
    auto slot_of = [side_tracks](uint8_t t) {
        return (t - 1u) / side_tracks * side_slots + 2 * ((t - 1u) % side_tracks);
    };
    uint8_t header[header_size];
    if (!read_at(in, 0, header, header_size)) return false;
    // Only the slots up to the last track's are read.
    size_t slots = tracks > 0 ? slot_of(tracks) + 1 : 0;
    if (slots > slots_read) slots = slots_read;
    if (header[header_slots] < slots) slots = header[header_slots];
    uint8_t table[4 * slots_read];
    if (!read_exact(in, table, 4 * slots)) return false;
    gcr_reads_open(image, 0);
    for (uint8_t t = 1; t <= tracks; ++t) {
        const size_t slot = slot_of(t);
        if (slot < slots) image.track_offset[t] = le32(table + 4 * slot);
    }
    return true;
}

void gcr_reads_open(g64_image& image, uint16_t read_length) {
    image.read_length = read_length;
    for (uint8_t t = 0; t <= gcr_max_tracks; ++t) {
        image.track_offset[t] = 0;
        image.track_state[t] = G64_TRACK_UNSEEN;
        image.track_length[t] = 0;
        image.track_sectors[t] = 0;
    }
}

g64_track_result g64_index_track(input& in, g64_image& image, uint8_t track) {
    if (track < 1 || track > gcr_max_tracks) return G64_TRACK_MISSING;
    uint8_t& state = image.track_state[track];
    if (state != G64_TRACK_UNSEEN) return static_cast<g64_track_result>(state);
    state = G64_TRACK_MISSING;
    const uint32_t offset = image.track_offset[track];
    if (offset == 0) return G64_TRACK_MISSING;
    const bool ring = image.read_length == 0;
    uint8_t length[2];
    seek_to(in, offset);
    if (ring && !read_exact(in, length, 2)) {
        if (input_error(in) != 0) state = G64_TRACK_FAILED;
        return static_cast<g64_track_result>(state);
    }
    uint16_t bytes = ring ? le16(length) : image.read_length;
    const uint32_t before = ring ? 2 : 0;
    // Every byte of the track must lie where a 32-bit offset reaches.
    if (uint64_t{offset} + before + bytes > UINT32_MAX) return G64_TRACK_MISSING;
    // A ring cut short is no ring; a linear read cut short still holds the
    // sectors it reached.
    const size_t got = ring ? (read_exact(in, image.track_bytes, bytes) ? bytes : 0)
                            : read_some(in, image.track_bytes, bytes);
    if (input_error(in) != 0) {
        state = G64_TRACK_FAILED;
        return G64_TRACK_FAILED;
    }
    if (got == 0 && bytes != 0) return G64_TRACK_MISSING;
    bytes = static_cast<uint16_t>(got);
    image.track_length[track] = bytes;
    if (ring) {
        gcr_index_track(image.track_bytes, bytes, track, image.index[track]);
    } else {
        gcr_index_read(image.track_bytes, bytes, track, image.track_sectors[track], image.index[track]);
    }
    state = G64_TRACK_READ;
    return G64_TRACK_READ;
}

namespace {

// A linear read's sector whose first copy is not sound: the read is taken
// again whole and searched for the next sound copy, which then stands in
// the index; -1 there when there is none.
g64_track_result read_later_copy(input& in, g64_image& image, uint8_t track, uint8_t sector,
                                 uint8_t* data) {
    int32_t& bit = image.index[track].data_bit[sector];
    const size_t length = image.track_length[track];
    if (!read_at(in, image.track_offset[track], image.track_bytes, length)) {
        return input_error(in) != 0 ? G64_TRACK_FAILED : G64_TRACK_MISSING;
    }
    bit = gcr_find_sound_copy(image.track_bytes, length, track, sector, bit, data);
    return bit >= 0 ? G64_TRACK_READ : G64_TRACK_MISSING;
}

}  // namespace

g64_track_result g64_read_sector(input& in, g64_image& image, uint8_t track, uint8_t sector,
                                 uint8_t* data) {
    const g64_track_result indexed = g64_index_track(in, image, track);
    if (indexed != G64_TRACK_READ) return indexed;
    const int32_t bit = image.index[track].data_bit[sector];
    const bool linear = image.read_length != 0;
    if (linear && bit == gcr_not_reached) return read_later_copy(in, image, track, sector, data);
    if (bit < 0) return G64_TRACK_MISSING;
    // Only the bytes under the data block are read again, in two pieces when
    // it runs over a ring's end; a ring shorter than a block is read whole.
    // A block that runs past a linear read's end is cut.
    const size_t length = image.track_length[track];
    const size_t first = static_cast<size_t>(bit) / 8;
    const size_t count = (static_cast<size_t>(bit) % 8 + data_block_bits + 7) / 8;
    if (linear && count > length - first) return read_later_copy(in, image, track, sector, data);
    const uint32_t bits_at = image.track_offset[track] + (linear ? 0 : 2);
    bool read = false;
    int32_t start = bit;
    size_t in_buffer = length;
    if (count <= length) {
        const size_t head = count < length - first ? count : length - first;
        read = read_at(in, bits_at + static_cast<uint32_t>(first), image.track_bytes, head) &&
               (head == count || read_at(in, bits_at, image.track_bytes + head, count - head));
        start = bit % 8;
        in_buffer = count;
    } else {
        read = read_at(in, bits_at, image.track_bytes, length);
    }
    if (!read) return input_error(in) != 0 ? G64_TRACK_FAILED : G64_TRACK_MISSING;
    if (!gcr_decode_data(image.track_bytes, in_buffer, start, data)) {
        return linear ? read_later_copy(in, image, track, sector, data) : G64_TRACK_MISSING;
    }
    return G64_TRACK_READ;
}
