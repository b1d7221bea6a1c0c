// Parsing lumbo's table and cc1541's listing into entries.
#include "peer_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

#include "support.h"

namespace {

std::string trim_right(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

bool have(const char* tool) {
    return run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<shown_entry> table_entries(const std::string& out) {
    std::vector<shown_entry> entries;
    std::istringstream lines(out);
    std::string line;
    int rules = 0;
    while (std::getline(lines, line)) {
        if (line.compare(0, 4, "====") == 0) {
            ++rules;
            continue;
        }
        if (rules != 1 || line.size() < 36) continue;
        entries.push_back({trim_right(line.substr(0, 16)), line.substr(18, 3),
                           static_cast<unsigned>(std::stoul(line.substr(23, 7))),
                           static_cast<unsigned>(std::stoul(line.substr(32, 4)))});
    }
    return entries;
}

std::vector<shown_entry> cc1541_entries(const std::string& dir, const std::string& image) {
    const std::string suffix = image.substr(image.rfind('.'));
    const std::string copy = dir + "/cc1541-copy" + suffix;
    write_file(copy, read_file(image));
    const std::string listing = dir + "/cc1541-listing";
    EXPECT_EQ(run_shell("cc1541 -m '" + copy + "' > '" + listing + "' 2>/dev/null"), 0) << image;
    const bytes text = read_file(listing);
    std::istringstream lines(std::string(text.begin(), text.end()));
    const std::regex entry_line("^([0-9]+) +\"(.*)\" +([*]?[a-z?]+[<]?) *$");
    std::vector<shown_entry> entries;
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, entry_line)) continue;
        std::string type = upper(m[3]);
        type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c == '*' || c == '<'; }),
                   type.end());
        entries.push_back({upper(trim_right(m[2])), type, 0,
                           static_cast<unsigned>(std::stoul(m[1]))});
    }
    return entries;
}

void expect_as_cc1541(const std::vector<shown_entry>& ours, const std::vector<shown_entry>& theirs,
                      const std::string& what, bool names) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (names) {
            EXPECT_EQ(upper(ours[i].name), theirs[i].name) << what << " entry " << i;
        }
        EXPECT_EQ(ours[i].type, theirs[i].type) << what << " entry " << i;
        EXPECT_EQ(ours[i].blocks, theirs[i].blocks) << what << " entry " << i;
    }
}

