// Entry and totals lines of both listing styles, printed in-process.
#include <gtest/gtest.h>

#include <cstring>

#include "listing/json_output.h"
#include "listing/shown_name.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "unit_io.h"

namespace {

// The style and the terminal mask the helpers below print with.
listing_style style = STYLE_TABLE;
bool mask_controls = false;
name_charset charset = CHARSET_ASCII;

struct style_guard {
    explicit style_guard(int full) { style = full ? STYLE_TABLE : STYLE_C64; }
    ~style_guard() { style = STYLE_TABLE; }
};

// What one output call printed on standard output.
template <typename Call>
std::string printed(Call call) {
    memory_sink sink;
    const output_options options{style, charset, mask_controls, false, false};
    std::unique_ptr<listing_output> out = make_output(options, sink);
    call(*out);
    captured_streams c = take(sink);
    return c.out;
}

std::string entry_line(const char* name, uint32_t length, uint16_t blocks, int16_t sf,
                       uint16_t now, int32_t check) {
    const listing_entry e{name,    reinterpret_cast<const uint8_t*>(name), strlen(name), "PRG",
                          length,  blocks, "Stored", sf, now, check, nullptr};
    return printed([&](listing_output& out) { out.entry(e); });
}

std::string totals_line(archive_kind kind, listing_summary s) {
    return printed([&](listing_output& out) { out.totals(kind, s); });
}

std::string header_text() {
    return printed([](listing_output& out) { out.header(); });
}

const std::string rule =
    "================  ====  ======  ====  ========  ====  ====  =====\n";

TEST(ListingFull, EntryLineAndCheckColumn) {
    style_guard full(1);
    EXPECT_EQ(entry_line("GAME", 1234567, 4861, -50, 300, -1),
              "GAME              PRG  1234567  4861  Stored    -50%   300\n");
    EXPECT_EQ(entry_line("GAME", 0, 1, 100, 0, 0),
              "GAME              PRG        0     1  Stored    100%     0   0000\n");
    EXPECT_EQ(entry_line("SIXTEEN CHARS..!", 7, 1, 0, 1, 0x1ABCD),
              "SIXTEEN CHARS..!  PRG        7     1  Stored      0%     1   ABCD\n");
}

TEST(ListingFull, HeaderText) {
    style_guard full(1);
    EXPECT_EQ(header_text(),
              "\nName              Type  Length  Blks  Method     SF   Now   Check\n" + rule);
}

struct totals_case {
    listing_summary summary;
    archive_kind kind;
    const char* tail;  // the line after the kind name
};

TEST(ListingFull, TotalsLine) {
    style_guard full(1);
    const totals_case cases[] = {
        // files, blocks, blocks_now, length, stub_blocks, version
        {{0, 0, 0, 0, 0, {}}, KIND_ARC, " ARC        0%     0\n"},
        {{2, 10, 7, 2540, 0, plain_version(7)}, KIND_LYNX, "Lynx  7    30%     7\n"},
        {{3, 160, 95, 40000, 0, major_minor_version(2, 5)}, KIND_SDA_C64_A,
         " C64 2.5   41%    95\n"},
        {{1, 4, 9, 1000, 3, major_minor_version(10, 0)}, KIND_SDA_C128,
         "C12810.0 -125%     9+3\n"},
        {{1, 4, 4, 1000, 15, {}}, KIND_LHA_SFX, " LHA        0%     4+15\n"},
        {{1, 4, 4, 1000, -2, {}}, KIND_PC64_OTHER, "P00?        0%     4\n"},
        // blocks and blocks_now are signed 16-bit in the saving factor.
        {{1, 0xFFFF, 1, 0, 0, {}}, KIND_T64, " T64      200%     1\n"},
    };
    for (const totals_case& c : cases) {
        char head[80];
        snprintf(head, sizeof head, "*total %5u           %7lu  %4d  ",
                 unsigned{c.summary.files}, static_cast<unsigned long>(c.summary.length),
                 int{static_cast<int16_t>(c.summary.blocks)});
        EXPECT_EQ(totals_line(c.kind, c.summary), rule + head + c.tail) << c.tail;
    }
}

// One text for both outputs: a major and a minor number through the code
// -(major * 10 + minor) in 16 bits, shown as its tens and last digit.
TEST(FormatVersion, TextsOfBothWidths) {
    const struct {
        format_version version;
        const char* bare;
        const char* column;
    } cases[] = {
        {{}, "", "    "},
        {plain_version(0), "", "    "},
        {plain_version(7), "7", "  7 "},
        {plain_version(1234), "1234", "1234 "},
        {major_minor_version(1, 0), "1.0", " 1.0"},
        {major_minor_version(0, 0), "", "    "},
        {major_minor_version(10, 0), "10.0", "10.0"},
        {major_minor_version(1, 15), "2.5", " 2.5"},
        {major_minor_version(255, 255), "280.5", "280.5"},
        // Line 40000 of an SDA's stub: -40000 wraps to 25536.
        {major_minor_version(4000, 0), "25536", "25536 "},
        {major_minor_version(3276, 8), "3276.8", "3276.8"},
    };
    for (const auto& c : cases) {
        char text[16];
        format_version_text(c.version, VERSION_BARE, text, sizeof text);
        EXPECT_STREQ(text, c.bare) << c.column;
        format_version_text(c.version, VERSION_COLUMN, text, sizeof text);
        EXPECT_STREQ(text, c.column) << c.bare;
    }
}

TEST(ListingFull, SavingFactorSubtractsIn16Bits) {
    style_guard full(1);
    // 100 - 32767 * 100 / 1 = -3276600, which is 200 modulo 65536.
    const std::string line = totals_line(KIND_T64, {1, 1, 32767, 0, 0, {}});
    EXPECT_NE(line.find(" T64      200%  32767\n"), std::string::npos) << line;
}

TEST(ListingC64, EntryAndTotals) {
    style_guard c64(0);
    EXPECT_EQ(entry_line("SIXTEEN CHARS..!", 7, 12, 0, 1, 0), "12   \"SIXTEEN CHARS..!\" PRG\n");
    EXPECT_EQ(entry_line("", 0, 0, 0, 0, -1), "0    \"\"                 PRG\n");
    // A longer name widens its field; nothing is cut.
    EXPECT_EQ(entry_line("A NAME OF EIGHTEEN", 1, 65535, 0, 1, -1),
              "65535\"A NAME OF EIGHTEEN\" PRG\n");
    EXPECT_EQ(totals_line(KIND_SDA_C128, {1, 0xFFFF, 3, 9, 4, major_minor_version(1, 5)}),
              "65535 BLOCKS USED.\n");
    EXPECT_EQ(header_text(), "\n");
}

TEST(ListingNames, ControlBytesMaskedOnlyOnATerminal) {
    style_guard full(1);
    const char name[] = "A\x1b[2J\x7f\tZ";
    EXPECT_EQ(entry_line(name, 1, 1, 0, 1, -1),
              std::string(name) + "          PRG        1     1  Stored      0%     1\n");
    mask_controls = true;
    const std::string masked = entry_line(name, 1, 1, 0, 1, -1);
    mask_controls = false;
    EXPECT_EQ(masked, "A?[2J??Z          PRG        1     1  Stored      0%     1\n");
}

// Through the PETSCII mapping the stored bytes choose the characters (bit 7
// and all), control codes show as '?', and the columns count characters.
TEST(ListingNames, UnicodeNamesKeepTheColumns) {
    const uint8_t raw[] = {0x41, 0x61, 0xC1, 0x5C, 0x05, 0xA0, 0xFF};
    // The cleaned name: bit 7 cleared, the trailing 0xA0 and 0xFF kept as
    // far as the blank rule says (0xFF is no blank, so all seven stay).
    const char cleaned[] = "AaA\\\x05 \x7f";
    struct charset_case {
        name_charset set;
        const char* shown;
    } cases[] = {
        {CHARSET_UPPER, "A\u2660\u2660\u00A3?\u00A0\u03C0"},
        {CHARSET_LOWER, "aAA\u00A3?\u00A0\U0001FB96"},
    };
    for (const charset_case& c : cases) {
        charset = c.set;
        const listing_entry e{cleaned, raw, sizeof raw, "PRG", 1, 1, "Stored", 0, 1, -1, nullptr};
        style = STYLE_TABLE;
        const std::string table = printed([&](listing_output& out) { out.entry(e); });
        style = STYLE_C64;
        const std::string c64 = printed([&](listing_output& out) { out.entry(e); });
        style = STYLE_TABLE;
        charset = CHARSET_ASCII;
        const std::string shown = c.shown;
        EXPECT_EQ(table, shown + "           PRG        1     1  Stored      0%     1\n");
        EXPECT_EQ(c64, "1    \"" + shown + "\"          PRG\n");
    }
}

// JSON strings are valid UTF-8 whatever the bytes: each broken sequence is
// one U+FFFD, as Unicode recommends; quotes, backslashes and controls are
// escaped.
TEST(Json, StringsOfAnyBytes) {
    const struct {
        std::string bytes;
        std::string json;
    } cases[] = {
        {"\xE2\x82" "A", "\"\xEF\xBF\xBD" "A\""},
        {"\xFF", "\"\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
        {"\xC3\xA9", "\"\xC3\xA9\""},
        {"a\"b\\\x01\x7f", "\"a\\\"b\\\\\\u0001\\u007f\""},
        {std::string("z\0z", 3), "\"z\\u0000z\""},
        // C1 controls are escaped, as C0 ones are; their raw bytes are no
        // UTF-8 at all.
        {"\xC2\x9B" "x\xC2\x80", "\"\\u009bx\\u0080\""},
        {"\xC2\x9F\xC2\xA0", "\"\\u009f\xC2\xA0\""},
        {"\x9B", "\"\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_string(c.bytes.data(), c.bytes.size()), c.json) << c.json;
    }
}

// On a terminal C0, DEL and C1 become '?': a C1 code as a byte of its own
// or as UTF-8; every other character passes whole, its continuation bytes
// (0x80 to 0xBF, C1's range among them) untouched.
TEST(Masking, ControlCodesOfEveryForm) {
    const struct {
        std::string text;
        std::string masked;
    } cases[] = {
        {"a\x1b[2Jb\x7f", "a?[2Jb?"},
        {"csi\x9b" "2J", "csi?2J"},
        {"csi\xC2\x9B" "2J \xC2\x80\xC2\x9F", "csi?2J ??"},
        {"\xE2\x82\xAC \xC3\xA9 \xC2\xA0", "\xE2\x82\xAC \xC3\xA9 \xC2\xA0"},
        {"cut\xE2\x82", "cut\xE2?"},
        {"\xA0\xFF", "\xA0\xFF"},
    };
    for (const auto& c : cases) {
        std::string masked, plain;
        append_masked(masked, c.text.data(), c.text.size(), true);
        append_masked(plain, c.text.data(), c.text.size(), false);
        EXPECT_EQ(masked, c.masked) << c.text;
        EXPECT_EQ(plain, c.text);
    }
}

}  // namespace

namespace {

// A byte 0x80 ends the cleaned name (bit 7 cleared leaves a zero byte), as
// the classic listing always did; through the PETSCII mapping it is one
// more control code, shown as '?', and the name goes on.
TEST(ListingNames, UnicodeNamesGoOnPastAByte80) {
    const struct {
        std::vector<uint8_t> raw;
        const char* shown_plain;
        const char* shown_unicode;
    } cases[] = {
        {{0x41, 0x42, 0x80, 0x43, 0x44, 0x20, 0xA0}, "AB", "AB?CD"},
        {{0x80, 0x41}, "", "?A"},
        {{0x41, 0x80, 0x20, 0xA0}, "A", "A?"},
        {{0x41, 0x80, 0x80}, "A", "A??"},
    };
    for (const auto& c : cases) {
        // The cleaned name as the readers make it.
        std::string cleaned;
        for (uint8_t b : c.raw) {
            if ((b & 0x7F) == 0) break;
            cleaned += static_cast<char>(b & 0x7F);
        }
        while (cleaned.size() > 1 && cleaned.back() == ' ') cleaned.pop_back();
        const listing_entry e{cleaned.c_str(), c.raw.data(), c.raw.size(), "PRG", 1, 1,
                              "Stored",        0,            1,            -1};
        style = STYLE_C64;
        charset = CHARSET_ASCII;
        const std::string plain = printed([&](listing_output& out) { out.entry(e); });
        charset = CHARSET_UPPER;
        const std::string unicode = printed([&](listing_output& out) { out.entry(e); });
        charset = CHARSET_ASCII;
        style = STYLE_TABLE;
        EXPECT_EQ(plain.substr(0, plain.find('"', 6) + 1), std::string("1    \"") + c.shown_plain + "\"");
        EXPECT_EQ(unicode.substr(0, unicode.find('"', 6) + 1),
                  std::string("1    \"") + c.shown_unicode + "\"");
    }
}

}  // namespace
