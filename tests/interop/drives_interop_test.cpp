// The disks of the 2040, which no peer writes: the real D67 and D40 images
// beside the repository list as their DOS 1 layout says, read here, and with
// the entries cc1541 reads from their directory. Skipped when the sample
// files are not there.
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
