// Formatted text input on a file stream, for directories written as lines of
// text. It reads like fscanf with a small set of pieces, but an empty match of
// a skipped scan set goes on with the rest of the pattern instead of ending
// the read, so "%d%*[^\r]\r" also reads a number followed directly by its CR.
//
// Pieces of a pattern:
//   blank or CR   a run, possibly empty, of blanks: space, tab, LF, VT, FF, CR
//                 (bytes 0x80 and above are never blank)
//   %s            blanks skipped, then a word of one or more non-blanks
//   %Ns           the same, at most N characters (%1s: exactly one)
//   %d            blanks skipped, then an optional sign and one or more digits,
//                 kept as the low 16 bits of the number
//   %N[^...]      one to N characters outside the set (%[...]: inside it);
//                 nothing is skipped first
//   %*...         any of these matched but not stored; an empty %*[...] match
//                 is no mismatch
//   other bytes   themselves, exactly
//
// The read stops at the first piece that does not match and leaves the
// offending character unread. It yields the number of values stored, or -1
// when the input ended before any value was stored, or scan_overlong when
// it met a line longer than scan_line_limit characters (no directory line
// is that long; a file without line ends is not read to its end).
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/input.h"

const size_t scan_line_limit = 65536;
const int scan_overlong = -2;

// Where one stored value goes: `number` for %d, `text` and its buffer size
// (terminator included) for %s and scan sets. A text longer than its buffer
// is still matched whole; only what fits is kept, always terminated.
struct scan_target {
    int16_t* number;
    char* text;
    size_t size;
};

inline scan_target number_target(int16_t* number) {
    return scan_target{number, nullptr, 0};
}

inline scan_target text_target(char* text, size_t size) {
    return scan_target{nullptr, text, size};
}

// Matches `pattern` against the stream from its current position, storing
// into `targets` in order. A stored piece with no fitting target left ends
// the read like a mismatch.
int scan_text(input& in, const char* pattern, const scan_target* targets,
              size_t target_count);
