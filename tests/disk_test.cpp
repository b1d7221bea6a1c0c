// Disk images: sector addressing, block-chain lengths, the directory walk
// and its failures in process; detection by size, listings from a file and
// a pipe, end to end.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/disk_geometry.h"
#include "formats/disk_sectors.h"
#include "formats/readers.h"
#include "disk_fixtures.h"
#include "fixtures.h"
#include "support.h"
#include "recording_output.h"
#include "unit_io.h"

namespace {

// Addressing of the fixtures, independent of the reader's table.
size_t at(int track, int sector) { return d64_offset(track, sector); }

size_t image_size(int tracks) { return at(tracks + 1, 0); }

// A formatted disk whose directory is the empty sector 18/1.
bytes blank_disk(int tracks = 35) {
    bytes d(image_size(tracks));
    d[at(18, 0) + 0] = 18;
    d[at(18, 0) + 1] = 1;
    d[at(18, 0) + 2] = 0x41;
    d[at(18, 1) + 1] = 0xFF;
    return d;
}

void set_link(bytes& d, ts sector, ts next) {
    d[at(sector.first, sector.second)] = static_cast<uint8_t>(next.first);
    d[at(sector.first, sector.second) + 1] = static_cast<uint8_t>(next.second);
}

// Links the sectors in order; the last one ends with link sector byte `last`.
void put_chain(bytes& d, const std::vector<ts>& chain, uint8_t last) {
    for (size_t i = 0; i + 1 < chain.size(); ++i) set_link(d, chain[i], chain[i + 1]);
    set_link(d, chain.back(), {0, last});
}

// Entry k of the directory sector; `name` is the raw bytes, padded with 0xA0.
void put_entry(bytes& d, ts dir, int k, uint8_t type, ts first, const std::string& name,
               uint16_t blocks) {
    write_dir_entry(&d[at(dir.first, dir.second)], k, type, first, name, blocks);
}

bytes as_x64(const bytes& d64, uint8_t major = 1, uint8_t minor = 2, uint8_t device = 0) {
    bytes x = {0x43, 0x15, 0x41, 0x64, major, minor, device, 35};
    x.resize(64);
    x.insert(x.end(), d64.begin(), d64.end());
    return x;
}

// The sectors of the tracks from `first` to `last` in file order, track 18
// left out.
std::vector<ts> sectors_of(int first, int last) {
    std::vector<ts> out;
    for (int t = first; t <= last; ++t) {
        if (t == 18) continue;
        for (int s = 0; s < d64_sectors_on(t); ++s) out.push_back({t, s});
    }
    return out;
}

using listed = recorded_entry;

struct read_result {
    int status;
    listing_summary summary;
    std::vector<listed> entries;
    std::string err;
};

// Runs the reader in process on the image, written to `path`.
read_result read_image(const std::string& path, const bytes& image, archive_kind kind) {
    write_file(path, image);
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    read_result r{};
    if (!f) return r;
    r.summary.files = 999;  // the reader must zero it
    recording_output out;
    r.status = read_disk_dir(*input_of(f), kind, r.summary, out);
    r.err = out.messages;
    fclose(f);
    for (const recorded_entry& e : out.entries) {
        EXPECT_EQ(e.method, "Stored");
        EXPECT_EQ(e.sf, 0);
        EXPECT_EQ(e.now, e.blocks);
        EXPECT_EQ(e.check, -1);
    }
    r.entries = out.entries;
    return r;
}

uint32_t measure(const std::string& path, const bytes& image, ts first, int& status,
                 std::string& err) {
    write_file(path, image);
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (!f) return 0;
    recording_output out;
    std::unique_ptr<input> in = input_of(f);
    std::unique_ptr<disk_image> d(new disk_image);
    open_disk_image(*d, *in, *disk_geometry_of(KIND_D64), 0, nullptr);
    const uint32_t length = chain_length(*d, out, static_cast<uint8_t>(first.first),
                                         static_cast<uint8_t>(first.second), status);
    err = out.messages;
    fclose(f);
    return length;
}

TEST(DiskAddressing, TableAndOffsets) {
    disk_layout layout;
    make_disk_layout(*disk_geometry_of(KIND_D64), layout);
    const std::pair<int, uint16_t> rows[] = {
        {1, 0}, {2, 21}, {17, 336}, {18, 357}, {19, 376}, {24, 471},
        {25, 490}, {30, 580}, {31, 598}, {35, 666}, {36, 683}, {41, 768}, {42, 785},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(layout.first_slot[row.first], row.second) << "track " << row.first;
    }
    for (int t = 1; t <= 42; ++t) {
        EXPECT_EQ(ts_offset(layout, static_cast<uint8_t>(t), 0), at(t, 0)) << "track " << t;
    }
    EXPECT_EQ(ts_offset(layout, 18, 0), 91392u);
    EXPECT_EQ(ts_offset(layout, 18, 1), 91648u);
    // The sector is not compared with the track's count: 17/21 is 18/0.
    EXPECT_EQ(ts_offset(layout, 17, 21), ts_offset(layout, 18, 0));
    EXPECT_EQ(ts_offset(layout, 42, 255), (785u + 255u) * 256u);
    EXPECT_EQ(ts_offset(layout, 0, 0), no_sector_offset);
    EXPECT_EQ(ts_offset(layout, 43, 0), no_sector_offset);
}

TEST(DiskChainLength, BlocksAndLastPosition) {
    const std::string path = scratch_dir() + "/chain.d64";
    const std::vector<ts> all = sectors_of(1, 35);
    struct {
        size_t blocks;
        uint8_t last;
        uint32_t length;
    } cases[] = {
        {1, 2, 1},        {3, 100, 607}, {664, 255, 168656}, {1, 255, 254},
        {2, 2, 255},      {1, 0, 0},     {1, 1, 0},          {2, 0, 253},
        {2, 1, 254},
    };
    for (const auto& c : cases) {
        bytes d = blank_disk();
        put_chain(d, std::vector<ts>(all.begin(), all.begin() + static_cast<long>(c.blocks)),
                  c.last);
        int status = 0;
        std::string err;
        EXPECT_EQ(measure(path, d, all[0], status, err), c.length)
            << c.blocks << " blocks, last " << int{c.last};
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err, "");
    }
}

TEST(DiskChainLength, FailuresGiveZeroAndStatusTwo) {
    const std::string path = scratch_dir() + "/chain.d64";
    struct {
        const char* what;
        std::vector<std::pair<ts, ts>> links;
        ts first;
        const char* err;
        int status;
    } cases[] = {
        {"no blocks", {}, {0, 5}, "", 0},
        {"illegal first track", {}, {200, 7}, "lumbo: Illegal track or sector (200,7)\n", 2},
        {"illegal link", {{{1, 0}, {1, 1}}, {{1, 1}, {43, 2}}}, {1, 0},
         "lumbo: Illegal track or sector (43,2)\n", 2},
        {"loop", {{{17, 8}, {17, 9}}, {{17, 9}, {17, 10}}, {{17, 10}, {17, 8}}}, {17, 8},
         "lumbo: Sector chain loops (17,8)\n", 2},
        {"self loop", {{{17, 10}, {17, 10}}}, {17, 10}, "lumbo: Sector chain loops (17,10)\n", 2},
        // Two names of one place in the image: 17/23 is 18/2.
        {"loop through an alias", {{{18, 2}, {17, 23}}}, {18, 2},
         "lumbo: Sector chain loops (17,23)\n", 2},
        {"past the end", {{{1, 0}, {40, 0}}}, {1, 0}, "lumbo: Unexpected end of file\n", 2},
        {"sector past the end", {{{35, 16}, {35, 17}}}, {35, 16},
         "lumbo: Unexpected end of file\n", 2},
    };
    for (const auto& c : cases) {
        bytes d = blank_disk();
        for (const auto& l : c.links) set_link(d, l.first, l.second);
        int status = 0;
        std::string err;
        EXPECT_EQ(measure(path, d, c.first, status, err), 0u) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
    }
    // A status of 2 already set stays set after a good chain.
    bytes d = blank_disk();
    put_chain(d, {{1, 0}}, 11);
    int status = 2;
    std::string err;
    EXPECT_EQ(measure(path, d, {1, 0}, status, err), 10u);
    EXPECT_EQ(status, 2);
}

// Three files of lengths 1, 607 and 168656 over two directory sectors; the
// big one fills every sector off track 18.
bytes three_files() {
    bytes d = blank_disk();
    set_link(d, {18, 1}, {18, 4});
    set_link(d, {18, 4}, {0, 0xFF});
    put_chain(d, {{18, 2}}, 2);
    put_chain(d, {{18, 5}, {18, 6}, {18, 7}}, 100);
    put_chain(d, sectors_of(1, 35), 255);
    put_entry(d, {18, 1}, 0, 0x82, {18, 2}, "HELLO", 1);
    put_entry(d, {18, 1}, 1, 0x81, {18, 5}, "LOADER", 3);
    put_entry(d, {18, 4}, 7, 0x82, {1, 0}, "BIG", 664);
    return d;
}

const std::vector<listed> three_listed = {
    {"HELLO", "PRG", 1, 1}, {"LOADER", "SEQ", 607, 3}, {"BIG", "PRG", 168656, 664}};

struct read_case {
    const char* what;
    bytes image;
    archive_kind kind;
    int status;
    std::string err;
    std::vector<listed> entries;
    uint16_t blocks_now;
    format_version version;
};

void check_read(const std::string& path, const read_case& c) {
    const read_result r = read_image(path, c.image, c.kind);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.entries, c.entries) << c.what;
    uint32_t length = 0;
    uint16_t blocks = 0;
    for (const listed& e : c.entries) {
        length += e.length;
        blocks = static_cast<uint16_t>(blocks + e.blocks);
    }
    EXPECT_EQ(r.summary.files, c.entries.size()) << c.what;
    EXPECT_EQ(r.summary.length, length) << c.what;
    EXPECT_EQ(r.summary.blocks, blocks) << c.what;
    EXPECT_EQ(r.summary.blocks_now, c.blocks_now) << c.what;
    EXPECT_EQ(r.summary.stub_blocks, 0) << c.what;
    EXPECT_EQ(r.summary.version, c.version) << c.what;
}

TEST(DiskRead, ListingsAndHeaders) {
    const std::string path = scratch_dir() + "/image";
    bytes no_dir = blank_disk();
    no_dir[at(18, 0)] = 0;
    bytes device_4 = as_x64(three_files(), 1, 2, 4);
    // Another format byte only write-protects a disk that links 18/0 to
    // 18/1; with another link the header is no 1541 disk's.
    bytes format_44 = three_files();
    format_44[at(18, 0) + 2] = 0x44;
    bytes format_44_link_18_4 = format_44;
    set_link(format_44_link_18_4, {18, 0}, {18, 4});

    const read_case cases[] = {
        {"three files", three_files(), KIND_D64, 0, "", three_listed, 668, {}},
        {"x64 three files", as_x64(three_files()), KIND_X64, 0, "", three_listed, 668,
         major_minor_version(1, 2)},
        {"empty directory", no_dir, KIND_D64, 0, "", {}, 0, {}},
        {"x64 empty directory", as_x64(no_dir, 2, 5), KIND_X64, 0, "", {}, 0,
         major_minor_version(2, 5)},
        {"empty directory sector", blank_disk(), KIND_D64, 0, "", {}, 0, {}},
        {"x64 device type 1", as_x64(three_files(), 1, 2, 1), KIND_X64, 0, "", three_listed,
         668, major_minor_version(1, 2)},
        {"x64 device type 3", as_x64(three_files(), 1, 2, 3), KIND_X64, 0, "", three_listed,
         668, major_minor_version(1, 2)},
        {"x64 device type 4", device_4, KIND_X64, 3,
         "lumbo: Unsupported disk image type (4)\n", {}, 0, {}},
        {"x64 device type 255", as_x64(three_files(), 1, 2, 255), KIND_X64, 3,
         "lumbo: Unsupported disk image type (255)\n", {}, 0, {}},
        {"format byte 0x44, link 18/1", format_44, KIND_D64, 0, "", three_listed, 668, {}},
        {"format byte 0x44, link 18/4", format_44_link_18_4, KIND_D64, 3,
         "lumbo: Unsupported disk image format (D)\n", {}, 0, {}},
        // The version is stored before the format byte is refused.
        {"x64 format byte 0x44, link 18/4", as_x64(format_44_link_18_4, 1, 9), KIND_X64, 3,
         "lumbo: Unsupported disk image format (D)\n", {}, 0, major_minor_version(1, 9)},
    };
    for (const read_case& c : cases) check_read(path, c);
}

TEST(DiskRead, X64Versions) {
    const std::string path = scratch_dir() + "/image.x64";
    struct {
        uint8_t major, minor;
        format_version version;  // a minor number of 10 and above by its tens
        const char* shown;
    } cases[] = {
        {1, 2, major_minor_version(1, 2), "1.2"},
        {1, 20, major_minor_version(1, 2), "1.2"},
        {1, 9, major_minor_version(1, 9), "1.9"},
        {1, 10, major_minor_version(1, 1), "1.1"},
        {1, 0, major_minor_version(1, 0), "1.0"},
        {0, 0, major_minor_version(0, 0), ""},
        {0, 7, major_minor_version(0, 7), "0.7"},
        {0, 255, major_minor_version(0, 25), "2.5"},
        {3, 0, major_minor_version(3, 0), "3.0"},
        {255, 255, major_minor_version(255, 25), "257.5"},
    };
    bytes d = blank_disk();
    d[at(18, 0)] = 0;
    for (const auto& c : cases) {
        const read_result r = read_image(path, as_x64(d, c.major, c.minor), KIND_X64);
        EXPECT_EQ(r.summary.version, c.version) << int{c.major} << '.' << int{c.minor};
        char shown[16];
        format_version_text(r.summary.version, VERSION_BARE, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown) << int{c.major} << '.' << int{c.minor};
        EXPECT_EQ(r.status, 0);
    }
}

TEST(DiskRead, TypesAndNames) {
    const std::string path = scratch_dir() + "/image.d64";
    bytes d = blank_disk();
    set_link(d, {18, 1}, {18, 4});
    set_link(d, {18, 4}, {18, 7});
    set_link(d, {18, 7}, {0, 0xFF});
    const struct {
        uint8_t type;
        std::string name;
        const char* shown;  // null: not listed
        const char* type_name;
    } rows[] = {
        {0x00, "SCRATCHED", nullptr, nullptr},
        {0x02, "OPEN FILE", nullptr, nullptr},
        {0x80, "TYPE 80", "TYPE 80", "DEL"},
        {0x81, "TYPE 81", "TYPE 81", "SEQ"},
        {0x82, "TYPE 82", "TYPE 82", "PRG"},
        {0x83, "TYPE 83", "TYPE 83", "USR"},
        {0x84, "TYPE 84", "TYPE 84", "REL"},
        {0x85, "TYPE 85", "TYPE 85", "?5?"},
        {0x86, "TYPE 86", "TYPE 86", "?6?"},
        {0x87, "TYPE 87", "TYPE 87", "?7?"},
        {0xC2, "LOCKED", "LOCKED", "PRG"},
        {0xFA, "BITS 3-6", "BITS 3-6", "PRG"},
        {0x82, "AB\xA0" "CD", "AB", "PRG"},
        {0x82, "\xA0" "HIDDEN", "", "PRG"},
        {0x82, "\xC8\xC9", "HI", "PRG"},
        {0x82, "SIXTEEN CHARS!!!", "SIXTEEN CHARS!!!", "PRG"},
        {0x82, std::string("AB\0CD", 5), "AB", "PRG"},
        {0x82, "TRAIL  ", "TRAIL", "PRG"},
    };
    const ts dirs[] = {{18, 1}, {18, 4}, {18, 7}};
    std::vector<listed> expected;
    int k = 0;
    for (const auto& row : rows) {
        const uint16_t blocks = static_cast<uint16_t>(k + 1);
        put_entry(d, dirs[k / 8], k % 8, row.type, {0, 0}, row.name, blocks);
        if (row.shown) expected.push_back({row.shown, row.type_name, 0, blocks});
        ++k;
    }
    uint16_t blocks = 0;
    for (const listed& e : expected) blocks = static_cast<uint16_t>(blocks + e.blocks);
    check_read(path, {"types and names", d, KIND_D64, 0, "", expected, blocks, {}});
}

TEST(DiskRead, DamagedChainsAndDirectories) {
    const std::string path = scratch_dir() + "/image";

    // Files on the tracks 36 to 40 of a 40-track image, the directory on 40.
    bytes tracks_40 = blank_disk(40);
    set_link(tracks_40, {18, 1}, {40, 0});
    set_link(tracks_40, {40, 0}, {0, 0xFF});
    put_chain(tracks_40, {{36, 0}, {39, 5}, {40, 16}}, 10);
    put_entry(tracks_40, {18, 1}, 0, 0x82, {36, 0}, "HIGH", 3);
    put_entry(tracks_40, {40, 0}, 0, 0x81, {18, 2}, "AFTER", 1);
    put_chain(tracks_40, {{18, 2}}, 5);
    bytes tracks_42 = blank_disk(42);
    set_link(tracks_42, {18, 1}, {0, 0xFF});
    put_chain(tracks_42, {{41, 3}, {42, 16}}, 255);
    put_entry(tracks_42, {18, 1}, 0, 0x82, {41, 3}, "TOP", 2);
    // The same 40-track disk cut to the 35 tracks of the standard size.
    const bytes cut_40(tracks_40.begin(), tracks_40.begin() + static_cast<long>(image_size(35)));

    // A file chain that fails in the middle of the directory; the rest of the
    // disk is still listed.
    auto with_broken_file = [](ts link_to) {
        bytes d = blank_disk();
        set_link(d, {18, 1}, {18, 4});
        set_link(d, {18, 4}, {0, 0xFF});
        put_chain(d, {{1, 0}}, 51);
        put_chain(d, {{2, 0}, {2, 1}}, 0);
        set_link(d, {2, 1}, link_to);
        put_chain(d, {{3, 0}}, 101);
        put_entry(d, {18, 1}, 0, 0x82, {1, 0}, "BEFORE", 1);
        put_entry(d, {18, 1}, 5, 0x82, {2, 0}, "BROKEN", 7);
        put_entry(d, {18, 4}, 2, 0x81, {3, 0}, "AFTER", 2);
        return d;
    };
    const std::vector<listed> broken_listed = {
        {"BEFORE", "PRG", 50, 1}, {"BROKEN", "PRG", 0, 7}, {"AFTER", "SEQ", 100, 2}};

    // A directory of 9 files in 18/1, then one in 18/4, then `link_to`.
    auto with_dir_link = [](ts link_to, int tracks = 35) {
        bytes d = blank_disk(tracks);
        set_link(d, {18, 1}, {18, 4});
        set_link(d, {18, 4}, link_to);
        for (int k = 0; k < 8; ++k) put_entry(d, {18, 1}, k, 0x82, {0, 0}, "A", 1);
        put_entry(d, {18, 4}, 3, 0x82, {0, 0}, "B", 2);
        return d;
    };
    const std::vector<listed> dir_listed = {
        {"A", "PRG", 0, 1}, {"A", "PRG", 0, 1}, {"A", "PRG", 0, 1}, {"A", "PRG", 0, 1},
        {"A", "PRG", 0, 1}, {"A", "PRG", 0, 1}, {"A", "PRG", 0, 1}, {"A", "PRG", 0, 1},
        {"B", "PRG", 0, 2}};

    bytes header_43 = blank_disk();
    set_link(header_43, {18, 0}, {43, 0});

    const read_case cases[] = {
        {"40 tracks", tracks_40, KIND_D64, 0, "",
         {{"HIGH", "PRG", 517, 3}, {"AFTER", "SEQ", 4, 1}}, 4, {}},
        {"x64 40 tracks", as_x64(tracks_40), KIND_X64, 0, "",
         {{"HIGH", "PRG", 517, 3}, {"AFTER", "SEQ", 4, 1}}, 4, major_minor_version(1, 2)},
        {"42 tracks", tracks_42, KIND_D64, 0, "", {{"TOP", "PRG", 508, 2}}, 2, {}},
        // The file chain fails and the listing goes on, then the directory
        // link to track 40 fails too.
        {"40 tracks cut to 35", cut_40, KIND_D64, 2,
         "lumbo: Unexpected end of file\nlumbo: Unexpected end of file\n",
         {{"HIGH", "PRG", 0, 3}}, 0, {}},
        {"file past the end", with_broken_file({40, 0}), KIND_D64, 2,
         "lumbo: Unexpected end of file\n", broken_listed, 10, {}},
        {"x64 file past the end", as_x64(with_broken_file({40, 0})), KIND_X64, 2,
         "lumbo: Unexpected end of file\n", broken_listed, 10, major_minor_version(1, 2)},
        {"file with an illegal track", with_broken_file({43, 2}), KIND_D64, 2,
         "lumbo: Illegal track or sector (43,2)\n", broken_listed, 10, {}},
        {"looping file", with_broken_file({2, 0}), KIND_D64, 2,
         "lumbo: Sector chain loops (2,0)\n", broken_listed, 10, {}},
        {"looping directory", with_dir_link({18, 1}), KIND_D64, 2,
         "lumbo: Sector chain loops (18,1)\n", dir_listed, 0, {}},
        {"directory back to its header", with_dir_link({18, 0}), KIND_D64, 2,
         "lumbo: Sector chain loops (18,0)\n", dir_listed, 0, {}},
        {"directory self loop", with_dir_link({18, 4}), KIND_D64, 2,
         "lumbo: Sector chain loops (18,4)\n", dir_listed, 0, {}},
        {"directory illegal track", with_dir_link({43, 1}), KIND_D64, 2,
         "lumbo: Illegal track or sector (43,1)\n", dir_listed, 0, {}},
        // Like the drive, the reader then starts at 18/1: here empty.
        {"header link to track 43", header_43, KIND_D64, 0, "", {}, 0, {}},
        // The last sector of the file cannot give the 258 bytes of a
        // directory sector.
        {"directory sector cut by the end", with_dir_link({35, 16}), KIND_D64, 2,
         "lumbo: Unexpected end of file\n", dir_listed, 0, {}},
        {"x64 directory sector cut by the end", as_x64(with_dir_link({35, 16})), KIND_X64, 2,
         "lumbo: Unexpected end of file\n", dir_listed, 0, major_minor_version(1, 2)},
        {"directory sector last of 40 tracks", with_dir_link({40, 16}, 40), KIND_D64, 2,
         "lumbo: Unexpected end of file\n", dir_listed, 0, {}},
    };
    for (const read_case& c : cases) check_read(path, c);
}

// Cuts a disk at both sides of every place the reader reads and checks that
// the status is 2 exactly when a read ends past the cut.
TEST(DiskRead, CutAtEveryReadBoundary) {
    const std::string path = scratch_dir() + "/cut";
    bytes d = blank_disk();
    set_link(d, {18, 1}, {18, 4});
    set_link(d, {18, 4}, {0, 0xFF});
    const std::vector<ts> chain = {{17, 0}, {17, 10}, {19, 3}, {20, 0}};
    put_chain(d, chain, 77);
    put_chain(d, {{1, 0}}, 9);
    for (int k = 0; k < 8; ++k) put_entry(d, {18, 1}, k, 0x82, {1, 0}, "ONE", 1);
    put_entry(d, {18, 4}, 0, 0x82, {17, 0}, "FOUR", 4);

    for (const bool x64 : {false, true}) {
        const size_t base = x64 ? 64 : 0;
        std::vector<std::pair<size_t, size_t>> reads = {{at(18, 0), 169}, {at(18, 1), 258},
                                                        {at(1, 0), 2}, {at(18, 4), 258}};
        for (const ts& s : chain) reads.push_back({at(s.first, s.second), 2});
        size_t last_end = 0;
        std::vector<size_t> cuts = {0, 7, 8};
        for (const auto& r : reads) {
            last_end = std::max(last_end, base + r.first + r.second);
            for (size_t c : {r.first, r.first + 1, r.first + r.second - 1, r.first + r.second}) {
                cuts.push_back(base + c);
            }
        }
        const bytes full = x64 ? as_x64(d) : d;
        for (size_t cut : cuts) {
            const bytes part(full.begin(), full.begin() + static_cast<long>(cut));
            const read_result r = read_image(path, part, x64 ? KIND_X64 : KIND_D64);
            EXPECT_EQ(r.status, cut >= last_end ? 0 : 2) << "x64 " << x64 << " cut " << cut;
            EXPECT_EQ(r.err.empty(), cut >= last_end) << "x64 " << x64 << " cut " << cut;
            EXPECT_LE(r.entries.size(), 9u);
        }
        const read_result whole = read_image(path, full, x64 ? KIND_X64 : KIND_D64);
        ASSERT_EQ(whole.entries.size(), 9u);
        EXPECT_EQ(whole.entries[8], (listed{"FOUR", "PRG", 3 * 254 + 76, 4}));
    }
}

const std::string& rule = listing_rule;
const std::string& header = listing_header;


std::string totals(unsigned files, unsigned length, unsigned blocks, const char* kind) {
    return stored_totals(files, length, blocks, std::string(" ") + kind);
}

// Images without the boot signature are known by their size alone: 35, 40
// and 42 tracks, each with and without the error bytes.
TEST(DiskCli, StandardSizesListFromAFileAndAPipe) {
    const std::string dir = scratch_dir();
    const std::string listing =
        header + "HELLO             PRG       14     1  Stored      0%     1\n" + rule + totals(1, 14, 1, "D64    ");
    for (int tracks : {35, 40, 42}) {
        for (bool error_bytes : {false, true}) {
            bytes d = blank_disk(tracks);
            put_chain(d, {{1, 0}}, 15);
            put_entry(d, {18, 1}, 0, 0x82, {1, 0}, "HELLO", 1);
            if (error_bytes) d.resize(d.size() + d.size() / 256, 1);
            write_file(dir + "/x.d64", d);
            const std::string what = std::to_string(d.size());
            const run_result file = run_lumbo({"x.d64"}, dir);
            EXPECT_EQ(file.out, "Archive: x.d64\n" + listing) << what;
            EXPECT_EQ(file.err, "") << what;
            EXPECT_EQ(file.status, 0) << what;
            const run_result pipe = run_lumbo({"-"}, dir, input_mode::pipe, dir + "/x.d64");
            EXPECT_EQ(pipe.out, "Archive: -\n" + listing) << what;
            EXPECT_EQ(pipe.status, 0) << what;
        }
    }
    for (long change : {-1, 1}) {
        bytes d = blank_disk();
        d.resize(static_cast<size_t>(static_cast<long>(d.size()) + change));
        write_file(dir + "/x.d64", d);
        const run_result r = run_lumbo({"x.d64"}, dir);
        EXPECT_EQ(r.out, "Archive: x.d64\n") << change;
        EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n") << change;
        EXPECT_EQ(r.status, 3) << change;
    }
}

TEST(DiskCli, MessagesAndTotalsAfterFailures) {
    const std::string dir = scratch_dir();
    bytes broken = blank_disk();
    put_chain(broken, {{1, 0}}, 51);
    set_link(broken, {2, 0}, {40, 3});
    put_entry(broken, {18, 1}, 0, 0x82, {2, 0}, "BROKEN", 7);
    put_entry(broken, {18, 1}, 1, 0x82, {1, 0}, "GOOD", 1);
    write_file(dir + "/broken.d64", broken);
    bytes device = as_x64(blank_disk(), 1, 2, 4);
    write_file(dir + "/device.x64", device);
    bytes version = as_x64(three_files(), 1, 20);
    write_file(dir + "/version.x64", version);

    const run_result r = run_lumbo({"broken.d64", "device.x64", "version.x64"}, dir);
    EXPECT_EQ(r.out, "Archive: broken.d64\n" + header + "BROKEN            PRG        0     7  Stored      0%     7\n" +
                         "GOOD              PRG       50     1  Stored      0%     1\n" + rule + totals(2, 50, 8, "D64    ") +
                         "\nArchive: device.x64\n" + header + rule +
                         "*total     0                 0     0   X64        0%     0\n" +
                         "\nArchive: version.x64\n" + header + "HELLO             PRG        1     1  Stored      0%     1\n" +
                         "LOADER            SEQ      607     3  Stored      0%     3\n" + "BIG               PRG   168656   664  Stored      0%   664\n" + rule +
                         totals(3, 169264, 668, "X64 1.2"));
    EXPECT_EQ(r.err, "lumbo: Unexpected end of file\nlumbo: Unsupported disk image type (4)\n");
    EXPECT_EQ(r.status, 3);
}

}  // namespace
