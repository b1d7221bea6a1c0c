// The bytes a reader lists, from an open file or from a block of memory; a
// reader neither knows nor cares which.
//
// Readers jump about (a disk image's block chains, an archive's member
// headers), so a file is served from a small cache of its windows instead of
// a system call per jump: a seek only moves the read position, and a read
// touches the file only when its bytes are not cached. Each input owns its
// cache, so any number of inputs can be read side by side; a memory input
// needs none and has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class member_budget;
class member_helpers;

// Aligned windows of a file. Four of 64 KB hold a whole 1541 disk image in
// three reads, and a sequential walk reads each window once; memory does
// not grow with the file. A window is allocated when first filled and
// given back when the input turns to another file, so that a small file
// holds one and the memory serves what the next listing allocates.
const size_t input_window_size = 65536;
const size_t input_window_count = 4;

struct input_window {
    uint64_t start;
    size_t length;  // short of the window size only at the end of the file
    uint64_t last_use;
    bool valid;
    uint8_t bytes[input_window_size];
};

// Offsets into an input, and its size, are of one type throughout.
using input_offset = uint64_t;

class input {
public:
    input() = default;
    input(const input&) = delete;
    input& operator=(const input&) = delete;

private:
    int fd_ = -1;  // -1 for a memory input
    const uint8_t* memory_ = nullptr;
    input_offset memory_size_ = 0;
    input_offset position_ = 0;
    bool ended_ = false;  // a read since the last seek came up short
    int error_ = 0;       // errno of the last failed system call, 0 for none
    uint64_t clock_ = 0;
    int64_t file_size_ = -1;  // a regular file's, taken when it is opened; else -1
    uint8_t* read_map_ = nullptr;
    std::unique_ptr<input_window> windows_[input_window_count];  // a file's only
    member_budget* budget_ = nullptr;           // kept when the input is reused
    member_helpers* helpers_ = nullptr;         // the same

    friend void input_from_fd(input&, int);
    friend void input_from_file(input&, int, int64_t, input_offset);
    friend void input_from_memory(input&, const uint8_t*, size_t);
    friend void seek_to(input&, input_offset);
    friend const uint8_t* bytes_at_hand(input&, size_t&);
    friend void skip_bytes(input&, size_t);
    friend size_t read_some(input&, void*, size_t);
    friend void note_examined(input&, input_offset, size_t);
    friend input_offset read_position(const input&);
    friend bool input_ended(const input&);
    friend int input_error(const input&);
    friend int64_t input_size(input&);
    friend int input_descriptor(const input&);
    friend const uint8_t* input_memory(const input&);
    friend void set_read_map(input&, uint8_t*);
    friend void share_budget(input&, member_budget*);
    friend member_budget* input_budget(const input&);
    friend void share_helpers(input&, member_helpers*);
    friend member_helpers* input_helpers(const input&);
    friend input_window& window_at(input&, input_offset);
    friend void fill_window(input&, input_window&, input_offset);
};

// Reads an open descriptor by absolute offsets, starting at its current
// offset; the descriptor stays the caller's. A regular file's size is taken
// once, here.
void input_from_fd(input& in, int fd);

// The same for a descriptor whose size the caller has taken, read from
// `start` on; a size of -1 (no regular file's) or 0 is asked of the file
// when a reader needs it.
void input_from_file(input& in, int fd, int64_t size, input_offset start);

// Reads `size` bytes at `data`, which stay the caller's and must outlive
// the input.
void input_from_memory(input& in, const uint8_t* data, size_t size);

// Moves the read position to an absolute offset. Reading past the end is
// told by the read, as for a file positioned past its end.
void seek_to(input& in, input_offset offset);

// Reads exactly n bytes; false when fewer arrive. A half-filled buffer is
// never to be used.
bool read_exact(input& in, void* buffer, size_t n);

// The same at an absolute offset.
bool read_at(input& in, input_offset offset, void* buffer, size_t n);

// Reads up to n bytes and returns how many arrived.
size_t read_some(input& in, void* buffer, size_t n);

// The next byte, or -1 at the end of the input or on an error.
int read_byte(input& in);

// The bytes from the read position on that are at hand without a copy: a
// pointer to them and their number (0 at the end or on an error). The
// position does not move; the bytes stay valid until the next read.
const uint8_t* bytes_at_hand(input& in, size_t& count);

// Moves the read position forward over bytes taken from bytes_at_hand.
void skip_bytes(input& in, size_t n);

// Tells the read map that n bytes from `offset` on were looked at.
void note_examined(input& in, input_offset offset, size_t n);

input_offset read_position(const input& in);

// True when a read since the last seek came up short.
bool input_ended(const input& in);

// The errno of the last failed system call, 0 for none: a short read with
// no error is the end of the input.
int input_error(const input& in);

// The total size of the input, or -1 when the platform cannot tell.
int64_t input_size(input& in);

// What the input reads: a descriptor, or -1 for memory; the memory, or null
// for a descriptor. For code that hands the same bytes to another library.
int input_descriptor(const input& in);
const uint8_t* input_memory(const input& in);

// Test seam, for a memory input: one flag per byte, set for every byte a
// read took or looked at. A test that changes bytes one at a time needs to
// change only these, since the others cannot change the listing.
void set_read_map(input& in, uint8_t* map);

// The run's budget for the members of the wrappers this input may hold
// (io/member_budget.h), or null: a listing without one has a budget of its
// own. It stays with the input when the input is pointed at other bytes,
// as a worker's input is from file to file.
void share_budget(input& in, member_budget* budget);
member_budget* input_budget(const input& in);

// The run's helpers for the members of one wrapper (io/member_helpers.h),
// or null for none; kept like the budget.
void share_helpers(input& in, member_helpers* helpers);
member_helpers* input_helpers(const input& in);
