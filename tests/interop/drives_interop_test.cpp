// The disks of the 1571 as GCR tracks and of the 2040, which no peer writes:
// a G71 made here of a D71 that cc1541 wrote lists as cc1541 lists the D71,
// the real G71 beside the repository as cc1541 lists the D71 of its sectors
// (decoded here), and the real D67 and D40 images as their DOS 1 layout
// says, read here, and with the entries cc1541 reads from their directory.
// Each test is skipped when cc1541 or the sample files are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "fixtures.h"
#include "peer_listing.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// The sample files of one kind beside the repository; empty when absent.
std::vector<std::string> corpus_new_files(const char* kind) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(LUMBO_CORPUS_NEW) / kind, error)) {
        paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The number `pattern` captures on the last line of `text` it matches; -1
// for none.
long number_on_line(const std::string& text, const std::regex& pattern) {
    std::istringstream lines(text);
    std::string line;
    long found = -1;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, pattern)) found = std::stol(m[1]);
    }
    return found;
}

long lumbo_blocks_free(const std::string& dir, const std::string& image) {
    return number_on_line(run_lumbo({"--all", image}, dir).out,
                          std::regex("^Disk: .*, ([0-9]+) blocks free$"));
}

// What cc1541 counts free on the disk (of a copy: cc1541 opens it for writing).
long cc1541_blocks_free(const std::string& dir, const std::string& image) {
    const std::string copy = dir + "/free-copy" + image.substr(image.rfind('.'));
    write_file(copy, read_file(image));
    const std::string listing = dir + "/free-listing";
    run_shell("cc1541 -m '" + copy + "' > '" + listing + "' 2>/dev/null");
    const bytes text = read_file(listing);
    return number_on_line(std::string(text.begin(), text.end()),
                          std::regex("^([0-9]+) blocks free\\.$"));
}

// The listing with the image's name and kind as those of another file.
std::string as_listing_of(std::string out, const std::string& image, const std::string& kind,
                          const std::string& other, const std::string& other_kind) {
    out.replace(out.find(image), image.size(), other);
    const size_t at = out.find(kind);
    if (at != std::string::npos) out.replace(at, kind.size(), other_kind);
    return out;
}

TEST(Interop, G71OfAD71MadeByCc1541ListsAsCc1541ListsTheD71) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const struct {
        const char* name;
        const char* type;
        size_t size;
    } files[] = {{"SMALL", "PRG", 300}, {"NOTES", "SEQ", 1000}, {"BIG", "PRG", 200000},
                 {"AFTER", "USR", 5000}};
    const std::string dir = scratch_dir();
    std::string command = "cd '" + dir + "' && cc1541 -q -n 'TWO SIDES'";
    int k = 0;
    for (const auto& f : files) {
        const std::string host = "f" + std::to_string(k++) + ".bin";
        bytes content(f.size);
        for (size_t i = 0; i < f.size; ++i) content[i] = static_cast<uint8_t>(i * 5 + 1);
        write_file(dir + "/" + host, content);
        command += std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
    }
    ASSERT_EQ(run_shell(command + " disk.d71 >/dev/null 2>&1"), 0) << command;
    const bytes d71 = read_file(dir + "/disk.d71");
    ASSERT_EQ(d71.size(), 349696u);
    // BIG reaches the second side.
    const auto side_two = d71.begin() + static_cast<long>(sector_offset(drive_1571, 36, 0));
    ASSERT_TRUE(std::any_of(side_two, d71.end(), [](uint8_t b) { return b != 0; }));

    const std::vector<shown_entry> theirs = cc1541_entries(dir, dir + "/disk.d71");
    // The header line too: cc1541 leaves the second side's counts at 18/0
    // zero, so the blocks free are the D71's, not cc1541's.
    const run_result plain = run_lumbo({"--all", "disk.d71"}, dir);
    const struct {
        const char* what;
        int sync;
        size_t wrap;
    } variants[] = {{"aligned", 40, 0}, {"shifted, over the ring's end", 43, 1500}};
    for (const auto& v : variants) {
        write_file(dir + "/disk.g71", gcr_image_of(d71, drive_1571, 0, v.sync, v.wrap));
        const run_result r = run_lumbo({"--all", "disk.g71"}, dir);
        EXPECT_EQ(r.err, "") << v.what;
        EXPECT_EQ(r.status, 0) << v.what;
        const std::vector<shown_entry> ours = table_entries(r.out);
        expect_as_cc1541(ours, theirs, v.what);
        ASSERT_EQ(ours.size(), 4u) << v.what;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].length, files[i].size) << v.what << " " << files[i].name;
        }
        EXPECT_EQ(as_listing_of(r.out, "disk.g71", " G71 ", "disk.d71", " D71 "), plain.out)
            << v.what;
    }
}

TEST(Corpus, RealG71ListsAsCc1541ListsTheD71OfItsSectors) {
    const std::vector<std::string> images = corpus_new_files("g71");
    if (images.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS_NEW;
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    for (const std::string& image : images) {
        write_file(dir + "/sectors.d71", image_of_gcr(read_file(image), drive_1571));
        const run_result r = run_lumbo({"--all", image}, dir);
        EXPECT_EQ(r.err, "") << image;
        EXPECT_EQ(r.status, 0) << image;
        EXPECT_NE(r.out.find(" G71 "), std::string::npos) << image;
        expect_as_cc1541(table_entries(r.out), cc1541_entries(dir, dir + "/sectors.d71"), image);
        EXPECT_EQ(lumbo_blocks_free(dir, image), cc1541_blocks_free(dir, dir + "/sectors.d71"))
            << image;
        EXPECT_EQ(as_listing_of(r.out, image, " G71 ", "sectors.d71", " D71 "),
                  run_lumbo({"--all", "sectors.d71"}, dir).out)
            << image;
    }
}

// The length of the chain from track/sector on, on the 2040's layout; 0 when
// it leaves the disk or loops.
unsigned dos1_chain_length(const bytes& image, int track, int sector) {
    std::set<size_t> entered;
    unsigned blocks = 0;
    while (track >= 1 && track <= 35 && sector < sectors_on(drive_2040, track)) {
        const size_t at = sector_offset(drive_2040, track, sector);
        if (at + 256 > image.size() || !entered.insert(at).second) return 0;
        ++blocks;
        if (image[at] == 0) return (blocks - 1) * 254 + (image[at + 1] > 0 ? image[at + 1] - 1u : 0u);
        track = image[at];
        sector = image[at + 1];
    }
    return 0;
}

// The closed entries of the directory from 18/1 on, read by the 2040's
// layout: eight entries of 32 bytes a sector, after its link.
std::vector<shown_entry> dos1_directory(const bytes& image) {
    const char* const types[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    std::vector<shown_entry> entries;
    std::set<size_t> entered;
    int track = 18, sector = 1;
    while (track == 18 && sector < sectors_on(drive_2040, 18)) {
        const size_t at = sector_offset(drive_2040, track, sector);
        if (at + 256 > image.size() || !entered.insert(at).second) break;
        for (size_t k = 0; k < 8; ++k) {
            const uint8_t* e = &image[at + 2 + 32 * k];
            if (!(e[0] & 0x80) || (e[0] & 7) > 4) continue;
            std::string name;
            for (size_t i = 3; i < 19 && e[i] != 0xA0; ++i) name += static_cast<char>(e[i] & 0x7F);
            entries.push_back({name, types[e[0] & 7], dos1_chain_length(image, e[1], e[2]),
                               static_cast<unsigned>(e[28] | e[29] << 8)});
        }
        track = image[at];
        sector = image[at + 1];
    }
    return entries;
}

// The free counts of the BAM at 18/0, the directory's track left out.
long dos1_blocks_free(const bytes& image) {
    long free = 0;
    for (int t = 1; t <= 35; ++t) {
        if (t != 18) free += image[sector_offset(drive_2040, 18, 0) + 4 + 4 * static_cast<size_t>(t - 1)];
    }
    return free;
}

TEST(Corpus, RealD67AndD40ListAsTheirDos1LayoutSays) {
    std::vector<std::string> images = corpus_new_files("d67");
    for (const std::string& d40 : corpus_new_files("d40")) images.push_back(d40);
    if (images.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS_NEW;
    const std::string dir = scratch_dir();
    for (const std::string& image : images) {
        const bytes data = read_file(image);
        ASSERT_EQ(data.size(), 176640u) << image;
        const run_result r = run_lumbo({image}, dir);
        EXPECT_EQ(r.err, "") << image;
        EXPECT_EQ(r.status, 0) << image;
        EXPECT_NE(r.out.find(" D67 "), std::string::npos) << image;
        const std::vector<shown_entry> ours = table_entries(r.out);
        const std::vector<shown_entry> expected = dos1_directory(data);
        ASSERT_EQ(ours.size(), expected.size()) << image;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, expected[i].name) << image;
            EXPECT_EQ(ours[i].type, expected[i].type) << image;
            EXPECT_EQ(ours[i].length, expected[i].length) << image;
            EXPECT_EQ(ours[i].blocks, expected[i].blocks) << image;
        }
        EXPECT_EQ(lumbo_blocks_free(dir, image), dos1_blocks_free(data)) << image;
        // cc1541 reads the directory where a 1541 keeps it, at the same place.
        if (have("cc1541")) expect_as_cc1541(ours, cc1541_entries(dir, image), image);
    }
}

}  // namespace
