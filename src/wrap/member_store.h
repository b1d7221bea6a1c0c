// Where the bytes of a wrapper's member are held while they are read: in a
// buffer in memory, whose bytes past a free chunk are taken from the run's
// budget (io/member_budget.h), or in an unlinked temporary file once the
// budget has no room for them or the member is too large for memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/member_budget.h"

// What a member held in a file is copied through.
const size_t spill_chunk = 65536;
// What a member buffer holds without the budget: the copying chunk, and so
// every member small enough to be a part of a Zipcode set.
const size_t free_chunk = spill_chunk;

enum class room { made, over_budget, no_memory };

// A member's bytes. The buffer is sized to what the member declares and
// grows only when more arrives. Its bytes past the free chunk are taken
// from the run's budget before they are allocated, and given back when it
// is trimmed.
struct member_buffer {
    member_budget& budget;
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
    size_t charged = 0;   // taken from the budget
    bool mapped = false;  // else from malloc
    explicit member_buffer(member_budget& shared) : budget(shared) {}
    member_buffer(const member_buffer&) = delete;
    member_buffer& operator=(const member_buffer&) = delete;
    ~member_buffer();
    // Room for at least `n` bytes; `declared` when n is what the member
    // declares, the buffer sized at once.
    room reserve(size_t n, bool declared = false);
    // Back within the free chunk, the budget's bytes given back; a buffer
    // of at most `kept` bytes stays as it is.
    void trim(size_t kept = 0);

private:
    uint8_t* grow(size_t n, bool declared);
    void release();
};

// A member in an unlinked temporary file that closes with it.
struct spilled_member {
    int fd = -1;
    uint64_t size = 0;
    spilled_member() = default;
    spilled_member(const spilled_member&) = delete;
    spilled_member& operator=(const spilled_member&) = delete;
    ~spilled_member();
    // Adds `n` bytes at the end; false, errno telling why, when they cannot
    // be written.
    bool append(const uint8_t* data, size_t n);
};

// Opens `file` as a fresh unlinked temporary file; false, errno telling
// why, when none can be made.
bool open_temporary(spilled_member& file);

// Reads the n bytes at `at` of a temporary file; false when they cannot be.
bool read_spilled(const spilled_member& file, uint64_t at, uint8_t* data, size_t n);

// Where a member's bytes are as they are read: in a buffer, or in a file.
struct held_member {
    size_t n = 0;  // in the buffer, while nothing is in the file
    spilled_member file;
    bool spilled() const { return file.fd >= 0; }
    uint64_t size() const { return spilled() ? file.size : n; }
    // Moves the `n` bytes of `buffer` into a fresh temporary file and trims
    // the buffer; false, errno telling why, when the file cannot be made or
    // written.
    bool spill(member_buffer& buffer);
};
