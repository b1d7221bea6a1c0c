// The text of a format's version.
#include "listing/format_version.h"

#include <cstdio>

namespace {

// A major and a minor number are shown through one signed 16-bit code,
// -(major * 10 + minor), as its tens and its last digit: a minor number of
// 10 or more carries into the major (1.15 shows as 2.5), 0.0 shows as no
// version, and a code past 16 bits wraps. A plain number shows as it is,
// none when 0.
int16_t shown_code(const format_version& v) {
    switch (v.form) {
        case format_version::NUMBER: return v.number;
        case format_version::MAJOR_MINOR:
        case format_version::MAJOR_MINOR_WHOLE:
            return static_cast<int16_t>(-(int32_t{v.major} * 10 + v.minor));
        default: return 0;
    }
}

}  // namespace

void format_version_text(const format_version& v, version_width width, char* text, size_t size) {
    const bool column = width == VERSION_COLUMN;
    // As stored, 0.0 as none; wider than the column, one blank still
    // parts it from the kind.
    if (v.form == format_version::MAJOR_MINOR_WHOLE && (v.major || v.minor)) {
        snprintf(text, size, column ? "%2u.%u" : "%u.%u", unsigned{v.major}, unsigned{v.minor});
        if (column && text[0] != ' ') snprintf(text, size, " %u.%u", unsigned{v.major}, unsigned{v.minor});
        return;
    }
    const int16_t code = shown_code(v);
    if (code > 0) {
        snprintf(text, size, column ? "%3u " : "%u", static_cast<unsigned>(code));
    } else if (code < 0) {
        const unsigned n = static_cast<unsigned>(-int32_t{code});
        snprintf(text, size, column ? "%2u.%u" : "%u.%u", n / 10, n % 10);
    } else {
        snprintf(text, size, "%s", column ? "    " : "");
    }
}
