// The one rule of every multi-part kind: which part of a set lists it in a
// walk. Each packing's names (wrap/zipcode_names.h) give the names of the
// parts before a part's, and whether a file's first bytes begin a part.
#include "wrap/later_part.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/zipcode_files.h"
#include "wrap/siblings.h"
#include "wrap/zipcode_names.h"

namespace {

// Enough of a part's start to tell it from another file: a file-pack's
// directory is known by all of its entries.
const size_t head_size = zipfile_directory_limit > 64 ? zipfile_directory_limit : 64;

bool begins_part(zipcode_packing packing, const std::string& path, int folder) {
    uint8_t head[head_size];
    size_t n = 0;
    return read_sibling_head(path, head, head_size, n, folder) &&
           zipcode_part_begins(packing, path, head, n);
}

// Whether `path` is a later part of a set of which an earlier part that
// `counts` is there and begins as one.
bool has_earlier_part(const std::string& path, int folder,
                      const std::function<bool(const std::string&)>& counts) {
    for (const zipcode_packing packing : {ZIPCODE_FOUR, ZIPCODE_SIX, ZIPCODE_FILE}) {
        // A file-pack's name with a second '!' after its letter is listed
        // wherever a walk finds it.
        size_t at = 0;
        if (packing == ZIPCODE_FILE && zipcode_part_of(packing, path, at) != 0 &&
            path[at + 2] == '!') {
            continue;
        }
        std::vector<std::string> earlier;
        zipcode_earlier_names(packing, path, earlier);
        if (earlier.empty() || !begins_part(packing, path, folder)) continue;
        for (const std::string& name : earlier) {
            if (counts(name) && begins_part(packing, name, folder)) return true;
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
