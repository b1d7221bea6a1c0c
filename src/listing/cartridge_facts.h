// What a cartridge image's header tells beyond its packets: its name, the
// hardware it needs and the levels of the two expansion port lines it
// starts with. The JSON summary of a cartridge image shows them.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest cartridge name a header holds.
const size_t cartridge_name_capacity = 32;

struct cartridge_facts {
    bool present;  // false for every file but a cartridge image whose header was read
    uint8_t name[cartridge_name_capacity];  // as stored, up to its first zero byte
    size_t name_length;
    uint16_t hardware_type;
    const char* hardware;  // the type's published name; null for a number of no known type
    uint8_t exrom;
    uint8_t game;
};
