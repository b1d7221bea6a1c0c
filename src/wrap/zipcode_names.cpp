// The rule of every Zipcode packing's names, one row each, and the test of
// a part's first bytes that goes with it.
#include "wrap/zipcode_names.h"

#include <cstring>

#include "formats/zipcode_files.h"
#include "wrap/zipcode_four.h"
#include "wrap/zipcode_six.h"

namespace {

bool six_begins(const uint8_t* data, size_t n, int) { return zipsix_part_fits(data, n); }

bool file_begins(const uint8_t* data, size_t n, int part) {
    return part == zipfile_directory_part ? zipfile_directory_fits(data, n)
                                          : zipfile_part_fits(data, n);
}

struct packing_names {
    zipcode_packing packing;
    const char* mark;  // what follows N or L
    // The parts' numbers or letters in order, in each case a name may use.
    const char* symbols[2];
    int first_part;  // what the first of them stands for
    bool (*begins)(const uint8_t* data, size_t n, int part);
};

// A six-pack's name and start are the narrower test, and so come first.
const packing_names packings[] = {
    {ZIPCODE_SIX, "!!", {"123456", nullptr}, 1, six_begins},
    {ZIPCODE_FOUR, "!", {"1234", nullptr}, 1, zipcode_part_fits},
    {ZIPCODE_FILE, "!", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"}, 'A',
     file_begins},
};

const packing_names& row_of(zipcode_packing packing) {
    for (const packing_names& row : packings) {
        if (row.packing == packing) return row;
    }
    return packings[0];
}

// Where the symbol set that holds `c` has it; false when none does.
bool find_symbol(const packing_names& row, char c, int& set, int& index) {
    if (c == '\0') return false;
    for (set = 0; set < 2 && row.symbols[set]; ++set) {
        const char* at = strchr(row.symbols[set], c);
        if (at) {
            index = static_cast<int>(at - row.symbols[set]);
            return true;
        }
    }
    return false;
}

int part_of(const packing_names& row, const std::string& name, size_t& at) {
    const size_t slash = name.rfind('/');
    at = slash == std::string::npos ? 0 : slash + 1;
    const size_t mark_length = strlen(row.mark);
    // The name goes on past the mark.
    if (name.size() < at + 1 + mark_length + 1) return 0;
    if (name.compare(at + 1, mark_length, row.mark) != 0) return 0;
    int set = 0, index = 0;
    return find_symbol(row, name[at], set, index) ? row.first_part + index : 0;
}

bool begins(const packing_names& row, const std::string& name, const uint8_t* data, size_t n,
            size_t& at, int& part) {
    part = part_of(row, name, at);
    return part != 0 && row.begins(data, n, part);
}

}  // namespace

int zipcode_part_of(zipcode_packing packing, const std::string& name, size_t& at) {
    return part_of(row_of(packing), name, at);
}

bool has_zipcode_part_name(const std::string& name) {
    size_t at = 0;
    for (const packing_names& row : packings) {
        if (part_of(row, name, at) != 0) return true;
    }
    return false;
}

bool zipcode_part_begins(zipcode_packing packing, const std::string& name, const uint8_t* data,
                         size_t n) {
    size_t at = 0;
    int part = 0;
    return begins(row_of(packing), name, data, n, at, part);
}

bool zipcode_part_named(const std::string& name, const uint8_t* data, size_t n,
                        zipcode_part_name& found, std::string& key) {
    for (const packing_names& row : packings) {
        size_t at = 0;
        int part = 0;
        if (!begins(row, name, data, n, at, part)) continue;
        found = zipcode_part_name{row.packing, part, at};
        key = name;
        key[at] = '#';
        return true;
    }
    return false;
}

std::string zipcode_name_with_part(zipcode_packing packing, const std::string& name, size_t at,
                                   int part) {
    const packing_names& row = row_of(packing);
    int set = 0, index = 0;
    if (!find_symbol(row, name[at], set, index)) set = 0;
    std::string named = name;
    named[at] = row.symbols[set][part - row.first_part];
    return named;
}

void zipcode_earlier_names(zipcode_packing packing, const std::string& name,
                           std::vector<std::string>& earlier) {
    const packing_names& row = row_of(packing);
    size_t at = 0;
    if (part_of(row, name, at) == 0) return;
    const unsigned char own = static_cast<unsigned char>(name[at]);
    for (int set = 0; set < 2 && row.symbols[set]; ++set) {
        for (const char* c = row.symbols[set]; *c != '\0'; ++c) {
            if (static_cast<unsigned char>(*c) >= own) break;
            earlier.push_back(name);
            earlier.back()[at] = *c;
        }
    }
}
