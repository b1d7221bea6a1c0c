// LHA archives and the C64 self-extractor, listed end to end by the built
// binary in both styles from archives built here byte by byte.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lha_fixtures.h"
#include "support.h"

namespace {

const size_t header_block = 86;  // the reader's first read of every header
const size_t loader_length = 3721;

void append(bytes& out, const bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Members with their data, the closing zero byte and zero fill after it, so
// that the last header has its 86 readable bytes. The data of a member too
// large to write is left out: the file then ends inside it.
bytes archive_of(const std::vector<lha_member>& members) {
    bytes out;
    for (const lha_member& m : members) {
        append(out, lha_header(m));
        if (m.packed < 0x10000) out.insert(out.end(), m.packed, 0xE5);
    }
    out.push_back(0);
    out.insert(out.end(), header_block, 0);
    return out;
}

// The loader's load address, link, line number and the start of its line
// "POKE 20,0:IF PEEK(2", cut to `length` bytes or zero-filled to it.
bytes sfx_loader(size_t length = loader_length) {
    bytes out = {0x01, 0x08, 0x1A, 0x08, 0x01, 0x00};
    put_text(out, "\x97" "20,0:\x8B\xC2(20)=0");
    out.resize(length, 0);
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The entry lines of a one-file listing: after the header (four lines in
// the full table, two in the C64 style) and before the totals (two lines,
// one).
std::vector<std::string> entry_lines(const std::string& out, bool full) {
    std::vector<std::string> lines = lines_of(out);
    const size_t head = full ? 4 : 2;
    const size_t tail = full ? 2 : 1;
    if (lines.size() < head + tail) return {"<listing too short>"};
    return {lines.begin() + head, lines.end() - tail};
}

run_result list(const bytes& file, const std::string& file_name, bool full) {
    const std::string dir = scratch_dir();
    write_file(dir + "/" + file_name, file);
    if (full) return run_lumbo({file_name}, dir);
    return run_lumbo({"-d", file_name}, dir);
}

struct entry_case {
    const char* what;
    lha_member m;
    std::string full;  // the entry's line in the table
    std::string c64;   // and in the C64 style
    unsigned blocks;
};

const std::string name68(68, 'N');
const std::string name79(79, 'L');

const entry_case entry_cases[] = {
    {"254 bytes fill one block",
     {std::string("S254\0P", 6), '0', 254, 254, 0x1234, 0},
     "S254              PRG      254     1  Stored      0%     1   1234",
     "1    \"S254\"             PRG",
     1},
    {"255 bytes take two",
     {std::string("S255\0P", 6), '0', 255, 255, 0x1234, 0},
     "S255              PRG      255     2  Stored      0%     2   1234",
     "2    \"S255\"             PRG",
     2},
    {"unpacked size 0: no blocks, factor 100",
     {std::string("EMPTY\0S", 7), '0', 0, 0, 0xBEEF, 0},
     "EMPTY             SEQ        0     0  Stored    100%     0   BEEF",
     "0    \"EMPTY\"            SEQ",
     0},
    {"packed size 0: now 0",
     {std::string("ZERO\0P", 6), '5', 0, 500, 0x0001, 0},
     "ZERO              PRG      500     2  lh5       100%     0   0001",
     "2    \"ZERO\"             PRG",
     2},
    {"1000 of 3000 saves 67",
     {std::string("SF67\0P", 6), '5', 1000, 3000, 0xABCD, 0},
     "SF67              PRG     3000    12  lh5        67%     4   ABCD",
     "12   \"SF67\"             PRG",
     12},
    {"2000 of 1999 saves 0",
     {std::string("SF0\0P", 5), '5', 2000, 1999, 0xABCD, 0},
     "SF0               PRG     1999     8  lh5         0%     8   ABCD",
     "8    \"SF0\"              PRG",
     8},
    {"2100 of 2000 saves -5",
     {std::string("SF-5\0P", 6), '5', 2100, 2000, 0xABCD, 0},
     "SF-5              PRG     2000     8  lh5        -5%     9   ABCD",
     "8    \"SF-5\"             PRG",
     8},
    {"the saving product wraps at 32 bits",
     {std::string("WRAP\0P", 6), '5', 50000000, 1000000, 0x0202, 0},
     "WRAP              PRG  1000000  3938  lh5      -605%   243   0202",
     "3938 \"WRAP\"             PRG",
     3938},
    {"HELLO, zero byte, P",
     {std::string("HELLO\0P", 7), '0', 30, 30, 0x0000, 0},
     "HELLO             PRG       30     1  Stored      0%     1   0000",
     "1    \"HELLO\"            PRG",
     1},
    {"no type letter in the field",
     {"README.TXT", '0', 30, 30, 0x1D0F, 0},
     "README.TXT                  30     1  Stored      0%     1   1D0F",
     "1    \"README.TXT\"          ",
     1},
    {"n 0 at level 0: the letter is n itself",
     {"", '0', 30, 30, 0x1D0F, 0},
     "                  ???       30     1  Stored      0%     1   1D0F",
     "1    \"\"                 ???",
     1},
    {"n 0 at level 1: the level byte is no zero",
     {"", '0', 30, 30, 0x1D0F, 1},
     "                            30     1  Stored      0%     1   1D0F",
     "1    \"\"                    ",
     1},
    {"n 1: the length byte is no zero",
     {"X", '0', 30, 30, 0x1D0F, 0},
     "X                           30     1  Stored      0%     1   1D0F",
     "1    \"X\"                   ",
     1},
    {"n 70: the letter and check value lie past the first read",
     {name68 + std::string("\0S", 2), '0', 30, 30, 0xC0DE, 0},
     name68 + "  SEQ       30     1  Stored      0%     1   C0DE",
     "1    \"" + name68 + "\" SEQ",
     1},
    {"n 90: the name keeps 79 characters",
     {name79 + "LLLLLLLLL" + std::string("\0U", 2), '0', 30, 30, 0xC0DF, 0},
     name79 + "  USR       30     1  Stored      0%     1   C0DF",
     "1    \"" + name79 + "\" USR",
     1},
    {"method A",
     {std::string("MA\0P", 4), 'A', 30, 30, 1, 0},
     "MA                PRG       30     1  lhA         0%     1   0001",
     "1    \"MA\"               PRG",
     1},
    {"method B",
     {std::string("MB\0P", 4), 'B', 30, 30, 1, 0},
     "MB                PRG       30     1  lhB         0%     1   0001",
     "1    \"MB\"               PRG",
     1},
    {"a directory member",
     {std::string("MD\0P", 4), 'd', 30, 30, 1, 0},
     "MD                PRG       30     1  lhd         0%     1   0001",
     "1    \"MD\"               PRG",
     1},
    {"method blank",
     {std::string("MS\0P", 4), ' ', 30, 30, 1, 0},
     "MS                PRG       30     1  lh?         0%     1   0001",
     "1    \"MS\"               PRG",
     1},
    {"method 0x7F",
     {std::string("MX\0P", 4), '\x7F', 30, 30, 1, 0},
     "MX                PRG       30     1  lh?         0%     1   0001",
     "1    \"MX\"               PRG",
     1},
    {"method shifted A",
     {std::string("MH\0P", 4), '\xC1', 30, 30, 1, 0},
     "MH                PRG       30     1  lh?         0%     1   0001",
     "1    \"MH\"               PRG",
     1},
};


// The file lists as this one entry, in both styles.
void expect_one_entry(const bytes& file, const std::string& full_line, const std::string& c64_line,
                      unsigned blocks) {
    const run_result full = list(file, "a.lha", true);
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(entry_lines(full.out, true), std::vector<std::string>{full_line});
    const run_result c64 = list(file, "a.lha", false);
    EXPECT_EQ(c64.status, 0);
    EXPECT_EQ(c64.err, "");
    EXPECT_EQ(entry_lines(c64.out, false), std::vector<std::string>{c64_line});
    EXPECT_NE(c64.out.find("\n" + std::to_string(blocks) + " BLOCKS USED.\n"),
              std::string::npos);
}

TEST(LhaEntry, ValuesInBothStyles) {
    for (const entry_case& c : entry_cases) {
        SCOPED_TRACE(c.what);
        expect_one_entry(archive_of({c.m}), c.full, c.c64, c.blocks);
    }
}

// A header of level 2 or 3 with its data, the closing zero byte and zero
// fill after it.
bytes extended_archive_of(const lha_member& m, const std::vector<lha_extension>& extensions,
                          size_t padding = 0) {
    bytes out = lha_extended_header(m, extensions, padding);
    out.insert(out.end(), m.packed, 0xE5);
    out.push_back(0);
    out.insert(out.end(), header_block, 0);
    return out;
}

struct extended_case {
    const char* what;
    lha_member m;
    std::vector<lha_extension> extensions;
    size_t padding;
    std::string full;
    std::string c64;
    unsigned blocks;
};

const lha_extension directory_sub = {2, "sub\xFF"};

const extended_case extended_cases[] = {
    {"level 2: the name of the file name header, the check value at 21",
     {std::string("HELLO\0P", 7), '5', 20, 30, 0x4242, 2}, lha_named(std::string("HELLO\0P", 7)),
     0, "HELLO             PRG       30     1  lh5        34%     1   4242",
     "1    \"HELLO\"            PRG", 1},
    {"level 3",
     {"", '0', 30, 30, 0x1D0F, 3}, lha_named(std::string("HELLO\0S", 7)), 0,
     "HELLO             SEQ       30     1  Stored      0%     1   1D0F",
     "1    \"HELLO\"            SEQ", 1},
    {"a padding byte behind the chain",
     {"", '0', 30, 30, 0x1D0F, 2}, lha_named(std::string("PAD\0U", 5)), 1,
     "PAD               USR       30     1  Stored      0%     1   1D0F",
     "1    \"PAD\"              USR", 1},
    {"the directory is not shown, as at level 1",
     {"", '5', 10, 300, 0xC5F0, 2},
     {{0, std::string(2, '\0')}, directory_sub, {1, "inner.txt"}}, 0,
     "inner.txt                  300     2  lh5        97%     1   C5F0",
     "2    \"inner.txt\"           ", 2},
    {"no file name header: no name, no letter",
     {"", '0', 30, 30, 0x1D0F, 2}, {{0, std::string(2, '\0')}, directory_sub}, 0,
     "                            30     1  Stored      0%     1   1D0F",
     "1    \"\"                    ", 1},
    {"of two file name headers the last",
     {"", '0', 30, 30, 0x1D0F, 2},
     {{1, std::string("FIRST\0P", 7)}, {1, std::string("LAST\0S", 6)}}, 0,
     "LAST              SEQ       30     1  Stored      0%     1   1D0F",
     "1    \"LAST\"             SEQ", 1},
    {"a name of one byte has no letter",
     {"", '0', 30, 30, 0x1D0F, 2}, lha_named("X"), 0,
     "X                           30     1  Stored      0%     1   1D0F",
     "1    \"X\"                   ", 1},
    {"a name of 90 bytes keeps 79 and its letter",
     {"", '0', 30, 30, 0xC0DF, 2}, lha_named(name79 + "LLLLLLLLL" + std::string("\0U", 2)), 0,
     name79 + "  USR       30     1  Stored      0%     1   C0DF",
     "1    \"" + name79 + "\" USR", 1},
};

TEST(LhaEntry, ExtendedHeadersGiveTheName) {
    for (const extended_case& c : extended_cases) {
        SCOPED_TRACE(c.what);
        expect_one_entry(extended_archive_of(c.m, c.extensions, c.padding), c.full, c.c64,
                         c.blocks);
    }
}

// A header that the first read holds but whose name field runs on, cut
// `keep` bytes into it.
bytes cut_long_header(size_t keep) {
    bytes h = lha_header({std::string(68, 'C') + std::string("\0P", 2), '0', 0, 0, 0, 0});
    h.resize(keep);
    return h;
}

const lha_member hello = {std::string("HELLO\0P", 7), '0', 40, 40, 0x1D0F, 0};

// The first member's data holds a header that a 32-bit wrap of the second
// member's advance would land on: 71 + 30 + packed = 2^32 + 31.
bytes wrap_onto_ghost() {
    bytes out = lha_header(hello);
    bytes data = lha_header({std::string("GHOST\0P", 7), '0', 0x100000, 1, 0, 0});
    data.resize(hello.packed, 0);
    append(out, data);
    append(out, lha_header({std::string("HUGE\0P", 6), '5', 0xFFFFFFBA, 5000, 0x2222, 0}));
    out.push_back(0);
    out.insert(out.end(), header_block, 0);
    return out;
}

bytes joined(std::vector<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) append(out, p);
    return out;
}

struct walk_case {
    const char* what;
    const char* file_name;
    bytes file;
    std::vector<std::string> names;
    std::string totals;
    unsigned blocks;
};

bytes cut(bytes b, size_t keep) {
    b.resize(keep);
    return b;
}

bytes with_h(bytes header, uint8_t h) {
    header[0] = h;
    return header;
}

// The file lists these names, this totals line and these blocks.
void expect_walk(const walk_case& c) {
    const run_result full = list(c.file, c.file_name, true);
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.err, "");
    const std::vector<std::string> lines = entry_lines(full.out, true);
    std::vector<std::string> names;
    for (const std::string& line : lines) names.push_back(line.substr(0, line.find("  ")));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(lines_of(full.out).back(), c.totals);

    const run_result c64 = list(c.file, c.file_name, false);
    EXPECT_EQ(c64.status, 0);
    EXPECT_EQ(c64.err, "");
    EXPECT_EQ(entry_lines(c64.out, false).size(), c.names.size());
    EXPECT_EQ(lines_of(c64.out).back(), std::to_string(c.blocks) + " BLOCKS USED.");
}

TEST(LhaWalk, EndsQuietlyWhereNoHeaderFollows) {
    // A last member whose header of 27 bytes and 3 data bytes are all that
    // is left of the file.
    const bytes tiny = lha_header({std::string("T\0P", 3), '0', 3, 3, 0, 0});
    const bytes two = archive_of({hello, {std::string("TWO\0S", 5), '5', 500, 1000, 2, 0}});
    const walk_case cases[] = {
        {"two members and the closing zero byte", "two.lha", two, {"HELLO", "TWO"},
         "*total     2              1040     5   LHA       40%     3", 5},
        {"bytes after the closing zero byte are no member", "tail.lha",
         joined({two, lha_header(hello)}), {"HELLO", "TWO"},
         "*total     2              1040     5   LHA       40%     3", 5},
        {"a last header with fewer than 86 bytes to the end", "short.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), tiny, {1, 2, 3, 0}}),
         {"HELLO", "T"}, "*total     2                43     2   LHA        0%     2", 2},
        {"a short tail that is the last header alone", "bare.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), tiny}),
         {"HELLO", "T"}, "*total     2                43     2   LHA        0%     2", 2},
        {"a short tail that ends inside its header", "inside.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), cut(tiny, tiny.size() - 1)}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
        {"a short tail whose H leaves out the check value", "small_h.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), with_h(tiny, 24), {1, 2, 3, 0}}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
        {"a short tail whose H runs past the file", "big_h.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), with_h(tiny, 30), {1, 2, 3}}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
        {"a short tail of the fixed part but one byte", "fixed.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), cut(tiny, 21)}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
        {"n 70 and the file ends before its check value", "cut.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), cut_long_header(93)}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
        {"n 70 and the header ends the file", "whole.lha",
         joined({lha_header(hello), bytes(hello.packed, 0xE5), cut_long_header(94)}),
         {"HELLO", std::string(68, 'C')},
         "*total     2                40     1   LHA        0%     1", 1},
        {"a packed size that passes the last 32-bit offset", "huge.lha", wrap_onto_ghost(),
         {"HELLO", "HUGE"}, "*total     2              5040    21   LHA     -4819%  1033", 21},
        {"a self-extractor", "four.sfx", joined({sfx_loader(), two}), {"HELLO", "TWO"},
         "*total     2              1040     5   LHA       40%     3+15", 5},
        {"a self-extractor of its closing zero byte only", "zero.sfx",
         joined({sfx_loader(), {0}}), {},
         "*total     0                 0     0   LHA        0%     0+15", 0},
        {"a self-extractor shorter than its loader", "cut.sfx", sfx_loader(1000), {},
         "*total     0                 0     0   LHA        0%     0+15", 0},
        {"a self-extractor whose archive begins one byte late", "late.sfx",
         joined({sfx_loader(loader_length + 1), two}), {},
         "*total     0                 0     0   LHA        0%     0+15", 0},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_walk(c);
    }
}

// A level 2 or 3 member and its data.
bytes extended_member(const std::string& field, uint8_t level, size_t padding = 0) {
    const lha_member m = {"", '0', 20, 20, 0x1D0F, level};
    bytes out = lha_extended_header(m, lha_named(field), padding);
    out.insert(out.end(), m.packed, 0xE5);
    return out;
}

TEST(LhaWalk, StepsOverExtendedHeaders) {
    const bytes first = joined({lha_header(hello), bytes(hello.packed, 0xE5)});
    // A check value of 0xFF in its low byte, which a level 0 reading would
    // take for the name's length.
    bytes cut_level2 = lha_extended_header({"", '0', 3, 3, 0x00FF, 2}, lha_named("CUT"));
    cut_level2.pop_back();
    const walk_case cases[] = {
        {"all four levels in one archive", "mixed.lha",
         joined({first, extended_member(std::string("TWO\0P", 5), 2),
                 extended_member(std::string("THREE\0S", 7), 3),
                 lha_header({std::string("ONE\0U", 5), '0', 20, 20, 0, 1}), bytes(20, 0xE5),
                 extended_member(std::string("PADDED\0P", 8), 2, 1), {0}, bytes(header_block, 0)}),
         {"HELLO", "TWO", "THREE", "ONE", "PADDED"},
         "*total     5               120     5   LHA        0%     5", 5},
        {"a level 2 member in a short tail", "tail2.lha",
         joined({first, extended_member(std::string("END\0P", 5), 2)}), {"HELLO", "END"},
         "*total     2                60     2   LHA        0%     2", 2},
        {"a level 3 member in a short tail", "tail3.lha",
         joined({first, extended_member(std::string("END\0P", 5), 3), {0}}), {"HELLO", "END"},
         "*total     2                60     2   LHA        0%     2", 2},
        {"a level 2 header cut by the end of the file", "cut2.lha", joined({first, cut_level2}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
        {"a level 3 header cut short of its fixed part", "cut3.lha",
         joined({first, cut(extended_member("CUT", 3), 31)}),
         {"HELLO"}, "*total     1                40     1   LHA        0%     1", 1},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_walk(c);
    }
}

// A header of level 2 or 3 whose chain does not decode lists as the same
// bytes do with the level byte 1: read as the older levels are.
TEST(LhaWalk, ExtendedHeadersThatDoNotDecodeAreReadAsLevel1) {
    struct change {
        const char* what;
        uint8_t level;
        size_t at;
        uint8_t value;
    };
    // The check value 0x4102 gives a level 1 reading the name field "AU"
    // (the check value's high byte and the system byte).
    const change changes[] = {
        {"the first extended header runs past the header", 2, lha_level2_first_size_at, 0x40},
        {"an extended header too short for its type byte", 2, lha_level2_first_size_at, 2},
        {"a header size shorter than the fixed part", 2, lha_level2_size_at, 25},
        {"a header size past the end of the file", 2, lha_level2_size_at + 1, 0x40},
        {"a level 3 word size other than 4", 3, 0, 8},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        const lha_member m = {"", '0', 30, 30, 0x4102, c.level};
        bytes file = extended_archive_of(m, lha_named(std::string("HELLO\0P", 7)));
        file[c.at] = c.value;
        bytes as_level1 = file;
        as_level1[20] = 1;
        const run_result read = list(file, "a.lha", true);
        EXPECT_EQ(read.status, 0);
        EXPECT_EQ(entry_lines(read.out, true).at(0).substr(0, 4), "AU  ");
        EXPECT_EQ(read.out, list(as_level1, "a.lha", true).out);
        EXPECT_EQ(list(file, "a.lha", false).out, list(as_level1, "a.lha", false).out);
    }
}

}  // namespace
