// Names shown as Unicode: a disk whose names hold every printable PETSCII
// code, listed by lumbo and by cc1541 in both character sets, must show the
// same characters. Skipped when cc1541 is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Every quoted name of a listing, in order.
std::vector<std::string> quoted_names(const std::string& listing) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < listing.size()) {
        size_t end = listing.find('\n', at);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(at, end - at);
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        // The disk's own name line is reversed in cc1541's listing: skipped.
        if (open != std::string::npos && close > open && line.find("\x1b[") == std::string::npos) {
            names.push_back(line.substr(open + 1, close - open - 1));
        }
        at = end + 1;
    }
    return names;
}

TEST(Interop, PetsciiNamesAsUnicodeMatchCc1541) {
    if (run_shell("command -v cc1541 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cc1541";
    const std::string dir = scratch_dir();
    // The printable codes, 0xA0 (the padding of a name) left out, 16 to a
    // name; no name ends in a blank, which both tools would treat alike.
    std::vector<int> codes;
    for (int c = 0x20; c <= 0x7F; ++c) codes.push_back(c);
    for (int c = 0xA1; c <= 0xFF; ++c) codes.push_back(c);
    std::string command = "cd '" + dir + "' && cc1541 -q -n petscii";
    for (size_t i = 0; i < codes.size(); i += 16) {
        command += " -f '";
        for (size_t j = i; j < i + 16 && j < codes.size(); ++j) {
            char hex[8];
            snprintf(hex, sizeof hex, "#%02x", codes[j]);
            command += hex;
        }
        command += "' -L";
    }
    ASSERT_EQ(run_shell(command + " names.d64 >/dev/null 2>&1"), 0);

    const struct {
        const char* option;
        const char* mapping;
    } sets[] = {{"--unicode", "1"}, {"--unicode=upper", "1"}, {"--unicode=lower", "2"}};
    for (const auto& set : sets) {
        const run_result ours = run_lumbo({set.option, "-d", "names.d64"}, dir);
        ASSERT_EQ(ours.status, 0) << ours.err;
        const std::string theirs_path = dir + "/cc1541.txt";
        ASSERT_EQ(run_shell("cd '" + dir + "' && cc1541 -U " + set.mapping + " names.d64 > '" +
                            theirs_path + "' 2>/dev/null"),
                  0);
        const bytes theirs = read_file(theirs_path);
        const std::vector<std::string> expected =
            quoted_names(std::string(theirs.begin(), theirs.end()));
        const std::vector<std::string> got = quoted_names(ours.out);
        ASSERT_EQ(expected.size(), (codes.size() + 15) / 16) << set.option;
        EXPECT_EQ(got, expected) << set.option;
    }
}

}  // namespace
