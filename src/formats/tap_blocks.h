// The blocks a C64's ROM saver writes on tape, found in the pulses of a TAP
// file: one pass over the pulses, read from the input's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/data_hash.h"
#include "io/input.h"

// The bytes of a block that are kept: a header's 192 and its checksum, the
// largest record the listing reads (a program's data is only counted).
const size_t tap_kept_bytes = 193;

// One copy of a block: its countdown, then the bytes up to the end-of-data
// mark or the first pulse that breaks a byte's framing.
struct tap_block {
    bool repeat;      // the repeat's countdown (0x09 ... 0x01), not the first copy's
    uint64_t offset;  // the file offset of the countdown's first pulse
    uint32_t length;  // bytes after the countdown, the checksum included
    uint8_t kept[tap_kept_bytes];  // the first of them
    bool first_sound;   // the first byte's parity bit agrees with its bits
    bool parity_sound;  // every byte's parity bit does
    bool closed;        // the end-of-data mark follows the last byte
    uint8_t sum;        // XOR of every byte, the checksum included
    // With the decoder's `hashing`: the digests of every byte but the last
    // (the checksum), after the load address of the program header before.
    data_digests digests;
    // Since the block before, only a pilot's short pulses (and a little
    // noise) came before the countdown: the ROM writes a program's data so,
    // right after its header, where a turbo loader's pulses break in.
    bool after_pilot;
};

// A copy that can be trusted: whole, every parity bit right, the checksum
// matching.
bool tap_block_sound(const tap_block& b);

enum tap_pulse_class : uint8_t {
    TAP_PULSE_SHORT,
    TAP_PULSE_MEDIUM,
    TAP_PULSE_LONG,
    TAP_PULSE_OTHER,
    TAP_PULSE_NONE,  // the pulses have ended
};

// One byte as framed on tape.
struct tap_frame {
    uint64_t offset;  // of its byte mark's first pulse
    uint8_t value;
    bool parity_sound;
    bool adjacent;  // it follows the byte before it with no pulse between
};

// The state of one pass over the pulses. The bytes are taken straight from
// the input's window (or memory), one pulse of look-ahead and one framed
// byte can be put back.
struct tap_decoder {
    input* in;
    const uint8_t* bytes;
    size_t count;   // bytes at hand
    size_t used;    // of them, taken
    uint64_t base;  // the file offset of bytes[0]
    uint8_t version;
    bool adjacent;  // the next pulse directly follows a whole byte
    bool pulse_held;
    tap_pulse_class held_class;
    uint64_t held_offset;
    bool frame_held;
    tap_frame held_frame;
    // Each block's digests are taken. A sound program header's load address
    // goes before the bytes of the blocks after it, so that its data
    // block's digests are those of a .prg; any other sound header ends that.
    bool hashing;
    bool prefixed;
    uint8_t prefix[2];
    uint64_t foreign;  // pulses since the last block that are no pilot's
};

// Starts at the input's position, the first pulse; `version` is the TAP
// version (0, 1 or 2), which says how long pulses and half-waves are kept.
void tap_decoder_start(tap_decoder& d, input& in, uint8_t version);

// The next copy of a block; false when the pulses end first.
bool tap_next_block(tap_decoder& d, tap_block& block);
