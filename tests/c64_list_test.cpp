// LIST of BASIC V2: the keywords of the tokens and of the bytes past them,
// quotes, the byte LIST fails at, and the lines as LOAD links them.
#include <gtest/gtest.h>

#include "c64_screen_expect.h"
#include "listing/c64_basic_list.h"

namespace {

struct keyword_case {
    uint8_t byte;
    const char* keyword;  // null: printed as it is, or LIST fails
};

TEST(C64List, KeywordsOfTheTokensAndOfTheBytesPastThem) {
    const keyword_case cases[] = {
        {0x41, nullptr}, {0x80, "END"},  {0x93, "LOAD"}, {0x99, "PRINT"}, {0xAE, "^"},
        {0xB2, "="},     {0xC7, "CHR$"}, {0xCB, "GO"},   {0xCC, nullptr}, {0xCD, "FOR"},
        {0xCE, "NEXT"},  {0xE0, "SAVE"},  {0xFE, "="},    {0xFF, nullptr},
    };
    for (const keyword_case& c : cases) {
        const char* got = basic_list_keyword(c.byte);
        if (!c.keyword) {
            EXPECT_EQ(got, nullptr) << int{c.byte};
        } else {
            ASSERT_NE(got, nullptr) << int{c.byte};
            EXPECT_STREQ(got, c.keyword) << int{c.byte};
        }
    }
}

TEST(C64List, TokensOutsideQuotesAreKeywordsAndInsideTheBytesThemselves) {
    c64_screen s;
    // PRINT"<shift-A><CLR>"<CLR> <pi>
    const uint8_t text[] = {0x99, '"', 0xC1, 0x93, '"', 0x93, ' ', 0xFF, 0};
    EXPECT_TRUE(basic_list_line(s, 10, text, sizeof text));
    expect_screen(s, {{"10 PRINT\"\xC1\xD3\"LOAD \xFF", std::string(18, 'e'),
                       "..........R"}});
}

TEST(C64List, ShiftedLStopsTheListingWithASyntaxError) {
    c64_screen s;
    // Two lines, the first holding 0xCC: the second is never listed.
    const uint8_t program[] = {0x01, 0x01, 10, 0, 'A', 0xCC, 'B', 0,
                               0x01, 0x01, 20, 0, 'C', 0, 0, 0};
    basic_list_program(s, program, sizeof program);
    expect_screen(s, {{"10 A"}, {"?SYNTAX  ERROR"}, {"READY."}, {""}});
}

TEST(C64List, AZeroByteInALineSplitsItWhereLoadLinksTheLines) {
    c64_screen s;
    // The zero ends line 10 for LIST; LOAD links the next line behind it,
    // whose link and number are the bytes that follow. A zero as the
    // first text byte ends the printed line but not the link.
    const uint8_t program[] = {0x01, 0x01, 10, 0, 'A', 0, 0x01, 0x01, 30, 0, 'B', 0,
                               0x01, 0x01, 40, 0, 0, 'C', 0, 0, 0};
    basic_list_program(s, program, sizeof program);
    expect_screen(s, {{"10 A"}, {"30 B"}, {"40"}, {"READY."}, {""}});
}

}  // namespace
