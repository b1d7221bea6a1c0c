// LHA archives against lhasa: archives built here at header levels 0, 2
// and 3, and those jlha writes at each level it offers. Skipped where a tool
// is missing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lha_fixtures.h"
#include "peer_listing.h"
#include "support.h"

namespace {

struct member_shown {
    std::string name;
    unsigned length;
};

// A path's last part: lumbo shows a name without the directory that levels
// 1 and 2 keep in an extended header, and a level 0 name field as stored.
std::string file_part(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The members of `lhasa l`, between its two rules: the size in the columns
// 24 to 30, the name from column 52 on.
std::vector<member_shown> lhasa_members(const std::string& dir, const std::string& archive) {
    const std::string listing = dir + "/lhasa-listing";
    EXPECT_EQ(run_shell("cd '" + dir + "' && lhasa l '" + archive + "' > '" + listing + "'"), 0);
    const bytes text = read_file(listing);
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::vector<member_shown> members;
    int rules = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 10, "----------") == 0) {
            ++rules;
        } else if (rules == 1 && line.size() > 51) {
            members.push_back({file_part(line.substr(51)),
                               static_cast<unsigned>(std::stoul(line.substr(23, 7)))});
        }
    }
    return members;
}

void expect_as_lhasa(const std::string& dir, const std::string& archive, size_t count) {
    SCOPED_TRACE(archive);
    const run_result r = run_lumbo({archive}, dir);
    EXPECT_EQ(r.status, 0);
    std::vector<member_shown> ours;
    for (const shown_entry& e : table_entries(r.out)) ours.push_back({file_part(e.name), e.length});
    const std::vector<member_shown> theirs = lhasa_members(dir, archive);
    ASSERT_EQ(theirs.size(), count);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].name, theirs[i].name) << "member " << i;
        EXPECT_EQ(ours[i].length, theirs[i].length) << "member " << i;
    }
}

TEST(LhaInterop, MadeHeadersOfEveryLevelAsLhasaListsThem) {
    if (!have("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    const std::string dir = scratch_dir();
    // Lower case, as lhasa shows the names of a level 0 header.
    const std::vector<std::string> names = {"readme.txt", "game.prg", "t"};
    for (uint8_t level : {0, 2, 3}) {
        bytes archive;
        for (size_t i = 0; i < names.size(); ++i) {
            // Stored members, the last of 3 bytes so that fewer than 86
            // bytes follow its header.
            const uint32_t size = i + 1 < names.size() ? static_cast<uint32_t>(100 * (i + 1)) : 3;
            const lha_member m = {names[i], '0', size, size, 0, level};
            // No common header, whose CRC of the header lhasa would check.
            const bytes header =
                level == 0 ? lha_header(m) : lha_extended_header(m, {{1, names[i]}});
            archive.insert(archive.end(), header.begin(), header.end());
            archive.insert(archive.end(), size, 'x');
        }
        archive.push_back(0);
        const std::string name = "level" + std::to_string(level) + ".lzh";
        write_file(dir + "/" + name, archive);
        expect_as_lhasa(dir, name, names.size());
    }
}

TEST(LhaInterop, JlhaArchivesOfEveryLevelAsLhasaListsThem) {
    if (!have("lhasa")) GTEST_SKIP() << "lhasa is not installed";
    if (!have("jlha")) GTEST_SKIP() << "jlha is not installed";
    const std::string dir = scratch_dir();
    std::string big;
    for (int i = 0; i < 6000; ++i) big += std::to_string(i * 7919 % 1000);
    write_file(dir + "/big.prg", big);
    write_file(dir + "/t.seq", "hello");
    ASSERT_EQ(run_shell("mkdir '" + dir + "/sub'"), 0);
    write_file(dir + "/sub/inner.txt", std::string(300, 'z'));
    for (const char* level : {"0", "1", "2"}) {
        const std::string name = std::string("jlha") + level + ".lzh";
        ASSERT_EQ(run_shell("cd '" + dir + "' && jlha a" + level + " " + name +
                            " big.prg t.seq sub/inner.txt >/dev/null 2>&1"),
                  0);
        expect_as_lhasa(dir, name, 3);
    }
}

}  // namespace
