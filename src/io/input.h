// The bytes a reader lists, from an open file or from a block of memory; a
// reader neither knows nor cares which.
//
// Readers jump about (a disk image's block chains, an archive's member
// headers), so a file is served from a small cache of its windows instead of
// a system call per jump: a seek only moves the read position, and a read
// touches the file only when its bytes are not cached. Each input owns its
// cache, so any number of inputs can be read side by side.
#pragma once

#include <cstddef>
#include <cstdint>

// Aligned windows of a file. Four of 64 KB hold a whole 1541 disk image in
// three reads, and a sequential walk reads each window once; memory does
// not grow with the file.
const size_t input_window_size = 65536;
const size_t input_window_count = 4;

struct input_window {
    uint64_t start;
    size_t length;  // short of the window size only at the end of the file
    uint64_t last_use;
    bool valid;
    uint8_t bytes[input_window_size];
};

struct input {
    int fd;                  // -1 for a memory input
    const uint8_t* memory;   // the bytes of a memory input
    uint64_t memory_size;
    uint64_t position;       // the read position
    bool ended;              // a read since the last seek came up short
    int error;               // errno of the last failed system call, 0 for none
    uint64_t clock;
    // Optional, for a memory input: one flag per byte, set for every byte a
    // read took or looked at. A test that changes bytes one at a time needs
    // to change only these, since the others cannot change the listing.
    uint8_t* read_map;
    input_window windows[input_window_count];
};

// Reads an open descriptor by absolute offsets, starting at its current
// offset; the descriptor stays the caller's.
void input_from_fd(input& in, int fd);

// Reads `size` bytes at `data`, which stay the caller's and must outlive
// the input.
void input_from_memory(input& in, const uint8_t* data, size_t size);

// Moves the read position to an absolute offset. Reading past the end is
// told by the read, as for a file positioned past its end.
bool seek_to(input& in, uint32_t offset);

// Reads exactly n bytes; false when fewer arrive. A half-filled buffer is
// never to be used.
bool read_exact(input& in, void* buffer, size_t n);

// Reads up to n bytes and returns how many arrived.
size_t read_some(input& in, void* buffer, size_t n);

// The next byte, or -1 at the end of the input or on an error.
int read_byte(input& in);

// Steps back over the byte just read.
void unread_byte(input& in);

// The bytes from the read position on that are at hand without a copy: a
// pointer to them and their number (0 at the end or on an error). The
// position does not move; the bytes stay valid until the next read.
const uint8_t* bytes_at_hand(input& in, size_t& count);

// Moves the read position forward over bytes taken from bytes_at_hand.
void skip_bytes(input& in, size_t n);

// Tells the read map that n bytes from `offset` on were looked at.
void note_examined(input& in, uint64_t offset, size_t n);

// The read position.
uint32_t read_position(const input& in);

// True when a read since the last seek came up short.
bool input_ended(const input& in);

// The total size of the input, or -1 when the platform cannot tell.
long input_size(input& in);
