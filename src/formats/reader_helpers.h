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
