// LIST as the C64's BASIC V2 does it: a program's lines printed through
// the screen's print routine, with the tokens outside quotes spelt out as
// keywords.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/c64_screen.h"

// What LIST prints for a byte outside quotes when it is no character of
// its own: the keyword of 0x80-0xCB, and of 0xCD-0xFE the keyword 0x4C
// below (see the source for why). Null for the bytes printed as they are
// (below 0x80, and 0xFF, pi) and for 0xCC, at which LIST fails.
const char* basic_list_keyword(uint8_t byte);

// LIST's byte at which it stops with ?SYNTAX ERROR.
const uint8_t basic_list_failing_byte = 0xCC;

// One line as LIST prints it: its number, a blank and its text up to the
// first zero byte (or `n`). False when LIST stopped in it with an error,
// whose message is then on the screen.
bool basic_list_line(c64_screen& screen, uint16_t number, const uint8_t* text, size_t n);

// LOAD and LIST of a program, `program` being its bytes from the first
// line's link on: LOAD links the lines anew by their zero bytes, LIST
// prints each with a carriage return in front (but the first, so the screen
// starts at the program) and READY. at the end.
void basic_list_program(c64_screen& screen, const uint8_t* program, size_t size);
