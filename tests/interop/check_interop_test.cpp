// --check against images that cc1541 writes soundly, each with one fault
// planted: each finds exactly its problem, and the sound image none.
// Skipped without cc1541.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interop/peer_listing.h"
#include "support.h"
#include "zipcode_fixtures.h"

namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// 1541 images: 18/0 holds the BAM, 4 bytes a track from offset 4; the
// first directory sector is 18/1, its first entry's track and sector at 3.
const size_t d64_bam = 357 * 256;
const size_t d64_dir = d64_bam + 256;
const size_t d64_sectors = 683;

size_t d64_slot(unsigned track, unsigned sector) {
    static const unsigned zone_sectors[] = {21, 19, 18, 17};
    size_t slot = 0;
    for (unsigned t = 1; t < track; ++t) slot += zone_sectors[(t >= 18) + (t >= 25) + (t >= 31)];
    return slot + sector;
}

bytes cc1541_disk(const std::string& dir) {
    bytes a(3000), b(600);
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 11 + 3);
    write_file(dir + "/a.bin", a);
    write_file(dir + "/b.bin", b);
    const std::string command = "cd '" + dir +
                                "' && cc1541 -q -n CHECKS -f FIRST -w a.bin -f SECOND -w b.bin "
                                "sound.d64 >/dev/null 2>&1";
    EXPECT_EQ(run_shell(command), 0) << command;
    return read_file(dir + "/sound.d64");
}

struct planted_fault {
    const char* name;
    std::function<void(bytes&)> plant;
    std::vector<std::string> found;             // without --all
    std::vector<std::string> found_with_all;
};

const std::vector<planted_fault>& planted_faults() {
    static const std::vector<planted_fault> faults = {
        {"sound", [](bytes&) {}, {}, {}},
        // The BAM marks FIRST's first sector free, its count agreeing.
        {"bam bit cleared under a file",
         [](bytes& d) {
             const unsigned t = d[d64_dir + 3], s = d[d64_dir + 4];
             d[d64_bam + 4 * t + 1 + s / 8] |= static_cast<uint8_t>(1u << (s % 8));
             ++d[d64_bam + 4 * t];
         },
         {"bam-free-used"},
         {"bam-free-used"}},
        // SECOND points at FIRST's chain; its own sectors are left used.
        {"two entries at one chain",
         [](bytes& d) {
             d[d64_dir + 32 + 3] = d[d64_dir + 3];
             d[d64_dir + 32 + 4] = d[d64_dir + 4];
         },
         {"cross-linked"},
         {"cross-linked", "blocks-differ", "bam-unreached"}},
        {"a free count changed", [](bytes& d) { ++d[d64_bam + 4 * 5]; }, {"bam-count"}, {"bam-count"}},
        // Error bytes after the sectors, one of them telling error 23 for
        // FIRST's first sector.
        {"an error byte set",
         [](bytes& d) {
             const size_t first = d64_slot(d[d64_dir + 3], d[d64_dir + 4]);
             d.resize(d.size() + d64_sectors, 0x01);
             d[d64_sectors * 256 + first] = 0x05;
         },
         {"sector-error"},
         {"sector-error"}},
    };
    return faults;
}

TEST(CheckInterop, EachFaultPlantedInACc1541DiskIsFoundAlone) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    const bytes sound = cc1541_disk(dir);
    ASSERT_EQ(sound.size(), d64_sectors * 256);
    for (const planted_fault& f : planted_faults()) {
        SCOPED_TRACE(f.name);
        bytes image = sound;
        f.plant(image);
        write_file(dir + "/f.d64", image);
        const run_result r = run_lumbo({"--check", "--json", "f.d64"}, dir);
        EXPECT_EQ(problem_names(r.out), f.found) << r.out;
        EXPECT_EQ(r.status, f.found.empty() ? 0 : 4) << r.err;
        EXPECT_EQ(count_of(r.err, "lumbo: f.d64: check: "), f.found.size()) << r.err;
        const run_result all = run_lumbo({"--check", "--all", "--json", "f.d64"}, dir);
        EXPECT_EQ(problem_names(all.out), f.found_with_all) << all.out;
        // The table tells the same lines.
        const run_result table = run_lumbo({"--check", "f.d64"}, dir);
        EXPECT_EQ(table.err, r.err);
        EXPECT_EQ(table.status, r.status);
        // Without --check nothing is told, and JSON names no problems.
        const run_result plain = run_lumbo({"--json", "f.d64"}, dir);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, "");
        EXPECT_NE(plain.out.find("\"problems\": null"), std::string::npos);
    }
}

TEST(CheckInterop, CrossLinkedNamesBothEntries) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    bytes image = cc1541_disk(dir);
    image[d64_dir + 32 + 3] = image[d64_dir + 3];
    image[d64_dir + 32 + 4] = image[d64_dir + 4];
    write_file(dir + "/f.d64", image);
    const run_result r = run_lumbo({"--check", "--json", "f.d64"}, dir);
    // FIRST takes 12 blocks, all of which SECOND's entry now shares.
    const std::string place = "\"track\": " + std::to_string(image[d64_dir + 3]) +
                              ", \"sector\": " + std::to_string(image[d64_dir + 4]);
    EXPECT_NE(r.out.find("{\"check\": \"cross-linked\", \"entry\": \"FIRST\", \"other\": \"SECOND\", " +
                         place + ", \"count\": 12}"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(count_of(r.err, "check: \"FIRST\" and \"SECOND\" share 12 sectors, the first "), 1u)
        << r.err;
}

}  // namespace

namespace fs = std::filesystem;

namespace {

// Whether a peer calls the file damaged: cc1541's validation of a disk
// image (of a copy, which it opens for writing; a six-pack's disk rebuilt
// by the tests' own decoder), cbmconvert's extraction of a T64.
bool peer_calls_damaged(const std::string& path, const std::vector<std::string>& six_pack,
                        const std::string& dir) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string copy = dir + "/peer.d64";
    if (std::find(six_pack.begin(), six_pack.end(), path) != six_pack.end()) {
        std::vector<bytes> parts;
        for (const std::string& part : six_pack) parts.push_back(read_file(part));
        write_file(copy, d64_of_zipsix(parts));
    } else if (ext == ".d64" || ext == ".d71" || ext == ".d81") {
        write_file(copy, read_file(path));
    } else if (ext == ".t64") {
        const std::string log = dir + "/cbmconvert-log";
        fs::create_directories(dir + "/out");
        run_shell("cd '" + dir + "/out' && cbmconvert -v1 -N -t '" + path + "' > '" + log +
                  "' 2>&1");
        const bytes text = read_file(log);
        return std::string(text.begin(), text.end()).find("Truncated") != std::string::npos;
    } else {
        return false;
    }
    const std::string log = dir + "/cc1541-log";
    run_shell("cc1541 -V '" + copy + "' > '" + log + "' 2>&1 < /dev/null");
    const bytes text = read_file(log);
    return std::string(text.begin(), text.end()).find("validation failed") != std::string::npos;
}

std::vector<std::string> files_under(const fs::path& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (fs::recursive_directory_iterator i(folder, error), end; !error && i != end; i.increment(error)) {
        const std::string name = i->path().filename().string();
        if (i->is_regular_file() && name != "MANIFEST.tsv" && name != "README.md") {
            paths.push_back(i->path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A sound file tells no problem; a note is no problem.
void expect_no_problem(const std::string& path, const std::string& dir) {
    SCOPED_TRACE(path);
    const run_result r = run_lumbo({"--check", "--json", path}, dir);
    for (const std::string& name : problem_names(r.out)) EXPECT_EQ(name, "crt-trailing") << r.err;
    EXPECT_NE(r.status, 4) << r.err;
}

TEST(CheckInterop, EveryExampleIsSound) {
    const std::string dir = scratch_dir();
    const std::vector<std::string> examples = files_under(fs::path(LUMBO_SOURCE_ROOT) / "examples");
    ASSERT_FALSE(examples.empty());
    for (const std::string& path : examples) expect_no_problem(path, dir);
}

TEST(CheckInterop, EveryCorpusFileThePeersCallSoundTellsNoProblem) {
    std::vector<std::string> paths = files_under(LUMBO_CORPUS);
    const std::vector<std::string> fresh = files_under(LUMBO_CORPUS_NEW);
    if (paths.empty() && fresh.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS;
    if (!have("cc1541") || !have("cbmconvert")) GTEST_SKIP() << "cc1541 or cbmconvert is missing";
    paths.insert(paths.end(), fresh.begin(), fresh.end());
    std::vector<std::string> six_pack;
    for (const std::string& p : fresh) {
        if (fs::path(p).parent_path().filename() == "zipsix") six_pack.push_back(p);
    }
    const std::string dir = scratch_dir();
    size_t damaged = 0;
    for (const std::string& path : paths) {
        // cc1541 also refuses what is no fault (a format byte of another
        // drive, a directory link it does not follow): its files are left out.
        if (peer_calls_damaged(path, six_pack, dir)) {
            ++damaged;
            continue;
        }
        expect_no_problem(path, dir);
    }
    EXPECT_LT(damaged, paths.size());
}

}  // namespace
