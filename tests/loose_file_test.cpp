// Loose program files: one entry named by the host file, its type from the
// extension, its length the file's size; a program's load address, end and
// the SYS of its first BASIC line in JSON; content rules first, a Zipcode
// part of such a name still the part; and a walk takes them by their names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "support.h"
#include "wrap_fixtures.h"

namespace {

const std::string examples = std::string(LUMBO_SOURCE_ROOT) + "/examples";

// A BASIC program loaded at `start` whose first line holds `tokens`.
bytes basic(uint16_t start, const std::string& tokens) {
    const uint16_t next = static_cast<uint16_t>(start + 4 + tokens.size() + 1);
    bytes b = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
               static_cast<uint8_t>(next), static_cast<uint8_t>(next >> 8), 10, 0};
    b.insert(b.end(), tokens.begin(), tokens.end());
    for (uint8_t end : {0, 0, 0}) b.push_back(end);
    return b;
}

// The totals line of a listing.
std::string totals_of(const std::string& out) {
    const size_t at = out.find("\n*total");
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// The keys from `start` to `sys`.
std::string json_entry_tail(const run_result& r) {
    const size_t at = r.out.find("\"start\"");
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find(", \"crc32\"", at) - at);
}

class LooseFile : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    std::string dir;
};

TEST_F(LooseFile, ListsAsOneEntryWithAddressesAndSys) {
    const struct {
        const char* what;
        const char* name;
        bytes data;
        const char* line;  // the table's entry line up to its blocks
        const char* json;  // the entry's keys from start to sys
    } cases[] = {
        {"C64 BASIC", "game.prg", basic(0x0801, "\x9e" "2061"),
         "game              PRG       14     1", "\"start\": 2049, \"end\": 2061, \"offset\": null, \"sys\": 2061"},
        {"C128, a blank and a parenthesis first", "Demo.PRG", basic(0x1C01, "\x9e (7181)"),
         "Demo              PRG       17     1", "\"start\": 7169, \"end\": 7184, \"offset\": null, \"sys\": 7181"},
        {"VIC-20 and kin", "v.Prg", basic(0x1001, ":\x9e" "4110"),
         "v                 PRG       15     1", "\"start\": 4097, \"end\": 4110, \"offset\": null, \"sys\": 4110"},
        {"a SYS token in quotes is a character", "q.prg", basic(0x0801, "\x99\"\x9e\":\x9e" "2064"),
         "q                 PRG       19     1", "\"start\": 2049, \"end\": 2066, \"offset\": null, \"sys\": 2064"},
        {"SYS without an address", "n.prg", basic(0x0801, "\x9e" "A"),
         "n                 PRG       11     1", "\"start\": 2049, \"end\": 2058, \"offset\": null, \"sys\": null"},
        {"an address past 16 bits", "big.prg", basic(0x0801, "\x9e" "65536"),
         "big               PRG       15     1", "\"start\": 2049, \"end\": 2062, \"offset\": null, \"sys\": null"},
        {"no BASIC start: no SYS", "code.prg", basic(0xC000, "\x9e" "2061"),
         "code              PRG       14     1", "\"start\": 49152, \"end\": 49164, \"offset\": null, \"sys\": null"},
        {"a program without lines", "empty.prg", {0x01, 0x08, 0x00, 0x00},
         "empty             PRG        4     1", "\"start\": 2049, \"end\": 2051, \"offset\": null, \"sys\": null"},
        {"the load address alone", "two.prg", {0x00, 0xC0},
         "two               PRG        2     1", "\"start\": 49152, \"end\": 49152, \"offset\": null, \"sys\": null"},
        {"254 bytes take one block, 255 two", "full.prg", bytes(255, 0x01),
         "full              PRG      255     2", "\"start\": 257, \"end\": 510, \"offset\": null, \"sys\": null"},
        {"a sequential file has no addresses", "notes.seq", bytes(300, 'A'),
         "notes             SEQ      300     2", "\"start\": null, \"end\": null, \"offset\": null, \"sys\": null"},
        {"an empty one still takes its block", "nothing.SEQ", {},
         "nothing           SEQ        0     1", "\"start\": null, \"end\": null, \"offset\": null, \"sys\": null"},
        {"a user file", "u.usr", bytes(10, 0), "u                 USR       10     1",
         "\"start\": null, \"end\": null, \"offset\": null, \"sys\": null"},
        {"a relative file, the last dot's extension", "data.v2.rel", bytes(10, 0),
         "data.v2           REL       10     1", "\"start\": null, \"end\": null, \"offset\": null, \"sys\": null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir + "/" + c.name, c.data);
        const run_result r = run_lumbo({c.name}, dir);
        EXPECT_NE(r.out.find(std::string("\n") + c.line + "  Stored"), std::string::npos) << r.out;
        EXPECT_NE(totals_of(r.out).find("   PRG "), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        const run_result j = run_lumbo({"--json", c.name}, dir);
        EXPECT_EQ(json_entry_tail(j), c.json) << j.out;
        EXPECT_NE(j.out.find("\"format\": \"prg\", \"kind\": \"PRG\""), std::string::npos);
    }
}

TEST_F(LooseFile, ProgramTooShortIsTold) {
    for (const bytes& data : {bytes{}, bytes{0x01}}) {
        write_file(dir + "/short.prg", data);
        const run_result r = run_lumbo({"short.prg"}, dir);
        EXPECT_EQ(r.err, "lumbo: too short for a program\n") << data.size();
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out.find("short  "), std::string::npos) << r.out;
    }
}

// The name is the host file's, shown as the Archive: line shows it: never
// through a C64 character set, a terminal's controls masked.
TEST_F(LooseFile, HostNameShownAsItsBytes) {
    write_file(dir + "/M\xc3\xbcll.prg", basic(0x0801, "\x9e" "2061"));
    for (const char* charset : {"--unicode", "--unicode=lower"}) {
        const run_result r = run_lumbo({charset, "M\xc3\xbcll.prg"}, dir);
        EXPECT_NE(r.out.find("\nM\xc3\xbcll              PRG"), std::string::npos) << r.out;
    }
    const run_result d = run_lumbo({"-d", "M\xc3\xbcll.prg"}, dir);
    EXPECT_NE(d.out.find("1    \"M\xc3\xbcll\"             PRG"), std::string::npos) << d.out;
    const run_result j = run_lumbo({"--json", "M\xc3\xbcll.prg"}, dir);
    EXPECT_NE(j.out.find("\"name\": \"M\xc3\xbcll\", \"raw_name\": \"4dc3bc6c6c\""), std::string::npos)
        << j.out;
}

// A file of another kind by its content lists as that kind, whatever its name.
TEST_F(LooseFile, ContentRulesFirst) {
    const struct {
        const char* example;
        const char* kind;
    } cases[] = {
        {"sda-c64-a.sda", " C64 "}, {"selfextract.sfx", " LHA "}, {"geodemo.cvt", " CVT "},
        {"tape.t64", " T64 "}, {"disk.d64", " D64 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        write_file(dir + "/x.prg", read_file(examples + "/" + c.example));
        const run_result r = run_lumbo({"x.prg"}, dir);
        EXPECT_NE(totals_of(r.out).find(c.kind), std::string::npos) << r.out;
    }
    // A file of a D64's size whose header is no disk's is a program by its
    // name; under a disk's name it is the damaged disk.
    write_file(dir + "/big.prg", bytes(174848, 0x01));
    EXPECT_NE(run_lumbo({"big.prg"}, dir).out.find("big               PRG   174848   689"),
              std::string::npos);
    write_file(dir + "/big.d64", bytes(174848, 0x01));
    EXPECT_EQ(totals_of(run_lumbo({"big.d64"}, dir).out).find("   PRG "), std::string::npos);
}

// A Zipcode part named as a program is the part: the set lists as a disk.
TEST_F(LooseFile, ZipcodePartStaysThePart) {
    for (char k = '1'; k <= '6'; ++k) {
        const std::string part = std::string(1, k) + "!!sixdemo";
        write_file(dir + "/" + part + ".prg", read_file(examples + "/" + part));
    }
    const run_result r = run_lumbo({"1!!sixdemo.prg"}, dir);
    EXPECT_NE(totals_of(r.out).find("   D64 "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
    const std::vector<packed_file> members = {
        {"1!!sixdemo.prg", read_file(examples + "/1!!sixdemo")},
        {"2!!sixdemo.prg", read_file(examples + "/2!!sixdemo")},
        {"3!!sixdemo.prg", read_file(examples + "/3!!sixdemo")},
        {"4!!sixdemo.prg", read_file(examples + "/4!!sixdemo")},
        {"5!!sixdemo.prg", read_file(examples + "/5!!sixdemo")},
        {"6!!sixdemo.prg", read_file(examples + "/6!!sixdemo")},
        {"games/hello.PRG", basic(0x0801, "\x9e" "2061")},
    };
    write_file(dir + "/set.zip", pack(packing::zip, members));
    const run_result z = run_lumbo({"set.zip"}, dir);
    EXPECT_NE(z.out.find("Archive: set.zip:1!!sixdemo.prg\n"), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("   D64 "), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("Archive: set.zip:games/hello.PRG\n"), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("\nhello             PRG       14"), std::string::npos) << z.out;
    EXPECT_EQ(z.out.find("2!!sixdemo"), std::string::npos) << z.out;
    EXPECT_EQ(z.status, 0);
}

// A walk lists program files by their names, and passes over a file of no
// Commodore name or content.
TEST_F(LooseFile, WalkListsThemByName) {
    std::filesystem::create_directories(dir + "/tree");
    write_file(dir + "/tree/a.prg", basic(0x0801, "\x9e" "2061"));
    write_file(dir + "/tree/b.SEQ", std::string("HELLO"));
    write_file(dir + "/tree/c.txt", std::string("HELLO"));
    const run_result r = run_lumbo({"--recursive", "--quiet", "tree"}, dir);
    EXPECT_NE(r.out.find("Archive: tree/a.prg\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Archive: tree/b.SEQ\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("c.txt"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

}  // namespace
