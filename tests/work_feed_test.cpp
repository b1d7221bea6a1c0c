// The feed of a walk that passes some files by (a catalogue's unchanged
// files): the rest come out whole and in the walk's order, the passed ones
// counted, however many threads ask.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/work_feed.h"
#include "support.h"

namespace fs = std::filesystem;

TEST(WorkFeed, FilesPassedByLeaveTheRestInWalkOrder) {
    const std::string dir = scratch_dir();
    // More folders than a batch takes, and folders larger than one, so
    // that batches span folders and folders span batches.
    std::vector<std::string> all;
    for (int folder = 0; folder < 40; ++folder) {
        const std::string sub = dir + "/tree/f" + std::to_string(100 + folder);
        fs::create_directories(sub);
        for (int file = 0; file < (folder % 3 == 0 ? 700 : 25); ++file) {
            const std::string path = sub + "/n" + std::to_string(1000 + file);
            write_file(path, std::string("x"));
            all.push_back(path);
        }
    }
    // The walk's order: folders and files by their names' bytes.
    std::sort(all.begin(), all.end());
    const auto passes = [](const work_item& item) { return item.path.back() % 3 == 0; };
    std::vector<std::string> kept;
    size_t passed = 0;
    for (const std::string& path : all) {
        if (path.back() % 3 == 0) {
            ++passed;
        } else {
            kept.push_back(path);
        }
    }
    const std::string root = dir + "/tree";
    for (unsigned workers : {1u, 2u, 8u}) {
        work_feed feed({root.c_str()}, true, workers, passes);
        std::vector<std::string> got;
        std::vector<taken_item> batch;
        size_t index = 0;
        while (feed.take(batch)) {
            for (const taken_item& t : batch) {
                EXPECT_EQ(t.index, index++) << workers;
                got.push_back(t.item.path);
            }
        }
        EXPECT_EQ(got, kept) << workers;
        const work_feed::counts c = feed.progress();
        EXPECT_TRUE(c.complete) << workers;
        EXPECT_EQ(c.found, kept.size()) << workers;
        EXPECT_EQ(c.passed_by, passed) << workers;
    }
}
