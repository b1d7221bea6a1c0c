// Zipcode six-packs: the GCR data blocks of each track decoded, and whole
// sets listed as the disk they were made of, from a folder and from a
// wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "disk_fixtures.h"
#include "fixtures.h"
#include "support.h"
#include "wrap/zipcode_names.h"
#include "wrap/zipcode_six.h"
#include "wrap_fixtures.h"
#include "zipcode_fixtures.h"

namespace {

TEST(ZipsixNames, WhichPartOfWhichSet) {
    const bytes start{0xFF, 0x03, 0x24, 0x00};
    const struct {
        const char* name;
        bytes data;
        int part;  // 0: no part
        const char* key;
    } cases[] = {
        {"1!!game", start, 1, "#!!game"},
        {"dir/6!!game", start, 6, "dir/#!!game"},
        {"a!b/3!!x.prg", {0xFF, 0x03, 0x29}, 3, "a!b/#!!x.prg"},
        {"7!!game", start, 0, ""},
        {"0!!game", start, 0, ""},
        {"1!game", start, 0, ""},
        {"1!!", start, 0, ""},
        {"x1!!game", start, 0, ""},
        {"2!!game", {0xFF, 0x03, 0x23}, 0, ""},
        {"2!!game", {0xFE, 0x03, 0x24}, 0, ""},
        {"2!!game", {0xFF, 0x03}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zipcode_part_name found{ZIPCODE_FOUR, -1, 0};
        std::string key;
        const bool member = zipcode_part_named(c.name, c.data.data(), c.data.size(), found, key) &&
                            found.packing == ZIPCODE_SIX;
        EXPECT_EQ(member, c.part != 0);
        if (member) {
            EXPECT_EQ(found.part, c.part);
            EXPECT_EQ(key, c.key);
        }
    }
}

// A disk of `tracks` tracks whose one file's chain runs over the tracks of
// all six parts, ending on the last track.
bytes spread_disk(int tracks) {
    bytes d = d64_with_one_file("SPREAD", 6);
    d.resize(d64_offset(tracks, 0) + 256 * static_cast<size_t>(d64_sectors_on(tracks)), 0);
    const int chain[][2] = {{1, 0}, {10, 5}, {15, 20}, {22, 3}, {30, 17}, {tracks, 16}};
    for (int i = 0; i < 6; ++i) {
        const size_t at = d64_offset(chain[i][0], chain[i][1]);
        d[at] = static_cast<uint8_t>(i < 5 ? chain[i + 1][0] : 0);
        d[at + 1] = static_cast<uint8_t>(i < 5 ? chain[i + 1][1] : 100);
        for (int k = 2; k < 256; ++k) d[at + k] = static_cast<uint8_t>(k * (i + 5));
    }
    // Sectors of every zone that differ from one another.
    for (int t : {2, 7, 8, 9, 19, 26, 34}) {
        for (int s = 1; s < d64_sectors_on(t); ++s) {
            for (int k = 0; k < 256; ++k) d[d64_offset(t, s) + k] = static_cast<uint8_t>(t + s * k);
        }
    }
    return d;
}

bytes unpacked(const std::vector<bytes>& parts, int tracks, std::vector<std::string>& faults) {
    bytes image(zipsix_image_size, 0);
    faults.clear();
    for (int k = 0; k < 6; ++k) {
        const bytes& p = parts[static_cast<size_t>(k)];
        std::string fault;
        EXPECT_EQ(zipsix_unpack(p.data(), p.size(), k + 1, static_cast<uint8_t>(tracks),
                                image.data(), fault),
                  fault.empty());
        faults.push_back(fault);
    }
    image.resize(d64_offset(tracks, 0) + 256 * static_cast<size_t>(d64_sectors_on(tracks)));
    return image;
}

TEST(ZipsixTracks, EverySectorDecodesWhereItBelongs) {
    for (int tracks : {35, 40}) {
        SCOPED_TRACE(tracks);
        const bytes disk = spread_disk(tracks);
        std::vector<std::string> faults;
        EXPECT_EQ(unpacked(zipsix_pack(disk, tracks), tracks, faults), disk);
        EXPECT_EQ(faults, std::vector<std::string>(6, ""));
    }
    // A track stored without sectors is left empty, and is no fault.
    const bytes disk = spread_disk(35);
    zipsix_options bare;
    bare.bare = {10, 34};
    std::vector<std::string> faults;
    const bytes image = unpacked(zipsix_pack(disk, 35, bare), 35, faults);
    EXPECT_EQ(faults, std::vector<std::string>(6, ""));
    bytes expected = disk;
    for (int t : {10, 34}) {
        std::fill(expected.begin() + static_cast<long>(d64_offset(t, 0)),
                  expected.begin() + static_cast<long>(d64_offset(t + 1, 0)), 0);
    }
    EXPECT_EQ(image, expected);
}

TEST(ZipsixTracks, DamageIsToldAndTheSoundSectorsStay) {
    const bytes disk = spread_disk(35);
    const bytes part = zipsix_pack(disk, 35)[1];  // tracks 7-12
    zipsix_options short_nine;
    short_nine.short_track = 9;
    short_nine.short_count = 10;
    auto with = [&](size_t at, uint8_t value) {
        bytes p = part;
        p[at] = value;
        return p;
    };
    const size_t last_block = part.size() - 326;
    const struct {
        const char* name;
        bytes part;
        std::string fault;
        bool sound_7_1;  // sector 7/1, early in the part, still decoded
    } cases[] = {
        {"load address", with(0, 0xFE), "does not begin as a Zipcode six-pack part", false},
        {"tracks of another set", with(2, 0x29), "of a 40-track disk, the set's has 35", false},
        {"a bad code", with(zipsix_block_offset(8, 3) + 100, 0x00), "sector (8,3) does not decode",
         true},
        {"two bad codes", [&] {
             bytes p = with(zipsix_block_offset(8, 3) + 10, 0x00);
             p[zipsix_block_offset(11, 20) + 300] = 0x00;
             return p;
         }(), "2 sectors do not decode, the first (8,3)", true},
        {"a wrong checksum", [&] {
             // Four data bytes whose XOR is 0 (sector bytes 39-42 hold 48-51)
             // become four whose XOR is not, in valid codes.
             bytes p = part;
             const bytes group = gcr_bytes({0xAA, 0xBB, 0xCC, 0x01});
             std::copy(group.begin(), group.end(),
                       p.begin() + static_cast<long>(zipsix_block_offset(9, 1) + 120));
             return p;
         }(), "sector (9,1) does not decode", true},
        {"more sectors than the track's", with(3 + 255, 22), "damaged track descriptor at offset 3",
         false},
        {"cut short", bytes(part.begin(), part.end() - 100),
         "cut short at offset " + std::to_string(last_block), true},
        {"bytes after the last track", [&] {
             bytes p = part;
             p.push_back(0);
             return p;
         }(), "bytes after the last track at offset " + std::to_string(part.size()), true},
        {"a track short of sectors", zipsix_pack(disk, 35, short_nine)[1],
         "track 9 holds 10 of its 21 sectors", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes image(zipsix_image_size, 0);
        std::string fault;
        EXPECT_EQ(zipsix_unpack(c.part.data(), c.part.size(), 2, 35, image.data(), fault),
                  c.fault.empty());
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(std::equal(image.begin() + static_cast<long>(d64_offset(7, 1)),
                             image.begin() + static_cast<long>(d64_offset(7, 2)),
                             disk.begin() + static_cast<long>(d64_offset(7, 1))),
                  c.sound_7_1);
    }
    // A sector that does not decode is left as it was.
    bytes image(zipsix_image_size, 0);
    const bytes bad = with(zipsix_block_offset(8, 3) + 100, 0x00);
    std::string fault;
    EXPECT_FALSE(zipsix_unpack(bad.data(), bad.size(), 2, 35, image.data(), fault));
    EXPECT_EQ(image[d64_offset(8, 3) + 7], 0);
    EXPECT_NE(disk[d64_offset(8, 3) + 7], 0);
    EXPECT_EQ(image[d64_offset(8, 4) + 7], disk[d64_offset(8, 4) + 7]);
}

class ZipsixSets : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        write_file(dir + "/disk.d64", spread_disk(40));
        disk = run_lumbo({"disk.d64"}, dir);
        ASSERT_EQ(disk.status, 0);
        ASSERT_NE(disk.out.find("SPREAD            PRG     1369     6"), std::string::npos)
            << disk.out;
        parts = zipsix_pack(spread_disk(40), 40);
        for (int k = 0; k < 6; ++k) write_file(dir + "/" + part_name(k), parts[k]);
    }
    static std::string part_name(int k) { return std::to_string(k + 1) + "!!set"; }
    // The D64's listing under another "Archive:" name.
    std::string as_disk(const std::string& name, const run_result& r) {
        return "Archive: " + name + r.out.substr(r.out.find('\n'));
    }
    std::string dir;
    run_result disk;
    std::vector<bytes> parts;
};

TEST_F(ZipsixSets, AnyPartListsTheDiskUnderItsOwnName) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(part_name(k));
        const run_result r = run_lumbo({part_name(k)}, dir);
        EXPECT_EQ(r.out, as_disk(part_name(k), disk));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    const run_result json = run_lumbo({"--json", "4!!set"}, dir);
    EXPECT_NE(json.out.find("\"format\": \"zipcode-six\", \"kind\": \"D64\""), std::string::npos)
        << json.out;
}

TEST_F(ZipsixSets, MissingOrDamagedPartIsToldAndTheRestListed) {
    // Without part 5 the disk is listed as if tracks 26-32 were empty.
    bytes cut_disk = spread_disk(40);
    std::fill(cut_disk.begin() + static_cast<long>(d64_offset(26, 0)),
              cut_disk.begin() + static_cast<long>(d64_offset(33, 0)), 0);
    write_file(dir + "/cut.d64", cut_disk);
    const run_result cut = run_lumbo({"cut.d64"}, dir);
    ASSERT_EQ(cut.status, 0);
    std::remove((dir + "/5!!set").c_str());
    run_result r = run_lumbo({"2!!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: 5!!set: No such file or directory\n" + cut.err);
    EXPECT_EQ(r.out, as_disk("2!!set", cut));
    EXPECT_EQ(r.status, 2);

    write_file(dir + "/5!!set", parts[4]);
    bytes damaged = parts[0];
    damaged[zipsix_block_offset(1, 0) + 40] = 0x00;  // the file's first block
    write_file(dir + "/1!!set", damaged);
    r = run_lumbo({"6!!set"}, dir);
    EXPECT_EQ(r.err.rfind("lumbo: 1!!set: sector (1,0) does not decode\n", 0), 0u) << r.err;
    EXPECT_EQ(r.status, 2);

    // A part longer than any six-pack part is told, named or not.
    bytes long_part = parts[2];
    long_part.resize(zipsix_part_limit + 1, 0);
    write_file(dir + "/3!!set", long_part);
    for (const char* name : {"3!!set", "4!!set"}) {
        r = run_lumbo({name}, dir);
        EXPECT_EQ(r.err.rfind("lumbo: 1!!set: sector (1,0) does not decode\n"
                              "lumbo: 3!!set: larger than any Zipcode part\n",
                              0),
                  0u)
            << r.err;
        EXPECT_EQ(r.status, 2);
    }
}

// A part copied under the name of another holds the other's tracks: it is
// named with what it holds, and none of its sectors are taken for the
// tracks it stands in for.
TEST_F(ZipsixSets, PartHoldingAnotherPartsTracksIsNamed) {
    // Track 12 stored without sectors: read as track 18, the copy would
    // raise no fault of its own.
    zipsix_options bare;
    bare.bare = {12};
    const std::vector<bytes> set = zipsix_pack(spread_disk(40), 40, bare);
    for (int k = 0; k < 6; ++k) write_file(dir + "/" + part_name(k), set[k]);
    write_file(dir + "/3!!set", set[1]);
    const std::string told = "3!!set: track 7 where track 13 belongs at offset 3\n";
    const std::string no_header = "lumbo: Unsupported disk image format (0x00)\n";
    const run_result r = run_lumbo({"1!!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: " + told + no_header);
    EXPECT_EQ(r.status, 2);
    write_file(dir + "/copy.zip", pack(packing::zip, {{"1!!set", set[0]},
                                                      {"2!!set", set[1]},
                                                      {"3!!set", set[1]},
                                                      {"4!!set", set[3]},
                                                      {"5!!set", set[4]},
                                                      {"6!!set", set[5]}}));
    const run_result zipped = run_lumbo({"copy.zip"}, dir);
    EXPECT_EQ(zipped.err, "lumbo: copy.zip:" + told + no_header);
    EXPECT_EQ(zipped.status, 2);
    // Decoded as part 3, it leaves the image as it was.
    bytes image(zipsix_image_size, 0);
    std::string fault;
    EXPECT_FALSE(zipsix_unpack(set[1].data(), set[1].size(), 3, 40, image.data(), fault));
    EXPECT_EQ(fault, "track 7 where track 13 belongs at offset 3");
    EXPECT_EQ(image, bytes(zipsix_image_size, 0));
}

TEST_F(ZipsixSets, SetAmongTheMembersOfAWrapperIsListedOnce) {
    write_file(dir + "/set.zip", pack(packing::zip, {{"3!!set", parts[2]},
                                                     {"1!!set", parts[0]},
                                                     {"6!!set", parts[5]},
                                                     {"other.t64", small_t64()},
                                                     {"4!!set", parts[3]},
                                                     {"5!!set", parts[4]},
                                                     {"2!!set", parts[1]}}));
    const run_result r = run_lumbo({"set.zip"}, dir);
    EXPECT_EQ(r.out.rfind("Archive: set.zip:other.t64\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n\n" + as_disk("set.zip:1!!set", disk)), std::string::npos) << r.out;
    size_t listings = 0;
    for (size_t at = r.out.find("Archive: "); at != std::string::npos;
         at = r.out.find("Archive: ", at + 1)) {
        ++listings;
    }
    EXPECT_EQ(listings, 2u) << r.out;
    EXPECT_EQ(r.status, 0);

    write_file(dir + "/five.tar", pack(packing::tar, {{"s/1!!set", parts[0]},
                                                      {"s/2!!set", parts[1]},
                                                      {"s/3!!set", parts[2]},
                                                      {"s/4!!set", parts[3]},
                                                      {"s/6!!set", parts[5]}}));
    const run_result five = run_lumbo({"five.tar"}, dir);
    EXPECT_EQ(five.out.rfind("Archive: five.tar:s/1!!set\n", 0), 0u) << five.out;
    EXPECT_EQ(five.err.rfind("lumbo: five.tar:s/5!!set: not among the members\n", 0), 0u)
        << five.err;
    EXPECT_EQ(five.status, 2);
}

}  // namespace
