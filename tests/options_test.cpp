// The command line as a Unix user expects it: long options, their faults in
// GNU wording, and failures to open or write told truly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures.h"
#include "support.h"

namespace {

const std::string try_help = "Try 'lumbo --help' for more information.\n";

class Options : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        write_file(dir + "/a.t64", make_t64({{"FIRST", 1, 0x0801, 0x1000}}));
    }
    std::string dir;
};

TEST_F(Options, HelpAndVersion) {
    run_result r = run_lumbo({"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage:\n   lumbo [-d] filename1[.sda]", 0), 0u) << r.out;
    for (const char* option : {"-d", "-h", "--json", "--unicode[=upper|lower]", "--recursive",
                               "--with-filename", "--all", "--hash", "--jobs=N", "--quiet", "--help",
                               "--version", "--"}) {
        const std::string line = std::string("\n  ") + option;
        EXPECT_TRUE(r.out.find(line + " ") != std::string::npos ||
                    r.out.find(line + ",") != std::string::npos)
            << option;
    }
    // Every kind lumbo reads, the ones of its own and those it unwraps, and
    // the bounds on what it unpacks.
    for (const char* kind : {"ARC", "SDA", "LHA", "Lynx", "Arkive", "T64", "TAP", "CRT", "D64",
                             "D71", "D81", "D80", "D82", "G64", "X64", "NIB", "NBZ", "D1M", "D2M",
                             "D4M", "DNP", "PC64 (.p00 .s00 .u00 .r00 .d00)", "four-packs", "six-packs", "file-packs", "zip",
                             "gzip", "16 MiB for a member held in memory",
                             "256 MiB plus 64 times the named file's\n  size"}) {
        EXPECT_NE(r.out.find(kind), std::string::npos) << kind;
    }
    // Wherever it stands, and nothing is listed.
    EXPECT_EQ(run_lumbo({"a.t64", "--help"}, dir).out, r.out);

    r = run_lumbo({"--version"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "lumbo 2.1\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Options, FaultsInGnuWording) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--foo"}, "lumbo: unrecognized option '--foo'\n"},
        {{"a.t64", "--foo=1"}, "lumbo: unrecognized option '--foo=1'\n"},
        // No abbreviations: a later option never changes an old command line.
        {{"--h"}, "lumbo: unrecognized option '--h'\n"},
        {{"--jso", "a.t64"}, "lumbo: unrecognized option '--jso'\n"},
        {{"--json=yes", "a.t64"}, "lumbo: option '--json' doesn't allow an argument\n"},
        {{"--help=x"}, "lumbo: option '--help' doesn't allow an argument\n"},
        {{"--hash=crc", "a.t64"}, "lumbo: option '--hash' doesn't allow an argument\n"},
        {{"--unicode=x", "a.t64"}, "lumbo: option '--unicode' has an invalid argument 'x'\n"},
        {{"--unicode=", "a.t64"}, "lumbo: option '--unicode' has an invalid argument ''\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_lumbo(c.args, dir);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.err + try_help) << c.args[0];
    }
}

TEST_F(Options, DashDashAndTheOneLetterOptions) {
    write_file(dir + "/-d", make_t64({{"DASH D", 1, 0x0801, 0x0900}}));
    // After "--" every argument is a file, "-d" too.
    run_result r = run_lumbo({"--", "-d"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Archive: -d\n\nName", 0), 0u) << r.out;
    // A long option does not take the first place from "-d".
    r = run_lumbo({"--unicode", "-d", "a.t64"}, dir);
    EXPECT_EQ(r.out, "Archive: a.t64\n\n9    \"FIRST\"            PRG\n9 BLOCKS USED.\n");
    // "-d" later on is a file, as it always was.
    r = run_lumbo({"a.t64", "-d"}, dir);
    EXPECT_NE(r.out.find("Archive: -d\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
    // "--" ends the options only once: a second one is a file name.
    r = run_lumbo({"--", "--"}, dir);
    EXPECT_EQ(r.err, "--.sda: No such file or directory\n");
    EXPECT_EQ(r.status, 2);
    // "-h" keeps its banner and status after a long option.
    r = run_lumbo({"--json", "-h"}, dir);
    EXPECT_EQ(r.out.rfind("lumbo  ver. 2.0  95-01-20\n\nUsage:", 0), 0u);
    EXPECT_EQ(r.status, 1);
}

const std::string banner_and_usage =
    "lumbo  ver. 2.0  95-01-20\n\nUsage:\n"
    "   lumbo [-d] filename1[.sda] [filename2[.sda] [... filenameN[.sda]]]\n"
    "View directory of Commodore 64/128 archive and self-dissolving archive files.\n"
    "Supports ARC230, Lynx, LHA (SFX), T64, D64, X64 and PC64 archive types.\n";

// An empty glob leaves options without a file: the usage says so, as for
// no argument at all; only the classic "-d" alone lists nothing.
TEST_F(Options, NoFileNamesShowTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--json"}, {"--unicode"}, {"--unicode=lower"}, {"--quiet"}, {"--with-filename"},
        {"--all"}, {"--hash"}, {"--"}, {"--jobs", "2"}, {"--jobs=3", "--json"}, {"-d", "--"},
        {"-d", "--json"}, {"/d", "--quiet"}};
    for (const auto& args : cases) {
        const run_result r = run_lumbo(args, dir);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, banner_and_usage) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
    }
    for (const char* alone : {"-d", "/d"}) {
        const run_result r = run_lumbo({alone}, dir);
        EXPECT_EQ(r.status, 0) << alone;
        EXPECT_EQ(r.out + r.err, "") << alone;
    }
}

TEST_F(Options, RecursiveAloneWalksTheCurrentFolder) {
    std::filesystem::create_directories(dir + "/sub");
    write_file(dir + "/sub/b.t64", make_t64({{"SECOND", 1, 0x0801, 0x0900}}));
    const run_result r = run_lumbo({"--recursive", "-d"}, dir);
    EXPECT_EQ(r.status, 0);
    // Named as the walk found them, without a leading "./".
    EXPECT_EQ(r.out, "Archive: a.t64\n\n9    \"FIRST\"            PRG\n9 BLOCKS USED.\n\n"
                     "Archive: sub/b.t64\n\n2    \"SECOND\"           PRG\n2 BLOCKS USED.\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Options, JobsTakesItsArgumentApartOrJoined) {
    const run_result joined = run_lumbo({"--jobs=2", "a.t64", "a.t64"}, dir);
    EXPECT_EQ(joined.status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--jobs", "2", "a.t64", "a.t64"},
          std::vector<std::string>{"a.t64", "--jobs", "2", "a.t64"}}) {
        const run_result r = run_lumbo(args, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, joined.out);
        EXPECT_EQ(r.err, "");
    }
    const struct {
        std::vector<std::string> args;
        std::string err;
    } faults[] = {
        {{"--jobs", "0", "a.t64"}, "lumbo: option '--jobs' has an invalid argument '0'\n"},
        {{"--jobs", "2x", "a.t64"}, "lumbo: option '--jobs' has an invalid argument '2x'\n"},
        // The next argument is the count, whatever it looks like.
        {{"--jobs", "--json", "a.t64"}, "lumbo: option '--jobs' has an invalid argument '--json'\n"},
        {{"a.t64", "--jobs"}, "lumbo: option '--jobs' requires an argument\n"},
        {{"--jobs=", "a.t64"}, "lumbo: option '--jobs' has an invalid argument ''\n"},
    };
    for (const auto& c : faults) {
        const run_result r = run_lumbo(c.args, dir);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[1];
        EXPECT_EQ(r.err, c.err + try_help) << c.args[1];
    }
}

// A faulty long option is told even after a help option, as getopt_long
// reads every option before anything is done.
TEST_F(Options, FaultyLongOptionWinsOverHelp) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-h", "--foo"}, "lumbo: unrecognized option '--foo'\n"},
        {{"-?", "a.t64", "--json=1"}, "lumbo: option '--json' doesn't allow an argument\n"},
        {{"-h", "--jobs"}, "lumbo: option '--jobs' requires an argument\n"},
        {{"--help", "--foo"}, "lumbo: unrecognized option '--foo'\n"},
        {{"--version", "--unicode=x"}, "lumbo: option '--unicode' has an invalid argument 'x'\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_lumbo(c.args, dir);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, c.err + try_help) << c.args[0] << " " << c.args[1];
    }
    // Valid options beside it leave the banner as it was.
    const run_result r = run_lumbo({"-h", "--json", "--jobs", "2"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner_and_usage);
}

TEST_F(Options, HelpTextsThatCannotBeWritten) {
    for (const char* args : {"--help", "--version", "-h", "-? a.t64", ""}) {
        const int status = run_shell("cd '" + dir + "' && '" LUMBO_BINARY "' " + args +
                                     " > /dev/full 2> err.txt");
        EXPECT_EQ(status, 2) << args;
        const bytes err = read_file(dir + "/err.txt");
        EXPECT_EQ(std::string(err.begin(), err.end()),
                  "lumbo: write error: No space left on device\n")
            << args;
    }
}

TEST_F(Options, OpenFailuresToldUnderTheNameGiven) {
    // A loop of links: the name exists, so ".sda" is not tried.
    ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);
    run_result r = run_lumbo({"loop"}, dir);
    EXPECT_EQ(r.err, "loop: Too many levels of symbolic links\n");
    EXPECT_EQ(r.out, "\n");
    EXPECT_EQ(r.status, 2);

    r = run_lumbo({"a.t64/inner"}, dir);
    EXPECT_EQ(r.err, "a.t64/inner: Not a directory\n");

    // Permission denied, as a user without the right to read.
    const std::string secret = dir + "/secret.t64";
    write_file(secret, make_t64({{"HIDDEN", 1, 0x0801, 0x0900}}));
    ASSERT_EQ(chmod(secret.c_str(), 0), 0);
    std::string prefix;
    if (geteuid() == 0) {
        if (run_shell("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv to drop rights";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const int status = run_shell("cd '" + dir + "' && " + prefix + "'" LUMBO_BINARY
                                 "' secret.t64 > out.txt 2> err.txt");
    EXPECT_EQ(status, 2);
    const bytes err = read_file(dir + "/err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "secret.t64: Permission denied\n");
}

TEST_F(Options, WriteFailures) {
    // A full disk: told once, the listing stops, status 2.
    int status = run_shell("cd '" + dir + "' && '" LUMBO_BINARY
                           "' a.t64 a.t64 > /dev/full 2> err.txt");
    EXPECT_EQ(status, 2);
    bytes err = read_file(dir + "/err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "lumbo: write error: No space left on device\n");

    // A closed standard output cannot be written either.
    status = run_shell("cd '" + dir + "' && '" LUMBO_BINARY "' a.t64 >&- 2> err.txt");
    EXPECT_EQ(status, 2);
    err = read_file(dir + "/err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "lumbo: write error: Bad file descriptor\n");

    // A reader that goes away ends lumbo quietly.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += " a.t64";
    status = run_shell("cd '" + dir + "' && '" LUMBO_BINARY "'" + many +
                       " 2> err.txt | head -1 > first.txt");
    EXPECT_EQ(status, 0);
    err = read_file(dir + "/err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "");
    const bytes first = read_file(dir + "/first.txt");
    EXPECT_EQ(std::string(first.begin(), first.end()), "Archive: a.t64\n");
}

}  // namespace

namespace {

// One output style a run: two at once are a usage error, as a malformed
// option is, told before anything is listed.
TEST_F(Options, TwoOutputStylesAreAUsageError) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-d", "--json", "a.t64"}, "lumbo: options '-d' and '--json' ask for two output styles\n"},
        {{"/d", "a.t64", "--csv"}, "lumbo: options '/d' and '--csv' ask for two output styles\n"},
        {{"--json", "--tsv", "a.t64"}, "lumbo: options '--json' and '--tsv' ask for two output styles\n"},
        {{"--tsv", "a.t64", "--csv"}, "lumbo: options '--tsv' and '--csv' ask for two output styles\n"},
        {{"a.t64", "--match"}, "lumbo: option '--match' requires an argument\n"},
        {{"--type"}, "lumbo: option '--type' requires an argument\n"},
        {{"--summary=1", "a.t64"}, "lumbo: option '--summary' doesn't allow an argument\n"},
        {{"--progress=yes", "a.t64"}, "lumbo: option '--progress' doesn't allow an argument\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_lumbo(c.args, dir);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, "") << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, c.err + try_help) << c.args[0] << " " << c.args[1];
    }
    // The same style twice is one style.
    const run_result twice = run_lumbo({"--tsv", "--tsv", "a.t64"}, dir);
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.out, run_lumbo({"--tsv", "a.t64"}, dir).out);
}

// --summary closes every run with the count on standard error, terminal
// or not; a run of a file named and of no entry that passes counts it as
// passed over.
TEST_F(Options, SummaryClosesEveryRun) {
    const run_result plain = run_lumbo({"a.t64"}, dir);
    const run_result r = run_lumbo({"--summary", "a.t64", "missing.t64"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, plain.out + "\n\n");
    EXPECT_NE(r.err.find("missing.t64"), std::string::npos) << r.err;
    const std::string count = "1 files listed, 0 passed over, 1 failed\n";
    ASSERT_GE(r.err.size(), count.size());
    EXPECT_EQ(r.err.substr(r.err.size() - count.size()), count);
    const run_result none = run_lumbo({"--summary", "--match=NO SUCH NAME", "a.t64"}, dir);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "0 files listed, 1 passed over, 0 failed\n");
    // Without it a run of named files closes with no count.
    EXPECT_EQ(run_lumbo({"a.t64", "a.t64"}, dir).err, "");
}

}  // namespace
