// Zipcode file-packs: which files belong to a set, each part's records
// scanned, and whole sets listed with their files' lengths, from a folder
// and from a wrapper.
#include <gtest/gtest.h>

#include <cstdio>

#include "fixtures.h"
#include "formats/zipcode_files.h"
#include "support.h"
#include "wrap/zipcode_file_set.h"
#include "wrap/zipcode_names.h"
#include "wrap_fixtures.h"
#include "zipcode_fixtures.h"

namespace {

bytes counting(size_t n, int step) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * static_cast<size_t>(step) + 1);
    return b;
}

bytes text_with_runs(size_t n) {
    bytes b;
    while (b.size() < n) {
        const bytes line{'H', 'I', ' ', ' ', ' ', ' ', ' ', ' ', '!', 0x0D};
        b.insert(b.end(), line.begin(), line.end());
    }
    b.resize(n);
    return b;
}

// Files of every length a last block can end at, packed in all three ways.
const std::vector<zipped_file>& sample_files() {
    static const std::vector<zipped_file> files = {
        {"EMPTY", 'S', {}},
        {"ONE BYTE", 'P', {0x42}},
        {"FULL BLOCK", 'P', counting(254, 7)},
        {"ONE MORE", 'U', counting(255, 3)},
        {"FILLED", 'S', bytes(1000, 0x11)},
        {"RUNS", 'S', text_with_runs(2000)},
        {"GAME", 'P', counting(5000, 13)},
    };
    return files;
}

unsigned blocks_of(const zipped_file& f) {
    return f.data.empty() ? 1u : static_cast<unsigned>((f.data.size() + 253) / 254);
}

const char* type_name(char type) {
    return type == 'P' ? "PRG" : type == 'S' ? "SEQ" : "USR";
}

// The listing's lines between its header and its totals, and the totals.
std::string entries_and_totals(const std::vector<zipped_file>& files,
                               const std::vector<long>& lengths) {
    std::string text;
    unsigned total_length = 0, total_blocks = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        const unsigned length = static_cast<unsigned>(lengths[k]);
        text += stored_line(files[k].name, type_name(files[k].type), length, blocks_of(files[k]));
        total_length += length;
        total_blocks += blocks_of(files[k]);
    }
    return text + listing_rule +
           stored_totals(static_cast<unsigned>(files.size()), total_length, total_blocks,
                         "ZIPF    ");
}

std::vector<long> true_lengths(const std::vector<zipped_file>& files) {
    std::vector<long> lengths;
    for (const zipped_file& f : files) lengths.push_back(static_cast<long>(f.data.size()));
    return lengths;
}

std::string listing(const std::string& name, const std::vector<zipped_file>& files,
                    const std::vector<long>& lengths) {
    return "Archive: " + name + "\n" + listing_header + entries_and_totals(files, lengths);
}

TEST(ZipfileNames, WhichPartOfWhichSet) {
    const std::vector<bytes> set = zipfile_pack(sample_files(), 20);
    const bytes& directory = set[0];
    const bytes& part = set[1];
    auto changed = [](bytes b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    const struct {
        const char* name;
        bytes data;
        char part;  // 0: no part
        const char* key;
    } cases[] = {
        {"x!game", directory, 'X', "#!game"},
        {"X!GAME", directory, 'X', "#!GAME"},
        {"dir/x!game", directory, 'X', "dir/#!game"},
        {"a!game", part, 'A', "#!game"},
        {"C!game", part, 'C', "#!game"},
        {"z!b/q!x", part, 'Q', "z!b/#!x"},
        {"1!game", part, 0, ""},
        {"ab!game", part, 0, ""},
        {"a!", part, 0, ""},
        {"a!game", directory, 0, ""},
        {"x!game", part, 0, ""},
        {"x!game", changed(directory, 1, 0x10), 0, ""},
        {"x!game", changed(directory, 0x1FF, 0), 0, ""},
        {"x!game", changed(directory, 0x1FF, 27), 0, ""},
        {"x!game", changed(directory, 0x200, 0), 0, ""},
        {"x!game", bytes(directory.begin(), directory.end() - 1), 0, ""},
        {"x!game", changed(directory, 0x201 + 21 * 3 + 16, 'U'), 0, ""},
        {"x!game", changed(directory, 0x201 + 21 * 6 + 16, 0x80), 0, ""},
        {"x!game", changed(directory, 0x201 + 21 * 6 + 16, 0x80 | 'D'), 0, ""},
        {"x!game", changed(directory, 0x201 + 21 * 6 + 16, 0x80 | 'R'), 'X', "#!game"},
        {"a!game", changed(part, 0, 0xFE), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zipcode_part_name found{ZIPCODE_FOUR, '?', 0};
        std::string key;
        const bool member = zipcode_part_named(c.name, c.data.data(), c.data.size(), found, key) &&
                            found.packing == ZIPCODE_FILE;
        EXPECT_EQ(member, c.part != 0);
        if (member) {
            EXPECT_EQ(found.part, c.part);
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(ZipfileParts, EachPartTellsWhereItsFilesEnd) {
    // 7 files of 1, 1, 1, 2, 4, 8 and 20 blocks in parts of 5 records.
    const std::vector<bytes> set = zipfile_pack(sample_files(), 5);
    ASSERT_EQ(set.size(), 9u);
    const struct {
        int part;
        std::vector<uint16_t> blocks;
        uint16_t trailing;
    } cases[] = {
        {0, {1, 1, 1, 2}, 0}, {1, {4}, 1}, {2, {}, 5}, {3, {2}, 3}, {7, {2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const bytes& p = set[static_cast<size_t>(c.part + 1)];
        zipfile_part_scan scan;
        std::string fault;
        EXPECT_TRUE(zipfile_scan_part(p.data(), p.size(), scan, fault));
        EXPECT_EQ(fault, "");
        EXPECT_EQ(scan.state, ZIPFILE_PART_WHOLE);
        EXPECT_EQ(std::vector<uint16_t>(scan.blocks, scan.blocks + scan.ends), c.blocks);
        EXPECT_EQ(scan.trailing, c.trailing);
    }
}

TEST(ZipfileParts, DamageIsToldAndTheEndsBeforeItStay) {
    // Five records in one part: a raw block (3), two filled ones (259, 262)
    // and two raw ones (265, 521).
    const bytes part = zipfile_pack({{"RAW", 'P', counting(254, 7)},
                                     {"FILLED", 'S', bytes(508, 0x11)},
                                     {"TWO RAW", 'P', counting(508, 3)}},
                                    100)[1];
    ASSERT_EQ(part.size(), 777u);
    ASSERT_EQ(part[259], 0x40 | 17);
    ASSERT_EQ(part[265], 17);
    auto with = [&](size_t at, uint8_t value) {
        bytes p = part;
        p[at] = value;
        return p;
    };
    const struct {
        const char* name;
        bytes part;
        std::string fault;
        uint16_t ends;
    } cases[] = {
        {"load address", with(1, 0x04), "does not begin as a Zipcode file-pack part", 0},
        {"packing bits 11", with(265, 0xD1), "damaged record at offset 265", 2},
        {"last used index 0", with(4, 0), "damaged record at offset 3", 0},
        {"cut short", bytes(part.begin(), part.end() - 1), "cut short at offset 521", 2},
        {"fewer records counted", with(2, 4), "more records than its start counts at offset 521",
         2},
        {"more records counted", with(2, 6), "holds 5 of the 6 records its start counts", 3},
        {"runs short of a block", [&] {
             bytes p = part;
             const bytes runs{0x80 | 17, 3, 3, 0xFF, 0xFF, 200, 0x00};
             p.insert(p.begin() + 265, runs.begin(), runs.end());
             p[2] = 6;
             return p;
         }(), "damaged record at offset 265", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zipfile_part_scan scan;
        std::string fault;
        EXPECT_FALSE(zipfile_scan_part(c.part.data(), c.part.size(), scan, fault));
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(scan.ends, c.ends);
        EXPECT_EQ(scan.state, ZIPFILE_PART_BROKEN);
    }
}

class ZipfileSets : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        set = zipfile_pack(sample_files(), 6);
        ASSERT_EQ(set.size(), 8u);
        for (size_t k = 0; k < set.size(); ++k) write_file(dir + "/" + name_of(k), set[k]);
    }
    static std::string name_of(size_t k) {
        return std::string(1, k == 0 ? 'x' : static_cast<char>('a' + k - 1)) + "!set";
    }
    std::string dir;
    std::vector<bytes> set;
};

TEST_F(ZipfileSets, AnyPartListsTheFilesWithTheirLengths) {
    // Every length comes from the parts: the directory holds none.
    ASSERT_EQ(zipfile_unpack({set.begin() + 1, set.end()}).size(), sample_files().size());
    for (size_t k = 0; k < set.size(); ++k) {
        SCOPED_TRACE(name_of(k));
        const run_result r = run_lumbo({name_of(k)}, dir);
        EXPECT_EQ(r.out, listing(name_of(k), sample_files(), true_lengths(sample_files())));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
    const run_result json = run_lumbo({"--json", "c!set"}, dir);
    EXPECT_NE(json.out.find("\"format\": \"zipcode-file\", \"kind\": \"ZIPF\""), std::string::npos)
        << json.out;
    // A directory in upper case finds its parts in lower case.
    write_file(dir + "/X!set", set[0]);
    std::remove((dir + "/x!set").c_str());
    const run_result upper = run_lumbo({"X!set"}, dir);
    EXPECT_EQ(upper.out, listing("X!set", sample_files(), true_lengths(sample_files())));
    EXPECT_EQ(upper.status, 0);
}

TEST_F(ZipfileSets, MissingOrDamagedPartIsToldAndTheRestListed) {
    // Parts of 6 records: 1+1+1+2+1 | 3+3 | 5+1 | ..: without c!set the
    // files from the sixth on have no length.
    std::remove((dir + "/c!set").c_str());
    run_result r = run_lumbo({"x!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: c!set: No such file or directory\n");
    std::vector<long> lengths = true_lengths(sample_files());
    lengths[5] = lengths[6] = 0;
    EXPECT_EQ(r.out, listing("x!set", sample_files(), lengths));
    EXPECT_EQ(r.status, 2);

    write_file(dir + "/c!set", set[3]);
    bytes damaged = set[2];
    damaged[3] |= 0xC0;  // the first record's packing: no such
    write_file(dir + "/b!set", damaged);
    r = run_lumbo({"a!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: b!set: damaged record at offset 3\n");
    lengths[4] = 0;
    EXPECT_EQ(r.out, listing("a!set", sample_files(), lengths));
    EXPECT_EQ(r.status, 2);

    // A part longer than any part can be is told, named or not.
    bytes long_part = set[2];
    long_part.resize(zipfile_part_limit + 1, 0);
    write_file(dir + "/b!set", long_part);
    for (const char* name : {"b!set", "x!set"}) {
        r = run_lumbo({name}, dir);
        EXPECT_EQ(r.err, "lumbo: b!set: larger than any Zipcode part\n");
        EXPECT_EQ(r.out, listing(name, sample_files(), lengths));
        EXPECT_EQ(r.status, 2);
    }
}

TEST_F(ZipfileSets, PartsAndDirectoryThatDisagreeAreTold) {
    bytes directory = set[0];
    directory[0x201 + 21 * 6 + 17] = 21;  // GAME: 21 blocks, the parts hold 20
    write_file(dir + "/x!set", directory);
    const run_result r = run_lumbo({"x!set"}, dir);
    EXPECT_EQ(r.err, "lumbo: file 7 has 20 blocks in the parts, 21 in the directory\n");
    EXPECT_NE(r.out.find(stored_line("GAME", "PRG", 5000, 21)), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 2);

    // A part named alone without its directory.
    write_file(dir + "/a!lone", set[1]);
    const run_result lone = run_lumbo({"a!lone"}, dir);
    EXPECT_EQ(lone.out, "Archive: a!lone\n");
    EXPECT_EQ(lone.err, "lumbo: x!lone: No such file or directory\n");
    EXPECT_EQ(lone.status, 2);
}

TEST_F(ZipfileSets, SetAmongTheMembersOfAWrapperIsListedOnce) {
    std::vector<packed_file> members;
    for (size_t k : {3, 1, 7, 0, 2, 6, 5, 4}) members.push_back({name_of(k), set[k]});
    members.insert(members.begin() + 2, {"other.t64", small_t64()});
    write_file(dir + "/set.zip", pack(packing::zip, members));
    write_file(dir + "/other.t64", small_t64());
    const run_result tape = run_lumbo({"other.t64"}, dir);
    const run_result r = run_lumbo({"set.zip"}, dir);
    // The set is listed once, where its last part stands, under its
    // directory's name.
    EXPECT_EQ(r.out, "Archive: set.zip:other.t64" + tape.out.substr(tape.out.find('\n')) + "\n" +
                         listing("set.zip:x!set", sample_files(), true_lengths(sample_files())));
    EXPECT_EQ(r.status, 0);

    write_file(dir + "/some.tar", pack(packing::tar, {{"s/x!set", set[0]},
                                                      {"s/a!set", set[1]},
                                                      {"s/c!set", set[3]}}));
    const run_result some = run_lumbo({"some.tar"}, dir);
    EXPECT_EQ(some.out.rfind("Archive: some.tar:s/x!set\n", 0), 0u) << some.out;
    EXPECT_EQ(some.err.rfind("lumbo: some.tar:s/b!set: not among the members\n", 0), 0u)
        << some.err;
    EXPECT_EQ(some.status, 2);
}

// More file-packs than were ever held at once, in byte order: every part
// of every set before the first directory, and each set listed once and
// whole under its directory's name.
TEST_F(ZipfileSets, ManySetsInByteOrderAreEachListedOnceAndWhole) {
    const int sets = 40;
    std::vector<packed_file> members;
    for (size_t k = 1; k <= set.size(); ++k) {
        const size_t part = k % set.size();  // the directory, x!, last
        for (int s = 0; s < sets; ++s) {
            members.push_back({name_of(part).substr(0, 2) + "set" + std::to_string(10 + s), set[part]});
        }
    }
    write_file(dir + "/sets.zip", pack(packing::zip, members));
    const run_result r = run_lumbo({"sets.zip"}, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (int s = 0; s < sets; ++s) {
        if (s > 0) expected += "\n";
        expected += listing("sets.zip:x!set" + std::to_string(10 + s), sample_files(),
                            true_lengths(sample_files()));
    }
    EXPECT_EQ(r.out, expected);
}

}  // namespace
