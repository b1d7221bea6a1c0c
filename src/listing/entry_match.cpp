// Matching entries against the patterns and types of --match and --type.
// fnmatch runs in the C locale, where it takes bytes and folds the case of
// ASCII letters: for a name or pattern beyond ASCII both are first written
// in one byte per character, so that '?' and '[...]' take whole characters.
#include "listing/entry_match.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "listing/shown_name.h"
#include "listing/utf8.h"

namespace {

// A byte that begins no UTF-8 character stands for itself, past every
// code point.
const uint32_t lone_byte = 0x110000;

void code_points(const std::string& text, std::vector<uint32_t>& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        const size_t length = p[i] < 0x80 ? 1 : utf8_length(p + i, n - i, cp);
        if (length == 0) {
            out.push_back(lone_byte + p[i]);
            ++i;
        } else {
            out.push_back(length == 1 ? p[i] : cp);
            i += length;
        }
    }
}

bool is_ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The characters beyond ASCII of both texts, in order, become the bytes
// from 0x80 on, so that a range keeps its order; false when there are more
// of them than such bytes.
bool one_byte_each(std::string& pattern, std::string& name) {
    std::vector<uint32_t> in_pattern, in_name;
    code_points(pattern, in_pattern);
    code_points(name, in_name);
    std::vector<uint32_t> wide;
    for (const std::vector<uint32_t>* list : {&in_pattern, &in_name}) {
        for (const uint32_t cp : *list) {
            if (cp >= 0x80) wide.push_back(cp);
        }
    }
    std::sort(wide.begin(), wide.end());
    wide.erase(std::unique(wide.begin(), wide.end()), wide.end());
    if (wide.size() > 0x80) return false;
    const auto narrow = [&](const std::vector<uint32_t>& list, std::string& to) {
        to.clear();
        for (const uint32_t cp : list) {
            const size_t at = cp < 0x80 ? cp : 0x80 + static_cast<size_t>(
                std::lower_bound(wide.begin(), wide.end(), cp) - wide.begin());
            to += static_cast<char>(at);
        }
    };
    narrow(in_pattern, pattern);
    narrow(in_name, name);
    return true;
}

}  // namespace

bool name_matches_pattern(const std::string& pattern, const std::string& name) {
    if (is_ascii(pattern) && is_ascii(name)) {
        return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    }
    std::string narrow_pattern = pattern, narrow_name = name;
    if (!one_byte_each(narrow_pattern, narrow_name)) {
        narrow_pattern = pattern;
        narrow_name = name;
    }
    // A zero byte of the name ends it for fnmatch, as it ends the shown name.
    return fnmatch(narrow_pattern.c_str(), narrow_name.c_str(), FNM_CASEFOLD) == 0;
}

bool entry_match::passes(const listing_entry& e) const {
    if (!types_.empty()) {
        bool typed = false;
        for (const std::string& type : types_) typed = typed || strcasecmp(type.c_str(), e.type) == 0;
        if (!typed) return false;
    }
    if (patterns_.empty()) return true;
    shown_name shown;
    show_name(e, charset_, false, shown);
    return name_matches(std::string(shown.text, shown.bytes));
}

bool entry_match::name_matches(const std::string& name) const {
    for (const std::string& pattern : patterns_) {
        if (name_matches_pattern(pattern, name)) return true;
    }
    return false;
}
