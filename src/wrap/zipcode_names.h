// The names of the parts of Zipcode sets, one rule for each packing, asked
// in one place: [DIR/]N!NAME for a four-pack (N 1 to 4), N!!NAME for a
// six-pack (N 1 to 6), L!NAME for a file-pack (L the directory X or a part
// A to Z, in either case). A name of a packing's form is of its set only
// when the file's first bytes begin such a part too. A set's key is the
// name with N or L blotted out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum zipcode_packing : uint8_t { ZIPCODE_FOUR, ZIPCODE_SIX, ZIPCODE_FILE };

// The part a file-pack's directory is.
const int zipfile_directory_part = 'X';

// Which part of which set a file is.
struct zipcode_part_name {
    zipcode_packing packing;
    // 1 to the packing's count of parts; for a file-pack the letter,
    // upper-cased, 'X' for the directory.
    int part;
    size_t at;  // where the name has N or L
};

// The part that `name` is of `packing`'s sets by its name alone, or 0; `at`
// receives the offset of N or L.
int zipcode_part_of(zipcode_packing packing, const std::string& name, size_t& at);

// Whether `name` has any packing's form: what rules out most files before
// any byte is read.
bool has_zipcode_part_name(const std::string& name);

// Whether `name` and the first bytes of its file are a part of `packing`'s.
bool zipcode_part_begins(zipcode_packing packing, const std::string& name, const uint8_t* data,
                         size_t n);

// Which part of which set a file is, by its name and first bytes: true with
// the part and the set's key when it is a part of any packing. The packings
// are tried in turn, the narrowest test first.
bool zipcode_part_named(const std::string& name, const uint8_t* data, size_t n,
                        zipcode_part_name& found, std::string& key);

// `name`, a name of `packing`'s form with N or L at `at`, for part `part`
// of the same set: a file-pack's letter in the case of the name's own.
std::string zipcode_name_with_part(zipcode_packing packing, const std::string& name, size_t at,
                                   int part);

// The names of the parts of `name`'s set, by `packing`'s form, that come
// before it in byte order, every one that could be: none when `name` is not
// of that form.
void zipcode_earlier_names(zipcode_packing packing, const std::string& name,
                           std::vector<std::string>& earlier);
