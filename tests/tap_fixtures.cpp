// The ROM saver's encoding, written pulse by pulse.
#include "tap_fixtures.h"

namespace {

// The ROM's pulse lengths in units of 8 cycles.
const int short_units = 0x30;
const int medium_units = 0x42;
const int long_units = 0x56;
const size_t rom_header_bytes = 192;

}  // namespace

int tape_writer::next_jitter() {
    if (jitter == 0) return 0;
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(2 * jitter + 1)) - jitter;
}

void tape_writer::stored(uint32_t cycles) {
    const bool exact = exact_every > 0 && version > 0 && pulse_count % exact_every == 0;
    if (exact || cycles / 8 > 255 || cycles / 8 == 0) {
        if (version == 0) {
            // An overflow: whatever the length, it is no ROM pulse.
            pulses.push_back(0);
            return;
        }
        pulses.push_back(0);
        put_le(pulses, cycles, 3);
        return;
    }
    pulses.push_back(static_cast<uint8_t>(cycles / 8));
}

void tape_writer::pulse(int units) {
    const uint32_t cycles = static_cast<uint32_t>((units + next_jitter()) * 8);
    ++pulse_count;
    if (version == 2) {
        // Two half-waves, the first the shorter by at most a unit.
        const uint32_t half = cycles / 16 * 8;
        stored(half);
        stored(cycles - half);
    } else {
        stored(cycles);
    }
}

void tape_writer::pilot(int count) {
    for (int i = 0; i < count; ++i) pulse(short_units);
}

void tape_writer::silence(uint32_t cycles) {
    ++pulse_count;
    if (version == 0) {
        for (uint32_t c = 0; c < cycles; c += 2048) pulses.push_back(0);
        return;
    }
    pulses.push_back(0);
    put_le(pulses, cycles, 3);
    if (version == 2) {
        pulses.push_back(0);
        put_le(pulses, cycles, 3);
    }
}

void tape_writer::turbo(int count) {
    // Turbo Tape 64's lengths: 0x1A for a 0 bit, 0x28 for a 1 bit.
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        pulse((seed >> 20) & 1 ? 0x28 : 0x1A);
    }
}

void tape_writer::byte(uint8_t value, bool wrong_parity, bool broken) {
    pulse(long_units);
    pulse(medium_units);
    int parity = 1;
    for (int k = 0; k < 8; ++k) {
        const int bit = value >> k & 1;
        parity ^= bit;
        if (broken && k == 4) {
            pulse(0x90);
            pulse(short_units);
            continue;
        }
        pulse(bit ? medium_units : short_units);
        pulse(bit ? short_units : medium_units);
    }
    if (wrong_parity) parity ^= 1;
    pulse(parity ? medium_units : short_units);
    pulse(parity ? short_units : medium_units);
}

uint32_t tape_writer::block(const bytes& payload, bool repeat, copy_damage damage,
                            int pilot_pulses) {
    pilot(pilot_pulses);
    const uint32_t at = offset();
    for (int k = 9; k >= 1; --k) byte(static_cast<uint8_t>(repeat ? k : 0x80 | k));
    uint8_t sum = 0;
    const size_t middle = payload.size() / 2;
    for (size_t i = 0; i < payload.size(); ++i) {
        byte(payload[i], damage == copy_damage::parity && i == middle,
             damage == copy_damage::framing && i == middle);
        sum ^= payload[i];
    }
    byte(damage == copy_damage::checksum ? sum ^ 0x01 : sum);
    pulse(long_units);
    pulse(short_units);
    return at;
}

uint32_t tape_writer::pair(const bytes& payload, copy_damage first, copy_damage second,
                           uint32_t* repeat_offset) {
    const uint32_t at = block(payload, false, first);
    const uint32_t repeat_at = block(payload, true, second, 79);
    if (repeat_offset) *repeat_offset = repeat_at;
    return at;
}

bytes tape_writer::tap(const char* signature) const {
    bytes t;
    put_text(t, signature);
    t.push_back(version);
    t.push_back(machine);
    t.push_back(video);
    t.push_back(0);
    put_le(t, static_cast<uint32_t>(pulses.size()), 4);
    t.insert(t.end(), pulses.begin(), pulses.end());
    return t;
}

bytes rom_header(uint8_t type, uint16_t start, uint16_t end, const std::string& name,
                 uint8_t filler) {
    bytes h{type};
    put_le(h, start, 2);
    put_le(h, end, 2);
    std::string padded = name.substr(0, 16);
    padded.resize(16, ' ');
    put_text(h, padded);
    h.resize(rom_header_bytes, filler);
    return h;
}

bytes program_data(size_t length, uint8_t seed) {
    bytes d(length);
    for (size_t i = 0; i < length; ++i) d[i] = static_cast<uint8_t>(seed + i);
    return d;
}
