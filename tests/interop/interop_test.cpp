// Files written by independent tools: D64, D71, D81 and G64 images made by
// cc1541 (and NIB and NBZ images of its D64s), D71 and D81 images, Lynx archives and PC64 containers made by
// cbmconvert, and an Arkive built here that cbmconvert extracts. lumbo must
// list exactly the names, types, lengths and block counts that the tools
// wrote, read or list. Then the real disk images beside the repository,
// against what the tools make of them. Each test is skipped when its tool or
// the sample files are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "disk_fixtures.h"
#include "fixtures.h"
#include "nib_fixtures.h"
#include "peer_listing.h"
#include "support.h"

namespace {

const std::string& rule = listing_rule;
const std::string& header = listing_header;

struct host_file {
    const char* name;  // as the tool writes it into the archive
    const char* type;
    size_t size;
};

const host_file files[] = {
    {"ONE BYTE", "PRG", 1},  {"LOADER", "PRG", 607},  {"GAME", "PRG", 20000},
    {"NOTES", "SEQ", 254},   {"DATA", "USR", 255},    {"LEVEL 1", "PRG", 508},
    {"LEVEL 2", "PRG", 509}, {"HISCORE", "SEQ", 60},  {"MUSIC", "PRG", 4096},
    {"FINALE", "PRG", 1500},
};

std::string totals(unsigned files, unsigned length, unsigned blocks, const char* kind) {
    return stored_totals(files, length, blocks, std::string(kind) + " ");
}

void write_content(const std::string& path, size_t size) {
    bytes content(size);
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + 3);
    write_file(path, content);
}

unsigned rounded_blocks(size_t size) { return static_cast<unsigned>((size + 253) / 254); }

// The listing from the file, and from a pipe unless the type comes from the
// file's name.
void expect_listing(const std::string& dir, const std::string& file, const std::string& body,
                    bool also_piped = true) {
    const run_result r = run_lumbo({file}, dir);
    EXPECT_EQ(r.out, "Archive: " + file + "\n" + body);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (!also_piped) return;
    const run_result piped = run_lumbo({"-"}, dir, input_mode::pipe, dir + "/" + file);
    EXPECT_EQ(piped.out, "Archive: -\n" + body);
    EXPECT_EQ(piped.status, 0);
}

// More files than one directory sector holds.
TEST(Interop, DiskImageMadeByCc1541) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    std::string command = "cd '" + dir + "' && cc1541 -q -n 'TEST DISK' -i 'T1'";
    std::string expected;
    unsigned total_length = 0, total_blocks = 0;
    int k = 0;
    for (const host_file& f : files) {
        const std::string host = "f" + std::to_string(k++) + ".bin";
        write_content(dir + "/" + host, f.size);
        command += std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
        expected += stored_line(f.name, f.type, static_cast<unsigned>(f.size), rounded_blocks(f.size));
        total_length += static_cast<unsigned>(f.size);
        total_blocks += rounded_blocks(f.size);
    }
    ASSERT_EQ(run_shell(command + " disk.d64 >/dev/null"), 0) << command;
    ASSERT_EQ(read_file(dir + "/disk.d64").size(), 174848u);
    expect_listing(dir, "disk.d64",
                   header + expected + rule + totals(10, total_length, total_blocks, " D64   "));
}

// cbmconvert takes the name and type from a host file named name.type.
std::string native_name(const host_file& f) {
    std::string type = f.type;
    for (char& c : type) c = static_cast<char>(c - 'A' + 'a');
    std::string name = f.name;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name + "." + type;
}

TEST(Interop, LynxArchiveMadeByCbmconvert) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    std::string command = "cd '" + dir + "' && cbmconvert -v0 -n -L archive.lnx";
    std::string expected;
    unsigned total_length = 0, total_blocks = 0;
    for (const host_file& f : files) {
        write_content(dir + "/" + native_name(f), f.size);
        command += " '" + native_name(f) + "'";
        expected += stored_line(f.name, f.type, static_cast<unsigned>(f.size), rounded_blocks(f.size));
        total_length += static_cast<unsigned>(f.size);
        total_blocks += rounded_blocks(f.size);
    }
    ASSERT_EQ(run_shell(command + " >/dev/null 2>&1"), 0) << command;
    expect_listing(dir, "archive.lnx",
                   header + expected + rule + totals(10, total_length, total_blocks, "Lynx   "));
}

TEST(Interop, Pc64ContainersMadeByCbmconvert) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    for (const host_file& f : files) {
        // A container shorter than the 32-byte probe is not recognised.
        if (f.size < 32 - 26) continue;
        const std::string host = native_name(f);
        write_content(dir + "/" + host, f.size);
        ASSERT_EQ(run_shell("cd '" + dir + "' && cbmconvert -v0 -n -P '" + host + "' >/dev/null 2>&1"),
                  0);
        // The container is named after the file, with the type letter and 00.
        std::string container = host.substr(0, host.size() - 3);
        for (char& c : container) {
            if (c == ' ') c = '_';
        }
        container += std::string(1, static_cast<char>(f.type[0] - 'A' + 'a')) + "00";
        const unsigned blocks = static_cast<unsigned>(f.size / 254 + 1);
        char kind[8];
        snprintf(kind, sizeof kind, " %c00   ", f.type[0]);
        expect_listing(dir, container,
                       header + stored_line(f.name, f.type, static_cast<unsigned>(f.size), blocks) + rule +
                           totals(1, static_cast<unsigned>(f.size), blocks, kind),
                       false);
    }
}

struct disk_maker {
    const char* what;
    const char* tool;
    const char* image;
    const char* kind;  // the totals line's
    size_t big;        // a file that reaches the far tracks, or 0
    bool native;       // cbmconvert: files named name.type
    const char* option;
};

TEST(Interop, DiskImagesOfEveryDriveThePeersWrite) {
    const disk_maker makers[] = {
        {"cc1541 D64", "cc1541", "disk.d64", " D64", 0, false, ""},
        {"cc1541 D71", "cc1541", "disk.d71", " D71", 200000, false, ""},
        {"cc1541 D81", "cc1541", "disk.d81", " D81", 500000, false, ""},
        {"cbmconvert D71", "cbmconvert", "disk.d71", " D71", 200000, true, "-D7"},
        {"cbmconvert D81", "cbmconvert", "disk.d81", " D81", 500000, true, "-D8"},
    };
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 lists the images and is not installed";
    for (const disk_maker& m : makers) {
        if (!have(m.tool)) {
            ADD_FAILURE() << m.tool << " is not installed";
            continue;
        }
        const std::string dir = scratch_dir();
        std::vector<host_file> written(std::begin(files), std::end(files));
        if (m.big) written.push_back({"BIG", "PRG", m.big});
        std::string command = "cd '" + dir + "' && ";
        command += m.native ? std::string("cbmconvert -v0 -n ") + m.option + " " + m.image
                            : std::string("cc1541 -q -n 'PEER DISK'");
        int k = 0;
        for (const host_file& f : written) {
            const std::string host = m.native ? native_name(f) : "f" + std::to_string(k++) + ".bin";
            write_content(dir + "/" + host, f.size);
            command += m.native ? " '" + host + "'"
                                : std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
        }
        if (!m.native) command += std::string(" ") + m.image;
        ASSERT_EQ(run_shell(command + " >/dev/null 2>&1"), 0) << command;

        const run_result r = run_lumbo({m.image}, dir);
        EXPECT_EQ(r.err, "") << m.what;
        EXPECT_EQ(r.status, 0) << m.what;
        EXPECT_NE(r.out.find(m.kind), std::string::npos) << m.what;
        const std::vector<shown_entry> ours = table_entries(r.out);
        expect_as_cc1541(ours, cc1541_entries(dir, dir + "/" + m.image), m.what);
        ASSERT_EQ(ours.size(), written.size()) << m.what;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, written[i].name) << m.what;
            EXPECT_EQ(ours[i].type, written[i].type) << m.what;
            EXPECT_EQ(ours[i].length, written[i].size) << m.what << " " << written[i].name;
        }
    }
}

// cc1541 writes the GCR tracks of the D64 it makes: the same entries.
TEST(Interop, G64MadeByCc1541ListsAsItsD64) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    std::string command = "cd '" + dir + "' && cc1541 -q -n 'GCR DISK' -g disk.g64";
    int k = 0;
    for (const host_file& f : files) {
        const std::string host = "f" + std::to_string(k++) + ".bin";
        write_content(dir + "/" + host, f.size);
        command += std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
    }
    ASSERT_EQ(run_shell(command + " disk.d64 >/dev/null"), 0) << command;
    const run_result d64 = run_lumbo({"disk.d64"}, dir);
    const run_result g64 = run_lumbo({"disk.g64"}, dir);
    EXPECT_EQ(g64.err, "");
    EXPECT_EQ(g64.status, 0);
    EXPECT_NE(g64.out.find(" G64 "), std::string::npos);
    EXPECT_EQ(table_entries(g64.out).size(), 10u);
    std::string as_d64 = g64.out;
    as_d64.replace(as_d64.find("disk.g64"), 8, "disk.d64");
    as_d64.replace(as_d64.find(" G64 "), 5, " D64 ");
    EXPECT_EQ(as_d64, d64.out);
}

// The tests' tools write the raw track reads of a disk cc1541 made (every
// sector GCR-encoded, each read past one revolution, the tracks without a
// used sector unformatted) and compress them: the entries cc1541 lists from
// the disk, and the listing of the disk itself.
TEST(Interop, NibAndNbzOfDisksMadeByCc1541) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const struct {
        const char* what;
        const char* option;
        size_t image_size;
    } disks[] = {{"35 tracks", "", 174848}, {"40 tracks", " -4", 196608}};
    for (const auto& disk : disks) {
        const std::string dir = scratch_dir();
        std::string command = "cd '" + dir + "' && cc1541 -q -n 'RAW DISK'" + disk.option;
        std::vector<host_file> written(std::begin(files), std::end(files));
        int k = 0;
        for (const host_file& f : written) {
            const std::string host = "f" + std::to_string(k++) + ".bin";
            write_content(dir + "/" + host, f.size);
            command += std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
        }
        if (*disk.option) {
            write_content(dir + "/far.bin", 3000);
            command += " -r 37 -f 'FAR' -w far.bin";
            written.push_back({"FAR", "PRG", 3000});
        }
        ASSERT_EQ(run_shell(command + " disk.d64 >/dev/null 2>&1"), 0) << command;
        const bytes d64 = read_file(dir + "/disk.d64");
        ASSERT_EQ(d64.size(), disk.image_size) << disk.what;
        nib_shape shape;
        for (int t = 1; t <= (*disk.option ? 40 : 35); ++t) {
            const auto from = d64.begin() + static_cast<long>(sector_offset(drive_1541, t, 0));
            const auto to = d64.begin() + static_cast<long>(sector_offset(drive_1541, t + 1, 0));
            if (std::all_of(from, to, [](uint8_t b) { return b == 0; })) shape.unformatted.push_back(t);
        }
        EXPECT_GT(shape.unformatted.size(), 5u) << disk.what;
        const bytes nib = nib_of_d64(d64, shape);
        write_file(dir + "/disk.nib", nib);
        write_file(dir + "/disk.nbz", nbz_of(nib));
        const run_result plain = run_lumbo({"disk.d64"}, dir);
        const std::vector<shown_entry> theirs = cc1541_entries(dir, dir + "/disk.d64");
        for (const char* image : {"disk.nib", "disk.nbz"}) {
            const std::string what = std::string(disk.what) + " " + image;
            const std::string kind = image[6] == 'i' ? " NIB " : " NBZ ";
            const run_result r = run_lumbo({image}, dir);
            EXPECT_EQ(r.err, "") << what;
            EXPECT_EQ(r.status, 0) << what;
            const std::vector<shown_entry> ours = table_entries(r.out);
            expect_as_cc1541(ours, theirs, what);
            ASSERT_EQ(ours.size(), written.size()) << what;
            for (size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(ours[i].length, written[i].size) << what << " " << written[i].name;
            }
            std::string as_d64 = r.out;
            as_d64.replace(as_d64.find(image), 8, "disk.d64");
            ASSERT_NE(as_d64.find(kind), std::string::npos) << what;
            as_d64.replace(as_d64.find(kind), 5, " D64 ");
            EXPECT_EQ(as_d64, plain.out) << what;
        }
    }
}

namespace fs = std::filesystem;

// The sample files of one kind beside the repository; empty when absent.
std::vector<std::string> corpus_files(const char* kind) {
    std::vector<std::string> paths;
    const fs::path folder = fs::path(LUMBO_CORPUS) / kind;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
        paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The lengths cbmconvert writes the entries out with, in directory order;
// -1 for an entry it skips (a partition).
std::vector<long> cbmconvert_lengths(const std::string& dir, const std::string& image) {
    const std::string out = dir + "/extracted";
    fs::create_directories(out);
    const std::string log = dir + "/cbmconvert-log";
    run_shell("cd '" + out + "' && cbmconvert -v2 -N -d '" + image + "' > '" + log + "' 2>&1");
    const bytes text = read_file(log);
    std::istringstream lines(std::string(text.begin(), text.end()));
    const std::regex writing("^ +Writing ([0-9]+) bytes.*");
    std::vector<long> lengths;
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (line.compare(0, 3, "  `") == 0) lengths.push_back(-1);
        if (std::regex_match(line, m, writing) && !lengths.empty()) lengths.back() = std::stol(m[1]);
    }
    return lengths;
}

TEST(Corpus, DiskImagesAsCc1541AndCbmconvertListThem) {
    const std::vector<std::string> d71 = corpus_files("d71"), d81 = corpus_files("d81"),
                                   d64 = corpus_files("d64");
    if (d71.empty() && d81.empty() && d64.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS;
    if (!have("cc1541") || !have("cbmconvert")) GTEST_SKIP() << "cc1541 or cbmconvert is missing";
    const std::string dir = scratch_dir();
    std::vector<std::string> images = d71;
    images.insert(images.end(), d81.begin(), d81.end());
    for (const std::string& image : images) {
        const run_result r = run_lumbo({image}, dir);
        EXPECT_EQ(r.status, 0) << image;
        EXPECT_EQ(r.err, "") << image;
        const std::vector<shown_entry> ours = table_entries(r.out);
        expect_as_cc1541(ours, cc1541_entries(dir, image), image);
        const std::vector<long> lengths = cbmconvert_lengths(dir, image);
        ASSERT_EQ(lengths.size(), ours.size()) << image;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (lengths[i] < 0) {
                // A partition: its sectors' bytes.
                EXPECT_EQ(ours[i].type, "CBM") << image;
                EXPECT_EQ(ours[i].length, ours[i].blocks * 256) << image;
            } else {
                EXPECT_EQ(ours[i].length, static_cast<unsigned>(lengths[i])) << image << " " << i;
            }
        }
    }
    // cc1541 shows some characters of the D64s' names in its own way; the
    // types and blocks are the same.
    for (const std::string& image : d64) {
        const run_result r = run_lumbo({image}, dir);
        EXPECT_EQ(r.status, 0) << image;
        EXPECT_EQ(r.err, "") << image;
        expect_as_cc1541(table_entries(r.out), cc1541_entries(dir, image), image, false);
    }
}

// Neither tool reads an 8250 image: every chain of this filled disk has as
// many blocks as its entry says.
TEST(Corpus, D82ChainsAsLongAsTheirBlocks) {
    const std::vector<std::string> d82 = corpus_files("d82");
    if (d82.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS;
    const std::string dir = scratch_dir();
    for (const std::string& image : d82) {
        const run_result r = run_lumbo({image}, dir);
        EXPECT_EQ(r.status, 0) << image;
        EXPECT_EQ(r.err, "") << image;
        EXPECT_NE(r.out.find(" D82 "), std::string::npos) << image;
        const std::vector<shown_entry> ours = table_entries(r.out);
        EXPECT_FALSE(ours.empty()) << image;
        for (const shown_entry& e : ours) {
            EXPECT_GT(e.length, 254 * (e.blocks - 1)) << e.name;
            EXPECT_LE(e.length, 254 * e.blocks) << e.name;
        }
    }
}

// The D64 that the sectors of the G64 form, decoded here: the same entries.
TEST(Corpus, G64ListsAsTheD64OfItsSectors) {
    const std::vector<std::string> g64 = corpus_files("g64");
    if (g64.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS;
    const std::string dir = scratch_dir();
    for (const std::string& image : g64) {
        write_file(dir + "/sectors.d64", d64_of_g64(read_file(image)));
        const run_result gcr = run_lumbo({image}, dir);
        const run_result sectors = run_lumbo({"sectors.d64"}, dir);
        EXPECT_EQ(gcr.status, 0) << image;
        EXPECT_EQ(gcr.err, "") << image;
        EXPECT_EQ(sectors.status, 0) << image;
        const std::vector<shown_entry> ours = table_entries(gcr.out);
        EXPECT_FALSE(ours.empty()) << image;
        const std::vector<shown_entry> theirs = table_entries(sectors.out);
        ASSERT_EQ(ours.size(), theirs.size()) << image;
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, theirs[i].name) << image;
            EXPECT_EQ(ours[i].type, theirs[i].type) << image;
            EXPECT_EQ(ours[i].length, theirs[i].length) << image;
            EXPECT_EQ(ours[i].blocks, theirs[i].blocks) << image;
        }
    }
}

// The real raw reads beside the repository (a 41-track read of a test disk
// with sectors missing on purpose): listed without a fault, with the entries
// cc1541 lists from the D64 of their sectors, decoded here.
TEST(Corpus, RealNibListsAsCc1541ListsTheD64OfItsSectors) {
    std::vector<std::string> nibs;
    std::error_code error;
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(LUMBO_CORPUS "-new") / "nib", error)) {
        nibs.push_back(e.path().string());
    }
    if (nibs.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS "-new";
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    for (const std::string& image : nibs) {
        const bytes sectors = d64_of_nib(read_file(image));
        write_file(dir + "/sectors.d64", sectors);
        const run_result r = run_lumbo({image}, dir);
        EXPECT_EQ(r.status, 0) << image;
        EXPECT_EQ(r.err, "") << image;
        EXPECT_NE(r.out.find(" NIB "), std::string::npos) << image;
        const std::vector<shown_entry> ours = table_entries(r.out);
        expect_as_cc1541(ours, cc1541_entries(dir, dir + "/sectors.d64"), image);
        const run_result d64 = run_lumbo({"sectors.d64"}, dir);
        EXPECT_EQ(d64.status, 0) << image;
        const std::vector<shown_entry> decoded = table_entries(d64.out);
        ASSERT_EQ(ours.size(), decoded.size()) << image;
        for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i].length, decoded[i].length) << image;
        // errored41.nib is a read of 41 tracks.
        if (image.find("errored41") != std::string::npos) {
            EXPECT_EQ(sectors.size(), 205312u) << image;
        }
    }
}

// Four files of 1000 bytes: cbmconvert writes the last entry's last-block
// line too, and a spare directory block in front of the data.
TEST(Interop, LynxArchiveMadeByCbmconvertCutShort) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    const char* const names[] = {"FIRST", "SECOND", "THIRD", "LAST"};
    std::string command = "cd '" + dir + "' && cbmconvert -v0 -n -L archive.lnx";
    std::string lines;
    for (const char* name : names) {
        const host_file f{name, "PRG", 1000};
        write_content(dir + "/" + native_name(f), f.size);
        command += " '" + native_name(f) + "'";
        lines += stored_line(name, "PRG", 1000, 4);
    }
    ASSERT_EQ(run_shell(command + " >/dev/null 2>&1"), 0) << command;
    const bytes whole = read_file(dir + "/archive.lnx");
    const std::string text(whole.begin(), whole.end());
    expect_listing(dir, "archive.lnx", header + lines + rule + totals(4, 4000, 16, "Lynx   "));

    // The last entry's four lines: name, blocks, type, last block.
    const size_t name_at = text.find("LAST\xa0");
    ASSERT_NE(name_at, std::string::npos);
    size_t line_end[4];
    for (size_t i = 0, from = name_at; i < 4; from = line_end[i++] + 1) {
        line_end[i] = text.find('\r', from);
        ASSERT_NE(line_end[i], std::string::npos);
    }
    const std::string three = lines.substr(0, lines.rfind("LAST"));
    const std::string measured_empty = three + "LAST              PRG        0     4  Stored      0%     4\n" + rule +
                                       "*total     4              3000    13  Lynx      -23%    16\n";
    const struct {
        const char* what;
        size_t size;
        std::string body;
        std::string err;
        int status;
    } cuts[] = {
        // The last length comes from its own line, whatever data is missing.
        {"inside the last file's data", whole.size() - 500, header + lines + rule +
                                                            totals(4, 4000, 16, "Lynx   "),
         "", 0},
        // Without the line the length is measured, and the file is too short.
        {"behind the last type line", line_end[2] + 1, header + measured_empty,
         "lumbo: Unexpected end of file\n", 2},
        {"inside the last block line", line_end[3] - 2, header + measured_empty,
         "lumbo: Unexpected end of file\n", 2},
        {"inside the last name", name_at + 2,
         header + three + rule + totals(3, 3000, 12, "Lynx   "),
         "lumbo: Unexpected end of file\n", 2},
    };
    for (const auto& cut : cuts) {
        write_file(dir + "/cut.lnx", bytes(whole.begin(), whole.begin() + static_cast<long>(cut.size)));
        const run_result r = run_lumbo({"cut.lnx"}, dir);
        EXPECT_EQ(r.out, "Archive: cut.lnx\n" + cut.body) << cut.what;
        EXPECT_EQ(r.err, cut.err) << cut.what;
        EXPECT_EQ(r.status, cut.status) << cut.what;
    }
}

// The name (cut at its padding) and the length of a PC64 container's file.
std::pair<std::string, size_t> container_file(const std::string& path) {
    const bytes b = read_file(path);
    if (b.size() < 26) return {"", 0};
    std::string name;
    for (size_t i = 8; i < 24 && b[i] != 0 && b[i] != 0xA0; ++i) name += static_cast<char>(b[i]);
    return {name, b.size() - 26};
}

// cbmconvert cannot write an Arkive, so the test builds one from known files,
// lists it, and has cbmconvert extract it into PC64 containers, whose headers
// and sizes tell the names and lengths it read. The REL file comes last:
// cbmconvert loses its place in the archive behind one.
TEST(Interop, ArkiveExtractedByCbmconvert) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::vector<ark_file> ark_files = {
        {"ONE BYTE", 0x82, 1},  {"LOADER", 0x82, 607}, {"GAME", 0x82, 20000},
        {"NOTES", 0x81, 254},   {"DATA", 0x83, 255},   {"LEVEL 1", 0x82, 508},
        {"SCRATCH", 0x80, 509}, {"HISCORE", 0x81, 60}, {"RECORDS", 0x84, 1000},
    };
    const char* const types[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    const std::string dir = scratch_dir();
    write_file(dir + "/archive.ark", make_ark(ark_files));
    std::string lines;
    unsigned total_length = 0, total_blocks = 0;
    std::vector<std::pair<std::string, size_t>> expected;
    for (const ark_file& f : ark_files) {
        lines += stored_line(f.name, types[f.type & 7], static_cast<unsigned>(f.length),
                             ark_blocks(f));
        total_length += static_cast<unsigned>(f.length);
        total_blocks += ark_blocks(f);
        expected.emplace_back(f.name, f.length);
    }
    expect_listing(dir, "archive.ark",
                   header + lines + rule +
                       totals(static_cast<unsigned>(ark_files.size()), total_length, total_blocks,
                              " ARK   "));

    const std::string out = dir + "/extracted";
    std::filesystem::create_directory(out);
    ASSERT_EQ(run_shell("cd '" + out + "' && cbmconvert -v0 -P -k ../archive.ark >/dev/null 2>&1"), 0);
    std::vector<std::pair<std::string, size_t>> extracted;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        extracted.push_back(container_file(entry.path().string()));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(extracted.begin(), extracted.end());
    EXPECT_EQ(extracted, expected);
}

}  // namespace
