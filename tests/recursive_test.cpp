// Whole collections: --recursive walks folders in byte order without
// following links to folders, passes over files of no known kind unless
// their names are Commodore files', lists a Zipcode set once, and the output
// is the same for any number of workers; the progress line and the closing
// count appear only on a terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/walk_rule.h"
#include "fixtures.h"
#include "support.h"
#include "terminal.h"
#include "wrap_fixtures.h"

namespace fs = std::filesystem;

namespace {

bytes tape(const std::string& name) {
    return make_t64({{name, 1, 0x0801, 0x0900}});
}

// The archive names of a JSON Lines run's summary records, in order.
std::vector<std::string> summaries(const std::string& json) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = json.find("{\"archive\": \"", at)) != std::string::npos) {
        const size_t end = json.find('\n', at);
        const std::string line = json.substr(at, end - at);
        if (line.find("\"format\": ") != std::string::npos) {
            const size_t start = 13;
            names.push_back(line.substr(start, line.find('"', start) - start));
        }
        at = end;
    }
    return names;
}

class Recursive : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        fs::create_directories(dir + "/tree/b/inner");
        fs::create_directories(dir + "/tree/a");
        fs::create_directories(dir + "/elsewhere");
        write_file(dir + "/tree/b/inner/deep.t64", tape("DEEP"));
        write_file(dir + "/tree/b/one.t64", tape("ONE"));
        write_file(dir + "/tree/B.t64", tape("UPPER"));  // 'B' sorts before 'a'
        write_file(dir + "/tree/a/two.t64", tape("TWO"));
        write_file(dir + "/tree/a/junk.bin", std::string(100, 'x'));
        write_file(dir + "/tree/a/short.t64", std::string("C64 tape image file") + std::string(20, '\0'));
        write_file(dir + "/elsewhere/far.t64", tape("FAR"));
        fs::create_directory_symlink("../elsewhere", dir + "/tree/c-folder-link");
        fs::create_symlink("../elsewhere/far.t64", dir + "/tree/d-file-link.t64");
        ASSERT_EQ(mkfifo((dir + "/tree/e-fifo").c_str(), 0600), 0);
    }
    std::string dir;
};

TEST_F(Recursive, WalkOrderLinksAndPassedOverFiles) {
    const run_result r = run_lumbo({"--recursive", "--json", "tree"}, dir);
    // Depth first, byte order; the link to a folder is not followed, the
    // link to a file is; the FIFO and the junk are passed over in silence.
    const std::vector<std::string> expected = {
        "tree/B.t64", "tree/a/short.t64", "tree/a/two.t64", "tree/b/inner/deep.t64",
        "tree/b/one.t64", "tree/d-file-link.t64"};
    EXPECT_EQ(summaries(r.out), expected);
    // The truncated tape is the only failure; in a walk every message names
    // its file.
    EXPECT_EQ(r.err, "lumbo: tree/a/short.t64: Unexpected end of file\n");
    EXPECT_EQ(r.status, 2);

    // Without --recursive a folder is still "Is a directory"; named files of
    // no known kind keep their message.
    const run_result plain = run_lumbo({"tree", "tree/a/junk.bin"}, dir);
    EXPECT_EQ(plain.err, "tree: Is a directory\nlumbo: Not a known Commodore archive\n");
    EXPECT_EQ(plain.status, 3);

    // Passed-over files change nothing: the text ends with the last totals.
    fs::remove(dir + "/tree/a/short.t64");
    const run_result text = run_lumbo({"--recursive", "tree/a"}, dir);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out.rfind("Archive: tree/a/two.t64\n", 0), 0u) << text.out;
    EXPECT_EQ(text.out.back(), '\n');
    EXPECT_NE(text.out[text.out.size() - 2], '\n');
}

TEST_F(Recursive, UnreadableFolderIsToldAndTheWalkGoesOn) {
    fs::create_directories(dir + "/tree/b/locked");
    write_file(dir + "/tree/b/locked/hidden.t64", tape("HIDDEN"));
    ASSERT_EQ(chmod((dir + "/tree/b/locked").c_str(), 0), 0);
    std::string prefix;
    if (geteuid() == 0) {
        if (run_shell("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv to drop rights";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const int status = run_shell("cd '" + dir + "' && " + prefix + "'" LUMBO_BINARY
                                 "' --recursive --jobs=2 tree/b > out.txt 2> err.txt");
    chmod((dir + "/tree/b/locked").c_str(), 0700);
    EXPECT_EQ(status, 2);
    const bytes err = read_file(dir + "/err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "lumbo: tree/b/locked: Permission denied\n");
    const bytes out = read_file(dir + "/out.txt");
    const std::string text(out.begin(), out.end());
    EXPECT_NE(text.find("Archive: tree/b/one.t64\n"), std::string::npos);
    EXPECT_EQ(text.find("HIDDEN"), std::string::npos);
}

TEST_F(Recursive, SameOutputForAnyNumberOfWorkers) {
    // Failures of every kind: a missing file, a file of no known kind named
    // directly, a truncated file, a damaged disk, standard input twice.
    bytes broken = d64_with_one_file("BROKEN", 2);
    broken[d64_offset(1, 0)] = 50;  // links to a track the disk lacks
    write_file(dir + "/tree/b/broken.d64", broken);
    for (int i = 0; i < 60; ++i) {
        write_file(dir + "/tree/b/many" + std::to_string(i) + ".t64", tape("N" + std::to_string(i)));
    }
    write_file(dir + "/stdin.t64", tape("PIPED"));
    const std::vector<std::string> common = {"--recursive", "missing", "tree", "tree/a/junk.bin",
                                             "-",           "-",       "tree/b/inner"};
    for (const char* style : {"", "--json", "-d"}) {
        std::string first_out, first_err;
        int first_status = 0;
        for (const char* jobs : {"--jobs=1", "--jobs=2", "--jobs=8"}) {
            std::vector<std::string> args = {jobs};
            if (*style == '-' && style[1] == 'd') {
                args.insert(args.end(), {"--recursive", "-d"});
                args.insert(args.end(), common.begin() + 1, common.end());
            } else {
                if (*style) args.push_back(style);
                args.insert(args.end(), common.begin(), common.end());
            }
            const run_result r = run_lumbo(args, dir, input_mode::redirect, dir + "/stdin.t64");
            if (std::string(jobs) == "--jobs=1") {
                first_out = r.out;
                first_err = r.err;
                first_status = r.status;
                EXPECT_NE(r.out.find("N59"), std::string::npos);
                EXPECT_NE(r.out.find("PIPED"), std::string::npos);
                continue;
            }
            EXPECT_EQ(r.out, first_out) << style << " " << jobs;
            EXPECT_EQ(r.err, first_err) << style << " " << jobs;
            EXPECT_EQ(r.status, first_status) << style << " " << jobs;
        }
        EXPECT_EQ(first_status, 2) << style;
    }
}

TEST_F(Recursive, ProgressOnlyOnATerminal) {
    // A FIFO named on the command line holds the run up for a second.
    const std::string slow = dir + "/slow";
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    const std::string feed = "(sleep 1.2; cat '" + dir + "/tree/B.t64' > '" + slow + "') &";
    ASSERT_EQ(run_shell(feed), 0);
    const std::string seen =
        run_on_terminal(dir, {"--jobs=2", "--recursive", "tree/b", "slow"}, terminal_streams::err);
    // The walk is complete long before: the share done and the rate.
    EXPECT_NE(seen.find("\r2/3 66% "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" files/s slow\x1b[K"), std::string::npos) << seen;
    // Erased at the end, then the closing count of a walk.
    EXPECT_NE(seen.find("\r\x1b[K3 files listed, 0 passed over, 0 failed\n"), std::string::npos)
        << seen;

    ASSERT_EQ(run_shell(feed), 0);
    const std::string quiet = run_on_terminal(
        dir, {"--jobs=2", "--quiet", "--recursive", "tree/b", "slow"}, terminal_streams::err);
    EXPECT_EQ(quiet, "");

    // Into a file: neither.
    ASSERT_EQ(run_shell(feed), 0);
    const run_result r = run_lumbo({"--jobs=2", "--recursive", "tree/b", "slow"}, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace

namespace {

// A collection as a collector keeps it: a Zipcode set, a damaged image,
// and files of no Commodore kind that nothing but their size or their
// first bytes could make look like one.
class Collection : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        fs::create_directories(dir + "/tree");
        const std::vector<bytes> parts = zipcode_pack(small_d64(), "ZC");
        for (int k = 0; k < 4; ++k) {
            write_file(dir + "/tree/" + std::to_string(k + 1) + "!set", parts[k]);
        }
        // A disk image cut short.
        bytes cut = small_d64();
        cut.resize(100000);
        write_file(dir + "/tree/game.d64", cut);
        write_file(dir + "/tree/hello", std::string("hello\n"));
        std::string text;
        for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " of a long text\n";
        write_file(dir + "/tree/long.txt", text);
        write_file(dir + "/tree/zeros", bytes(1000, 0));
        // A 1541 image's size, of no known kind.
        bytes noise(174848);
        uint32_t seed = 1;
        for (uint8_t& b : noise) {
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
        write_file(dir + "/tree/noise.bin", noise);
    }
    std::string dir;
};

TEST_F(Collection, OnlyTheSetOnceAndTheDamagedImageAppear) {
    const run_result json = run_lumbo({"--recursive", "--json", "tree"}, dir);
    EXPECT_EQ(summaries(json.out), (std::vector<std::string>{"tree/1!set", "tree/game.d64"}));
    EXPECT_NE(json.out.find("\"format\": \"zipcode\""), std::string::npos) << json.out;
    EXPECT_EQ(json.err, "lumbo: tree/game.d64: Not a known Commodore archive\n");
    EXPECT_EQ(json.status, 3);

    // The same in the table, for any number of workers.
    const run_result one = run_lumbo({"--recursive", "--jobs=1", "tree"}, dir);
    const run_result four = run_lumbo({"--recursive", "--jobs=4", "tree"}, dir);
    EXPECT_EQ(one.out.find("Archive: tree/1!set\n"), 0u) << one.out;
    EXPECT_NE(one.out.find("\nArchive: tree/game.d64\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("Archive: ", 1), one.out.find("Archive: tree/game.d64")) << one.out;
    EXPECT_EQ(four.out, one.out);
    EXPECT_EQ(four.status, 3);

    // Without its first part the set is listed under the first there is.
    fs::remove(dir + "/tree/1!set");
    const run_result rest = run_lumbo({"--recursive", "--json", "tree"}, dir);
    EXPECT_EQ(summaries(rest.out), (std::vector<std::string>{"tree/2!set", "tree/game.d64"}));
    EXPECT_EQ(rest.err,
              "lumbo: tree/2!set: tree/1!set: No such file or directory\n"
              "lumbo: tree/game.d64: Not a known Commodore archive\n");
}

TEST_F(Collection, NamedPartsAndAllListEveryFile) {
    // Named on the command line, each part is the set, as before.
    const run_result named = run_lumbo({"--json", "tree/3!set", "tree/hello"}, dir);
    EXPECT_EQ(summaries(named.out), (std::vector<std::string>{"tree/3!set", "tree/hello"}));
    EXPECT_EQ(named.status, 3);

    // --all: a walk passes over nothing.
    const run_result all = run_lumbo({"--recursive", "--all", "--json", "tree"}, dir);
    const std::vector<std::string> every = {"tree/1!set", "tree/2!set", "tree/3!set",
                                            "tree/4!set", "tree/game.d64", "tree/hello",
                                            "tree/long.txt", "tree/noise.bin", "tree/zeros"};
    EXPECT_EQ(summaries(all.out), every);
    EXPECT_EQ(all.status, 3);
}

TEST_F(Collection, PassedOverPartsAreCountedSo) {
    const std::string seen =
        run_on_terminal(dir, {"--recursive", "tree"}, terminal_streams::err);
    // The three later parts and four files of no Commodore kind.
    EXPECT_NE(seen.find("1 files listed, 7 passed over, 1 failed\n"), std::string::npos) << seen;
}

TEST_F(Collection, WrappersAreListedByWhatTheyHold) {
    fs::create_directories(dir + "/zips");
    bytes notes;
    put_text(notes, "notes\n");
    const bytes tapes = stored_zip({{"a.t64", small_t64()}});
    // A zip cut inside its first member's header.
    write_file(dir + "/zips/broken.zip", bytes(tapes.begin(), tapes.begin() + 20));
    write_file(dir + "/zips/notes.zip", stored_zip({{"notes.txt", notes}}));
    write_file(dir + "/zips/tapes.zip", tapes);
    const run_result r = run_lumbo({"--recursive", "--json", "zips"}, dir);
    // A damaged wrapper is told; one without Commodore files is passed over.
    EXPECT_EQ(summaries(r.out),
              (std::vector<std::string>{"zips/broken.zip", "zips/tapes.zip:a.t64"}));
    EXPECT_EQ(r.err, "lumbo: zips/broken.zip: Truncated ZIP file header\n");
    EXPECT_EQ(r.status, 2);
}

// Texts that libarchive would read as an mtree listing of a file system
// (a first line of one word) are no wrappers: a walk passes them over.
TEST(WalkRule, TextsAreNoMtreeWrappers) {
    const std::string dir = scratch_dir();
    fs::create_directories(dir + "/docs");
    write_file(dir + "/docs/hello", std::string("hello\n"));
    write_file(dir + "/docs/layout", std::string("#mtree\n./a type=file size=10\n"));
    const run_result walk = run_lumbo({"--recursive", "docs"}, dir);
    EXPECT_EQ(walk.out, "");
    EXPECT_EQ(walk.err, "");
    EXPECT_EQ(walk.status, 0);
    const run_result named = run_lumbo({"docs/layout"}, dir);
    EXPECT_EQ(named.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(named.status, 3);
}

// Every packing of Zipcode is listed once in a walk, under its first part
// in byte order: the four-pack's 1!, the six-pack's 1!!, the file-pack's A!
// (before its directory X!).
TEST(WalkSets, EachPackingListedOnce) {
    const std::string dir = scratch_dir();
    fs::create_directories(dir + "/tree");
    const fs::path examples = fs::path(LUMBO_SOURCE_ROOT) / "examples";
    for (const auto& e : fs::directory_iterator(examples)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 2 && name.find('!') != std::string::npos) {
            fs::copy_file(e.path(), dir + "/tree/" + name);
        }
    }
    const run_result r = run_lumbo({"--recursive", "--json", "tree"}, dir);
    EXPECT_EQ(summaries(r.out), (std::vector<std::string>{"tree/1!!sixdemo", "tree/1!zipdemo",
                                                          "tree/a!filedemo"}));
    EXPECT_EQ(r.status, 0) << r.err;
}

// Which names a walk lists as Commodore files whatever their content.
TEST(WalkRule, CommodoreExtensions) {
    const struct {
        const char* path;
        bool listed;
    } cases[] = {
        {"game.d64", true},   {"GAME.D64", true},   {"a/b.T64", true},    {"x.tap", true},
        {"x.crt", true},      {"x.nbz", true},      {"x.LNX", true},      {"x.sfx", true},
        {"x.lzh", true},      {"x.d4m", true},      {"x.dnp", true},      {"x.p00", true},
        {"x.S01", true},      {"x.u99", true},      {"x.r12", true},      {"x.d07", true},
        {"x.p0", false},      {"x.p000", false},    {"x.q00", false},     {"x.txt", false},
        {"x.d64.gz", false},  {"d64", false},       {"dir.d64/file", false}, {"x.", false},
        {"x.zip", false},     {"x.pxx", false},
        {"x.g71", true},      {"x.D67", true},      {"x.d40", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has_commodore_extension(c.path), c.listed) << c.path;
    }
}

}  // namespace
