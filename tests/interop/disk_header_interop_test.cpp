// Disks as cc1541 lists them with everything: the header line, unclosed and
// locked files, the art after a name and blocks free, of disks that cc1541
// and cbmconvert write and of the real disks beside the repository; and the
// lengths of their files against what cbmconvert extracts. Each test is
// skipped when its tool or the sample files are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
    return run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trim_right(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A listing in the C64 style: the header line, the entry lines and blocks
// free, each upper-cased without trailing blanks.
struct c64_listing {
    std::string header;
    std::vector<std::string> entries;
    long blocks_free = -1;
};

// cc1541's listing of a copy of the image (it opens the image for writing),
// without its check of the names' hashes, its reverse-video codes removed.
c64_listing cc1541_listing(const std::string& dir, const std::string& image) {
    const std::string copy = dir + "/cc1541-copy" + image.substr(image.rfind('.'));
    write_file(copy, read_file(image));
    const std::string out = dir + "/cc1541-listing";
    EXPECT_EQ(run_shell("cc1541 -m '" + copy + "' > '" + out + "' 2>/dev/null"), 0) << image;
    const bytes text = read_file(out);
    std::string listing(text.begin(), text.end());
    listing = std::regex_replace(listing, std::regex("\x1b\\[[0-9]*m"), "");
    c64_listing l;
    const std::regex entry("^[0-9]+ +\".*");
    const std::regex free_line("^([0-9]+) blocks free\\.$");
    for (const std::string& line : lines_of(listing)) {
        std::smatch m;
        if (line.rfind("0 \"", 0) == 0 && l.header.empty()) {
            l.header = upper(trim_right(line));
        } else if (!l.header.empty() && std::regex_match(line, entry)) {
            l.entries.push_back(upper(trim_right(line)));
        } else if (std::regex_match(line, m, free_line)) {
            l.blocks_free = std::stol(m[1]);
        }
    }
    return l;
}

c64_listing lumbo_listing(const std::string& dir, const std::string& image) {
    const run_result r = run_lumbo({"-d", "--all", image}, dir);
    EXPECT_EQ(r.status, 0) << image << r.err;
    c64_listing l;
    const std::regex free_line("^([0-9]+) BLOCKS FREE\\.$");
    for (const std::string& line : lines_of(r.out)) {
        std::smatch m;
        if (line.rfind("0 \"", 0) == 0) {
            l.header = trim_right(line);
        } else if (std::regex_match(line, m, free_line)) {
            l.blocks_free = std::stol(m[1]);
        } else if (!line.empty() && isdigit(static_cast<unsigned char>(line[0])) &&
                   line.find('"') != std::string::npos) {
            l.entries.push_back(trim_right(line));
        }
    }
    return l;
}

// Blocks, type and marks of an entry line, the name left out: cc1541 shows
// some PETSCII characters of names its own way.
std::string without_name(const std::string& line) {
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    std::string blocks = line.substr(0, first);
    blocks = trim_right(blocks);
    // The type: the last word, with an unclosed file's "*" before it.
    const size_t type_at = line.find_last_of(" \"*", std::string::npos);
    const size_t star = line.find('*', last == std::string::npos ? 0 : last);
    std::string type = line.substr(type_at + 1);
    if (star != std::string::npos) type = "*" + type;
    return blocks + " " + type;
}

// The blanks after the blocks: cc1541 puts two after a count of four digits.
std::string one_blank_after_blocks(const std::string& line) {
    return std::regex_replace(line, std::regex("^([0-9]+) +"), "$1 ");
}

void expect_as_cc1541(const c64_listing& ours, const c64_listing& theirs, const std::string& what,
                      bool names, bool blocks_free = true) {
    if (names) {
        EXPECT_EQ(ours.header, theirs.header) << what;
    }
    ASSERT_EQ(ours.entries.size(), theirs.entries.size()) << what;
    for (size_t i = 0; i < ours.entries.size(); ++i) {
        if (names) {
            EXPECT_EQ(one_blank_after_blocks(ours.entries[i]),
                      one_blank_after_blocks(theirs.entries[i]))
                << what;
        } else {
            EXPECT_EQ(without_name(ours.entries[i]), without_name(theirs.entries[i])) << what;
        }
    }
    if (blocks_free) {
        EXPECT_EQ(ours.blocks_free, theirs.blocks_free) << what;
    }
    EXPECT_GE(ours.blocks_free, 0) << what;
}

void write_zeros(const std::string& path, size_t size) { write_file(path, bytes(size, 0)); }

TEST(Interop, BlocksFreeOfEmptyAndFullDisksAsCc1541Tells) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    // The whole of each disk in 254-byte blocks, the directory's track aside.
    const struct {
        const char* image;
        size_t capacity;
    } disks[] = {{"disk.d64", 664 * 254}, {"disk.d81", 3160 * 254}};
    for (const auto& d : disks) {
        SCOPED_TRACE(d.image);
        const std::string empty = std::string("empty-") + d.image;
        ASSERT_EQ(run_shell("cd '" + dir + "' && cc1541 -q -n 'EMPTY DISK' -i 'ED 2A' " + empty +
                            " >/dev/null 2>&1"),
                  0);
        const c64_listing ours = lumbo_listing(dir, empty);
        expect_as_cc1541(ours, cc1541_listing(dir, dir + "/" + empty), empty, true);
        EXPECT_GT(ours.blocks_free, 600);

        const std::string full = std::string("full-") + d.image;
        write_zeros(dir + "/big", d.capacity);
        ASSERT_EQ(run_shell("cd '" + dir + "' && cc1541 -q -n 'FULL DISK' -i 'FD 2A' -f big -w big " +
                            full + " >/dev/null 2>&1"),
                  0);
        const c64_listing full_ours = lumbo_listing(dir, full);
        expect_as_cc1541(full_ours, cc1541_listing(dir, dir + "/" + full), full, true);
        EXPECT_EQ(full_ours.blocks_free, 0);
        const run_result json = run_lumbo({"--json", full}, dir);
        EXPECT_NE(json.out.find("\"disk_name\": \"FULL DISK\", "), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"disk_id\": \"FD\", \"dos_type\": \"2A\", "), std::string::npos);
        EXPECT_NE(json.out.find("\"blocks_free\": 0, "), std::string::npos);
    }
}

// cc1541 4.0 writes no free counts for a D71's second side, so its own D71s
// tell the drive nothing there; cbmconvert writes them.
TEST(Interop, BlocksFreeOfD71sMadeByCbmconvertAsCc1541Tells) {
    if (!have("cc1541") || !have("cbmconvert")) GTEST_SKIP() << "cc1541 or cbmconvert is missing";
    const std::string dir = scratch_dir();
    const struct {
        const char* image;
        size_t size;
        long blocks_free;  // the 18 of track 53, which cbmconvert leaves free
    } disks[] = {{"small.d71", 254, 1345}, {"full.d71", 1328 * 254, 18}};
    for (const auto& d : disks) {
        SCOPED_TRACE(d.image);
        write_zeros(dir + "/data.prg", d.size);
        ASSERT_EQ(run_shell("cd '" + dir + "' && cbmconvert -D7 " + d.image +
                            " data.prg >/dev/null 2>&1"),
                  0);
        const c64_listing ours = lumbo_listing(dir, d.image);
        expect_as_cc1541(ours, cc1541_listing(dir, dir + "/" + d.image), d.image, false);
        EXPECT_EQ(ours.blocks_free, d.blocks_free);
    }
}

TEST(Interop, UnclosedLockedAndArtAsCc1541Lists) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    write_zeros(dir + "/a", 3000);
    write_zeros(dir + "/b", 500);
    ASSERT_EQ(run_shell("cd '" + dir + "' && cc1541 -q -n 'MARKS' -i 'MK 2A' -f one -w a -O -f splat "
                        "-w b -P -f locked -w a -O -P -f both -w b -f 'configure#a0,8:' -w b "
                        "marks.d64 >/dev/null 2>&1"),
              0);
    const c64_listing ours = lumbo_listing(dir, "marks.d64");
    expect_as_cc1541(ours, cc1541_listing(dir, dir + "/marks.d64"), "marks.d64", true);
    EXPECT_EQ(ours.entries,
              (std::vector<std::string>{"12   \"ONE\"              PRG", "2    \"SPLAT\"           *PRG",
                                        "12   \"LOCKED\"           PRG<",
                                        "2    \"BOTH\"            *PRG<",
                                        "2    \"CONFIGURE\",8:     PRG"}));
    // The table and JSON give the unclosed files their chains' lengths.
    const run_result table = run_lumbo({"--all", "marks.d64"}, dir);
    EXPECT_NE(table.out.find("SPLAT             *PRG     500     2"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("BOTH              *PRG<    500     2"), std::string::npos) << table.out;
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
        paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The real disks: corpus/ and corpus-new/ beside each other.
std::vector<std::string> real_disks() {
    const fs::path corpus(LUMBO_CORPUS);
    std::vector<std::string> images;
    for (const fs::path& folder : {corpus / "d64", corpus / "d71", corpus / "d81",
                                   corpus.parent_path() / "corpus-new" / "d64"}) {
        const std::vector<std::string> found = files_in(folder);
        images.insert(images.end(), found.begin(), found.end());
    }
    return images;
}

// Whether each free count of a D64's BAM agrees with the bits of its map:
// cc1541 counts the bits, the drive reads the counts.
bool d64_counts_agree(const bytes& image) {
    const size_t bam = 0x16500;
    if (image.size() < bam + 256) return false;
    for (size_t t = 0; t < 35; ++t) {
        const uint8_t* entry = &image[bam + 4 + 4 * t];
        int bits = 0;
        for (int i = 1; i <= 3; ++i) bits += __builtin_popcount(entry[i]);
        if (bits != entry[0]) return false;
    }
    return true;
}

TEST(Corpus, RealDisksWithEverythingAsCc1541ListsThem) {
    const std::vector<std::string> images = real_disks();
    if (images.empty()) GTEST_SKIP() << "no sample files beside " LUMBO_CORPUS;
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    for (const std::string& image : images) {
        const bool d64 = image.size() > 4 && image.substr(image.size() - 4) == ".d64";
        const bool counted = !d64 || d64_counts_agree(read_file(image));
        expect_as_cc1541(lumbo_listing(dir, image), cc1541_listing(dir, image), image, false,
                         counted);
    }
}

// GEOS VLIR files are as long as their records' data; every other file as
// long as cbmconvert extracts it (it writes GEOS files in its own format).
TEST(Corpus, RealGeosDisks) {
    const fs::path folder = fs::path(LUMBO_CORPUS).parent_path() / "corpus-new" / "d64";
    const std::vector<std::string> images = files_in(folder);
    if (images.empty()) GTEST_SKIP() << "no sample files at " << folder;
    const std::string dir = scratch_dir();
    const struct {
        const char* image;
        const char* name;
        const char* line;
    } known[] = {
        {"desktop21en.d64", "DESK TOP", "DESK TOP          USR    28932   118"},
        {"gdesk64v106e.d64", "GeoDesk64_en", "GeoDesk64_en      USR    95218   388"},
    };
    for (const auto& k : known) {
        if (!fs::exists(folder / k.image)) continue;
        const run_result r = run_lumbo({(folder / k.image).string()}, dir);
        EXPECT_NE(r.out.find(k.line), std::string::npos) << k.image << "\n" << r.out;
        EXPECT_EQ(r.status, 0);
        const run_result json = run_lumbo({"--json", (folder / k.image).string()}, dir);
        EXPECT_NE(json.out.find(std::string("\"name\": \"") + k.name + "\""), std::string::npos);
        EXPECT_NE(json.out.find("\"vlir\": true"), std::string::npos);
    }
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    for (const std::string& image : images) {
        const std::string out = dir + "/extracted";
        fs::remove_all(out);
        fs::create_directories(out);
        run_shell("cd '" + out + "' && cbmconvert -v2 -N -d '" + image + "' > ../log 2>&1");
        const bytes log = read_file(dir + "/log");
        std::vector<long> lengths;
        const std::regex writing("^ +Writing ([0-9]+) bytes.*");
        for (const std::string& line : lines_of(std::string(log.begin(), log.end()))) {
            std::smatch m;
            if (std::regex_match(line, m, writing)) lengths.push_back(std::stol(m[1]));
        }
        const run_result json = run_lumbo({"--json", image}, dir);
        const std::regex entry("\"length\": ([0-9]+), .*\"geos\": (null|\"[a-z -]+\")");
        size_t i = 0;
        for (const std::string& line : lines_of(json.out)) {
            std::smatch m;
            if (line.find("\"entry\": ") == std::string::npos) continue;
            ASSERT_TRUE(std::regex_search(line, m, entry)) << line;
            ASSERT_LT(i, lengths.size()) << image;
            if (m[2] == "null") {
                EXPECT_EQ(std::stol(m[1]), lengths[i]) << image << " " << line;
            }
            ++i;
        }
        EXPECT_EQ(i, lengths.size()) << image;
    }
}

}  // namespace
