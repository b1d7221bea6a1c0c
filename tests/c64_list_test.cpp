// LIST of BASIC V2: the keywords of the tokens and of the bytes past them,
// quotes, the byte LIST fails at, and the lines as LOAD links them.
#include <gtest/gtest.h>

#include <vector>

#include "c64_screen_expect.h"
#include "listing/c64_basic_list.h"
#include "listing/c64_screen_html.h"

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

// Programs of any bytes: LIST ends, and READY. stands at the start of a
// row just above the cursor.
TEST(C64List, AnyProgramListsToItsEnd) {
    uint32_t seed = 4242;
    for (int run = 0; run < 400; ++run) {
        seed = seed * 1103515245u + 12345u;
        std::vector<uint8_t> program(seed >> 16 & 0x3FF);
        for (uint8_t& b : program) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
            // Zero bytes often, so lines end and links fall anywhere.
            if ((seed >> 8 & 7) == 0) b = 0;
        }
        c64_screen s;
        basic_list_program(s, program.data(), program.size());
        // The return after READY. passes the second row of a line that
        // was there before.
        const size_t row = s.cursor_row();
        ASSERT_GE(row, 1u);
        const bool above = c64_row_text(s, row - 1, false).compare(0, 6, "READY.") == 0;
        const bool two_above =
            row >= 2 && c64_row_text(s, row - 2, false).compare(0, 6, "READY.") == 0;
        EXPECT_TRUE(above || two_above) << run;
        EXPECT_EQ(s.cursor_column(), 0) << run;
    }
}

}  // namespace
