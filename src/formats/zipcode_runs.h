// The run-length packing of Zipcode's sector and block records: a marker
// byte M, then bytes in which M, a count and a value stand for that many
// copies of the value and every other byte for itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Expands the `length` packed bytes into `size` bytes at `out`; false when
// they do not make exactly that many.
bool zipcode_expand_runs(const uint8_t* packed, size_t length, uint8_t marker, uint8_t* out,
                         size_t size);
