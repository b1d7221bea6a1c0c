// A name as an output shows it: the cleaned name byte for byte, or through
// the PETSCII mapping as UTF-8, with its width in characters for the columns.
#pragma once

#include <cstddef>
#include <string>

#include "listing/entry.h"
#include "listing/output.h"

// Four bytes of UTF-8 for each of the longest name's characters.
const size_t shown_name_capacity = 4 * 256 + 1;

struct shown_name {
    char text[shown_name_capacity];
    size_t bytes;
    size_t columns;
};

// With `mask`, control bytes of a cleaned name become '?' so that a file's
// names cannot drive the terminal (PETSCII control codes are always '?').
void show_name(const listing_entry& e, name_charset charset, bool mask, shown_name& out);

// The same for a name that is no entry's: its cleaned text and stored bytes.
void show_name(const char* cleaned, const uint8_t* raw, size_t raw_length, name_charset charset,
               bool mask, shown_name& out);

// Copies `text`; with `mask`, control codes become '?': C0, DEL, and C1
// both as a byte of its own and as the UTF-8 of U+0080 to U+009F.
void append_masked(std::string& to, const char* text, bool mask);
void append_masked(std::string& to, const char* text, size_t length, bool mask);

// A message's line on standard error, "prefix: text" and the line end (the
// program's name for a null prefix), masked when `mask` is set.
std::string message_line(const char* prefix, const char* text, size_t length, bool mask);

// The same as an output writes it. With `name_files`, the line names its
// file, "lumbo: FILE: text": FILE is the prefix when there is one (the file
// that could not be opened), otherwise `file`, the listing's name.
std::string message_line(const output_options& options, const std::string& file,
                         const char* prefix, const char* text, size_t length);
