// What every reader does the same way: telling a failed read, handing an
// entry with its stored and its cleaned name to the output, and hashing the
// bytes of an entry's data that lie in the input as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/data_hash.h"
#include "io/input.h"
#include "listing/output.h"

// Reports a failed read: "Unexpected end of file" when the input simply
// ended, the system's error text otherwise.
void report_io_failure(const input& in, listing_output& out);

// Longest stored name any reader hands over; longer ones are cut to it.
const size_t entry_name_capacity = 255;

// Hands one entry to the output. The reader fills every field but `name`:
// the stored name is the raw_length bytes at raw_name (a zero byte among
// them ends it), and the output gets it beside its cleaned form.
void emit_entry(listing_output& out, listing_entry e);

// An entry's stored name and its cleaned form as emit_entry makes them,
// kept beyond the call for the checks that name the entry later.
struct kept_name {
    uint8_t raw[entry_name_capacity];
    size_t raw_length;
    char name[entry_name_capacity + 1];
};

void keep_name(const uint8_t* raw, size_t raw_length, kept_name& kept);

// Feeds the `length` bytes at `offset` to the hash, as they are read; false
// when the input ends or fails before the last of them.
bool hash_span(input& in, input_offset offset, uint64_t length, data_hash& hash);

// Tells that an entry has no digests and why; the name is its stored bytes,
// cut and cleaned as emit_entry cuts and cleans them.
void tell_no_digests(listing_output& out, const uint8_t* raw_name, size_t raw_length,
                     const char* why);

// The digests of `prefix_length` bytes at `prefix` (a tape file's load
// address), then the span, for an output that wants them: `e.digests` set
// to `digests` when the bytes were read, or the fault told; the read
// position is put back. Nothing is read for any other output.
void digest_span(input& in, input_offset offset, uint64_t length, listing_output& out,
                 listing_entry& e, data_digests& digests, const uint8_t* prefix = nullptr,
                 size_t prefix_length = 0);
