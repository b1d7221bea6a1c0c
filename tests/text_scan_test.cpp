// The formatted-input matcher on its own: one row per rule of its pieces,
// each giving the input, the pattern, what the read yields and stores, and
// the character it leaves unread.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "formats/text_scan.h"
#include "unit_io.h"

namespace {

const int16_t unset_number = 4242;
const char unset_text[] = "unset";
const size_t text_size = 17;  // a name: 16 characters and the terminator
const size_t word_size = 10;  // a version word: 9 and the terminator

struct scan_case {
    const char* what;
    std::string input;
    const char* pattern;
    const char* targets;  // in order: 'n' a number, 't' a text of text_size
                          // bytes, 'w' the same text given word_size bytes
    int result;
    int16_t number;       // unset_number when nothing is stored there
    const char* text;     // unset_text when nothing is stored there
    int next;             // the first character left unread, EOF at the end
};

// A case shows as what it tries and the pattern it reads with.
void PrintTo(const scan_case& c, std::ostream* os) {
    *os << c.what << " (pattern \"" << c.pattern << "\")";
}

const scan_case scan_cases[] = {
    // Blanks.
    {"every blank skipped", " \t\n\v\f\r7", " %d", "n", 1, 7, unset_text, EOF},
    {"blank piece matches nothing", "7x", " %d", "n", 1, 7, unset_text, 'x'},
    {"shifted blank is no blank", "\xA0" "5", " %d", "n", 0, unset_number, unset_text, 0xA0},
    {"CR piece runs into the next line", "7\r\n  NAME", "%d\r", "n", 1, 7, unset_text, 'N'},
    // Words.
    {"word after blanks", "  LYNX IX\r", "%s", "t", 1, unset_number, "LYNX", ' '},
    {"word keeps shifted blanks", "\xA0" "AB CD", "%s", "t", 1, unset_number, "\xA0" "AB", ' '},
    {"long word read whole, 9 kept", "ABCDEFGHIJKL X", "%s", "w", 1, unset_number, "ABCDEFGHI", ' '},
    {"word ends at the end of input", "AB", "%s", "t", 1, unset_number, "AB", EOF},
    {"one character after blanks", "  pX", "%1s", "t", 1, unset_number, "p", 'X'},
    // Numbers.
    {"negative number", "-12x", "%d", "n", 1, -12, unset_text, 'x'},
    {"plus sign", "+7 ", "%d", "n", 1, 7, unset_text, ' '},
    {"low 16 bits of 65539", "65539", "%d", "n", 1, 3, unset_text, EOF},
    {"low 16 bits of 70000", "70000", "%d", "n", 1, 4464, unset_text, EOF},
    {"32768 wraps negative", "32768", "%d", "n", 1, -32768, unset_text, EOF},
    {"25 digits", "1000000000000000000000003\r", "%d", "n", 1, 3, unset_text, '\r'},
    {"no digits", "X1", "%d", "n", 0, unset_number, unset_text, 'X'},
    // Scan sets.
    {"name set cut at 16", "ABCDEFGHIJKLMNOPQRS\r", "%16[^\r]", "t", 1, unset_number, "ABCDEFGHIJKLMNOP", 'Q'},
    {"name set skips nothing first", " A\r", "%16[^\r]", "t", 1, unset_number, " A", '\r'},
    {"empty name set is a mismatch", "\rX", "%16[^\r]", "t", 0, unset_number, unset_text, '\r'},
    {"skipped set leaves the CR", "abc\rX", "%*[^\r]", "", 0, unset_number, unset_text, '\r'},
    {"empty skipped set goes on", "5\r 6", "%d%*[^\r]\r%s", "nt", 2, 5, "6", EOF},
    {"skipped set takes the rest", "5 FILES\rNEXT", "%d%*[^\r]\r%s", "nt", 2, 5, "NEXT", EOF},
    {"bare set members", "aabx", "%[ab]", "t", 1, unset_number, "aab", 'x'},
    // Literals.
    {"signature word", " 1   LYNX IX  BY\r", " %*s LYNX %s %*[^\r]", "t", 1, unset_number, "IX", '\r'},
    {"misspelt word left at its fault", " 1   LYNQ IX", " %*s LYNX %s", "t", 0, unset_number, unset_text, 'Q'},
    {"star word against the plain one", " 1 LYNX IX", " %*s *LYNX %s", "t", 0, unset_number, unset_text, 'L'},
    {"blank between words may be empty", " 3 *STARLYNX 0.82 X", " %*s *STAR LYNX %s", "t", 1, unset_number, "0.82", ' '},
    // End of input.
    {"empty input", "", "%d", "n", -1, unset_number, unset_text, EOF},
    {"end before the stored word", " 1   LYNX", " %*s LYNX %s", "t", -1, unset_number, unset_text, EOF},
    {"end after a stored value", "7", "%d%*[^\r]\r", "n", 1, 7, unset_text, EOF},
    {"end after the first of two", "7", "%d %s", "nt", 1, 7, unset_text, EOF},
    // Targets.
    {"no target for a stored piece", "7", "%d", "", 0, unset_number, unset_text, '7'},
    {"text target for a number", "7", "%d", "t", 0, unset_number, unset_text, '7'},
};

class TextScanRules : public testing::TestWithParam<scan_case> {};

TEST_P(TextScanRules, YieldsStoresAndLeavesTheRest) {
    const scan_case& c = GetParam();
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    if (!c.input.empty()) fwrite(c.input.data(), 1, c.input.size(), f);
    rewind(f);
    std::unique_ptr<input> in = input_of(f);

    int16_t number = unset_number;
    char text[text_size];
    snprintf(text, sizeof text, "%s", unset_text);
    scan_target targets[2];
    size_t count = 0;
    for (const char* t = c.targets; *t != '\0'; ++t) {
        targets[count++] = *t == 'n'   ? number_target(&number)
                           : *t == 'w' ? text_target(text, word_size)
                                       : text_target(text, sizeof text);
    }

    EXPECT_EQ(scan_text(*in, c.pattern, targets, count), c.result);
    EXPECT_EQ(number, c.number);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(read_byte(*in), c.next);
    fclose(f);
}

std::string case_name(const testing::TestParamInfo<scan_case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
        const char c = *p;
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(TextScan, TextScanRules, testing::ValuesIn(scan_cases), case_name);

// A read that stops at a fault leaves the stream where the next read can
// pick it up: the pieces never consume the offending character.
TEST(TextScanStream, NextReadStartsAtTheOffendingCharacter) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("12X 34\r", f);
    rewind(f);
    std::unique_ptr<input> in = input_of(f);
    int16_t number = 0;
    const scan_target target = number_target(&number);
    EXPECT_EQ(scan_text(*in, "%d %d", &target, 1), 1);
    EXPECT_EQ(number, 12);
    char word[text_size];
    const scan_target word_target = text_target(word, sizeof word);
    EXPECT_EQ(scan_text(*in, "%s", &word_target, 1), 1);
    EXPECT_STREQ(word, "X");
    EXPECT_EQ(scan_text(*in, "%d%*[^\r]\r", &target, 1), 1);
    EXPECT_EQ(number, 34);
    EXPECT_EQ(scan_text(*in, "%d", &target, 1), -1);
    fclose(f);
}

}  // namespace
