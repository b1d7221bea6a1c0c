// The option --all end to end: a disk's unclosed and locked files, its header
// line and blocks free, the art after a name, in the table, in the C64 style
// and in JSON; and every listing as before without it.
#include <gtest/gtest.h>

#include <string>

#include "cli/options.h"
#include "disk_fixtures.h"
#include "fixtures.h"
#include "listing/sink.h"
#include "support.h"

namespace {

// A disk "PARTY DISK" with ID "PD", DOS type "2A" and 600 blocks free: a
// plain file, an unclosed one, a locked one and one with art after its name.
bytes party_disk() {
    disk_fixture f(drive_1541);
    label_1541_disk(f, "PARTY DISK", "PD", "2A");
    f.chain({{1, 0}}, 101);
    f.chain({{2, 0}, {2, 1}}, 51);
    f.entry({18, 1}, 0, 0x82, {1, 0}, "PLAIN", 1);
    f.entry({18, 1}, 1, 0x02, {2, 0}, "SPLAT", 2);
    f.entry({18, 1}, 2, 0xC1, {1, 0}, "LOCKED", 1);
    f.entry({18, 1}, 3, 0x82, {1, 0}, "CONFIGURE\xA0,8:", 1);
    return f.data;
}

class DiskAll : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        write_file(dir + "/party.d64", party_disk());
        write_file(dir + "/a.t64", make_t64({{"FIRST", 1, 0x0801, 0x1000}}));
    }
    std::string dir;
};

TEST_F(DiskAll, Table) {
    const run_result r = run_lumbo({"--all", "party.d64"}, dir);
    EXPECT_EQ(r.out,
              "Archive: party.d64\n"
              "Disk: \"PARTY DISK\" PD 2A, 600 blocks free\n" +
                  listing_header +
                  "PLAIN             PRG      100     1  Stored      0%     1\n"
                  "SPLAT             *PRG     304     2  Stored      0%     2\n"
                  "LOCKED            SEQ<     100     1  Stored      0%     1\n"
                  "CONFIGURE         PRG      100     1  Stored      0%     1\n" +
                  listing_rule + stored_totals(4, 604, 5, " D64    "));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(DiskAll, C64Style) {
    const run_result r = run_lumbo({"-d", "--all", "party.d64"}, dir);
    EXPECT_EQ(r.out,
              "Archive: party.d64\n\n"
              "0 \"PARTY DISK      \" PD 2A\n"
              "1    \"PLAIN\"            PRG\n"
              "2    \"SPLAT\"           *PRG\n"
              "1    \"LOCKED\"           SEQ<\n"
              "1    \"CONFIGURE\",8:     PRG\n"
              "5 BLOCKS USED.\n"
              "600 BLOCKS FREE.\n");
    EXPECT_EQ(r.status, 0);
}

// Without --all nothing changes: no unclosed file, no marks, no header.
TEST_F(DiskAll, ClassicListingsStay) {
    run_result r = run_lumbo({"party.d64"}, dir);
    EXPECT_EQ(r.out, "Archive: party.d64\n" + listing_header +
                         stored_line("PLAIN", "PRG", 100, 1) + stored_line("LOCKED", "SEQ", 100, 1) +
                         stored_line("CONFIGURE", "PRG", 100, 1) + listing_rule +
                         stored_totals(3, 300, 3, " D64    "));
    r = run_lumbo({"-d", "party.d64"}, dir);
    EXPECT_EQ(r.out,
              "Archive: party.d64\n\n"
              "1    \"PLAIN\"            PRG\n"
              "1    \"LOCKED\"           SEQ\n"
              "1    \"CONFIGURE\"        PRG\n"
              "3 BLOCKS USED.\n");
    // A tape image gains its header line alone with --all: its name, empty
    // here, in the table and padded as a disk's in the C64 style.
    const std::string head = "Archive: a.t64\n";
    const std::string table = run_lumbo({"a.t64"}, dir).out;
    ASSERT_EQ(table.compare(0, head.size(), head), 0) << table;
    EXPECT_EQ(run_lumbo({"--all", "a.t64"}, dir).out,
              head + "Tape: \"\"\n" + table.substr(head.size()));
    const std::string c64 = run_lumbo({"-d", "a.t64"}, dir).out;
    ASSERT_EQ(c64.compare(0, head.size() + 1, head + "\n"), 0) << c64;
    EXPECT_EQ(run_lumbo({"-d", "--all", "a.t64"}, dir).out,
              head + "\n0 \"" + std::string(16, ' ') + "\"\n" + c64.substr(head.size() + 1));
}

TEST_F(DiskAll, Json) {
    const run_result plain = run_lumbo({"--json", "party.d64"}, dir);
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("\"name\": \"LOCKED\", \"raw_name\": \"4c4f434b4544a0a0a0a0a0a0a0a0a0a0\", "
                             "\"type\": \"SEQ\""),
              std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("\"check\": null, \"closed\": true, \"locked\": true, \"geos\": null, "
                             "\"vlir\": null, \"start\": null"),
              std::string::npos)
        << plain.out;
    EXPECT_NE(plain.out.find("\"raw_name\": \"434f4e464947555245a02c383aa0a0a0\""),
              std::string::npos);
    EXPECT_EQ(plain.out.find("SPLAT"), std::string::npos);
    EXPECT_NE(plain.out.find("\"messages\": [], \"disk_name\": \"PARTY DISK\", "
                             "\"disk_raw_name\": \"5041525459204449534ba0a0a0a0a0a0\", "
                             "\"disk_id\": \"PD\", \"dos_type\": \"2A\", \"format_byte\": \"A\", "
                             "\"blocks_free\": 600, \"sector_errors\": [], \"machine\": null"),
              std::string::npos)
        << plain.out;

    const run_result all = run_lumbo({"--json", "--all", "party.d64"}, dir);
    EXPECT_NE(all.out.find("\"name\": \"SPLAT\""), std::string::npos);
    EXPECT_NE(all.out.find("\"type\": \"PRG\", \"length\": 304, \"blocks\": 2, \"method\": \"Stored\", "
                           "\"sf\": 0, \"now\": 2, \"check\": null, \"closed\": false, "
                           "\"locked\": false"),
              std::string::npos)
        << all.out;

    const run_result tape = run_lumbo({"--json", "a.t64"}, dir);
    EXPECT_NE(tape.out.find("\"check\": null, \"closed\": null, \"locked\": null, \"geos\": null, "
                            "\"vlir\": null, \"start\""),
              std::string::npos)
        << tape.out;
    EXPECT_NE(tape.out.find("\"disk_name\": null, \"disk_raw_name\": null, \"disk_id\": null, "
                            "\"dos_type\": null, \"format_byte\": null, \"blocks_free\": null, "
                            "\"sector_errors\": null, \"machine\": null"),
              std::string::npos)
        << tape.out;
}

TEST_F(DiskAll, JsonSectorErrors) {
    bytes d = party_disk();
    bytes errors(683, 0x01);
    errors[d64_offset(2, 1) / 256] = 0x05;
    errors[d64_offset(18, 1) / 256] = 0x0F;
    d.insert(d.end(), errors.begin(), errors.end());
    write_file(dir + "/errors.d64", d);
    // The unclosed file's chain is read with --all only.
    const run_result plain = run_lumbo({"--json", "errors.d64"}, dir);
    EXPECT_NE(plain.out.find("\"sector_errors\": [{\"track\": 18, \"sector\": 1, \"error\": 74}], "),
              std::string::npos)
        << plain.out;
    const run_result all = run_lumbo({"--json", "--all", "errors.d64"}, dir);
    EXPECT_NE(all.out.find("\"sector_errors\": [{\"track\": 2, \"sector\": 1, \"error\": 23}, "
                           "{\"track\": 18, \"sector\": 1, \"error\": 74}], "),
              std::string::npos)
        << all.out;
    // The text listings stay as they were.
    EXPECT_EQ(run_lumbo({"errors.d64"}, dir).out,
              "Archive: errors.d64\n" + run_lumbo({"party.d64"}, dir).out.substr(19));
}

TEST_F(DiskAll, Unicode) {
    const run_result r = run_lumbo({"--all", "--unicode", "-d", "party.d64"}, dir);
    EXPECT_NE(r.out.find("0 \"PARTY DISK      \" PD\u00A02A\n"), std::string::npos) << r.out;
    const run_result json = run_lumbo({"--json", "--unicode=lower", "party.d64"}, dir);
    EXPECT_NE(json.out.find("\"disk_name\": \"party disk\""), std::string::npos) << json.out;
}

TEST_F(DiskAll, OptionInHelp) {
    const run_result r = run_lumbo({"--help"}, dir);
    EXPECT_NE(r.out.find("\n  --all "), std::string::npos);
    const run_result bad = run_lumbo({"--all=1", "party.d64"}, dir);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "lumbo: option '--all' doesn't allow an argument\n"
                       "Try 'lumbo --help' for more information.\n");
}

// The option sets both the record's field and the outputs' flag, wherever
// it stands; without it both stay clear.
TEST(DiskAllOption, ParsedIntoTheRecord) {
    const struct {
        std::vector<std::string> args;
        bool all;
        listing_style style;
    } cases[] = {
        {{"lumbo", "--all", "x.d64"}, true, STYLE_TABLE},
        {{"lumbo", "-d", "x.d64", "--all"}, true, STYLE_C64},
        {{"lumbo", "--json", "--all", "x.d64"}, true, STYLE_JSON},
        {{"lumbo", "-d", "x.d64"}, false, STYLE_C64},
        {{"lumbo", "--", "--all"}, false, STYLE_TABLE},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        run_options options{};
        memory_sink sink;
        EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data(), options, sink), -1);
        EXPECT_EQ(options.all, c.all) << args[1];
        EXPECT_EQ(options.output.show_all, c.all) << args[1];
        EXPECT_EQ(options.output.style, c.style) << args[1];
        ASSERT_EQ(options.files.size(), 1u);
    }
}

}  // namespace
