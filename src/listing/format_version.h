// A file format's version as the file stores it, and the one text the
// outputs show for it.
#pragma once

#include <cstddef>
#include <cstdint>

// None, a plain number (a TAP's version byte, a Lynx numeral), a major and
// a minor number as stored (T64, X64; an SDA's BASIC line number, its last
// digit the minor), or the same shown whole, each number as it is stored
// (CRT).
struct format_version {
    enum form_type : uint8_t { NONE, NUMBER, MAJOR_MINOR, MAJOR_MINOR_WHOLE };
    form_type form;
    int16_t number;
    uint16_t major;
    uint16_t minor;
};

// A plain number of 0 is no version.
inline format_version plain_version(int16_t number) {
    if (number == 0) return {format_version::NONE, 0, 0, 0};
    return {format_version::NUMBER, number, 0, 0};
}

inline format_version major_minor_version(uint16_t major, uint16_t minor) {
    return {format_version::MAJOR_MINOR, 0, major, minor};
}

inline format_version whole_major_minor_version(uint16_t major, uint16_t minor) {
    return {format_version::MAJOR_MINOR_WHOLE, 0, major, minor};
}

inline bool operator==(const format_version& a, const format_version& b) {
    return a.form == b.form && a.number == b.number && a.major == b.major && a.minor == b.minor;
}
inline bool operator!=(const format_version& a, const format_version& b) { return !(a == b); }

// Bare for JSON ("2", "1.0", empty for none), or the four columns of the
// totals line ("  2 ", " 1.0", four blanks).
enum version_width { VERSION_BARE, VERSION_COLUMN };

// The version's text; `text` holds at least 16 bytes.
void format_version_text(const format_version& v, version_width width, char* text, size_t size);
