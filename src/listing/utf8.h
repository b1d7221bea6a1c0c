// UTF-8 as the outputs meet it in names and messages, which may hold any
// byte, and the room its characters take on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the well-formed UTF-8 character at p, or 0 when there is
// none (an overlong form, a surrogate, a code point past U+10FFFF); its code
// point goes to `cp`.
size_t utf8_length(const unsigned char* p, size_t n, uint32_t& cp);

// How many bytes from p on begin a UTF-8 character but break off: they are
// replaced by one U+FFFD together, as Unicode recommends (and as Python and
// the browsers decode).
size_t broken_sequence_length(const unsigned char* p, size_t n);

// The C1 control codes, which a terminal obeys as it does C0 (U+009B is the
// 8-bit CSI).
inline bool is_c1(uint32_t cp) { return cp >= 0x80 && cp <= 0x9F; }

// Every control code a terminal obeys: C0, DEL and C1.
inline bool is_control_code(uint32_t cp) { return cp < 0x20 || cp == 0x7F || is_c1(cp); }

// The columns a character takes on a terminal: two for the wide East Asian
// ranges and the emoji, one for any other; enough to keep a line within the
// terminal.
size_t character_columns(uint32_t cp);
