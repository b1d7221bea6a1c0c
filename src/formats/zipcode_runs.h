// The run-length packing of Zipcode's sector and block records: a marker
// byte M, then bytes in which M, a count and a value stand for that many
// copies of the value and every other byte for itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Expands the `length` packed bytes into `size` bytes at `out`; false when
// they do not make exactly that many.
bool zipcode_expand_runs(const uint8_t* packed, size_t length, uint8_t marker, uint8_t* out,
                         size_t size);

// A Zipcode record's head: its first byte's top two bits tell how its body
// is packed, the rest a track number (or, in a file-pack, whether the block
// is a file's last); the second byte a sector number (or a last used index).
const size_t zipcode_record_head = 2;
const uint8_t zipcode_packing_bits = 0xC0;
const uint8_t zipcode_track_bits = 0x3F;

// What stopped a record's body: nothing, the end of the data, or a packing
// of no known kind or a run that does not fill the block.
enum zipcode_body { ZIPCODE_BODY_READ, ZIPCODE_BODY_CUT, ZIPCODE_BODY_DAMAGED };

// Reads the body of the record whose head byte is `head`, from data[at] on,
// into the `size` bytes at `block`: raw, one byte filling it, or run-length
// packed. `at` moves past the body when it is read.
zipcode_body zipcode_read_body(const uint8_t* data, size_t n, size_t& at, uint8_t head,
                               uint8_t* block, size_t size);

// A part that cannot be read soundly is told in one way: false, and what is
// wrong with it in `fault`.
inline bool fail_with(std::string& fault, std::string text) {
    fault = std::move(text);
    return false;
}

// "WHAT at offset N", the form of every fault a part's scan tells.
std::string zipcode_fault_at(const char* what, size_t offset);
// The faults of a record that every packing tells.
std::string zipcode_cut_short(size_t offset);
std::string zipcode_damaged_record(size_t offset);
