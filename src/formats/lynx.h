// The Lynx reader's version numerals, open to the tests beside read_lynx_dir.
#pragma once

#include <cstdint>

// The archive's version from its version word: the Roman numerals C, I, L, V
// and X in either case; any other character is passed over.
int16_t roman_value(const char* word);
