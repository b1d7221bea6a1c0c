// Messages that name their file: with --with-filename, and always in a
// --recursive walk, "lumbo: FILE: message", FILE as its "Archive:" line shows
// it; without them every message stays as it was. JSON Lines keep their
// messages unchanged.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "support.h"
#include "wrap_fixtures.h"

namespace {

class Messages : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        const std::string truncated = std::string("C64 tape image file") + std::string(20, '\0');
        write_file(dir + "/short.t64", truncated);
        write_file(dir + "/junk.bin", std::string(100, 'x'));
        write_file(dir + "/good.t64", make_t64({{"GOOD", 1, 0x0801, 0x0900}}));
        write_file(dir + "/games.zip",
                   stored_zip({{"inner/short.t64", bytes(truncated.begin(), truncated.end())}}));
        std::filesystem::create_directory(dir + "/folder");
    }
    std::string dir;
};

TEST_F(Messages, NameTheirFileOnlyWhenAsked) {
    const struct {
        std::vector<std::string> args;
        std::string plain, named;
    } cases[] = {
        {{"short.t64"}, "lumbo: Unexpected end of file\n",
         "lumbo: short.t64: Unexpected end of file\n"},
        {{"junk.bin"}, "lumbo: Not a known Commodore archive\n",
         "lumbo: junk.bin: Not a known Commodore archive\n"},
        // Open failures too, under the name tried last.
        {{"missing"}, "missing.sda: No such file or directory\n",
         "lumbo: missing.sda: No such file or directory\n"},
        {{"folder"}, "folder: Is a directory\n", "lumbo: folder: Is a directory\n"},
        // A member under the name of its listing.
        {{"games.zip"}, "lumbo: Unexpected end of file\n",
         "lumbo: games.zip:inner/short.t64: Unexpected end of file\n"},
        // Standard input named twice: the name is said once.
        {{"-", "-"}, "lumbo: -: standard input has already been read\n",
         "lumbo: -: standard input has already been read\n"},
        {{"good.t64", "short.t64", "junk.bin"},
         "lumbo: Unexpected end of file\nlumbo: Not a known Commodore archive\n",
         "lumbo: short.t64: Unexpected end of file\nlumbo: junk.bin: Not a known Commodore archive\n"},
    };
    for (const auto& c : cases) {
        const run_result plain = run_lumbo(c.args, dir, input_mode::redirect, dir + "/good.t64");
        EXPECT_EQ(plain.err, c.plain) << c.args[0];
        std::vector<std::string> args = {"--with-filename"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
            args.push_back(jobs);
            const run_result named = run_lumbo(args, dir, input_mode::redirect, dir + "/good.t64");
            args.pop_back();
            EXPECT_EQ(named.err, c.named) << c.args[0] << " " << jobs;
            // Standard output and the status do not change.
            EXPECT_EQ(named.out, plain.out) << c.args[0];
            EXPECT_EQ(named.status, plain.status) << c.args[0];
        }
    }
}

TEST_F(Messages, AWalkNamesThemAndJsonKeepsItsMessages) {
    std::filesystem::create_directories(dir + "/tree/sub");
    write_file(dir + "/tree/sub/cut.t64", read_file(dir + "/short.t64"));
    std::filesystem::copy_file(dir + "/games.zip", dir + "/tree/games.zip");
    const run_result walk = run_lumbo({"--recursive", "tree"}, dir);
    EXPECT_EQ(walk.err,
              "lumbo: tree/games.zip:inner/short.t64: Unexpected end of file\n"
              "lumbo: tree/sub/cut.t64: Unexpected end of file\n");
    EXPECT_EQ(walk.status, 2);

    const run_result json = run_lumbo({"--json", "--recursive", "tree"}, dir);
    EXPECT_EQ(json.err, walk.err);
    EXPECT_NE(json.out.find("{\"archive\": \"tree/sub/cut.t64\", \"format\": \"t64\""),
              std::string::npos)
        << json.out;
    // The summary's messages belong to it: they do not repeat its name.
    EXPECT_NE(json.out.find("\"messages\": [\"Unexpected end of file\"], \"disk_name\""),
              std::string::npos);
    EXPECT_EQ(json.out.find("\"messages\": [\"lumbo"), std::string::npos);
    const run_result open_failure = run_lumbo({"--json", "--with-filename", "missing"}, dir);
    EXPECT_EQ(open_failure.err, "lumbo: missing.sda: No such file or directory\n");
    EXPECT_NE(open_failure.out.find("\"messages\": [\"missing.sda: No such file or directory\"]"),
              std::string::npos)
        << open_failure.out;
}

}  // namespace
