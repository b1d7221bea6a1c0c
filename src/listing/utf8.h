// UTF-8 as the outputs meet it in names and messages, which may hold any
// byte.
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
