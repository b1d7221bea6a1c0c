// Zipcode six-packs and file-packs against the peers: a six-pack made here
// of a disk cc1541 wrote lists as that disk; the real six-pack beside the
// repository rebuilds a disk whose directory cc1541 lists; the real
// file-pack's lengths are those of the files its parts hold, decoded here.
// Each test is skipped when its tool or the sample files are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "peer_listing.h"
#include "support.h"
#include "zipcode_fixtures.h"

namespace fs = std::filesystem;

namespace {

// The real files of one kind beside the repository, in name order; empty
// when they are not there.
std::vector<std::string> new_corpus_files(const char* kind) {
    std::vector<std::string> paths;
    const fs::path folder = fs::path(std::string(LUMBO_CORPUS) + "-new") / kind;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
        paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The listing without its "Archive:" line.
std::string body_of(const std::string& out) {
    return out.substr(out.find('\n'));
}

TEST(Interop, SixPackOfADiskMadeByCc1541ListsAsTheDisk) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    for (int tracks : {35, 40}) {
        SCOPED_TRACE(tracks);
        const std::string dir = scratch_dir();
        std::string command = "cd '" + dir + "' && cc1541 -q -n 'SIX PACK' -i 'SP'";
        if (tracks == 40) command += " -4";
        const size_t sizes[] = {1, 300, 12000, 40000, 90000};
        for (size_t k = 0; k < sizeof sizes / sizeof sizes[0]; ++k) {
            const std::string host = "f" + std::to_string(k) + ".bin";
            bytes content(sizes[k]);
            for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + k);
            write_file(dir + "/" + host, content);
            command += " -f 'FILE " + std::to_string(k) + "' -w " + host;
        }
        ASSERT_EQ(run_shell(command + " disk.d64 >/dev/null"), 0) << command;
        const bytes disk = read_file(dir + "/disk.d64");
        ASSERT_EQ(disk.size(), tracks == 40 ? 196608u : 174848u);
        const std::vector<bytes> parts = zipsix_pack(disk, tracks);
        for (int k = 0; k < 6; ++k) {
            write_file(dir + "/" + std::to_string(k + 1) + "!!disk", parts[static_cast<size_t>(k)]);
        }
        const run_result as_disk = run_lumbo({"disk.d64"}, dir);
        const run_result six = run_lumbo({"3!!disk"}, dir);
        EXPECT_EQ(body_of(six.out), body_of(as_disk.out));
        EXPECT_EQ(six.err, "");
        EXPECT_EQ(six.status, 0);
        const std::vector<shown_entry> ours = table_entries(six.out);
        EXPECT_EQ(ours.size(), 5u);
        expect_as_cc1541(ours, cc1541_entries(dir, dir + "/disk.d64"), "six-pack");
    }
}

TEST(Corpus, SixPackRebuildsTheDiskCc1541Lists) {
    const std::vector<std::string> paths = new_corpus_files("zipsix");
    if (paths.size() != 6) GTEST_SKIP() << "no six-pack at " LUMBO_CORPUS "-new";
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    std::vector<bytes> parts;
    for (const std::string& path : paths) parts.push_back(read_file(path));
    const std::string dir = scratch_dir();
    const bytes disk = d64_of_zipsix(parts);
    ASSERT_EQ(disk.size(), 196608u) << "a 40-track disk";
    write_file(dir + "/rebuilt.d64", disk);
    const std::vector<shown_entry> theirs = cc1541_entries(dir, dir + "/rebuilt.d64");
    unsigned used = 0;
    for (const shown_entry& e : theirs) used += e.blocks;
    EXPECT_EQ(used, 67u);
    const run_result rebuilt = run_lumbo({"rebuilt.d64"}, dir);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const run_result r = run_lumbo({path}, dir);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(body_of(r.out), body_of(rebuilt.out));
        expect_as_cc1541(table_entries(r.out), theirs, path);
        EXPECT_NE(r.out.find("    67   D64 "), std::string::npos) << r.out;
    }
}

TEST(Corpus, FilePackListsTheLengthsItsPartsHold) {
    const std::vector<std::string> paths = new_corpus_files("zipfile");
    if (paths.size() != 4) GTEST_SKIP() << "no file-pack at " LUMBO_CORPUS "-new";
    // a!, b!, c! and x! in name order.
    std::vector<bytes> parts;
    for (size_t k = 0; k < 3; ++k) parts.push_back(read_file(paths[k]));
    const std::vector<bytes> files = zipfile_unpack(parts);
    ASSERT_EQ(files.size(), 5u);
    const unsigned directory_blocks[] = {31, 80, 80, 86, 86};
    for (size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ((files[k].size() + 253) / 254, directory_blocks[k]) << "file " << k;
    }
    const std::string dir = scratch_dir();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const run_result r = run_lumbo({path}, dir);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        const std::vector<shown_entry> ours = table_entries(r.out);
        ASSERT_EQ(ours.size(), 5u) << r.out;
        for (size_t k = 0; k < ours.size(); ++k) {
            EXPECT_EQ(ours[k].type, "PRG");
            EXPECT_EQ(ours[k].length, files[k].size()) << ours[k].name;
            EXPECT_EQ(ours[k].blocks, directory_blocks[k]) << ours[k].name;
        }
        EXPECT_EQ(ours[0].name, "NOTE TO COLOR-X");
        EXPECT_NE(r.out.find("   363  ZIPF "), std::string::npos) << r.out;
    }
}

}  // namespace
