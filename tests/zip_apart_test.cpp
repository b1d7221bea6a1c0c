// A zip's members listed side by side by several helpers come out as one
// worker lists them, byte for byte: in the zip's order, and also where a
// member ties its listing to the ones before it (the parts of a Zipcode set,
// a member that cannot be read) or lists at great length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "support.h"
#include "wrap_fixtures.h"

namespace {

t64_record record(const std::string& name) {
    return {name, 0x82, 0x0801, 0x0901};
}

bytes tape_of(int n) {
    std::vector<t64_record> records;
    for (int i = 0; i <= n % 3; ++i) records.push_back(record("TAPE" + std::to_string(n) + "-" + std::to_string(i)));
    return make_t64(records);
}

// Members of many kinds, `count` of them: tapes and disks, which are listed,
// and bytes of no kind and empty members, which are passed over.
std::vector<packed_file> mixed_members(int count) {
    std::vector<packed_file> files;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(100 + i);
        switch (i % 4) {
            case 0: files.push_back({"t" + n + ".t64", tape_of(i)}); break;
            // A name beyond ASCII, which each thread converts.
            case 1: files.push_back({"d\xC3\xA9" + n + ".d64", d64_with_one_file("DISK" + n, 3)}); break;
            case 2: files.push_back({"x" + n + ".bin", bytes(1000 + i, 'z')}); break;
            default: files.push_back({"e" + n + ".t64", bytes()}); break;
        }
    }
    return files;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct apart_case {
    const char* label;
    std::vector<packed_file> members;
    // What the listing holds, counted: each text and how often.
    std::vector<std::pair<std::string, size_t>> holds;
};

std::vector<apart_case> cases() {
    std::vector<apart_case> all;
    all.push_back({"mixed", mixed_members(48),
                   {{"Archive: big.zip:t100.t64\n", 1}, {"Archive: big.zip:d\xC3\xA9" "101.d64\n", 1},
                    {"Archive: big.zip:", 24},
                    {"DISK101 ", 1}, {"TAPE44-2 ", 1}}});
    // A Zipcode set in the middle: from its first part on the members are
    // walked in order, and the set is listed once, rebuilt.
    std::vector<packed_file> with_set = mixed_members(40);
    const std::vector<bytes> parts = zipcode_pack(small_d64(), "ZC");
    for (int k = 0; k < 4; ++k) {
        with_set.insert(with_set.begin() + 20 + k,
                        packed_file{std::to_string(k + 1) + "!set", parts[k]});
    }
    all.push_back({"set", with_set, {{"Archive: big.zip:1!set\n", 1}, {"Archive: big.zip:", 21}}});
    // A member listed at length (over a megabyte of lines), between others.
    std::vector<packed_file> long_one = mixed_members(32);
    std::vector<t64_record> many;
    for (int i = 0; i < 20000; ++i) many.push_back(record("R" + std::to_string(i)));
    long_one.insert(long_one.begin() + 5, packed_file{"long.t64", make_t64(many)});
    all.push_back({"long", long_one, {{"Archive: big.zip:long.t64\n", 1}, {"R19999 ", 1}}});
    return all;
}

TEST(ZipApart, HelpersListAsOneWorkerDoes) {
    const std::string dir = scratch_dir();
    for (const apart_case& c : cases()) {
        write_file(dir + "/big.zip", pack(packing::zip, c.members));
        for (const char* style : {"--all", "--json"}) {
            const run_result one = run_lumbo({"--jobs=1", style, "big.zip"}, dir);
            for (const char* jobs : {"--jobs=4", "--jobs=16"}) {
                const run_result many = run_lumbo({jobs, style, "big.zip"}, dir);
                EXPECT_EQ(many.out, one.out) << c.label << " " << jobs << " " << style;
                EXPECT_EQ(many.err, one.err) << c.label << " " << jobs << " " << style;
                EXPECT_EQ(many.status, one.status) << c.label << " " << jobs;
            }
            if (style[2] != 'a') continue;
            for (const auto& held : c.holds) {
                EXPECT_EQ(count_of(one.out, held.first), held.second) << c.label << " " << held.first;
            }
        }
    }
}

// A member that cannot be read (its CRC does not match) is told in its
// place, among members listed by helpers, and the status tells it.
TEST(ZipApart, UnreadableMemberIsToldInItsPlace) {
    const std::string dir = scratch_dir();
    std::vector<stored_member> members;
    for (int i = 0; i < 30; ++i) members.push_back({"t" + std::to_string(100 + i) + ".t64", tape_of(i)});
    // A name stored in a code page, not as UTF-8: each thread reads it
    // through the same conversion.
    members[3].name = "t\x82" "103.t64";
    std::vector<size_t> ends;
    bytes zip = stored_zip(members, &ends);
    // A byte of member 12's data changed: its CRC no longer matches.
    zip[ends[12] - 3] ^= 0xFF;
    write_file(dir + "/big.zip", zip);
    const run_result one = run_lumbo({"--jobs=1", "big.zip"}, dir);
    EXPECT_EQ(one.status, 2);
    EXPECT_NE(one.err.find("big.zip:t112.t64: "), std::string::npos) << one.err;
    EXPECT_EQ(count_of(one.out, "Archive: big.zip:"), 30u);
    for (const char* jobs : {"--jobs=3", "--jobs=16"}) {
        const run_result many = run_lumbo({jobs, "big.zip"}, dir);
        EXPECT_EQ(many.out, one.out) << jobs;
        EXPECT_EQ(many.err, one.err) << jobs;
        EXPECT_EQ(many.status, one.status) << jobs;
    }
}

}  // namespace
