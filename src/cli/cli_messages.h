// The texts of lumbo's own messages about a named file that cannot be
// listed at all, each written once.
#pragma once

#include <cstdint>
#include <string>

extern const char text_stdin_taken[];
// A stream that goes on past the bound of what is copied of it.
std::string text_stream_too_large(uint64_t bound);
