// GEOS files on a disk: which entries are GEOS files, and the length of a
// VLIR file as the data of its record chains, with every way a record block
// or a record chain can be damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "formats/disk_geos.h"
#include "recording_output.h"
#include "support.h"

namespace {

// Entry offsets from the type byte.
const size_t info_track = 19;
const size_t structure = 21;
const size_t geos_type = 22;

uint8_t* entry_at(disk_fixture& f, ts dir, int k) {
    return &f.data[f.at(dir.first, dir.second) + 2 + 32 * static_cast<size_t>(k)];
}

void make_geos(disk_fixture& f, ts dir, int k, uint8_t structure_byte, uint8_t type_byte,
               ts info) {
    uint8_t* e = entry_at(f, dir, k);
    e[structure] = structure_byte;
    e[geos_type] = type_byte;
    e[info_track] = static_cast<uint8_t>(info.first);
    e[info_track + 1] = static_cast<uint8_t>(info.second);
    f.link(info, {0, 0xFF});
}

// Writes a record block at `at`: the pairs in order from byte 2 on.
void record_block(disk_fixture& f, ts at, const std::vector<ts>& pairs) {
    f.link(at, {0, 0xFF});
    size_t offset = f.at(at.first, at.second) + 2;
    for (const ts& p : pairs) {
        f.data[offset++] = static_cast<uint8_t>(p.first);
        f.data[offset++] = static_cast<uint8_t>(p.second);
    }
}

// A disk with a file before and after the VLIR file under test, so that a
// damaged one is seen not to hide the rest. The VLIR file's record block is
// 1/0, its info block 1/1; record chains go on tracks 2 to 5.
struct vlir_disk {
    vlir_disk() : f(drive_1541) {
        f.chain({{6, 0}}, 101);
        f.entry({18, 1}, 0, 0x82, {6, 0}, "BEFORE", 1);
        f.entry({18, 1}, 1, 0x83, {1, 0}, "VLIR", 9);
        make_geos(f, {18, 1}, 1, 1, 6, {1, 1});
        f.entry({18, 1}, 2, 0x81, {6, 0}, "AFTER", 1);
    }
    disk_fixture f;
};

const uint32_t two_blocks = 254 + 99;  // a chain of 2 blocks ending at 100
const uint32_t one_block = 50;         // a block ending at 51

TEST(Geos, VlirLengthIsTheDataOfTheRecordChains) {
    struct vlir_case {
        const char* what;
        std::vector<ts> records;
        uint32_t length;
        int status;
        std::string message;
    };
    const vlir_case cases[] = {
        {"two records", {{2, 0}, {3, 0}}, two_blocks + one_block, 0, ""},
        {"absent records are skipped", {{0, 0xFF}, {2, 0}, {0, 0xFF}, {3, 0}},
         two_blocks + one_block, 0, ""},
        {"00/00 ends the list", {{2, 0}, {0, 0}, {3, 0}}, two_blocks, 0, ""},
        {"no records", {}, 0, 0, ""},
        {"two records share a chain", {{2, 0}, {2, 1}}, two_blocks + 99, 0, ""},
        {"a record into another file", {{6, 0}}, 100, 0, ""},
        {"a looping record", {{2, 0}, {4, 0}}, 0, 2, "lumbo: Sector chain loops (4,1)\n"},
        {"a record on itself", {{5, 0}}, 0, 2, "lumbo: Sector chain loops (5,0)\n"},
        {"a record off the layout", {{2, 0}, {43, 7}}, 0, 2,
         "lumbo: Illegal track or sector (43,7)\n"},
        {"a record past the image's end", {{40, 0}}, 0, 2, "lumbo: Unexpected end of file\n"},
        {"a record whose chain leaves the layout", {{3, 1}}, 0, 2,
         "lumbo: Illegal track or sector (50,0)\n"},
    };
    for (const vlir_case& c : cases) {
        SCOPED_TRACE(c.what);
        vlir_disk v;
        v.f.chain({{2, 0}, {2, 1}}, 100);
        v.f.chain({{3, 0}}, 51);
        v.f.chain({{4, 0}, {4, 1}, {4, 2}}, 0);
        v.f.link({4, 2}, {4, 1});
        v.f.link({5, 0}, {5, 0});
        v.f.link({3, 1}, {50, 0});
        record_block(v.f, {1, 0}, c.records);
        const recorded_listing r = list_bytes(v.f.data);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.messages, c.message);
        EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"BEFORE", "PRG", 100, 1},
                                                          {"VLIR", "USR", c.length, 9},
                                                          {"AFTER", "SEQ", 100, 1}}));
    }
}

// Every one of the 127 pairs a record block holds is a record.
TEST(Geos, FullRecordBlock) {
    vlir_disk v;
    std::vector<ts> records;
    for (int s = 0; s < 21; ++s) v.f.chain({{2, s}}, 11);
    for (int i = 0; i < 127; ++i) records.push_back({2, i % 21});
    record_block(v.f, {1, 0}, records);
    const recorded_listing r = list_bytes(v.f.data);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[1].length, 127u * 10);
}

// A first sector that is no record block, and entries that are no VLIR
// files, are measured along their chain as any file.
TEST(Geos, MeasuredAsAnyFile) {
    struct entry_case {
        const char* what;
        uint8_t type;
        uint8_t structure_byte;
        uint8_t type_byte;
        bool record_block_link;  // 1/0 links 00/FF; otherwise on to 2/0
        uint32_t length;
    };
    // As a plain chain, 1/0 is one block of 254 bytes, or 1/0 then 2/0.
    const entry_case cases[] = {
        {"a VLIR file", 0x83, 1, 6, true, two_blocks},
        {"no record block", 0x83, 1, 6, false, 254 + 99},
        {"GEOS type 0", 0x83, 1, 0, true, 254},
        {"structure 2", 0x83, 2, 6, true, 254},
        {"a REL entry", 0x84, 1, 6, true, 254},
        {"a sequential GEOS file", 0x82, 0, 8, true, 254},
        {"a SEQ VLIR file", 0x81, 1, 3, true, two_blocks},
        {"a locked PRG VLIR file", 0xC2, 1, 6, true, two_blocks},
    };
    for (const entry_case& c : cases) {
        SCOPED_TRACE(c.what);
        disk_fixture f(drive_1541);
        f.chain({{2, 0}}, 100);
        record_block(f, {1, 0}, {{3, 0}});
        f.chain({{3, 0}, {3, 1}}, 100);
        if (!c.record_block_link) f.link({1, 0}, {2, 0});
        f.entry({18, 1}, 0, c.type, {1, 0}, "FILE", 4);
        make_geos(f, {18, 1}, 0, c.structure_byte, c.type_byte, {1, 1});
        const recorded_listing r = list_bytes(f.data);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].length, c.length);
    }
}

// The record block itself cut by the end of the image, or not given by a
// record block at the image's last sector.
TEST(Geos, RecordBlockAtTheImagesEnd) {
    disk_fixture f(drive_1541);
    f.entry({18, 1}, 0, 0x83, {36, 0}, "CUT", 4);
    make_geos(f, {18, 1}, 0, 1, 6, {1, 1});
    f.chain({{2, 0}}, 100);
    f.entry({18, 1}, 1, 0x83, {35, 16}, "LAST", 4);
    make_geos(f, {18, 1}, 1, 1, 6, {1, 2});
    record_block(f, {35, 16}, {{2, 0}, {2, 0}});
    const recorded_listing r = list_bytes(f.data);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.messages, "lumbo: Unexpected end of file\n");
    EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"CUT", "USR", 0, 4},
                                                      {"LAST", "USR", 198, 4}}));
}

// A full directory of a 1581's VLIR files whose 127 records all run
// through one chain of nearly every sector: the records' sum is 127 times
// what the disk holds, so each sector counts once (each file as long as the
// chain) and the sharing is told for each file.
TEST(Geos, RecordsPastTheDiskCountEachSectorOnce) {
    disk_fixture f(drive_1581);
    const int files = 296;
    const int dir_sectors = (files + 7) / 8;
    for (int k = 0; k < dir_sectors; ++k) {
        f.link({40, 3 + k}, k + 1 < dir_sectors ? ts{40, 4 + k} : ts{0, 0xFF});
    }
    std::vector<ts> chain;
    for (const ts& t : f.free_sectors()) {
        if (t.first != 40 && t != ts{1, 0} && t != ts{1, 1}) chain.push_back(t);
    }
    ASSERT_GE(chain.size(), 3000u);
    chain.resize(3000);
    f.chain(chain, 101);
    record_block(f, {1, 0}, std::vector<ts>(127, chain.front()));
    for (int n = 0; n < files; ++n) {
        const ts dir{40, 3 + n / 8};
        f.entry(dir, n % 8, 0x83, {1, 0}, "VLIR " + std::to_string(n), 3001);
        make_geos(f, dir, n % 8, 1, 6, {1, 1});
    }
    const recorded_listing r = list_bytes(f.data);
    const uint32_t length = 2999 * 254 + 100;
    ASSERT_EQ(r.entries.size(), static_cast<size_t>(files));
    for (const recorded_entry& e : r.entries) EXPECT_EQ(e.length, length) << e.name;
    EXPECT_EQ(r.summary.whole.length, uint64_t{length} * files);
    EXPECT_EQ(r.status, 2);
    std::string told;
    const std::string shared = "lumbo: VLIR records share sectors (" +
                               std::to_string(chain.front().first) + "," +
                               std::to_string(chain.front().second) + ")\n";
    for (int n = 0; n < files; ++n) told += shared;
    EXPECT_EQ(r.messages, told);

    // Records that share sectors within what the disk holds are read one
    // after another: 60 of them on a 40-block chain fit the disk's 3,200
    // sectors, 127 are more than any 1581 disk holds.
    for (const int records : {60, 127}) {
        SCOPED_TRACE(records);
        disk_fixture g(drive_1581);
        std::vector<ts> blocks;
        for (int k = 0; k < 40; ++k) blocks.push_back({2, k});
        g.chain(blocks, 101);
        record_block(g, {1, 0}, std::vector<ts>(static_cast<size_t>(records), ts{2, 0}));
        g.entry({40, 3}, 0, 0x83, {1, 0}, "VLIR", 7);
        make_geos(g, {40, 3}, 0, 1, 6, {1, 1});
        const recorded_listing one = list_bytes(g.data);
        ASSERT_EQ(one.entries.size(), 1u);
        const uint32_t chain_length = 39 * 254 + 100;
        const bool fits = records * chain_length <= 3200 * 254;
        EXPECT_EQ(one.entries[0].length, fits ? records * chain_length : chain_length);
        EXPECT_EQ(one.status, fits ? 0 : 2);
        EXPECT_EQ(one.messages, fits ? "" : "lumbo: VLIR records share sectors (2,0)\n");
    }
}

TEST(Geos, TypeNames) {
    uint8_t record[32] = {};
    record[0] = 0x83;
    EXPECT_EQ(geos_type_name(record), nullptr);
    EXPECT_FALSE(geos_file(record));
    const struct {
        uint8_t type_byte;
        const char* name;
    } rows[] = {{1, "BASIC"},          {4, "system file"},    {5, "desk accessory"},
                {6, "application"},    {7, "application data"}, {8, "font"},
                {9, "printer driver"}, {11, "disk driver"},     {14, "auto-execute"},
                {15, "unknown"},       {255, "unknown"}};
    for (const auto& row : rows) {
        record[geos_type] = row.type_byte;
        ASSERT_NE(geos_type_name(record), nullptr) << int{row.type_byte};
        EXPECT_STREQ(geos_type_name(record), row.name);
        EXPECT_TRUE(geos_file(record));
        EXPECT_FALSE(geos_vlir(record));
    }
    record[structure] = 1;
    EXPECT_TRUE(geos_vlir(record));
    record[0] = 0x80;  // DEL
    EXPECT_FALSE(geos_file(record));
    EXPECT_EQ(geos_type_name(record), nullptr);
}

}  // namespace
