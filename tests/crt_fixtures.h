// Cartridge images for the tests, written from the CRT layout: a 64-byte
// header (or a longer one), then CHIP packets whose every field a case may
// set wrong. And an independent walk over a file's packets, to check real
// files against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

struct crt_header {
    std::string signature = "C64 CARTRIDGE   ";  // written as given, 16 bytes
    uint32_t header_length = 0x40;  // a longer header is padded with zeros
    uint8_t major = 1;
    uint8_t minor = 0;
    uint16_t hardware = 0;
    uint8_t exrom = 0;
    uint8_t game = 1;
    uint8_t subtype = 0;  // the hardware's sub-type
    std::string name = "TEST CART";  // up to 32 bytes, zero-padded
};

struct crt_chip {
    uint16_t chip_type;
    uint16_t bank;
    uint16_t load;
    uint16_t size;
    // The packet length field; 0 for the right one, 16 + size.
    uint32_t packet_length = 0;
    std::string magic = "CHIP";
};

// Appends a big-endian number of `width` bytes.
void put_be(bytes& out, uint32_t value, int width);

// The header and the packets, each packet's image bytes filled to its
// packet length.
bytes make_crt(const crt_header& header, const std::vector<crt_chip>& chips);

// What the test's own walk finds in a cartridge image: the chips in file
// order, and whether the packets ran exactly to the end of the file.
struct crt_walk {
    std::vector<crt_chip> chips;
    bool whole = false;
};

crt_walk walk_crt(const bytes& file);

// The name a listing gives a chip: "BANK nnn $XXXX".
std::string crt_chip_name(const crt_chip& chip);
