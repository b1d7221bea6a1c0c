// Byte-level input that every reader shares: little-endian fields, exact
// reads at absolute positions, and the one place where read failures are
// told.
//
// The readers jump about (a disk image's block chains, an archive's member
// headers), so positioning is served from a small cache of the file's
// windows instead of a system call per jump: a seek only moves the read
// position, and a read touches the file only when its bytes are not cached.
// One file is read at a time; begin_input starts on a new one.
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

// Forgets what was cached and reads `f` from its current position on. Every
// reader and detection call it first; a stream that another one has closed
// may come back at the same address.
void begin_input(FILE* f);

// Moves the read position to an absolute offset. Reading past the end is
// told by the read, as for a file positioned past its end.
bool seek_to(FILE* f, uint32_t offset);

// Reads exactly n bytes; false when fewer arrive. A half-filled buffer is
// never to be used.
bool read_exact(FILE* f, void* buffer, size_t n);

// Reads up to n bytes and returns how many arrived.
size_t read_some(FILE* f, void* buffer, size_t n);

// The next byte, or EOF at the end of the file or on an error.
int read_byte(FILE* f);

// Steps back over the byte just read.
void unread_byte(FILE* f);

// The read position.
uint32_t read_position(FILE* f);

// True when a read since the last seek came up short.
bool input_ended(FILE* f);

// The total size of the open file, or -1 when the platform cannot tell.
long file_size(FILE* f);

// Reports a failed read on standard error: "Unexpected end of file" when the
// file simply ended, the system's error text otherwise.
void report_io_failure(FILE* f);
