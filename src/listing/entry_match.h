// Which entries a run shows: those whose shown name matches one of the
// patterns (globs as fnmatch takes them, matched whole, without regard to
// case) and whose type is one of the types; no patterns or no types lets
// every name or every type pass.
#pragma once

#include <string>
#include <vector>

#include "listing/entry.h"
#include "listing/output.h"

class entry_match {
public:
    entry_match(std::vector<std::string> patterns, std::vector<std::string> types,
                name_charset charset)
        : patterns_(std::move(patterns)), types_(std::move(types)), charset_(charset) {}
    bool passes(const listing_entry& e) const;

private:
    bool name_matches(const std::string& name) const;
    const std::vector<std::string> patterns_;
    const std::vector<std::string> types_;
    const name_charset charset_;
};

// Whether `pattern` matches the whole of `name`, both UTF-8: a '?' or a
// bracket takes one character, ASCII letters match in either case.
bool name_matches_pattern(const std::string& pattern, const std::string& name);
