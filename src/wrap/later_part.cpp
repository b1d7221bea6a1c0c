// The one rule of every multi-part kind: which part of a set lists it in a
// walk. Each kind is a row of `families`: how a part's name gives the names
// of the parts before it, and whether a file's first bytes begin a part.
#include "wrap/later_part.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/zipcode_files.h"
#include "wrap/siblings.h"
#include "wrap/zipcode.h"
#include "wrap/zipcode_file_set.h"
#include "wrap/zipcode_six.h"

namespace {

// Enough of a part's start to tell it from another file: a file-pack's
// directory is known by all of its entries.
const size_t head_size = zipfile_directory_limit > 64 ? zipfile_directory_limit : 64;

struct part_family {
    // The names of the parts before `path`'s in byte order, all of them
    // possible names; none when `path` names no part of the family.
    void (*earlier_parts)(const std::string& path, std::vector<std::string>& earlier);
    bool (*begins_part)(const std::string& path, const uint8_t* data, size_t n);
};

// 1!NAME to 4!NAME.
void zipcode_earlier(const std::string& path, std::vector<std::string>& earlier) {
    size_t digit_at = 0;
    const int part = zipcode_part_of(path, digit_at);
    for (int k = 1; k < part; ++k) {
        earlier.push_back(path);
        earlier.back()[digit_at] = static_cast<char>('0' + k);
    }
}

bool zipcode_begins(const std::string& path, const uint8_t* data, size_t n) {
    size_t digit_at = 0;
    return zipcode_part_fits(data, n, zipcode_part_of(path, digit_at));
}

// 1!!NAME to 6!!NAME.
void zipsix_earlier(const std::string& path, std::vector<std::string>& earlier) {
    size_t digit_at = 0;
    const int part = zipsix_part_of(path, digit_at);
    for (int k = 1; k < part; ++k) {
        earlier.push_back(path);
        earlier.back()[digit_at] = static_cast<char>('0' + k);
    }
}

bool zipsix_begins(const std::string& path, const uint8_t* data, size_t n) {
    int part = 0;
    std::string key;
    return zipsix_member(path, data, n, part, key);
}

// X!NAME and its parts A!NAME, B!NAME ... in either case: every letter that
// comes before the file's own in byte order.
void zipfile_earlier(const std::string& path, std::vector<std::string>& earlier) {
    const size_t slash = path.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    if (path.size() < at + 3 || path[at + 1] != '!' || path[at + 2] == '!') return;
    const char own = path[at];
    for (const char* letters : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"}) {
        for (const char* c = letters; *c != '\0'; ++c) {
            if (static_cast<unsigned char>(*c) >= static_cast<unsigned char>(own)) break;
            earlier.push_back(path);
            earlier.back()[at] = *c;
        }
    }
}

bool zipfile_begins(const std::string& path, const uint8_t* data, size_t n) {
    char part = 0;
    std::string key;
    return zipfile_member(path, data, n, part, key);
}

const part_family families[] = {
    {zipcode_earlier, zipcode_begins},
    {zipsix_earlier, zipsix_begins},
    {zipfile_earlier, zipfile_begins},
};

bool begins_part(const part_family& family, const std::string& path, int folder) {
    uint8_t head[head_size];
    size_t n = 0;
    return read_sibling_head(path, head, head_size, n, folder) && family.begins_part(path, head, n);
}

// Whether `path` is a later part of a set of which an earlier part that
// `counts` is there and begins as one.
bool has_earlier_part(const std::string& path, int folder,
                      const std::function<bool(const std::string&)>& counts) {
    for (const part_family& family : families) {
        std::vector<std::string> earlier;
        family.earlier_parts(path, earlier);
        if (earlier.empty() || !begins_part(family, path, folder)) continue;
        for (const std::string& name : earlier) {
            if (counts(name) && begins_part(family, name, folder)) return true;
        }
    }
    return false;
}

}  // namespace

bool is_later_part(const std::string& path, int folder) {
    return has_earlier_part(path, folder, [](const std::string&) { return true; });
}

named_parts::named_parts(const std::vector<const char*>& names) : names_(names.begin(), names.end()) {
    std::sort(names_.begin(), names_.end());
}

bool named_parts::is_later(const std::string& path) const {
    return has_earlier_part(path, -1, [this](const std::string& name) {
        return std::binary_search(names_.begin(), names_.end(), name);
    });
}
