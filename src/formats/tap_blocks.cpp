// The ROM loader's encoding, as TAP files hold it. Each pulse is one byte,
// its length in CPU cycles / 8; a 0 byte is an overflow of 256 in version
// 0, and in versions 1 and 2 is followed by the exact cycles (3 bytes, LE).
// Version 2 keeps half-waves: each two make one pulse.
//
//   pulses   short (S), medium (M) or long (L), by their length below
//   byte     L M, then 8 bits least significant first and a parity bit
//            (1 XOR the 8 bits); a bit is S M for 0, M S for 1
//   block    a pilot of S, a countdown of 9 bytes (0x89 ... 0x81 for the
//            first copy, 0x09 ... 0x01 for the repeat), the bytes, a checksum
//            (XOR of the bytes), then L S: the end-of-data mark
#include "formats/tap_blocks.h"

#include <cstring>

#include "io/bytes.h"

namespace {

// Pulse classes in units of 8 cycles: the ROM writes about 0x30, 0x42 and
// 0x56; real recordings drift, so each class takes the range around it.
const uint32_t short_least = 0x24;
const uint32_t medium_least = 0x37;
const uint32_t long_least = 0x4A;
const uint32_t long_most = 0x64;

const uint32_t cycles_per_unit = 8;
const uint32_t version0_overflow = 256;
const size_t exact_cycles_size = 3;
const uint8_t half_wave_version = 2;

const uint8_t first_countdown = 0x89;
const uint8_t countdown_size = 9;
const uint8_t repeat_countdown = 0x09;
// The low seven bits of the countdown run down to 1.
const uint8_t countdown_bits = 0x7F;
const int bits_per_byte = 8;

constexpr tap_pulse_class class_of(uint32_t units) {
    if (units < short_least || units > long_most) return TAP_PULSE_OTHER;
    if (units < medium_least) return TAP_PULSE_SHORT;
    if (units < long_least) return TAP_PULSE_MEDIUM;
    return TAP_PULSE_LONG;
}

// The class of each stored byte as a whole pulse; the 0 byte, which is no
// pulse length of its own, is none.
struct stored_classes {
    tap_pulse_class of[256];
};

constexpr stored_classes make_stored_classes() {
    stored_classes c{};
    c.of[0] = TAP_PULSE_NONE;
    for (uint32_t value = 1; value < 256; ++value) c.of[value] = class_of(value);
    return c;
}

constexpr stored_classes stored_class = make_stored_classes();

// What a pair of pulse classes is as a bit: 0 (S M), 1 (M S) or no bit.
const unsigned pulse_classes = TAP_PULSE_NONE + 1;
const unsigned no_bit = 2;
struct pair_bits {
    unsigned of[pulse_classes * pulse_classes];
};

constexpr pair_bits make_pair_bits() {
    pair_bits b{};
    for (unsigned& bit : b.of) bit = no_bit;
    b.of[TAP_PULSE_SHORT * pulse_classes + TAP_PULSE_MEDIUM] = 0;
    b.of[TAP_PULSE_MEDIUM * pulse_classes + TAP_PULSE_SHORT] = 1;
    return b;
}

constexpr pair_bits bit_of_pair = make_pair_bits();

// The same for every two stored bytes (the first in the low byte), so that a
// bit is one look-up: 64 KB, of which a recording touches a few lines.
struct stored_pair_bits {
    uint8_t of[256 * 256];
};

constexpr stored_pair_bits make_stored_pair_bits() {
    stored_pair_bits b{};
    for (unsigned pair = 0; pair < 256 * 256; ++pair) {
        const unsigned first = stored_class.of[pair & 0xFF];
        const unsigned second = stored_class.of[pair >> 8];
        b.of[pair] = static_cast<uint8_t>(bit_of_pair.of[first * pulse_classes + second]);
    }
    return b;
}

constexpr stored_pair_bits stored_bit = make_stored_pair_bits();

// A byte's pulses: the mark, and a pair for each bit and for the parity.
const size_t frame_pulses = 20;

// Pulses other than a pilot's that may come between two blocks the ROM
// writes one after the other: the countdown's, and as many again of noise.
const uint64_t foreign_after_pilot = 2 * countdown_size * frame_pulses;

// Moves past the bytes taken and takes what the input has at hand next.
bool refill(tap_decoder& d) {
    skip_bytes(*d.in, d.used);
    note_examined(*d.in, d.base, d.used);
    d.base += d.used;
    d.used = 0;
    d.bytes = bytes_at_hand(*d.in, d.count);
    if (d.count != 0) return true;
    // Lets the input tell the end of the file from a failed read.
    read_byte(*d.in);
    return false;
}

inline bool next_stored(tap_decoder& d, uint8_t& value) {
    if (d.used == d.count && !refill(d)) return false;
    value = d.bytes[d.used++];
    return true;
}

// The cycles of the next stored pulse (a half-wave in version 2).
inline bool next_cycles(tap_decoder& d, uint32_t& cycles) {
    uint8_t value;
    if (!next_stored(d, value)) return false;
    if (value != 0) {
        cycles = value * cycles_per_unit;
        return true;
    }
    if (d.version == 0) {
        cycles = version0_overflow * cycles_per_unit;
        return true;
    }
    uint8_t exact[exact_cycles_size];
    for (uint8_t& b : exact) {
        if (!next_stored(d, b)) return false;
    }
    cycles = le24(exact);
    return true;
}

inline tap_pulse_class next_pulse(tap_decoder& d, uint64_t& offset) {
    if (d.pulse_held) {
        d.pulse_held = false;
        offset = d.held_offset;
        return d.held_class;
    }
    offset = d.base + d.used;
    uint32_t cycles;
    if (!next_cycles(d, cycles)) return TAP_PULSE_NONE;
    if (d.version == half_wave_version) {
        uint32_t second;
        if (!next_cycles(d, second)) return TAP_PULSE_NONE;
        cycles += second;
    }
    const tap_pulse_class c = class_of(cycles / cycles_per_unit);
    if (c != TAP_PULSE_SHORT) ++d.foreign;
    return c;
}

void hold_pulse(tap_decoder& d, tap_pulse_class c, uint64_t offset) {
    d.pulse_held = true;
    d.held_class = c;
    d.held_offset = offset;
}

// Whether any of the eight stored bytes at `p` is a long pulse's (0x4A to
// 0x64) or, with `zero_stops`, 0, each byte tested in its own lane without
// a carry into the next: a zero byte borrows into its top bit, and for the
// range, the low seven bits of each byte are added to and taken from
// constants that keep every lane under 256.
inline bool may_stop_skip(const uint8_t* p, bool zero_stops) {
    static_assert(long_least > 0 && long_most < 0x80, "the range test takes bytes below 0x80");
    const uint64_t ones = ~uint64_t{0} / 0xFF;  // 0x0101...01
    const uint64_t top = ones * 0x80;
    const uint64_t low7 = ones * 0x7F;
    uint64_t x;
    memcpy(&x, p, sizeof x);
    const uint64_t zero = zero_stops ? (x - ones) & ~x & top : 0;
    const uint64_t seven = x & low7;
    const uint64_t below_most = ones * (0x7F + long_most + 1) - seven;
    const uint64_t above_least = seven + ones * (0x7F - (long_least - 1));
    const uint64_t in_range = below_most & ~x & above_least & top;
    return (zero | in_range) != 0;
}

// How many of the eight stored bytes at `p` are no short pulse's (0x24 to
// 0x36), by the lanes of may_stop_skip.
inline unsigned not_short(const uint8_t* p) {
    static_assert(short_least > 0 && medium_least < 0x80, "the range test takes bytes below 0x80");
    const uint64_t ones = ~uint64_t{0} / 0xFF;
    const uint64_t top = ones * 0x80;
    const uint64_t low7 = ones * 0x7F;
    uint64_t x;
    memcpy(&x, p, sizeof x);
    const uint64_t seven = x & low7;
    const uint64_t below_most = ones * (0x7F + medium_least) - seven;
    const uint64_t above_least = seven + ones * (0x7F - (short_least - 1));
    const uint64_t in_range = below_most & ~x & above_least & top;
    // A pilot's words are all short, a gap's or a hole's none: the lanes
    // are counted only in between.
    if (in_range == top) return 0;
    if (in_range == 0) return sizeof x;
    return sizeof x - static_cast<unsigned>(__builtin_popcountll(in_range));
}

// Between blocks most pulses are the pilot's: until a long pulse (or the
// escape of an exact length) comes, nothing can begin a byte, so those
// pulses are passed over in a tight loop. Not for half-waves, which only
// make a class in pairs. In version 0 a 0 is an overflow, no long pulse,
// and is passed over too (a silence of gigabytes is a hole of zeros).
void skip_to_long(tap_decoder& d) {
    if (d.pulse_held || d.version == half_wave_version) return;
    const bool zero_stops = d.version != 0;
    for (;;) {
        // Eight pulses at a time while none of them can stop the skip.
        while (d.count - d.used >= sizeof(uint64_t) &&
               !may_stop_skip(d.bytes + d.used, zero_stops)) {
            d.foreign += not_short(d.bytes + d.used);
            d.used += sizeof(uint64_t);
        }
        while (d.used < d.count) {
            const uint8_t value = d.bytes[d.used];
            if ((value == 0 && zero_stops) || (value >= long_least && value <= long_most)) return;
            if (stored_class.of[value] != TAP_PULSE_SHORT) ++d.foreign;
            ++d.used;
        }
        if (!refill(d)) return;
    }
}

// One bit as a pulse pair: 0, 1, or -1 when the pair is no bit. A long
// pulse may begin the next byte mark and is put back.
int next_bit(tap_decoder& d) {
    uint64_t offset;
    const tap_pulse_class first = next_pulse(d, offset);
    if (first != TAP_PULSE_SHORT && first != TAP_PULSE_MEDIUM) {
        if (first == TAP_PULSE_LONG) hold_pulse(d, first, offset);
        return -1;
    }
    const tap_pulse_class second = next_pulse(d, offset);
    if (first == TAP_PULSE_SHORT && second == TAP_PULSE_MEDIUM) return 0;
    if (first == TAP_PULSE_MEDIUM && second == TAP_PULSE_SHORT) return 1;
    if (second == TAP_PULSE_LONG) hold_pulse(d, second, offset);
    return -1;
}

enum frame_event { FRAME_BYTE, FRAME_END_MARK, FRAME_NONE };

// A whole byte straight from the bytes at hand, when its 20 pulses are
// there and each is one stored byte; false leaves everything to the pulse
// by pulse reading, which frames the same bytes.
inline bool whole_byte_at_hand(tap_decoder& d, tap_frame& frame) {
    if (d.pulse_held || d.version == half_wave_version || d.count - d.used < frame_pulses) {
        return false;
    }
    const uint8_t* p = d.bytes + d.used;
    if (stored_class.of[p[0]] != TAP_PULSE_LONG || stored_class.of[p[1]] != TAP_PULSE_MEDIUM) {
        return false;
    }
    // Without a branch per bit: the bits of data are as good as random.
    unsigned bits = 0, broken = 0;
    for (int k = 0; k <= bits_per_byte; ++k) {
        const unsigned pair = stored_bit.of[le16(p + 2 + 2 * k)];
        bits |= (pair & 1u) << k;
        broken |= pair;
    }
    if (broken & no_bit) return false;
    const uint8_t value = static_cast<uint8_t>(bits);
    // Odd parity over the eight bits and the parity bit.
    unsigned ones = bits;
    ones ^= ones >> 8;
    ones ^= ones >> 4;
    ones ^= ones >> 2;
    ones ^= ones >> 1;
    frame = tap_frame{d.base + d.used, value, (ones & 1) == 1, d.adjacent};
    d.used += frame_pulses;
    d.foreign += frame_pulses;
    d.adjacent = true;
    return true;
}

// The next framed byte, or the end-of-data mark right after a byte.
frame_event next_frame(tap_decoder& d, tap_frame& frame) {
    if (d.frame_held) {
        d.frame_held = false;
        frame = d.held_frame;
        return FRAME_BYTE;
    }
    if (whole_byte_at_hand(d, frame)) return FRAME_BYTE;
    for (;;) {
        if (!d.adjacent) skip_to_long(d);
        uint64_t offset;
        const tap_pulse_class mark = next_pulse(d, offset);
        if (mark == TAP_PULSE_NONE) return FRAME_NONE;
        const bool adjacent = d.adjacent;
        d.adjacent = false;
        if (mark != TAP_PULSE_LONG) continue;
        uint64_t second_offset;
        const tap_pulse_class second = next_pulse(d, second_offset);
        if (second == TAP_PULSE_SHORT && adjacent) return FRAME_END_MARK;
        if (second == TAP_PULSE_LONG) hold_pulse(d, second, second_offset);
        if (second != TAP_PULSE_MEDIUM) continue;
        uint8_t value = 0;
        int parity = 1;
        bool framed = true;
        for (int k = 0; k < bits_per_byte && framed; ++k) {
            const int bit = next_bit(d);
            framed = bit >= 0;
            value = static_cast<uint8_t>(value | (bit > 0 ? 1 << k : 0));
            parity ^= bit > 0 ? 1 : 0;
        }
        const int parity_bit = framed ? next_bit(d) : -1;
        if (parity_bit < 0) continue;
        frame = tap_frame{offset, value, parity_bit == parity, adjacent};
        d.adjacent = true;
        return FRAME_BYTE;
    }
}

// Takes the countdown that `first` begins; false, with the byte that broke
// it put back, when it does not run down whole.
bool take_countdown(tap_decoder& d, const tap_frame& first) {
    uint8_t expected = static_cast<uint8_t>(first.value - 1);
    while ((expected & countdown_bits) != 0) {
        tap_frame frame;
        const frame_event event = next_frame(d, frame);
        if (event != FRAME_BYTE) return false;
        if (!frame.adjacent || !frame.parity_sound || frame.value != expected) {
            d.frame_held = true;
            d.held_frame = frame;
            return false;
        }
        --expected;
    }
    return true;
}

}  // namespace

bool tap_block_sound(const tap_block& b) {
    return b.closed && b.parity_sound && b.length != 0 && b.sum == 0;
}

void tap_decoder_start(tap_decoder& d, input& in, uint8_t version) {
    d = tap_decoder{};
    d.in = &in;
    d.base = read_position(in);
    d.version = version;
}

namespace {

// Feeds a block's bytes to its hash but the last one seen, which may be
// its checksum; they are gathered and fed in runs.
struct block_feed {
    data_hash hash;
    uint8_t run[256];
    size_t count = 0;

    void take(uint8_t value) {
        if (count == sizeof run) {
            hash.update(run, count - 1);
            run[0] = run[count - 1];
            count = 1;
        }
        run[count++] = value;
    }
    void finish(data_digests& digests) {
        if (count > 0) hash.update(run, count - 1);
        hash.finish(digests);
    }
};

// A header block of the ROM saver: its type and 191 bytes, then the checksum.
const uint32_t header_block_length = 193;
const uint8_t type_relocatable = 1;
const uint8_t type_absolute = 3;
const uint8_t type_data_header = 4;
const uint8_t type_end_of_tape = 5;
const size_t header_start = 1;

// The load address for the blocks after a sound header.
void take_prefix(tap_decoder& d, const tap_block& block) {
    if (!tap_block_sound(block) || block.length != header_block_length) return;
    const uint8_t type = block.kept[0];
    if (type == type_relocatable || type == type_absolute) {
        d.prefixed = true;
        memcpy(d.prefix, block.kept + header_start, sizeof d.prefix);
    } else if (type == type_data_header || type == type_end_of_tape) {
        d.prefixed = false;
    }
}

}  // namespace

bool tap_next_block(tap_decoder& d, tap_block& block) {
    tap_frame frame;
    d.foreign = 0;
    for (;;) {
        const frame_event event = next_frame(d, frame);
        if (event == FRAME_NONE) return false;
        if (event != FRAME_BYTE || !frame.parity_sound) continue;
        if (frame.value != first_countdown && frame.value != repeat_countdown) continue;
        if (take_countdown(d, frame)) break;
    }
    block.repeat = frame.value == repeat_countdown;
    block.offset = frame.offset;
    block.length = 0;
    memset(block.kept, 0, sizeof block.kept);
    block.first_sound = false;
    block.parity_sound = true;
    block.closed = false;
    block.sum = 0;
    block_feed feed;
    if (d.hashing && d.prefixed) feed.hash.update(d.prefix, sizeof d.prefix);
    block.after_pilot = d.foreign <= foreign_after_pilot;
    for (;;) {
        // Most of a tape is the bytes of its blocks, each right after the
        // one before: those at hand are taken in this loop alone.
        while (block.length != 0 && !d.frame_held && whole_byte_at_hand(d, frame)) {
            if (block.length < tap_kept_bytes) block.kept[block.length] = frame.value;
            if (d.hashing) feed.take(frame.value);
            block.parity_sound = block.parity_sound && frame.parity_sound;
            block.sum ^= frame.value;
            ++block.length;
        }
        const frame_event event = next_frame(d, frame);
        if (event == FRAME_END_MARK) block.closed = true;
        if (event != FRAME_BYTE || !frame.adjacent) {
            // A byte after a break may begin the next block.
            if (event == FRAME_BYTE) {
                d.frame_held = true;
                d.held_frame = frame;
            }
            if (d.hashing) {
                feed.finish(block.digests);
                take_prefix(d, block);
            }
            return true;
        }
        if (block.length < tap_kept_bytes) block.kept[block.length] = frame.value;
        if (d.hashing) feed.take(frame.value);
        if (block.length == 0) block.first_sound = frame.parity_sound;
        block.parity_sound = block.parity_sound && frame.parity_sound;
        block.sum ^= frame.value;
        ++block.length;
    }
}
