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

// The same for an error number kept from an earlier read: 0 for the end of
// the input.
void report_failure(int error, listing_output& out);

// Longest stored name any reader hands over (an LHA name is cut to it).
const size_t entry_name_capacity = 255;

// Hands one entry to the output. The stored name is the n bytes at `raw`
// (a zero byte among them ends the name); the output gets it beside its
// cleaned form, and the tape's facts when there are any.
void emit_entry(listing_output& out, const void* raw, size_t n, const char* type,
                uint32_t length, uint16_t blocks, const char* method, int16_t sf,
                uint16_t now, int32_t check, const tape_entry_facts* tape = nullptr);
