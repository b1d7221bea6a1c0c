// The keyword table and LIST of BASIC V2.
//
// LIST finds a token's keyword by counting, from the table's start, the
// keywords' last characters (those with bit 7 set), with an 8-bit index.
// The table holds the 76 keywords of 0x80-0xCB in 255 bytes and ends with a
// zero byte, 256 bytes in all. For 0xCC the count ends on that zero byte:
// LIST prints it (a NUL, which the screen ignores), and the loop that
// expects a keyword character to go on falls through into the code of FOR,
// which finds no variable and fails with ?SYNTAX ERROR (the "shift-L" that
// stops a LIST, a known trick against listing a program). For 0xCD and up
// the index wraps round to the table's start, past the zero byte and END,
// so 0xCD lists as FOR, 0xCE as NEXT, and so on to 0xFE as "=". 0xFF is pi
// and printed as the character it is.
#include "listing/c64_basic_list.h"

#include <cstdio>

#include "io/bytes.h"

namespace {

const uint8_t first_token = 0x80;
const uint8_t last_token = 0xCB;

const char* const keywords[] = {
    "END",   "FOR",  "NEXT",   "DATA", "INPUT#", "INPUT", "DIM",  "READ", "LET",  "GOTO",
    "RUN",   "IF",   "RESTORE", "GOSUB", "RETURN", "REM", "STOP", "ON",   "WAIT", "LOAD",
    "SAVE",  "VERIFY", "DEF",  "POKE", "PRINT#", "PRINT", "CONT", "LIST", "CLR",  "CMD",
    "SYS",   "OPEN", "CLOSE",  "GET",  "NEW",    "TAB(",  "TO",   "FN",   "SPC(", "THEN",
    "NOT",   "STEP", "+",      "-",    "*",      "/",     "^",    "AND",  "OR",   ">",
    "=",     "<",    "SGN",    "INT",  "ABS",    "USR",   "FRE",  "POS",  "SQR",  "RND",
    "LOG",   "EXP",  "COS",    "SIN",  "TAN",    "ATN",   "PEEK", "LEN",  "STR$", "VAL",
    "ASC",   "CHR$", "LEFT$",  "RIGHT$", "MID$", "GO",
};
static_assert(sizeof keywords / sizeof *keywords == last_token - first_token + 1,
              "one keyword for each token");

// After the wrap the count has passed the zero byte and END as one keyword.
const uint8_t wrapped_tokens = basic_list_failing_byte + 1 - (first_token + 1);

const char ready[] = "\rREADY.\r";
const char syntax_error[] = "\r?SYNTAX  ERROR";

// A line's link, number and first text byte come before its text's end.
const size_t line_head = 4;

}  // namespace

const char* basic_list_keyword(uint8_t byte) {
    if (byte >= first_token && byte <= last_token) return keywords[byte - first_token];
    if (byte > basic_list_failing_byte && byte < 0xFF) return keywords[byte - wrapped_tokens - first_token];
    return nullptr;
}

bool basic_list_line(c64_screen& screen, uint16_t number, const uint8_t* text, size_t n) {
    char digits[8];
    snprintf(digits, sizeof digits, "%u ", unsigned{number});
    screen.print(digits);
    bool quoted = false;
    for (size_t i = 0; i < n && text[i] != 0; ++i) {
        const uint8_t b = text[i];
        if (b < first_token || b == 0xFF || quoted) {
            screen.print(b);
            if (b == '"') quoted = !quoted;
        } else if (b == basic_list_failing_byte) {
            screen.print(uint8_t{0});
            screen.print(syntax_error);
            return false;
        } else {
            screen.print(basic_list_keyword(b));
        }
    }
    return true;
}

void basic_list_program(c64_screen& screen, const uint8_t* program, size_t size) {
    size_t at = 0;
    bool first = true;
    // A link whose high byte is zero ends the program.
    while (at + 1 < size && program[at + 1] != 0) {
        // Relinking looks for the zero byte from the line's second text byte
        // on; LIST prints up to the first zero from the first.
        size_t next = at + line_head + 1;
        while (next < size && program[next] != 0) ++next;
        const uint16_t number = at + line_head <= size ? le16(program + at + 2) : 0;
        const size_t text = at + line_head < size ? at + line_head : size;
        if (!first) screen.print(uint8_t{0x0D});
        first = false;
        if (!basic_list_line(screen, number, program + text, size - text)) break;
        at = next + 1;
    }
    screen.print(ready);
}
