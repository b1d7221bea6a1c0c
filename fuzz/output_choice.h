// How one byte of a fuzz input chooses the output a listing writes, shared
// by the fuzz targets and the test that replays their corpora:
//   bits 0-2  the style: table, C64, JSON, TSV, CSV, HTML (modulo their
//             number)
//   bit 3     the read-only checks run (--check)
//   bit 4     every entry's data read and hashed (--hash)
//   bit 5     everything shown (--all)
//   bit 6     names through the lower-case character set
// Terminal masks are always on: the masks are what a listing to a
// terminal adds.
#pragma once

#include <cstdint>

#include "listing/output.h"

const listing_style fuzz_styles[] = {STYLE_TABLE, STYLE_C64, STYLE_JSON,
                                     STYLE_TSV,   STYLE_CSV, STYLE_HTML};

inline output_options fuzz_output_choice(uint8_t choice) {
    output_options options{fuzz_styles[(choice & 0x07) % (sizeof fuzz_styles / sizeof fuzz_styles[0])],
                           choice & 0x40 ? CHARSET_LOWER : CHARSET_UPPER, true, true};
    options.check = (choice & 0x08) != 0;
    options.hash = (choice & 0x10) != 0;
    options.show_all = (choice & 0x20) != 0;
    return options;
}

// A status a listing may end with: lumbo's own, and the checks' problems
// only when the checks ran.
inline bool fuzz_status_known(int status, const output_options& options) {
    return status == 0 || status == 2 || status == 3 || (options.check && status == 4);
}
