// Byte-level helpers that every reader shares: little-endian fields, exact
// reads, absolute positioning and the one place where read failures are told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The fixed program name, the prefix of every message of lumbo's own.
extern const char* const progname;

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(uint16_t{p[0]} | uint16_t{p[1]} << 8);
}

inline uint32_t le24(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

inline uint32_t le32(const uint8_t* p) {
    return le24(p) | uint32_t{p[3]} << 24;
}

// Positions the file at an absolute offset; false when that fails.
bool seek_to(FILE* f, uint32_t offset);

// Reads exactly n bytes; false when fewer arrive. A half-filled buffer is
// never to be used.
bool read_exact(FILE* f, void* buffer, size_t n);

// Reads up to n bytes and returns how many arrived.
size_t read_some(FILE* f, void* buffer, size_t n);

// The total size of the open file, or -1 when the platform cannot tell.
long file_size(FILE* f);

// Reports a failed seek or read on standard error: "Unexpected end of file"
// when the file simply ended, the system's error text otherwise.
void report_io_failure(FILE* f);
