// PETSCII codes as Unicode characters, and UTF-8 for the outputs.
#pragma once

#include <cstddef>
#include <cstdint>

// The character a PETSCII code shows in the upper case/graphics set or the
// lower/upper case set; '?' for the control codes 0x00-0x1F and 0x80-0x9F.
uint32_t petscii_code_point(uint8_t code, bool lower_set);

// Writes a code point as UTF-8 (1 to 4 bytes) and returns the byte count.
size_t put_utf8(uint32_t code_point, char* out);
