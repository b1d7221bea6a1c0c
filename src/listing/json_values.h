// The values JSON writes, one key at a time: JSON Lines joins them into
// objects, and the one-line-per-entry outputs (TSV, CSV) write the same
// values of an entry's keys as columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "listing/entry.h"
#include "listing/output.h"

// `text` as a JSON string, quotes included: valid UTF-8 whatever the bytes
// (bytes that are no UTF-8 character become U+FFFD as Unicode recommends),
// controls escaped as \u00XX.
std::string json_string(const char* text, size_t n);
void append_json_string(std::string& to, const char* text, size_t n);
std::string json_string(const char* text);
std::string json_number(long long value);
std::string json_flag(bool value);
// The bytes in lower-case hexadecimal, without quotes.
std::string hex_of(const uint8_t* bytes, size_t n);

// The keys of an entry's line, in the order every line gives them.
const size_t entry_key_count = 24;
extern const char* const entry_keys[entry_key_count];
using entry_value_list = std::array<std::string, entry_key_count>;

// The keys that name a listing's file, as JSON values: the wrapper and the
// member null for a file of its own, the member null for the one stream of
// a compressed file.
struct json_origin {
    std::string archive;
    std::string wrapper = "null";
    std::string member = "null";
    void of_file(const char* name);
    void of_member(const char* name, const char* wrapper_name, const char* member_name);
};

// The entry's value of each key as JSON writes it (null for a fact its kind
// has not): `number` is its place in its file, from 1, and the name is
// shown as `charset` shows it.
void entry_values(const listing_entry& e, const json_origin& origin, unsigned number,
                  name_charset charset, entry_value_list& values);

// The text a JSON value stands for, as the columns write it: a string's
// characters unescaped (UTF-8), a number or true/false as written, null as
// nothing. Reads only what json_string and the values above write.
std::string json_value_text(const std::string& value);
