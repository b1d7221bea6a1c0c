// Lynx archives: the version numerals, the reader's entries and totals over a
// table of small directories, and whole runs in both listing styles with the
// messages of damaged and cut directories.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/readers.h"
#include "recording_output.h"
#include "unit_io.h"
#include "formats/lynx.h"
#include "fixtures.h"
#include "support.h"

namespace {

const size_t loader_size = 95;
const size_t block_bytes = 254;

// A 95-byte BASIC loader: the load address, the line link, then line 10 as
// detection knows it ("POKE 53280,0:POKE 53281,0:POKE 646,PEEK(" in tokens);
// zeros fill the rest.
std::string loader() {
    std::string head("\x01\x08\x5c\x08\x0a\x00\x97" "53280,0:\x97" "53281,0:\x97" "646,\xc2(", 31);
    return head + std::string(loader_size - head.size(), '\0');
}

// One entry's lines; an empty `last` leaves out the last-block line.
std::string entry_lines(const std::string& name, const std::string& blocks,
                        const std::string& type, const std::string& last) {
    std::string text = name + "\r " + blocks + " \r" + type + "\r";
    if (!last.empty()) text += " " + last + " \r";
    return text;
}

// A test name from a row's description.
template <typename row>
std::string row_name(const testing::TestParamInfo<row>& info) {
    std::string name;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
        const char c = *p;
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    }
    return name;
}

// The directory text, zeros up to the next block boundary, then `length`
// bytes of data: the layout the last entry's length is taken from.
std::string with_data(const std::string& text, size_t length) {
    return text + std::string((block_bytes - text.size() % block_bytes) % block_bytes, '\0') +
           std::string(length, '\x55');
}

// --- roman_value ---------------------------------------------------------

TEST(LynxRoman, Values) {
    const std::pair<const char*, int16_t> cases[] = {
        {"XIV", 14}, {"XXIV", 24}, {"IX", 9},  {"XL", 40},   {"XCIX", 99},
        {"VIII", 8}, {"IIX", 10},  {"IVX", 6}, {"xiv", 14},  {"IC", 99},
        {"VX", 5},   {"", 0},      {"I", 1},   {"CCCCCCCCC", 900},
        // Characters other than the five numerals are passed over.
        {"X-V", 15}, {"DIX", 9},   {"MMXV", 15}, {"0.82", 0}, {"\xd8V", 5},
    };
    for (const auto& [word, value] : cases) {
        EXPECT_EQ(roman_value(word), value) << word;
    }
}

// --- the reader, called directly ------------------------------------------

struct seen_entry {
    std::string name;
    std::string type;
    uint32_t length;
    uint16_t blocks;
    uint16_t now;
};


struct totals {
    uint16_t files;
    uint16_t blocks;
    uint16_t blocks_now;
    uint32_t length;
    int16_t version;
};

struct reader_case {
    const char* what;
    archive_kind kind;
    std::string file;
    int status;
    std::vector<seen_entry> entries;  // `now` always equals `blocks` here
    totals sums;
};

const std::string sig15 = " 1   LYNX XV  BY ME\r";

// Version IX: the last entry's length comes from the file size. The signature
// line is padded so that the last type line ends at offset 300, and the file
// is 10000 bytes long: 10000 - 15 * 254 - 1 * 254 - 254 = 5682.
std::string last_from_size() {
    const std::string rest = " 3 \r" + entry_lines("A", "10", "P", "100") +
                             entry_lines("B", "5", "P", "100") + entry_lines("C", "1", "P", "");
    const std::string head = " 1   LYNX IX ";
    std::string text = head + std::string(300 - head.size() - 1 - rest.size(), '-') + "\r" + rest;
    return text + std::string(10000 - text.size(), '\0');
}

// Version VI, and the file ends with the directory's block: the earlier
// entry's 8 blocks are missing, so the last length would go negative,
// 254 - 8 * 254 - 0 - 254. The entry is listed with length 0 (one block in
// the totals) and the read ends with status 2.
const std::string short_last =
    with_data(" 1   LYNX VI  BY ME\r 2 \r" + entry_lines("BIG", "8", "P", "223") +
                  entry_lines("CUT", "4", "P", ""),
              0);

// The layout of the Lynx writer of cbmconvert: a loader, version word BY,
// a last-block line for the last entry too, and a spare directory block in
// front of the data. Measured from the file's size, the last entry would
// take that block: 1254 bytes.
std::string spare_block_layout() {
    const std::string text = loader() + " 2  *LYNX BY CBMCONVERT 2.0*\r 2 \r" +
                             entry_lines("A", "4", "P", "239") + entry_lines("B", "4", "P", "239");
    return text + std::string(2 * block_bytes - text.size(), '\0') +
           std::string(8 * block_bytes - 16, '\x55');
}

const reader_case reader_cases[] = {
    {"lengths 608 and 0", KIND_LYNX,
     sig15 + " 2 \r" + entry_lines("FIRST", "3", "P", "101") + entry_lines("SECOND", "1", "S", "1"),
     0, {{"FIRST", "PRG", 608, 3, 3}, {"SECOND", "SEQ", 0, 1, 1}}, {2, 4, 4, 608, 15}},
    {"last length 5682 from the file size", KIND_LYNX, last_from_size(), 0,
     {{"A", "PRG", 2385, 10, 10}, {"B", "PRG", 1115, 5, 5}, {"C", "PRG", 5682, 1, 1}},
     {3, 10 + 5 + 23, 16, 2385 + 1115 + 5682, 9}},
    {"version X reads the last line", KIND_LYNX,
     with_data(" 1   LYNX X  BY ME\r 1 \r" + entry_lines("ONLY", "2", "P", "11"), 600), 0,
     {{"ONLY", "PRG", 264, 2, 2}}, {1, 2, 2, 264, 10}},
    {"last file the archive cannot hold", KIND_LYNX, short_last, 2,
     {{"BIG", "PRG", 2000, 8, 8}, {"CUT", "PRG", 0, 4, 4}}, {2, 8 + 1, 12, 2000, 6}},
    {"version IX with the last entry's own last-block line", KIND_LYNX,
     with_data(" 1   LYNX IX  BY ME\r 1 \r" + entry_lines("ONLY", "2", "P", "11"), 600), 0,
     {{"ONLY", "PRG", 264, 2, 2}}, {1, 2, 2, 264, 9}},
    {"spare directory block behind the last line", KIND_LYNX_BASIC, spare_block_layout(), 0,
     {{"A", "PRG", 1000, 4, 4}, {"B", "PRG", 1000, 4, 4}}, {2, 8, 8, 2000, 0}},
    // A number that the file ends inside is no line: the length is measured
    // and comes out below zero.
    {"own last-block line cut before its CR", KIND_LYNX,
     " 1   LYNX IX  BY ME\r 1 \r" + entry_lines("A", "1", "P", "") + " 12", 2,
     {{"A", "PRG", 0, 1, 1}}, {1, 1, 1, 0, 9}},
    {"count bare", KIND_LYNX, sig15 + "1\r" + entry_lines("A", "1", "P", "5"), 0,
     {{"A", "PRG", 4, 1, 1}}, {1, 1, 1, 4, 15}},
    {"count between blanks", KIND_LYNX, sig15 + " 1 \r" + entry_lines("A", "1", "P", "5"), 0,
     {{"A", "PRG", 4, 1, 1}}, {1, 1, 1, 4, 15}},
    {"count then text", KIND_LYNX, sig15 + "1 FILE\r" + entry_lines("A", "1", "P", "5"), 0,
     {{"A", "PRG", 4, 1, 1}}, {1, 1, 1, 4, 15}},
    {"count between tabs", KIND_LYNX, sig15 + "\t1\t\r" + entry_lines("A", "1", "P", "5"), 0,
     {{"A", "PRG", 4, 1, 1}}, {1, 1, 1, 4, 15}},
    {"numbers without blanks", KIND_LYNX, sig15 + "1\rA\r3\rP\r101\r", 0,
     {{"A", "PRG", 608, 3, 3}}, {1, 3, 3, 608, 15}},
    {"negative count wraps", KIND_LYNX, sig15 + "-65535\r" + entry_lines("A", "1", "P", "5"), 0,
     {{"A", "PRG", 4, 1, 1}}, {1, 1, 1, 4, 15}},
    {"count 0", KIND_LYNX, sig15 + " 0 \r", 0, {}, {0, 0, 0, 0, 15}},
    {"name cut at 16, shifted blanks cleaned", KIND_LYNX,
     sig15 + " 2 \r" + entry_lines("ABCDEFGHIJKLMNOPQRSTU", "1", "P", "2") +
         entry_lines("GAME\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0", "1", "P", "2"),
     0, {{"ABCDEFGHIJKLMNOP", "PRG", 1, 1, 1}, {"GAME", "PRG", 1, 1, 1}}, {2, 2, 2, 2, 15}},
    {"type letters", KIND_LYNX,
     sig15 + " 7 \r" + entry_lines("D", "1", "D", "2") + entry_lines("P", "1", "P", "2") +
         entry_lines("R", "1", "R", "2") + entry_lines("S", "1", "S", "2") +
         entry_lines("U", "1", "U", "2") + entry_lines("LOWER", "1", "p", "2") +
         entry_lines("X", "1", "X", "2"),
     0,
     {{"D", "DEL", 1, 1, 1}, {"P", "PRG", 1, 1, 1}, {"R", "REL", 1, 1, 1},
      {"S", "SEQ", 1, 1, 1}, {"U", "USR", 1, 1, 1}, {"LOWER", "???", 1, 1, 1},
      {"X", "???", 1, 1, 1}},
     {7, 7, 7, 7, 15}},
    {"version word past 9 characters", KIND_LYNX, " 1   LYNX XXXXXXXXXXII  BY ME\r 0 \r", 0, {},
     {0, 0, 0, 0, 90}},
    {"count above the entries present", KIND_LYNX,
     sig15 + " 3 \r" + entry_lines("A", "1", "P", "5") + entry_lines("B", "2", "S", "5"), 2,
     {{"A", "PRG", 4, 1, 1}, {"B", "SEQ", 258, 2, 2}}, {2, 3, 3, 262, 15}},
    {"last-block line not a number", KIND_LYNX,
     sig15 + " 2 \r" + entry_lines("A", "1", "P", "5") + entry_lines("B", "2", "S", "X"), 2,
     {{"A", "PRG", 4, 1, 1}}, {1, 1, 1, 4, 15}},
    {"signature without a version word", KIND_LYNX, " 1   LYNX\r", 2, {}, {0, 0, 0, 0, 0}},
    {"first word LYNX", KIND_LYNX, " LYNX XV  BY ME\r 0 \r", 2, {}, {0, 0, 0, 0, 0}},
    {"count not a number", KIND_LYNX, sig15 + "X\r", 2, {}, {0, 0, 0, 0, 15}},
    {"plain kind, star signature", KIND_LYNX, " 1  *LYNX XII  BY ME\r 0 \r", 0, {}, {0, 0, 0, 0, 12}},
    {"loader kind, star signature", KIND_LYNX_BASIC,
     loader() + " 1  *LYNX XII  BY ME\r 1 \r" + entry_lines("A", "1", "P", "9"), 0,
     {{"A", "PRG", 8, 1, 1}}, {1, 1, 1, 8, 12}},
    {"loader kind, plain signature", KIND_LYNX_BASIC,
     with_data(loader() + " 1   LYNX IX  BY ME\r 1 \r" + entry_lines("A", "1", "P", ""), 100),
     0, {{"A", "PRG", 100, 1, 1}}, {1, 1, 1, 100, 9}},
    {"loader kind, other packer's signature", KIND_LYNX_BASIC,
     with_data(loader() + " 3  *STAR LYNX 0.82  ME\r 1 \r" + entry_lines("A", "1", "P", ""), 8),
     0, {{"A", "PRG", 8, 1, 1}}, {1, 1, 1, 8, 0}},
    {"loader kind, loader cut short", KIND_LYNX_BASIC, loader().substr(0, 60), 2, {},
     {0, 0, 0, 0, 0}},
    // The word after ULTRA-LYNX is the version word: 2001 holds no numeral,
    // so the last length is measured.
    {"loader kind, Ultra-Lynx signature", KIND_LYNX_BASIC,
     with_data(loader() + " 2  *ULTRA-LYNX 2001 BY S.B.\r 2 \r" + entry_lines("A", "2", "P", "101") +
                   entry_lines("B", "1", "S", ""),
               2 * block_bytes + 77),
     0, {{"A", "PRG", 354, 2, 2}, {"B", "SEQ", 77, 1, 1}}, {2, 3, 3, 354 + 77, 0}},
    {"plain kind, Ultra-Lynx signature with a numeral", KIND_LYNX,
     " 2  *ULTRA-LYNX XII BY ME\r 1 \r" + entry_lines("A", "1", "P", "9"), 0,
     {{"A", "PRG", 8, 1, 1}}, {1, 1, 1, 8, 12}},
};

void PrintTo(const reader_case& c, std::ostream* os) { *os << c.what; }

class LynxReader : public testing::TestWithParam<reader_case> {};

TEST_P(LynxReader, EntriesAndTotals) {
    const reader_case& c = GetParam();
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    if (!c.file.empty()) fwrite(c.file.data(), 1, c.file.size(), f);
    listing_summary summary{};
    summary.stub_blocks = 7;  // the reader zeroes what it is given
    recording_output out;
    EXPECT_EQ(read_lynx_dir(*input_of(f), c.kind, summary, out), c.status);
    fclose(f);
    const std::vector<recorded_entry>& seen = out.entries;
    for (const recorded_entry& e : seen) {
        EXPECT_EQ(e.method, "Stored");
        EXPECT_EQ(e.sf, 0);
        EXPECT_EQ(e.check, -1);
    }

    ASSERT_EQ(seen.size(), c.entries.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].name, c.entries[i].name) << i;
        EXPECT_EQ(seen[i].type, c.entries[i].type) << i;
        EXPECT_EQ(seen[i].length, c.entries[i].length) << i;
        EXPECT_EQ(seen[i].blocks, c.entries[i].blocks) << i;
        EXPECT_EQ(seen[i].now, c.entries[i].blocks) << i;
    }
    EXPECT_EQ(summary.files, c.sums.files);
    EXPECT_EQ(summary.blocks, c.sums.blocks);
    EXPECT_EQ(summary.blocks_now, c.sums.blocks_now);
    EXPECT_EQ(summary.length, c.sums.length);
    EXPECT_EQ(summary.version, plain_version(c.sums.version));
    EXPECT_EQ(summary.stub_blocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Lynx, LynxReader, testing::ValuesIn(reader_cases), row_name<reader_case>);

// --- whole runs ------------------------------------------------------------

const std::string& rule = listing_rule;
const std::string& header = listing_header;

const std::string two_entries =
    " 2 \r" + entry_lines("FIRST", "3", "P", "101") + entry_lines("NOTES\xa0\xa0\xa0", "1", "s", "41");

struct run_case {
    const char* what;
    std::string file;
    bool c64_style;
    std::string out;  // after the "Archive:" line
    std::string err;
    int status;
};

const run_case run_cases[] = {
    {"plain, full table", sig15 + two_entries, false,
     header +
         "FIRST             PRG      608     3  Stored      0%     3\n"
         "NOTES             ???       40     1  Stored      0%     1\n" +
         rule + "*total     2               648     4  Lynx 15     0%     4\n",
     "", 0},
    {"plain, C64 style", sig15 + two_entries, true,
     "\n3    \"FIRST\"            PRG\n1    \"NOTES\"            ???\n4 BLOCKS USED.\n", "", 0},
    {"loader, full table", loader() + " 1  *LYNX XIV  BY ME\r" + two_entries, false,
     header +
         "FIRST             PRG      608     3  Stored      0%     3\n"
         "NOTES             ???       40     1  Stored      0%     1\n" +
         rule + "*total     2               648     4  Lynx 14     0%     4\n",
     "", 0},
    {"loader, C64 style", loader() + " 1  *LYNX XIV  BY ME\r" + two_entries, true,
     "\n3    \"FIRST\"            PRG\n1    \"NOTES\"            ???\n4 BLOCKS USED.\n", "", 0},
    {"damaged count line", sig15 + "X FILES HERE\r", false,
     header + rule + "*total     0                 0     0  Lynx 15     0%     0\n",
     "lumbo: Damaged Lynx directory\n", 2},
    {"damaged last-block line", sig15 + " 2 \r" + entry_lines("A", "1", "P", "5") +
                                    entry_lines("B", "2", "S", "X"),
     true, "\n1    \"A\"                PRG\n1 BLOCKS USED.\n", "lumbo: Damaged Lynx directory\n", 2},
    {"count above the entries present", sig15 + " 3 \r" + entry_lines("A", "1", "P", "5"), true,
     "\n1    \"A\"                PRG\n1 BLOCKS USED.\n", "lumbo: Unexpected end of file\n", 2},
    // The last of the three signature patterns tried tells the message: it
    // stops at the '*' here, before the end of the file.
    {"signature without a version word", " 1   LYNX \r" + std::string(30, ' '), false,
     header + rule + "*total     0                 0     0  Lynx        0%     0\n",
     "lumbo: Damaged Lynx directory\n", 2},
    {"last file the archive cannot hold", short_last, false,
     header +
         "BIG               PRG     2000     8  Stored      0%     8\n"
         "CUT               PRG        0     4  Stored      0%     4\n" +
         rule + "*total     2              2000     9  Lynx  6   -33%    12\n",
     "lumbo: Unexpected end of file\n", 2},
    {"last file the archive cannot hold, C64 style", short_last, true,
     "\n8    \"BIG\"              PRG\n4    \"CUT\"              PRG\n9 BLOCKS USED.\n",
     "lumbo: Unexpected end of file\n", 2},
    {"star signature cut before the version word", loader() + " 1  *STAR LYNX ", true,
     "\n0 BLOCKS USED.\n", "lumbo: Unexpected end of file\n", 2},
    {"signature word misspelt", loader() + " 1  *LYNQ XV  BY ME\r 0 \r", true,
     "\n0 BLOCKS USED.\n", "lumbo: Damaged Lynx directory\n", 2},
};

void PrintTo(const run_case& c, std::ostream* os) { *os << c.what; }

class LynxRun : public testing::TestWithParam<run_case> {};

TEST_P(LynxRun, OutputErrorsAndStatus) {
    const run_case& c = GetParam();
    const std::string dir = scratch_dir();
    write_file(dir + "/a.lnx", c.file);
    std::vector<std::string> args;
    if (c.c64_style) args.push_back("-d");
    args.push_back("a.lnx");
    const run_result r = run_lumbo(args, dir);
    EXPECT_EQ(r.out, "Archive: a.lnx\n" + c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Lynx, LynxRun, testing::ValuesIn(run_cases), row_name<run_case>);

}  // namespace
