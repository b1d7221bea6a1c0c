// A tape writer for the tests: TAP files of versions 0, 1 and 2 holding what
// the C64's ROM saver writes (a pilot, a countdown, the bytes with their
// parity bits, a checksum, the end-of-data mark; every block twice), with
// pulse jitter, damaged copies and stretches of other pulses. Every offset
// the listing should give is noted as the tape is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

// What goes wrong with one copy of a block.
enum class copy_damage {
    none,
    checksum,  // the checksum byte is off by one bit (its parity still right)
    parity,    // one byte's parity bit is wrong
    framing,   // a pulse in the middle of a byte is no pulse of the ROM's
};

struct tape_writer {
    uint8_t version = 1;
    uint8_t machine = 0;
    uint8_t video = 0;
    // Each pulse off by up to this many units of 8 cycles either way.
    int jitter = 0;
    // In versions 1 and 2, every n-th pulse in the exact form (0 and 3
    // bytes of cycles); 0 for none.
    int exact_every = 0;
    uint32_t seed = 12345;
    uint64_t pulse_count = 0;
    bytes pulses;

    // The file offset the next pulse will have.
    uint32_t offset() const { return static_cast<uint32_t>(20 + pulses.size()); }

    void pulse(int units);
    void pilot(int count);
    // A stretch of silence: the overflow or the exact form of long cycles.
    void silence(uint32_t cycles);
    // A turbo loader's pulses: shorter than the ROM's, bits of no ROM byte.
    void turbo(int count);
    void byte(uint8_t value, bool wrong_parity = false, bool broken = false);
    // One copy: pilot, countdown, the bytes, their checksum, the end mark.
    // Returns the offset of the countdown's first pulse.
    uint32_t block(const bytes& payload, bool repeat, copy_damage damage = copy_damage::none,
                   int pilot_pulses = 200);
    // Both copies of a block; returns the offset of the first, and tells
    // the repeat's.
    uint32_t pair(const bytes& payload, copy_damage first = copy_damage::none,
                  copy_damage second = copy_damage::none, uint32_t* repeat_offset = nullptr);

    // The TAP file: its header (the data length as the pulses' size) and the
    // pulses.
    bytes tap(const char* signature = "C64-TAPE-RAW") const;

private:
    int next_jitter();
    void stored(uint32_t cycles);
};

// A ROM header block: type, start, end, the name padded with blanks to 16
// bytes, then `filler` up to 192 bytes.
bytes rom_header(uint8_t type, uint16_t start, uint16_t end, const std::string& name,
                 uint8_t filler = 0x20);

// A program's data: `length` bytes counting up from `seed`.
bytes program_data(size_t length, uint8_t seed = 1);
