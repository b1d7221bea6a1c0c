// The extensions that make a file found by a walk a Commodore file by name.
#include "cli/walk_rule.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace {

const char* const extensions[] = {
    "d64", "d71", "d81", "d80", "d82", "g64", "x64", "t64", "tap", "crt", "nib", "nbz",
    "lnx", "arc", "sda", "sfx", "lha", "lzh", "ark", "d1m", "d2m", "d4m", "dnp",
};

// The letters of the PC64 containers and of numbered disk images, each
// followed by two digits: .P00, .S01, .U12, .R00, .D00.
const char numbered_letters[] = "psurd";

}  // namespace

bool has_commodore_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < base) return false;
    const std::string ending = path.substr(dot + 1);
    for (const char* known : extensions) {
        if (strcasecmp(ending.c_str(), known) == 0) return true;
    }
    const auto digit = [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; };
    return ending.size() == 3 &&
           strchr(numbered_letters, tolower(static_cast<unsigned char>(ending[0]))) != nullptr &&
           digit(ending[1]) && digit(ending[2]);
}
