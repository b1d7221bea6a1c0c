// Well-formed and broken UTF-8, and the width of a character.
#include "listing/utf8.h"

size_t utf8_length(const unsigned char* p, size_t n, uint32_t& code_point) {
    const unsigned char c = p[0];
    size_t length;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (length > n) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    code_point = cp;
    return length;
}

size_t broken_sequence_length(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    size_t need = 0;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    if (c >= 0xE0 && c <= 0xEF) need = 2;
    if (c >= 0xF0 && c <= 0xF4) need = 3;
    size_t i = 1;
    for (size_t k = 0; k < need && i < n; ++k, ++i) {
        unsigned char low = 0x80, high = 0xBF;
        if (i == 1 && c == 0xE0) low = 0xA0;
        if (i == 1 && c == 0xED) high = 0x9F;
        if (i == 1 && c == 0xF0) low = 0x90;
        if (i == 1 && c == 0xF4) high = 0x8F;
        if (p[i] < low || p[i] > high) break;
    }
    return i;
}


size_t character_columns(uint32_t c) {
    const bool wide =
        (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
        (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}
