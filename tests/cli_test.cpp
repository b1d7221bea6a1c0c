// The driver end to end: options, texts, separators, exit statuses, the
// ".sda" retry, long names and standard input.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "support.h"

namespace {

const char usage_text[] =
    "lumbo  ver. 2.0  95-01-20\n\n"
    "Usage:\n"
    "   lumbo [-d] filename1[.sda] [filename2[.sda] [... filenameN[.sda]]]\n"
    "View directory of Commodore 64/128 archive and self-dissolving archive files.\n"
    "Supports ARC230, Lynx, LHA (SFX), T64, D64, X64 and PC64 archive types.\n";

const char header_text[] =
    "\nName              Type  Length  Blks  Method     SF   Now   Check\n"
    "================  ====  ======  ====  ========  ====  ====  =====\n";
const char rule_text[] =
    "================  ====  ======  ====  ========  ====  ====  =====\n";

// Two entries, version 1.0: the listing every driver test below expects.
bytes sample_t64() {
    return make_t64({{"FIRST", 1, 0x0801, 0x1000}, {"SECOND", 0, 0x1000, 0x114F}});
}

const std::string sample_full =
    std::string(header_text) +
    "FIRST             PRG     2049     9  Stored      0%     9\n"
    "SECOND            SEQ      337     2  Stored      0%     2\n" +
    rule_text + "*total     2              2386    11   T64 1.0    0%    11\n";

const std::string sample_c64 =
    "\n"
    "9    \"FIRST\"            PRG\n"
    "2    \"SECOND\"           SEQ\n"
    "11 BLOCKS USED.\n";

std::string listing(const std::string& name, const std::string& body) {
    return "Archive: " + name + "\n" + body;
}

class Cli : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        write_file(dir + "/a.t64", sample_t64());
    }
    std::string dir;
};

struct option_case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

TEST_F(Cli, OptionTable) {
    const std::string missing_d = "-d.sda: No such file or directory\n";
    const option_case cases[] = {
        {{}, usage_text, "", 1},
        {{"-h"}, usage_text, "", 1},
        {{"-?", "a.t64"}, usage_text, "", 1},
        {{"/h", "a.t64"}, usage_text, "", 1},
        {{"/?"}, usage_text, "", 1},
        {{"-d"}, "", "", 0},
        {{"/d"}, "", "", 0},
        {{"-d", "a.t64"}, listing("a.t64", sample_c64), "", 0},
        {{"/d", "a.t64"}, listing("a.t64", sample_c64), "", 0},
        {{"a.t64"}, listing("a.t64", sample_full), "", 0},
        // Only the whole first argument is an option.
        {{"a.t64", "-d"}, listing("a.t64", sample_full) + "\n\n", missing_d, 2},
        {{"-d", "-d"}, "\n", missing_d, 2},
        {{"-H"}, "\n", "-H.sda: No such file or directory\n", 2},
        {{"-hh"}, "\n", "-hh.sda: No such file or directory\n", 2},
        {{"-dd"}, "\n", "-dd.sda: No such file or directory\n", 2},
        {{"-D"}, "\n", "-D.sda: No such file or directory\n", 2},
        {{"h"}, "\n", "h.sda: No such file or directory\n", 2},
        {{"-d "}, "\n", "-d .sda: No such file or directory\n", 2},
    };
    for (const option_case& c : cases) {
        const run_result r = run_lumbo(c.args, dir);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
        EXPECT_EQ(r.status, c.status) << label;
    }
}

TEST_F(Cli, SeparatorsAndLastFailureStatus) {
    write_file(dir + "/u.bin", std::string(40, 'x'));
    // One empty line between listings, none after the last totals line; an
    // unknown file shows only its archive line.
    run_result r = run_lumbo({"a.t64", "u.bin", "a.t64"}, dir);
    EXPECT_EQ(r.out, listing("a.t64", sample_full) + "\n" + listing("u.bin", "") + "\n" +
                         listing("a.t64", sample_full));
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(r.status, 3);

    // A failed open prints its empty line, also as the last argument; the
    // status is the last failure's even when later files list well.
    r = run_lumbo({"missing", "a.t64", "u.bin", "gone"}, dir);
    EXPECT_EQ(r.out, "\n" + listing("a.t64", sample_full) + "\n" + listing("u.bin", "") +
                         "\n\n");
    EXPECT_EQ(r.err,
              "missing.sda: No such file or directory\n"
              "lumbo: Not a known Commodore archive\n"
              "gone.sda: No such file or directory\n");
    EXPECT_EQ(r.status, 2);

    r = run_lumbo({"gone", "u.bin"}, dir);
    EXPECT_EQ(r.status, 3);
}

TEST_F(Cli, SdaRetry) {
    write_file(dir + "/game.sda", sample_t64());
    const run_result r = run_lumbo({"game", "game.sda"}, dir);
    EXPECT_EQ(r.out, listing("game.sda", sample_full) + "\n" + listing("game.sda", sample_full));
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, LongNamesAreNeverCut) {
    // A path far beyond 75 characters, in a folder whose name shares its
    // first 75 characters with the file's: a cut name would open the folder.
    const std::string deep = std::string(60, 'd') + "/" + std::string(50, 'e');
    std::filesystem::create_directories(dir + "/" + deep);
    write_file(dir + "/" + deep + "/x.t64", sample_t64());
    run_result r = run_lumbo({deep + "/x.t64"}, dir);
    EXPECT_EQ(r.out, listing(deep + "/x.t64", sample_full));
    EXPECT_EQ(r.status, 0);

    // The retry appends ".sda" to the whole name.
    write_file(dir + "/" + deep + "/y.sda", sample_t64());
    r = run_lumbo({deep + "/y"}, dir);
    EXPECT_EQ(r.out, listing(deep + "/y.sda", sample_full));

    const std::string too_long(300, 'l');
    r = run_lumbo({too_long}, dir);
    EXPECT_EQ(r.out, "\n");
    // Too long as given: told under that name, without the retry.
    EXPECT_EQ(r.err, too_long + ": File name too long\n");
    EXPECT_EQ(r.status, 2);

    const std::string beyond_any_path(5000, 'm');
    r = run_lumbo({beyond_any_path}, dir);
    EXPECT_EQ(r.err, beyond_any_path + ": File name too long\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(Cli, StandardInputRedirectedAndPiped) {
    for (input_mode mode : {input_mode::redirect, input_mode::pipe}) {
        run_result r = run_lumbo({"a.t64", "-", "a.t64"}, dir, mode, dir + "/a.t64");
        EXPECT_EQ(r.out, listing("a.t64", sample_full) + "\n" + listing("-", sample_full) +
                             "\n" + listing("a.t64", sample_full));
        EXPECT_EQ(r.status, 0);

        // Standard input can be read once; a second "-" reports it.
        r = run_lumbo({"-d", "-", "-"}, dir, mode, dir + "/a.t64");
        EXPECT_EQ(r.out, listing("-", sample_c64) + "\n\n");
        EXPECT_EQ(r.err, "lumbo: -: standard input has already been read\n");
        EXPECT_EQ(r.status, 2);
    }
    write_file(dir + "/empty", "");
    const run_result r = run_lumbo({"-"}, dir, input_mode::pipe, dir + "/empty");
    EXPECT_EQ(r.out, "Archive: -\n");
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(r.status, 3);
}

TEST_F(Cli, DirectoryIsToldAsAnOpenFailure) {
    std::filesystem::create_directories(dir + "/sub");
    const run_result r = run_lumbo({"sub"}, dir);
    EXPECT_EQ(r.out, "\n");
    EXPECT_EQ(r.err, "sub: Is a directory\n");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
