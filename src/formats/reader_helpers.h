// What every reader does the same way: telling a failed read, and handing
// an entry with its stored and its cleaned name to the output.
#pragma once

#include <cstddef>
#include <cstdint>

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
