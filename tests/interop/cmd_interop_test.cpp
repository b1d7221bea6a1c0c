// CMD FD images whose 1541, 1571 and 1581 partitions cc1541 wrote: each
// partition's listing against cc1541's listing of the same partition cut
// out as a D64, D71 or D81, and the same for the real FD2000 images beside
// the repository. Skipped without cc1541 or the sample files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cmd_fixtures.h"
#include "peer_listing.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// lumbo's listings by their names, each the text after its "Archive:" line.
std::map<std::string, std::string> listings_of(const std::string& out) {
    std::map<std::string, std::string> listings;
    std::istringstream lines(out);
    std::string line, name;
    while (std::getline(lines, line)) {
        if (line.compare(0, 9, "Archive: ") == 0) {
            name = line.substr(9);
            listings[name];
        } else if (!name.empty()) {
            listings[name] += line + "\n";
        }
    }
    // The empty line between two listings belongs to neither.
    for (auto& l : listings) {
        if (l.second.size() >= 2 && l.second.compare(l.second.size() - 2, 2, "\n\n") == 0) {
            l.second.pop_back();
        }
    }
    return listings;
}

// The partition cut out of the image as a disk image of its drive, listed
// by cc1541 and by lumbo, against lumbo's listing of the partition.
void expect_as_cut_out(const std::string& dir, const bytes& image, size_t start, size_t size,
                       const std::string& suffix, const std::string& listed) {
    const std::string cut = dir + "/cut." + suffix;
    write_file(cut, bytes(image.begin() + static_cast<long>(start),
                          image.begin() + static_cast<long>(start + size)));
    expect_as_cc1541(table_entries(listed), cc1541_entries(dir, cut), cut);
    // The cut-out lists as the partition did, but for its name.
    const run_result alone = run_lumbo({"cut." + suffix}, dir);
    EXPECT_EQ(alone.out, "Archive: cut." + suffix + "\n" + listed);
}

struct peer_file {
    const char* name;
    const char* type;
    size_t size;
};

const peer_file peer_files[] = {
    {"ONE BYTE", "PRG", 1},  {"LOADER", "PRG", 607}, {"NOTES", "SEQ", 254},
    {"DATA", "USR", 255},    {"LEVEL 1", "PRG", 508}, {"MUSIC", "PRG", 4096},
};

// A disk image that cc1541 writes with the files and, for the larger
// drives, one that reaches their far tracks.
bytes cc1541_image(const std::string& dir, const std::string& suffix, size_t big) {
    std::string command = "cd '" + dir + "' && cc1541 -q -n 'PART " + suffix + "'";
    std::vector<peer_file> files(std::begin(peer_files), std::end(peer_files));
    if (big) files.push_back({"BIG", "PRG", big});
    int k = 0;
    for (const peer_file& f : files) {
        const std::string host = "f" + std::to_string(k++) + ".bin";
        bytes content(f.size);
        for (size_t i = 0; i < f.size; ++i) content[i] = static_cast<uint8_t>(i * 13 + 5);
        write_file(dir + "/" + host, content);
        command += std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
    }
    const std::string image = "made." + suffix;
    EXPECT_EQ(run_shell(command + " " + image + " >/dev/null 2>&1"), 0) << command;
    return read_file(dir + "/" + image);
}

TEST(CmdInterop, EveryDiskPartitionListsAsCc1541ListsItCutOut) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    const bytes d64 = cc1541_image(dir, "d64", 0);
    const bytes d71 = cc1541_image(dir, "d71", 200000);
    const bytes d81 = cc1541_image(dir, "d81", 500000);
    ASSERT_EQ(d64.size(), 174848u);
    ASSERT_EQ(d71.size(), 349696u);
    ASSERT_EQ(d81.size(), 819200u);
    native_fixture native(1);
    for (const cmd_shape_fixture* shape : {&cmd_d2m, &cmd_d4m}) {
        SCOPED_TRACE(shape->suffix);
        // The native partition first, so that no disk partition is at 0.
        const std::vector<cmd_part_fixture> parts = {
            {cmd_type_native, "NATIVE", native.data},
            {cmd_type_1581, "EIGHTY-ONE", d81},
            {cmd_type_1541, "FORTY-ONE", d64},
            {cmd_type_1571, "SEVENTY-ONE", d71},
        };
        std::vector<size_t> where;
        const bytes image = make_cmd_image(*shape, parts, &where);
        const std::string name = std::string("fd.") + shape->suffix;
        write_file(dir + "/" + name, image);
        const run_result r = run_lumbo({name}, dir);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        const std::map<std::string, std::string> listings = listings_of(r.out);
        ASSERT_EQ(listings.size(), 4u);
        for (size_t k = 1; k < parts.size(); ++k) {
            SCOPED_TRACE(parts[k].name);
            const auto found = listings.find(name + ":" + parts[k].name);
            ASSERT_NE(found, listings.end());
            const char* suffix = k == 1 ? "d81" : k == 2 ? "d64" : "d71";
            EXPECT_EQ(table_entries(found->second).size(), k == 2 ? 6u : 7u);
            expect_as_cut_out(dir, image, where[k], parts[k].image.size(), suffix, found->second);
        }
    }
}

TEST(CmdInterop, RealFd2000PartitionsListAsCc1541ListsThemCutOut) {
    const fs::path folder = fs::path(LUMBO_CORPUS).string() + "-new/d2m";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample files at " << folder;
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    size_t disks = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        SCOPED_TRACE(e.path().filename().string());
        const bytes image = read_file(e.path().string());
        ASSERT_EQ(image.size(), cmd_d2m.size);
        const run_result r = run_lumbo({e.path().string()}, scratch_dir());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::map<std::string, std::string> listings = listings_of(r.out);
        // The table read here, by its own offsets.
        for (int k = 1; k < 32; ++k) {
            const uint8_t* slot = &image[cmd_slot_offset(cmd_d2m, k)];
            const char* suffix = slot[2] == cmd_type_1541   ? "d64"
                                 : slot[2] == cmd_type_1571 ? "d71"
                                 : slot[2] == cmd_type_1581 ? "d81"
                                                            : nullptr;
            if (!suffix) continue;
            std::string part_name;
            for (int i = 0; i < 16 && slot[5 + i] != 0xA0; ++i) part_name += static_cast<char>(slot[5 + i]);
            const size_t start = (size_t{slot[21]} << 16 | size_t{slot[22]} << 8 | slot[23]) * 512;
            const size_t size = slot[2] == cmd_type_1541 ? 174848 : slot[2] == cmd_type_1571 ? 349696 : 819200;
            const auto found = listings.find(e.path().string() + ":" + part_name);
            ASSERT_NE(found, listings.end()) << part_name;
            expect_as_cut_out(scratch_dir(), image, start, size, suffix, found->second);
            ++disks;
        }
    }
    EXPECT_GE(disks, 1u);
}

}  // namespace
