// Name clean-up and CBM file type names.
#include "formats/names.h"

const char* const cbm_type_names[8] = {"DEL", "SEQ", "PRG", "USR",
                                       "REL", "?5?", "?6?", "?7?"};

namespace {

// Blank for a name: tab, line feed, vertical tab, form feed, CR and space,
// tested after bit 7 is cleared (so the shifted blank 0xA0 counts too).
bool is_name_blank(unsigned char c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

}  // namespace

char* clean_name(char* name) {
    char* last = name;
    for (char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p) & 0x7F;
        *p = static_cast<char>(c);
        if (!is_name_blank(c)) last = p;
    }
    if (*name) last[1] = '\0';
    return name;
}

const char* type_letter_name(uint8_t letter) {
    switch (letter) {
        case ' ': return "   ";
        case 'D': return "DEL";
        case 'P': return "PRG";
        case 'R': return "REL";
        case 'S': return "SEQ";
        case 'U': return "USR";
        default: return "???";
    }
}
