// A directory as LOAD"$",8 and LIST show it: hand-made directories whose
// names hold quotes, colours, reverse video, cursor moves, DEL, a zero byte
// and the byte LIST fails at, and the examples' disks as the C64-style
// listing shows them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "c64_screen_expect.h"
#include "detect/detect.h"
#include "formats/readers.h"
#include "io/input.h"
#include "listing/c64_directory.h"
#include "listing/c64_screen_html.h"
#include "listing/output.h"
#include "support.h"
#include "unit_io.h"

namespace {

c64_directory_entry entry(const std::string& name, const char* type, uint16_t blocks,
                          bool closed = true, bool locked = false) {
    c64_directory_entry e{};
    e.name_length = name.size() < c64_entry_name_size ? name.size() : c64_entry_name_size;
    memcpy(e.name, name.data(), e.name_length);
    snprintf(e.type, sizeof e.type, "%s", type);
    e.blocks = blocks;
    e.closed = closed;
    e.locked = locked;
    return e;
}

// A disk "TEST DISK" of ID "ID", DOS type 2A, its name field padded with
// shifted blanks.
c64_directory disk(const std::vector<c64_directory_entry>& entries, bool has_free = true) {
    c64_directory d{};
    const std::string name = "TEST DISK";
    memset(d.header_name, 0xA0, c64_entry_name_size);
    memcpy(d.header_name, name.data(), name.size());
    d.header_name_length = c64_entry_name_size;
    const uint8_t tail[] = {'I', 'D', 0xA0, '2', 'A'};
    memcpy(d.header_tail, tail, sizeof tail);
    d.header_tail_length = sizeof tail;
    d.entries = entries.data();
    d.entry_count = entries.size();
    d.has_blocks_free = has_free;
    d.blocks_free = 661;
    return d;
}

const expected_row header_row = {"0 \"TEST DISK       \" ID 2A", std::string(26, 'e'),
                                 ".." + std::string(24, 'R')};

c64_screen listed(const c64_directory& d) {
    c64_screen s;
    list_c64_directory(s, d);
    return s;
}

TEST(C64Directory, HeaderEntriesAndBlocksFreeInTheDrivesLayout) {
    const std::vector<c64_directory_entry> entries = {
        entry("HELLO", "PRG", 1), entry("OPEN", "SEQ", 2, false), entry("GAME", "PRG", 100, true, true),
        entry("SIXTEEN LETTERS!", "USR", 1234)};
    const c64_screen s = listed(disk(entries));
    expect_screen(s, {header_row,
                      {"1    \"HELLO\"            PRG"},
                      {"2    \"OPEN\"            *SEQ"},
                      {"100  \"GAME\"             PRG<"},
                      {"1234 \"SIXTEEN LETTERS!\" USR"},
                      {"661 BLOCKS FREE."},
                      {"READY."},
                      {""}});
}

TEST(C64Directory, TapesHaveAHeaderOfTheirOwnAndNoBlocksFree) {
    const std::vector<c64_directory_entry> entries = {entry("GAME LOADER", "PRG", 4)};
    c64_directory d{};
    memcpy(d.header_name, "TAPE", 4);
    d.header_name_length = 4;
    memcpy(d.header_tail, "T64", 3);
    d.header_tail_length = 3;
    d.entries = entries.data();
    d.entry_count = entries.size();
    expect_screen(listed(d), {{"0 \"TAPE\" T64", "", ".." + std::string(10, 'R')},
                              {"4    \"GAME LOADER\"      PRG"},
                              {"READY."},
                              {""}});
}

struct art_case {
    const char* what;
    std::string name;
    std::vector<expected_row> rows;  // the whole screen
};

std::string blanks(size_t n) {
    return std::string(n, ' ');
}

// Each name is the second entry's, after HELLO's.
TEST(C64Directory, NamesThatDriveTheScreen) {
    const expected_row hello = {"1    \"HELLO\"" + blanks(12) + "PRG"};
    const expected_row blocks_free = {"661 BLOCKS FREE."};
    const expected_row ready = {"READY."};
    const expected_row cursor = {""};
    const art_case cases[] = {
        {"a quote ends the name's quotes: a shifted A is a keyword",
         "AB\"\xC1",
         {header_row, hello, {"2    \"AB\"ATN\"" + blanks(13) + "PRG"}, blocks_free, ready, cursor}},
        {"the shifted cursor codes, too, are keywords outside quotes",
         "\"\x91Z",
         {header_row, hello, {"2    \"\"ONZ\"" + blanks(14) + "PRG"}, blocks_free, ready, cursor}},
        {"colours act outside the quotes and stay for the next lines",
         "\"\x1CR\x05W",
         {header_row,
          hello,
          {"2    \"\"RW\"" + blanks(12) + "PRG", "eeeeeee2" + std::string(19, '1')},
          {"661 BLOCKS FREE.", std::string(16, '1')},
          {"READY.", "111111"},
          cursor}},
        {"reverse video lasts to the line's end, its trailing blanks too",
         "\"\x12X",
         {header_row,
          hello,
          {"2    \"\"X\"" + blanks(14) + "PRG", "", "......." + std::string(21, 'R')},
          blocks_free,
          ready,
          cursor}},
        {"cursor right leaves a column as it is",
         "\"\x1DZ",
         {header_row, hello, {"2    \"\" Z\"" + blanks(14) + "PRG"}, blocks_free, ready, cursor}},
        {"HOME writes the rest over the header, the next lines over those below",
         "\"\x13Z",
         {{"Z\"" + blanks(14) + "PRG  ID 2A", "", std::string(21, '.') + "RRRRR"},
          {"661 BLOCKS FREE." + blanks(8) + "PRG"},
          {"READY.\""},
          cursor}},
        {"DEL after the shifted blank takes back the quote and a letter",
         "AB\xA0\x14\x14",
         {header_row, hello, {"2    \"A" + blanks(13) + "PRG"}, blocks_free, ready, cursor}},
        {"inside the quotes control codes are reversed characters",
         "\x13\x93\x05",
         {header_row,
          hello,
          {"2    \"\x53\xD3\x45\"" + blanks(14) + "PRG", "", "......RRR"},
          blocks_free,
          ready,
          cursor}},
        {"a zero byte splits the line: the next bytes are a link and a number",
         std::string("A\0BCDEF", 7),
         {header_row, hello, {"2    \"A"}, {"17732 F\"" + blanks(10) + "PRG"}, blocks_free, ready,
          cursor}},
        {"shift-L after the quote stops the listing",
         "A\xA0\xCC",
         {header_row, hello, {"2    \"A\""}, {"?SYNTAX  ERROR"}, ready, cursor}},
    };
    for (const art_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<c64_directory_entry> entries = {entry("HELLO", "PRG", 1),
                                                          entry(c.name, "PRG", 2)};
        expect_screen(listed(disk(entries)), c.rows);
    }
}

// A reader's directory as the screen takes it.
class directory_taker : public listing_output {
public:
    void begin_file(const char*) override {}
    void header() override {}
    void entry(const listing_entry& e) override {
        c64_directory_entry d{};
        d.name_length = e.raw_length < c64_entry_name_size ? e.raw_length : c64_entry_name_size;
        memcpy(d.name, e.raw_name, d.name_length);
        snprintf(d.type, sizeof d.type, "%s", e.type);
        d.blocks = e.blocks;
        d.closed = !e.disk || e.disk->closed;
        d.locked = e.disk && e.disk->locked;
        entries.push_back(d);
    }
    using listing_output::message;
    void message(const char*, const char*, size_t) override {}
    void totals(archive_kind, const listing_summary&) override {}
    void end_file(archive_kind, int) override {}
    void open_failed(const char*, const char*, const char*, int) override {}
    bool takes_disk_header() const override { return true; }
    bool shows_all() const override { return true; }
    void disk_header(const disk_header_facts& f) override {
        memcpy(dir.header_name, f.raw_name, disk_header_name_size);
        dir.header_name_length = disk_header_name_size;
        const uint8_t tail[] = {f.id[0], f.id[1], f.id_gap, f.dos_type[0], f.dos_type[1]};
        memcpy(dir.header_tail, tail, sizeof tail);
        dir.header_tail_length = sizeof tail;
        dir.has_blocks_free = f.has_blocks_free;
        dir.blocks_free = f.blocks_free;
    }

    c64_directory dir{};
    std::vector<c64_directory_entry> entries;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The C64-style listing's lines are the screen's rows, but for lumbo's own
// lines (the archive's name, the blocks used) and the ID's gap, which the
// drive sends as a blank and the listing shows as stored.
TEST(C64Directory, ExampleDisksShowTheLinesOfTheC64StyleListing) {
    const char* const examples[] = {"disk.d64", "disk.d71", "disk.d81",
                                    "disk.d80", "disk.x64", "disk.g64"};
    for (const char* name : examples) {
        SCOPED_TRACE(name);
        const std::string path = std::string(LUMBO_SOURCE_ROOT) + "/examples/" + name;
        const run_result r = run_lumbo({"-d", "--all", "--unicode", path}, scratch_dir());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> want;
        for (const std::string& line : lines_of(r.out)) {
            if (line.empty() || line.rfind("Archive: ", 0) == 0) continue;
            if (line.size() > 13 && line.compare(line.size() - 13, 13, " BLOCKS USED.") == 0) continue;
            want.push_back(line);
        }
        ASSERT_GT(want.size(), 2u);
        const size_t gap = want[0].find("\xC2\xA0", want[0].rfind('"'));
        ASSERT_NE(gap, std::string::npos);
        want[0].replace(gap, 2, " ");

        const bytes data = read_file(path);
        input in;
        input_from_memory(in, data.data(), data.size());
        directory_taker taker;
        listing_summary summary{};
        const archive_kind kind = probe_kind(in, name);
        ASSERT_EQ(list_directory(in, kind, summary, taker), 0);
        taker.dir.entries = taker.entries.data();
        taker.dir.entry_count = taker.entries.size();
        c64_screen s;
        list_c64_directory(s, taker.dir);
        ASSERT_EQ(s.rows(), want.size() + 2);
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(c64_row_text(s, i, false), want[i]);
        EXPECT_EQ(c64_row_text(s, want.size(), false), "READY.");
    }
}

}  // namespace
