// The C64 screen's print routine: characters, quote and insert mode,
// colours, reverse video, the cursor moves, DEL and INST on logical lines,
// the case switch and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c64_screen_expect.h"
#include "listing/c64_screen.h"

namespace {

void print_bytes(c64_screen& s, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) s.print(b);
}

TEST(C64Screen, PrintsInLightBlueOnAFreshScreen) {
    c64_screen s;
    s.print("HI");
    expect_screen(s, {{"HI", "ee"}});
    EXPECT_EQ(s.cursor_row(), 0u);
    EXPECT_EQ(s.cursor_column(), 2);
    EXPECT_EQ(s.colour(), C64_LIGHT_BLUE);
}

struct quoted_case {
    uint8_t code;
    uint8_t glyph;  // the reversed character it shows
};

TEST(C64Screen, QuoteModeShowsControlCodesAsReversedCharacters) {
    // HOME as a reversed S, CLR as a reversed heart, white as a reversed E.
    const quoted_case cases[] = {{0x00, 0x40}, {0x05, 0x45}, {0x11, 0x51}, {0x13, 0x53},
                                 {0x1C, 0x5C}, {0x1F, 0x5F}, {0x80, 0xC0}, {0x91, 0xD1},
                                 {0x92, 0xD2}, {0x93, 0xD3}, {0x94, 0xD4}, {0x9F, 0xDF}};
    for (const quoted_case& c : cases) {
        c64_screen s;
        print_bytes(s, {'"', c.code, '"', 'A'});
        expect_screen(s, {{std::string("\"") + char(c.glyph) + "\"A", "eeee", ".R.."}});
        EXPECT_EQ(s.colour(), C64_LIGHT_BLUE) << int{c.code};
        EXPECT_FALSE(s.reverse()) << int{c.code};
    }
}

TEST(C64Screen, QuotesToggleAndCarriageReturnEndsThem) {
    c64_screen s;
    // After the closing quote HOME acts; a quote left open ends at RETURN.
    print_bytes(s, {'"', 'A', '"', 0x13, 'B', 0x0D, '"', 0x0D, 0x13});
    expect_screen(s, {{"BA\""}, {"\""}});
    EXPECT_EQ(s.cursor_row(), 0u);
    EXPECT_FALSE(s.quote_mode());
}

struct colour_case {
    uint8_t code;
    uint8_t colour;
};

TEST(C64Screen, ColourCodesSetTheColourOfWhatFollows) {
    const colour_case cases[] = {
        {0x90, C64_BLACK},  {0x05, C64_WHITE},       {0x1C, C64_RED},        {0x9F, C64_CYAN},
        {0x9C, C64_PURPLE}, {0x1E, C64_GREEN},       {0x1F, C64_BLUE},       {0x9E, C64_YELLOW},
        {0x81, C64_ORANGE}, {0x95, C64_BROWN},       {0x96, C64_LIGHT_RED},  {0x97, C64_DARK_GREY},
        {0x98, C64_GREY},   {0x99, C64_LIGHT_GREEN}, {0x9A, C64_LIGHT_BLUE}, {0x9B, C64_LIGHT_GREY},
    };
    for (const colour_case& c : cases) {
        c64_screen s;
        print_bytes(s, {'A', c.code, 'B', 0x0D, 'C'});
        const char digit = "0123456789abcdef"[c.colour];
        expect_screen(s, {{"AB", std::string("e") + digit}, {"C", std::string(1, digit)}});
    }
}

TEST(C64Screen, ReverseVideoLastsToReverseOffOrReturn) {
    c64_screen s;
    print_bytes(s, {'A', 0x12, 'B', ' ', 0x92, 'C', 0x12, 'D', 0x0D, 'E'});
    expect_screen(s, {{"AB CD", "eeeee", ".RR.R"}, {"E", "e", "."}});
}

TEST(C64Screen, CursorMovesAndHome) {
    c64_screen s;
    // right, left, down, up; HOME goes to the top left.
    print_bytes(s, {'A', 0x1D, 'B', 0x9D, 0x9D, 'C', 0x11, 'D', 0x91, 0x91, 'E', 0x13, 'F'});
    expect_screen(s, {{"FCBE"}, {"  D"}});
    EXPECT_EQ(s.cursor_row(), 0u);
    EXPECT_EQ(s.cursor_column(), 1);
}

TEST(C64Screen, LeftAtTheTopLeftAndUpOnTheTopRowStay) {
    c64_screen s;
    print_bytes(s, {0x9D, 0x91, 'A'});
    expect_screen(s, {{"A"}});
}

TEST(C64Screen, ALineLongerThanARowTakesTheNextAndReturnPassesBoth) {
    c64_screen s;
    s.print(std::string(45, 'A').c_str());
    EXPECT_EQ(s.cursor_row(), 1u);
    EXPECT_EQ(s.cursor_column(), 5);
    s.print("\rB");
    expect_screen(s, {{std::string(40, 'A')}, {"AAAAA"}, {"B"}});
}

TEST(C64Screen, EightyCharactersStartTheNextLine) {
    c64_screen s;
    s.print(std::string(81, 'A').c_str());
    EXPECT_EQ(s.cursor_row(), 2u);
    EXPECT_EQ(s.cursor_column(), 1);
    // Cursor down from the third row's line goes to the fourth row.
    print_bytes(s, {0x11, 'B'});
    expect_screen(s, {{std::string(40, 'A')}, {std::string(40, 'A')}, {"A"}, {" B"}});
}

TEST(C64Screen, DeleteClosesUpTheLogicalLine) {
    c64_screen s;
    // Delete the first of three, then from the second row's start the last
    // character of the first row: the second row's moves up.
    print_bytes(s, {'A', 'B', 'C', 0x9D, 0x9D, 0x14});
    expect_screen(s, {{"BC"}});
    EXPECT_EQ(s.cursor_column(), 0);
    c64_screen t;
    t.print((std::string(40, 'A') + "BC").c_str());
    print_bytes(t, {0x9D, 0x9D, 0x14});
    expect_screen(t, {{std::string(39, 'A') + "B"}, {"C"}});
    EXPECT_EQ(t.cursor_row(), 0u);
    EXPECT_EQ(t.cursor_column(), 39);
}

TEST(C64Screen, DeleteActsInQuotesAndAtALineStartBlanksTheRowAbove) {
    c64_screen s;
    print_bytes(s, {'"', 'A', 'B', 0x14, 'C'});
    expect_screen(s, {{"\"AC"}});
    EXPECT_TRUE(s.quote_mode());
    c64_screen t;
    // From the start of the second line to the first line's last column.
    t.print(std::string(80, 'A').c_str());
    t.print(uint8_t{0x14});
    EXPECT_EQ(t.cursor_row(), 1u);
    EXPECT_EQ(t.cursor_column(), 39);
    expect_screen(t, {{std::string(40, 'A')}, {std::string(39, 'A')}});
    // On the top row's start DEL does nothing.
    c64_screen u;
    print_bytes(u, {0x14, 'Q'});
    expect_screen(u, {{"Q"}});
}

TEST(C64Screen, InsertOpensABlankAndShowsTheNextControlCodesReversed) {
    c64_screen s;
    // Two INSTs: the next two control codes show reversed in the blanks,
    // the third acts (red).
    print_bytes(s, {'A', 'B', 'C', 0x9D, 0x9D, 0x94, 0x94, 0x1C, 0x9D, 0x1C, 'D'});
    expect_screen(s, {{"A\x5C\xDD" "DC", "eee2e", ".RR.."}});
    EXPECT_EQ(s.insert_count(), 0);
}

TEST(C64Screen, InsertInAFullRowGivesItASecondRowAndMovesTheRowsBelowDown) {
    c64_screen s;
    // The cursor at the first row's end: a row opens below it.
    print_bytes(s, {'A', 0x0D, 'B', 0x0D, 'C', 0x13});
    for (int i = 0; i < 39; ++i) s.print(uint8_t{0x1D});
    s.print(uint8_t{0x94});
    print_bytes(s, {'X', 'Y', 0x0D, 0x1D, 'D'});
    expect_screen(s, {{"A" + std::string(38, ' ') + "X"}, {"Y"}, {"BD"}, {"C"}});
}

TEST(C64Screen, TheInsertCountEndsQuoteModeAndInstInQuotesIsACharacter) {
    c64_screen s;
    // A quote printed inside the insert count leaves no quote mode: HOME
    // shows reversed for the count, then acts.
    print_bytes(s, {'A', 'B', 0x9D, 0x9D, 0x94, 0x94, '"', 0x13, 0x13});
    EXPECT_FALSE(s.quote_mode());
    expect_screen(s, {{"\"SAB", "eeee", ".R.."}});
    EXPECT_EQ(s.cursor_column(), 0);
    c64_screen t;
    print_bytes(t, {'"', 0x94, 0x13});
    expect_screen(t, {{"\"\xD4S", "eee", ".RR"}});
    EXPECT_TRUE(t.quote_mode());
}

TEST(C64Screen, CaseSwitchAndItsLock) {
    c64_screen s;
    s.print(uint8_t{0x0E});
    EXPECT_TRUE(s.lower_case());
    s.print(uint8_t{0x08});
    EXPECT_TRUE(s.case_locked());
    s.print(uint8_t{0x8E});
    EXPECT_FALSE(s.lower_case());
    s.print(uint8_t{0x09});
    EXPECT_FALSE(s.case_locked());
    // In quotes the switch is a reversed N and switches nothing.
    print_bytes(s, {'"', 0x0E});
    EXPECT_FALSE(s.lower_case());
    expect_screen(s, {{"\"N", "ee", ".R"}});
}

TEST(C64Screen, ScrolledRowsAreKeptAndHomeAndClearTakeTheVisibleOnes) {
    c64_screen s;
    for (int i = 0; i < 30; ++i) {
        if (i > 0) s.print(uint8_t{0x0D});
        s.print(("L" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(s.rows(), 30u);
    EXPECT_EQ(s.top_row(), 5u);
    EXPECT_EQ(s.cursor_row(), 29u);
    print_bytes(s, {0x13, 'X'});
    EXPECT_EQ(s.cell(5, 0).glyph, 'X');
    EXPECT_EQ(s.cell(4, 0).glyph, 'L');
    s.print(uint8_t{0x93});
    EXPECT_EQ(s.rows(), 6u);
    EXPECT_EQ(s.cell(4, 1).glyph, '4');
    EXPECT_EQ(s.cell(6, 0).glyph, ' ');
}

TEST(C64Screen, ALineOfTwoRowsScrollsOffWhole) {
    c64_screen s;
    s.print(std::string(45, 'A').c_str());
    for (int i = 0; i < 23; ++i) s.print(uint8_t{0x0D});
    EXPECT_EQ(s.cursor_row(), 24u);
    EXPECT_EQ(s.top_row(), 0u);
    s.print(uint8_t{0x0D});
    EXPECT_EQ(s.top_row(), 2u);
    EXPECT_EQ(s.cursor_row(), 25u);
    // The row's wrap at the bottom scrolls too.
    c64_screen t;
    for (int i = 0; i < 24; ++i) t.print(uint8_t{0x0D});
    t.print(std::string(41, 'B').c_str());
    EXPECT_EQ(t.top_row(), 1u);
    EXPECT_EQ(t.cursor_row(), 25u);
    EXPECT_EQ(t.cell(24, 39).glyph, 'B');
    EXPECT_EQ(t.cell(25, 0).glyph, 'B');
}

TEST(C64Screen, OnlyTheKeptRowsStay) {
    c64_screen s;
    const size_t lines = c64_kept_rows + 100;
    for (size_t i = 0; i < lines; ++i) s.print("\rX");
    EXPECT_EQ(s.rows(), lines + 1);
    EXPECT_EQ(s.first_row(), lines + 1 - c64_kept_rows);
    EXPECT_EQ(s.cell(lines, 0).glyph, 'X');
    EXPECT_EQ(s.cell(s.first_row() - 1, 0).glyph, ' ');
}

// Any bytes at all: the cursor stays on the visible rows and the state in
// its bounds.
TEST(C64Screen, AnyBytesKeepTheScreenWhole) {
    uint32_t seed = 12345;
    c64_screen s;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint8_t b = static_cast<uint8_t>(seed >> 16);
        // Mostly control codes, which move and change the most.
        if ((seed >> 8 & 3) != 0) b = static_cast<uint8_t>((b & 0x1F) | (b & 0x80));
        // CLR and HOME only now and then, so the screen also scrolls.
        if ((b == 0x93 || b == 0x13) && (seed >> 10 & 15) != 0) b = 0x0D;
        s.print(b);
        ASSERT_GE(s.cursor_row(), s.top_row());
        ASSERT_LT(s.cursor_row(), s.top_row() + c64_visible_rows);
        ASSERT_GE(s.cursor_column(), 0);
        ASSERT_LT(s.cursor_column(), c64_columns);
        ASSERT_GE(s.insert_count(), 0);
        ASSERT_LE(s.rows(), s.top_row() + c64_visible_rows);
    }
    EXPECT_GT(s.top_row(), 0u);
}

}  // namespace
