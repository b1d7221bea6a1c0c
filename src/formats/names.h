// Name clean-up and the CBM file type names that the readers share.
#pragma once

#include <cstdint>

// Clears bit 7 of every character and cuts trailing blanks, in place. A name
// of blanks only keeps its first character.
char* clean_name(char* name);

// "PRG", "SEQ", ... for a one-letter CBM type code; "???" for anything else.
const char* type_letter_name(uint8_t letter);

// Disk directory type names, indexed by bits 0 to 2 of a type byte.
extern const char* const cbm_type_names[8];
