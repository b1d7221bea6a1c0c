// Zipcode four-packs: the sector records unpacked, and whole sets listed as
// the disk they were made of, from a folder and from a wrapper.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fixtures.h"
#include "support.h"
#include "wrap/zipcode.h"
#include "wrap_fixtures.h"

namespace {

TEST(ZipcodeNames, PartNumberComesFromTheNameAfterItsFolder) {
    const struct {
        const char* name;
        int part;
    } cases[] = {
        {"1!game", 1}, {"dir/4!game", 4}, {"a!b/2!c", 2}, {"3!x.d64", 3},
        {"5!game", 0}, {"0!game", 0},     {"1!", 0},      {"x1!game", 0},
        {"1game", 0},  {"dir/1", 0},      {"2!/game", 0},
    };
    for (const auto& c : cases) {
        size_t at = 0;
        EXPECT_EQ(zipcode_part_of(ZIPCODE_FOUR, c.name, at), c.part) << c.name;
    }
}

// The second part (tracks 9-16): a first record given by the case, then every
// other sector of the part filled with 0xEE.
bytes part_two_with(const bytes& first, int skip_track = 9, int skip_sector = 0) {
    bytes part{0x00, 0x04};
    part.insert(part.end(), first.begin(), first.end());
    for (int t = 9; t <= 16; ++t) {
        for (int s = 0; s < d64_sectors_on(t); ++s) {
            if (t == skip_track && s == skip_sector) continue;
            part.push_back(static_cast<uint8_t>(0x40 | t));
            part.push_back(static_cast<uint8_t>(s));
            part.push_back(0xEE);
        }
    }
    return part;
}

bytes counting_sector() {
    bytes s(256);
    for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
    return s;
}

TEST(ZipcodeRecords, EachPackingGivesItsSector) {
    bytes raw{9, 0};
    const bytes counting = counting_sector();
    raw.insert(raw.end(), counting.begin(), counting.end());
    // 200 copies of 0x11, "AB", the marker itself as a run of one, 53
    // copies of 0x22.
    const bytes runs{0x89, 5, 11, 0xF0, 0xF0, 200, 0x11, 'A', 'B', 0xF0, 1, 0xF0, 0xF0, 53, 0x22};
    bytes runs_sector(256, 0x11);
    runs_sector[200] = 'A';
    runs_sector[201] = 'B';
    runs_sector[202] = 0xF0;
    for (int i = 203; i < 256; ++i) runs_sector[i] = 0x22;
    const struct {
        const char* name;
        bytes first;
        int track, sector;
        bytes sector_bytes;
    } cases[] = {
        {"raw", raw, 9, 0, counting},
        {"filled", {0x4C, 20, 0x5A}, 12, 20, bytes(256, 0x5A)},
        {"run-length", runs, 9, 5, runs_sector},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bytes part = part_two_with(c.first, c.track, c.sector);
        bytes image(zipcode_image_size, 0);
        std::string fault;
        EXPECT_TRUE(zipcode_unpack(part.data(), part.size(), 2, image.data(), fault));
        EXPECT_EQ(fault, "");
        EXPECT_EQ(bytes(image.begin() + d64_offset(c.track, c.sector),
                        image.begin() + d64_offset(c.track, c.sector) + 256),
                  c.sector_bytes);
        EXPECT_EQ(image[d64_offset(16, 16)], 0xEE);
        EXPECT_EQ(image[d64_offset(8, 20)], 0x00) << "part 1's tracks are not touched";
    }
}

TEST(ZipcodeRecords, DamageIsToldAndWhatCameBeforeItStays) {
    const bytes counting = counting_sector();
    bytes cut_raw{9, 0};
    cut_raw.insert(cut_raw.end(), counting.begin(), counting.begin() + 100);
    const struct {
        const char* name;
        bytes part;
        const char* fault;
    } cases[] = {
        {"load address of part 1", [] {
             bytes p = part_two_with({0x49, 0, 0xEE});
             p[0] = 0xFE;
             p[1] = 0x03;
             return p;
         }(), "does not begin as a Zipcode part"},
        {"track of another part", part_two_with({0x49, 0, 0xEE, 0x51, 0, 0xEE}),
         "damaged record at offset 5"},
        {"sector past the track", part_two_with({0x49, 0, 0xEE, 0x49, 21, 0xEE}),
         "damaged record at offset 5"},
        {"packing bits 11", part_two_with({0x49, 0, 0xEE, 0xC9, 1, 0xEE}),
         "damaged record at offset 5"},
        {"runs past the sector", part_two_with({0x49, 0, 0xEE, 0x89, 1, 6, 0xF0, 0xF0, 255, 1,
                                                0xF0, 2, 1}),
         "damaged record at offset 5"},
        {"runs short of the sector", part_two_with({0x49, 0, 0xEE, 0x89, 1, 3, 0xF0, 0xF0, 255,
                                                    1}),
         "damaged record at offset 5"},
        {"cut in a raw sector", [&] {
             bytes p = part_two_with({0x49, 0, 0xEE});
             p.insert(p.end(), cut_raw.begin(), cut_raw.end());
             return p;
         }(), nullptr},
        {"a sector missing", part_two_with({}, 9, 0), "holds 167 of the 168 sectors of tracks 9-16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bytes image(zipcode_image_size, 0);
        std::string fault;
        EXPECT_FALSE(zipcode_unpack(c.part.data(), c.part.size(), 2, image.data(), fault));
        if (c.fault) {
            EXPECT_EQ(fault, c.fault);
        } else {
            EXPECT_EQ(fault, "cut short at offset " + std::to_string(c.part.size() - 102));
        }
        if (fault.find("offset") != std::string::npos) {
            // The first record, 9/0 filled with 0xEE, came before the damage.
            EXPECT_EQ(image[d64_offset(9, 0) + 255], 0xEE);
        }
    }
}

// A disk whose one file's chain runs over the tracks of all four parts.
bytes spread_disk() {
    bytes d = d64_with_one_file("SPREAD", 4);
    const int chain[][2] = {{1, 0}, {12, 5}, {20, 3}, {33, 16}};
    for (int i = 0; i < 4; ++i) {
        const size_t at = d64_offset(chain[i][0], chain[i][1]);
        d[at] = static_cast<uint8_t>(i < 3 ? chain[i + 1][0] : 0);
        d[at + 1] = static_cast<uint8_t>(i < 3 ? chain[i + 1][1] : 200);
        for (int k = 2; k < 256; ++k) d[at + k] = static_cast<uint8_t>(k * (i + 3));
    }
    return d;
}

class ZipcodeSets : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        write_file(dir + "/disk.d64", spread_disk());
        disk = run_lumbo({"disk.d64"}, dir);
        ASSERT_EQ(disk.status, 0);
        ASSERT_NE(disk.out.find("SPREAD            PRG      961     4"), std::string::npos)
            << disk.out;
        parts = zipcode_pack(spread_disk(), "ZC");
        for (int k = 0; k < 4; ++k) write_file(dir + "/" + part_name(k), parts[k]);
    }
    static std::string part_name(int k) { return std::to_string(k + 1) + "!set"; }
    // The D64's listing under another "Archive:" name.
    std::string as_disk(const std::string& name) {
        return "Archive: " + name + disk.out.substr(disk.out.find('\n'));
    }
    std::string dir;
    run_result disk;
    std::vector<bytes> parts;
};

TEST_F(ZipcodeSets, AnyPartListsTheDiskUnderItsOwnName) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(part_name(k));
        const run_result r = run_lumbo({part_name(k)}, dir);
        EXPECT_EQ(r.out, as_disk(part_name(k)));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    const run_result json = run_lumbo({"--json", "1!set"}, dir);
    EXPECT_NE(json.out.find("\"format\": \"zipcode\", \"kind\": \"D64\""), std::string::npos)
        << json.out;
}

TEST_F(ZipcodeSets, MissingOrDamagedPartIsToldAndTheRestListed) {
    // Without part 4 the disk is listed as if tracks 26-35 were empty.
    bytes cut_disk = spread_disk();
    std::fill(cut_disk.begin() + static_cast<long>(d64_offset(26, 0)), cut_disk.end(), 0);
    write_file(dir + "/cut.d64", cut_disk);
    const run_result cut = run_lumbo({"cut.d64"}, dir);
    std::remove((dir + "/4!set").c_str());
    run_result r = run_lumbo({"2!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: 4!set: No such file or directory\n" + cut.err);
    EXPECT_EQ(r.out, "Archive: 2!set" + cut.out.substr(cut.out.find('\n')));
    EXPECT_EQ(r.status, 2);

    write_file(dir + "/4!set", parts[3]);
    bytes damaged = parts[1];
    damaged[2] |= 0xC0;  // the first record's packing: no such
    write_file(dir + "/2!set", damaged);
    r = run_lumbo({"1!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: 2!set: damaged record at offset 2\n");
    EXPECT_EQ(r.status, 2);
}

// A sibling that is a FIFO, a folder or a device is never read: a FIFO
// would block the run for ever, with no writer to end it.
TEST_F(ZipcodeSets, SiblingsThatAreNoRegularFilesAreNotRead) {
    std::remove((dir + "/3!set").c_str());
    ASSERT_EQ(mkfifo((dir + "/3!set").c_str(), 0600), 0);
    std::remove((dir + "/4!set").c_str());
    ASSERT_EQ(mkdir((dir + "/4!set").c_str(), 0700), 0);
    // A hang ends at the time limit as status 124.
    const int status = run_shell("cd '" + dir + "' && timeout 20 '" LUMBO_BINARY "' 1!set " +
                                 "> out.txt 2> err.txt");
    EXPECT_EQ(status, 2);
    const bytes err = read_file(dir + "/err.txt");
    // Without tracks 17 to 35 the disk has no header either.
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "lumbo: 3!set: not a regular file\nlumbo: 4!set: not a regular file\n"
              "lumbo: Unsupported disk image format (0x00)\n");
    // Found by a walk, the set is listed once, its siblings told the same.
    const run_result walk = run_lumbo({"--recursive", "--quiet"}, dir);
    EXPECT_NE(walk.out.find("Archive: 1!set\n"), std::string::npos) << walk.out;
    EXPECT_NE(walk.err.find("not a regular file"), std::string::npos) << walk.err;
}

TEST_F(ZipcodeSets, NameAloneMakesNoPart) {
    bytes not_a_part = parts[1];
    not_a_part[1] = 0x08;  // load address 0x0800
    write_file(dir + "/2!other", not_a_part);
    const run_result r = run_lumbo({"2!other"}, dir);
    EXPECT_EQ(r.out, "Archive: 2!other\n");
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(r.status, 3);
}

TEST_F(ZipcodeSets, SetAmongTheMembersOfAWrapper) {
    write_file(dir + "/set.zip", pack(packing::zip, {{"3!set", parts[2]},
                                                     {"1!set", parts[0]},
                                                     {"other.t64", small_t64()},
                                                     {"4!set", parts[3]},
                                                     {"2!set", parts[1]}}));
    const run_result tape = run_lumbo({"set.zip"}, dir);
    const std::string tape_listing = "Archive: set.zip:other.t64\n";
    // The tape comes first: the set is listed where its last part stands.
    EXPECT_EQ(tape.out.rfind(tape_listing, 0), 0u) << tape.out;
    EXPECT_NE(tape.out.find("\n\n" + as_disk("set.zip:1!set")), std::string::npos) << tape.out;
    EXPECT_EQ(tape.status, 0);

    write_file(dir + "/three.tar", pack(packing::tar, {{"sets/1!set", parts[0]},
                                                       {"sets/3!set", parts[2]},
                                                       {"sets/4!set", parts[3]}}));
    const run_result r = run_lumbo({"three.tar"}, dir);
    EXPECT_EQ(r.out.rfind("Archive: three.tar:sets/1!set\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "lumbo: three.tar:sets/2!set: not among the members\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(ZipcodeSets, ManySetsInAWrapperInByteOrderAreEachListedOnce) {
    // A folder of 40 sets packed in byte order: every first part comes
    // before any second one.
    std::vector<packed_file> files;
    for (int k = 0; k < 4; ++k) {
        for (int set = 0; set < 40; ++set) {
            files.push_back({std::to_string(k + 1) + "!s" + std::to_string(10 + set), parts[k]});
        }
    }
    write_file(dir + "/sets.zip", pack(packing::zip, files));
    const run_result r = run_lumbo({"sets.zip"}, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (int set = 0; set < 40; ++set) {
        if (set > 0) expected += "\n";
        expected += as_disk("sets.zip:1!s" + std::to_string(10 + set));
    }
    EXPECT_EQ(r.out, expected);
}

// However many sets a wrapper holds in byte order, every first part before
// any second one, each is listed once and whole, within the bounds of
// memory: the parts wait in a temporary file.
TEST_F(ZipcodeSets, HundredsOfSetsInByteOrderAreEachListedOnceAndWhole) {
    const int sets = 300;
    std::vector<packed_file> files;
    for (int k = 0; k < 4; ++k) {
        for (int set = 0; set < sets; ++set) {
            files.push_back({std::to_string(k + 1) + "!set" + std::to_string(100 + set), parts[k]});
        }
    }
    write_file(dir + "/sets.zip", pack(packing::zip, files));
    long peak_kib = 0;
    const run_result r = run_lumbo_measured("sets.zip", dir, &peak_kib);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (int set = 0; set < sets; ++set) {
        if (set > 0) expected += "\n";
        expected += as_disk("sets.zip:1!set" + std::to_string(100 + set));
    }
    EXPECT_EQ(r.out, expected);
#ifndef LUMBO_UNDER_SANITIZER
    if (peak_kib > 0) {
        EXPECT_LT(peak_kib, 96 * 1024);
    }
#endif
    // A part given again takes the place of the one before, however often.
    std::vector<stored_member> repeated{{"1!set", parts[0]}};
    for (int k = 0; k < 500; ++k) repeated.push_back({"2!set", parts[1]});
    repeated.push_back({"3!set", parts[2]});
    repeated.push_back({"4!set", parts[3]});
    write_file(dir + "/again.zip", stored_zip(repeated));
    const run_result again = run_lumbo({"again.zip"}, dir);
    EXPECT_EQ(again.out, as_disk("again.zip:1!set"));
    EXPECT_EQ(again.status, 0);
}

}  // namespace
