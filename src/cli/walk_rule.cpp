// The extensions that make a file found by a walk a Commodore file by name:
// those of the kinds' rows.
#include "cli/walk_rule.h"

#include <cctype>
#include <cstring>

#include "listing/kind.h"

namespace {

// Whether `ending` is the pattern `known`, `n` characters long, in any case;
// '#' stands for a digit.
bool ending_is(const std::string& ending, const char* known, size_t n) {
    if (ending.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(ending[i]);
        const bool same = known[i] == '#' ? isdigit(c) != 0 : tolower(c) == known[i];
        if (!same) return false;
    }
    return true;
}

bool row_names(const char* extensions, const std::string& ending) {
    for (const char* p = extensions; *p;) {
        const size_t n = strcspn(p, " ");
        if (n > 0 && ending_is(ending, p, n)) return true;
        p += n;
        while (*p == ' ') ++p;
    }
    return false;
}

}  // namespace

bool has_commodore_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < base) return false;
    const std::string ending = path.substr(dot + 1);
    for (const kind_info& row : kind_infos) {
        if (row_names(row.extensions, ending)) return true;
    }
    return false;
}
