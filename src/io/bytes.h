// Multi-byte fields: every multi-byte number of the formats is read here,
// each byte widened before it is shifted. Nearly all are little-endian.
#pragma once

#include <cstdint>

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(uint16_t{p[0]} | uint16_t{p[1]} << 8);
}

inline uint32_t le24(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

inline uint32_t le32(const uint8_t* p) {
    return le24(p) | uint32_t{p[3]} << 24;
}

// Big-endian fields, for the few formats that store them so (cartridge
// images).
inline uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>(uint16_t{p[0]} << 8 | uint16_t{p[1]});
}

inline uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// A CMD partition table's.
inline uint32_t be24(const uint8_t* p) {
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[2]};
}

// A zip64 record's.
inline uint64_t le64(const uint8_t* p) {
    return uint64_t{le32(p)} | uint64_t{le32(p + 4)} << 32;
}
