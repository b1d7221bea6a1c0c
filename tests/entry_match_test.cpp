// Matching shown names against --match patterns: whole names, ASCII letters
// in either case, and under --unicode one character for each '?' or
// bracket, ranges in the order of the code points.
#include <gtest/gtest.h>

#include "listing/entry_match.h"

namespace {

TEST(EntryMatch, PatternsTakeWholeNamesInAnyCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"elite*", "ELITE 128", true},
        {"ELITE", "elite", true},
        {"lite", "ELITE", false},
        {"?lite", "ELITE", true},
        {"[d-f]*", "ELITE", true},
        {"[!e]*", "ELITE", false},
        {"*.prg", "GAME.PRG", true},
        // One character each, beyond ASCII too: "\xE2\x99\xA5" is U+2665.
        {"?", "\xE2\x99\xA5", true},
        {"??", "\xE2\x99\xA5", false},
        {"a?b", "A\xE2\x99\xA5" "B", true},
        {"[\xE2\x99\xA0-\xE2\x99\xA6]", "\xE2\x99\xA5", true},
        {"[\xE2\x99\xA6-\xE2\x99\xA7]", "\xE2\x99\xA5", false},
        {"\xE2\x99\xA5*", "\xE2\x99\xA5 LOVE", true},
        {"*\xE2\x99\xA0", "\xE2\x99\xA5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(name_matches_pattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

TEST(EntryMatch, TypesAndPatternsTogether) {
    const entry_match match({"G*"}, {"prg", "SEQ"}, CHARSET_ASCII);
    const uint8_t raw[] = "GAME";
    listing_entry e;
    e.name = "GAME";
    e.raw_name = raw;
    e.raw_length = 4;
    for (const char* type : {"PRG", "SEQ", "USR"}) {
        e.type = type;
        EXPECT_EQ(match.passes(e), type[0] != 'U') << type;
    }
    e.type = "PRG";
    e.name = "HELLO";
    EXPECT_FALSE(match.passes(e));
    EXPECT_TRUE(entry_match({}, {}, CHARSET_ASCII).passes(e));
}

}  // namespace
