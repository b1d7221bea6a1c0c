// What lumbo's table and cc1541 show of a disk's entries, side by side: for
// the interop tests of every kind that rebuilds or holds a 1541 disk.
#pragma once

#include <string>
#include <vector>

// Whether the tool is installed.
bool have(const char* tool);

// One entry as a listing shows it; cc1541 gives no length (0).
struct shown_entry {
    std::string name;
    std::string type;
    unsigned length;
    unsigned blocks;
};

std::string upper(std::string text);

// The entry lines of lumbo's full table, between its two rules.
std::vector<shown_entry> table_entries(const std::string& out);

// cc1541's listing of an image (of a copy: cc1541 opens it for writing),
// without its check of the names' hashes for one fast loader.
std::vector<shown_entry> cc1541_entries(const std::string& dir, const std::string& image);

// The names, types and blocks of lumbo's entries against cc1541's.
void expect_as_cc1541(const std::vector<shown_entry>& ours, const std::vector<shown_entry>& theirs,
                      const std::string& what, bool names = true);
