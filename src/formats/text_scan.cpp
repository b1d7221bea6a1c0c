// Formatted text input: one pass over the pattern, one byte at a time from
// the bytes the input has at hand (no call through the input per byte), with
// a single byte of push-back for the character that ends a piece.
#include "formats/text_scan.h"

#include "io/bytes.h"
#include "io/input.h"

#include <cstdint>

namespace {

const size_t no_width = SIZE_MAX;

// A stored text keeps this many bytes of its buffer for the terminator.
const size_t terminator_size = 1;

bool is_blank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

unsigned char byte_of(char c) {
    return static_cast<unsigned char>(c);
}

// The stream of one read: the bytes at hand from the input, taken straight
// from its window or memory, and whether the read has met the end of input
// or a line too long for a directory.
struct scan_input {
    input& source;
    const uint8_t* bytes;
    size_t count;  // bytes at hand
    size_t used;   // of them, taken
    size_t line;   // characters taken since the last CR
    bool ended;
    bool overlong;
    uint64_t furthest;  // one past the last byte looked at
};

int next_char(scan_input& in) {
    if (in.overlong) return -1;
    if (in.used == in.count) {
        skip_bytes(in.source, in.used);
        in.used = 0;
        in.bytes = bytes_at_hand(in.source, in.count);
        if (in.count == 0) {
            // Lets the input tell the end of the file from a failed read.
            read_byte(in.source);
            in.ended = true;
            return -1;
        }
    }
    const int c = in.bytes[in.used++];
    const input_offset at = read_position(in.source) + in.used;
    if (at > in.furthest) in.furthest = at;
    in.line = c == '\r' ? 0 : in.line + 1;
    if (in.line > scan_line_limit) {
        in.overlong = true;
        return -1;
    }
    return c;
}

void put_back(scan_input& in, int c) {
    if (c != -1) --in.used;
}

void skip_blanks(scan_input& in) {
    int c = next_char(in);
    while (is_blank(c)) c = next_char(in);
    put_back(in, c);
}

// One "%..." piece of a pattern. For a scan set, `members` points at its
// first member inside the pattern and `member_count` says how many follow.
struct conversion {
    bool suppressed;
    size_t width;
    char letter;
    bool negated;
    const char* members;
    size_t member_count;
};

// Parses the piece after its '%'. Returns the pattern position behind the
// piece, or nullptr for a piece this matcher does not know.
const char* parse_conversion(const char* p, conversion& conv) {
    conv = conversion{false, no_width, '\0', false, nullptr, 0};
    if (*p == '*') {
        conv.suppressed = true;
        ++p;
    }
    if (is_digit(byte_of(*p))) {
        size_t width = 0;
        // Widths past any buffer this program has are all the same: no limit.
        while (is_digit(byte_of(*p))) {
            if (width < no_width / 100) width = width * 10 + static_cast<size_t>(*p - '0');
            ++p;
        }
        if (width != 0) conv.width = width;
    }
    conv.letter = *p;
    if (conv.letter == 'd' || conv.letter == 's') return p + 1;
    if (conv.letter != '[') return nullptr;
    ++p;
    if (*p == '^') {
        conv.negated = true;
        ++p;
    }
    // As in the standard's scan sets, a ']' right after the opening bracket
    // is a member rather than the end.
    const char* first = p;
    if (*p == ']') ++p;
    while (*p != '\0' && *p != ']') ++p;
    if (*p != ']') return nullptr;
    conv.members = first;
    conv.member_count = static_cast<size_t>(p - first);
    return p + 1;
}

bool accepts(const conversion& conv, int c) {
    if (c == -1) return false;
    if (conv.letter == 's') return !is_blank(c);
    bool member = false;
    for (size_t i = 0; i < conv.member_count && !member; ++i) {
        member = byte_of(conv.members[i]) == c;
    }
    return member != conv.negated;
}

// Matches the characters of a word or scan set, at most the piece's width,
// keeping what fits into `text` (when given). Returns how many matched.
size_t take_run(scan_input& in, const conversion& conv, char* text, size_t size) {
    size_t matched = 0;
    size_t kept = 0;
    while (matched < conv.width) {
        const int c = next_char(in);
        if (!accepts(conv, c)) {
            put_back(in, c);
            break;
        }
        if (text != nullptr && kept + terminator_size < size) {
            text[kept++] = static_cast<char>(c);
        }
        ++matched;
    }
    // A failed match leaves the target as it was.
    if (text != nullptr && matched != 0) text[kept] = '\0';
    return matched;
}

// Matches a decimal number; the sum wraps in 32 unsigned bits, whose low 16
// bits are those of the number however long it is.
bool take_number(scan_input& in, const conversion& conv, int16_t* number) {
    skip_blanks(in);
    size_t matched = 0;
    bool negative = false;
    int c = next_char(in);
    if ((c == '+' || c == '-') && matched < conv.width) {
        negative = c == '-';
        ++matched;
        c = next_char(in);
    }
    uint32_t value = 0;
    size_t digits = 0;
    while (is_digit(c) && matched < conv.width) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
        ++digits;
        ++matched;
        c = next_char(in);
    }
    // Only the character after the number goes back; a lone sign stays read.
    put_back(in, c);
    if (digits == 0) return false;
    if (negative) value = 0u - value;
    if (number != nullptr) {
        const uint16_t low = static_cast<uint16_t>(value);
        *number = low <= INT16_MAX ? static_cast<int16_t>(low)
                                   : static_cast<int16_t>(int32_t{low} - 65536);
    }
    return true;
}

// Matches one conversion; stores through `target` unless it is suppressed.
bool match_conversion(scan_input& in, const conversion& conv,
                      const scan_target* target) {
    if (conv.letter == 'd') {
        return take_number(in, conv, conv.suppressed ? nullptr : target->number);
    }
    if (conv.letter == 's') skip_blanks(in);
    char* text = conv.suppressed ? nullptr : target->text;
    const size_t matched = take_run(in, conv, text, conv.suppressed ? 0 : target->size);
    // A skipped scan set may match nothing; everything else needs a character.
    return matched != 0 || (conv.suppressed && conv.letter == '[');
}

bool target_fits(const conversion& conv, const scan_target& target) {
    if (conv.letter == 'd') return target.number != nullptr;
    return target.text != nullptr && target.size >= terminator_size;
}

}  // namespace

int scan_text(input& source, const char* pattern, const scan_target* targets,
              size_t target_count) {
    const input_offset start = read_position(source);
    scan_input in{source, nullptr, 0, 0, 0, false, false, start};
    size_t stored = 0;
    const char* p = pattern;
    while (*p != '\0') {
        if (is_blank(byte_of(*p))) {
            skip_blanks(in);
            ++p;
            continue;
        }
        if (*p != '%') {
            const int c = next_char(in);
            if (c != byte_of(*p)) {
                put_back(in, c);
                break;
            }
            ++p;
            continue;
        }
        conversion conv;
        const char* behind = parse_conversion(p + 1, conv);
        if (behind == nullptr) break;
        const scan_target* target = nullptr;
        if (!conv.suppressed) {
            if (stored >= target_count || !target_fits(conv, targets[stored])) break;
            target = &targets[stored];
        }
        if (!match_conversion(in, conv, target)) break;
        if (!conv.suppressed) ++stored;
        p = behind;
    }
    skip_bytes(source, in.used);
    note_examined(source, start, static_cast<size_t>(in.furthest - start));
    if (in.overlong) return scan_overlong;
    if (stored == 0 && in.ended) return -1;
    return static_cast<int>(stored);
}
