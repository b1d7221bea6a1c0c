// --hash end to end: each kind's digests are those of the bytes its data
// hold (built here byte by byte, hashed by zlib and nettle through the
// hasher that its own test checks against published values), the table's
// last column and nothing else changed, and the entries whose data cannot
// be read whole: null digests, their message, and status 2 where unpacked
// data fail their check.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "fixtures.h"
#include "io/data_hash.h"
#include "lha_fixtures.h"
#include "support.h"
#include "tap_fixtures.h"

namespace {

struct shown_digests {
    std::string crc32, md5, sha1;  // "null" for none
};

// The digests of every entry line of a JSON listing, in order.
std::vector<shown_digests> entry_digests(const std::string& json) {
    static const std::regex keys(
        "\"crc32\": (null|\"([0-9a-f]{8})\"), \"md5\": (null|\"([0-9a-f]{32})\"), "
        "\"sha1\": (null|\"([0-9a-f]{40})\")");
    std::vector<shown_digests> found;
    size_t start = 0;
    while (start < json.size()) {
        const size_t end = json.find('\n', start);
        const std::string line = json.substr(start, end - start);
        start = end == std::string::npos ? json.size() : end + 1;
        if (line.find("\"entry\": ") == std::string::npos) continue;
        std::smatch m;
        if (!std::regex_search(line, m, keys)) {
            found.push_back({"missing", "missing", "missing"});
            continue;
        }
        found.push_back({m[2].matched ? m[2].str() : "null", m[4].matched ? m[4].str() : "null",
                         m[6].matched ? m[6].str() : "null"});
    }
    return found;
}

shown_digests digests_of(const bytes& data) {
    data_hash hash;
    hash.update(data.data(), data.size());
    data_digests d;
    hash.finish(d);
    return {d.crc32, d.md5, d.sha1};
}

bytes joined(std::initializer_list<bytes> parts) {
    bytes all;
    for (const bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

bytes counting(size_t n, uint8_t seed) {
    bytes d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(seed + i * 13);
    return d;
}

// Writes `data` into the chain of sectors `chain` (each track, sector) of
// a D64, 254 bytes to a block, the last link naming its last byte.
void write_chain(bytes& d64, const std::vector<std::pair<int, int>>& chain, const bytes& data) {
    for (size_t k = 0; k < chain.size(); ++k) {
        uint8_t* sector = d64.data() + d64_offset(chain[k].first, chain[k].second);
        const size_t from = k * 254;
        const size_t n = std::min<size_t>(254, data.size() - from);
        if (k + 1 < chain.size()) {
            sector[0] = static_cast<uint8_t>(chain[k + 1].first);
            sector[1] = static_cast<uint8_t>(chain[k + 1].second);
        } else {
            sector[0] = 0;
            sector[1] = static_cast<uint8_t>(n + 1);
        }
        std::copy(data.begin() + static_cast<long>(from),
                  data.begin() + static_cast<long>(from + n), sector + 2);
    }
}

struct hash_case {
    const char* what;
    const char* file;
    bytes image;
    std::vector<bytes> data;  // each entry's, in order
};

std::vector<hash_case> cases() {
    std::vector<hash_case> all;

    // A chain out of order on the disk; the last block half full.
    const bytes file = counting(600, 3);
    bytes d64 = d64_with_one_file("CHAIN", 3);
    d64[d64_offset(18, 1) + 2 + 1] = 5;
    d64[d64_offset(18, 1) + 2 + 2] = 7;
    write_chain(d64, {{5, 7}, {2, 3}, {9, 0}}, file);
    all.push_back({"d64 chain", "x.d64", d64, {file}});

    // A GEOS VLIR file: records in record order, wherever their chains lie;
    // an absent record is passed over, the info block is no data.
    const bytes first = counting(300, 1), second = counting(20, 9);
    bytes vlir = d64_with_one_file("VLIR", 5);
    uint8_t* entry = vlir.data() + d64_offset(18, 1) + 2;
    entry[0] = 0x83;
    entry[19] = 3;  // info block
    entry[20] = 0;
    entry[21] = 1;  // VLIR
    entry[22] = 6;  // application data
    uint8_t* records = vlir.data() + d64_offset(1, 0);
    records[1] = 0xFF;
    const uint8_t pairs[] = {0, 0xFF, 7, 1, 4, 2};  // absent, then 7/1, then 4/2
    std::copy(std::begin(pairs), std::end(pairs), records + 2);
    vlir[d64_offset(3, 0) + 1] = 0xFF;
    write_chain(vlir, {{7, 1}, {6, 4}}, first);
    write_chain(vlir, {{4, 2}}, second);
    all.push_back({"geos vlir", "v.d64", vlir, {joined({first, second})}});

    // T64: the load address, then the bytes; an end address past the next
    // entry's data is cut there.
    const bytes one = counting(256, 5), two = counting(40, 7);
    bytes t64 = make_t64({{"ONE", 1, 0x0801, 0x0801 + 300}, {"TWO", 1, 0xC000, 0xC000 + 40}});
    t64[64 + 8] = 0x80;  // the records' data offsets
    t64[64 + 32 + 8] = 0x80;
    t64[64 + 32 + 9] = 0x01;
    t64.resize(0x80);
    t64.insert(t64.end(), one.begin(), one.end());
    t64.insert(t64.end(), two.begin(), two.end());
    all.push_back({"t64", "x.t64", t64,
                   {joined({{0x01, 0x08}, one}), joined({{0x00, 0xC0}, two})}});

    // PC64: everything after the 26-byte header.
    bytes p00 = make_pc64("PROGRAM", 0, 26);
    const bytes body = counting(700, 11);
    p00.insert(p00.end(), body.begin(), body.end());
    all.push_back({"pc64", "x.p00", p00, {body}});

    // TAP: the load address, then the data block's bytes.
    tape_writer tape;
    const bytes program = program_data(300, 4);
    tape.pair(rom_header(1, 0x0801, 0x0801 + 300, "TAPED"));
    tape.pair(program);
    all.push_back({"tap", "x.tap", tape.tap(), {joined({{0x01, 0x08}, program})}});

    // The example Lynx archive below version X: its last entry has no
    // last-block line and runs to the end of the file. make_lynx.py writes
    // each file's bytes as (31 * seed + 7 * i) mod 256, a program behind
    // its load address.
    const auto lynx_payload = [](int seed, size_t n) {
        bytes d(n);
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(seed * 31 + i * 7);
        return d;
    };
    all.push_back({"lynx", "plain.lnx",
                   read_file(std::string(LUMBO_SOURCE_ROOT) + "/examples/plain.lnx"),
                   {joined({{0x01, 0x08}, lynx_payload(1, 598)}), lynx_payload(2, 300),
                    joined({{0x01, 0x08}, lynx_payload(3, 998)})}});
    return all;
}

// The image written into `dir` under its name, listed with --json --hash.
run_result list_hashed(const std::string& dir, const char* file, const bytes& image) {
    write_file(dir + "/" + file, image);
    return run_lumbo({"--json", "--hash", file}, dir);
}

TEST(Hash, EachKindHashesTheBytesItsDataHold) {
    for (const hash_case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch_dir();
        const run_result r = list_hashed(dir, c.file, c.image);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::vector<shown_digests> shown = entry_digests(r.out);
        ASSERT_EQ(shown.size(), c.data.size()) << r.out;
        for (size_t i = 0; i < shown.size(); ++i) {
            const shown_digests want = digests_of(c.data[i]);
            EXPECT_EQ(shown[i].crc32, want.crc32) << i;
            EXPECT_EQ(shown[i].md5, want.md5) << i;
            EXPECT_EQ(shown[i].sha1, want.sha1) << i;
        }
        // Without --hash the keys are there, null.
        const run_result plain = run_lumbo({"--json", c.file}, dir);
        const std::vector<shown_digests> none = entry_digests(plain.out);
        EXPECT_EQ(none.size(), c.data.size());
        for (const shown_digests& d : none) {
            EXPECT_EQ(d.crc32 + d.md5 + d.sha1, "nullnullnull");
        }
    }
}

// The table gains its last column and nothing else; the C64 style does not
// change at all.
TEST(Hash, TableGainsTheLastColumnOnly) {
    for (const hash_case& c : cases()) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch_dir();
        write_file(dir + "/" + c.file, c.image);
        const run_result plain = run_lumbo({c.file}, dir);
        const run_result hashed = run_lumbo({"--hash", c.file}, dir);
        std::string stripped = hashed.out;
        stripped = std::regex_replace(stripped, std::regex("  CRC32\n"), "\n");
        stripped = std::regex_replace(stripped, std::regex("  ========\n"), "\n");
        stripped = std::regex_replace(stripped, std::regex(" *  [0-9a-f]{8}\n"), "\n");
        EXPECT_EQ(stripped, plain.out);
        // Every CRC32 stands in the same column, under its head.
        const size_t head = hashed.out.find("CRC32") - hashed.out.rfind('\n', hashed.out.find("CRC32"));
        const std::vector<shown_digests> json =
            entry_digests(run_lumbo({"--json", "--hash", c.file}, dir).out);
        for (const shown_digests& d : json) {
            const size_t at = hashed.out.find(d.crc32 + "\n");
            ASSERT_NE(at, std::string::npos) << hashed.out;
            EXPECT_EQ(at - hashed.out.rfind('\n', at), head);
        }
        const run_result c64 = run_lumbo({"-d", c.file}, dir);
        const run_result c64_hashed = run_lumbo({"-d", "--hash", c.file}, dir);
        EXPECT_EQ(c64_hashed.out, c64.out);
        EXPECT_EQ(c64_hashed.err, c64.err);
        EXPECT_EQ(c64_hashed.status, c64.status);
    }
}

struct fault_case {
    const char* what;
    const char* file;
    bytes image;
    const char* message;  // what follows "No hashes for \"NAME\": "
    int status;
    int status_without;  // the status of the listing without --hash
};

std::vector<fault_case> fault_cases() {
    std::vector<fault_case> all;
    // A chain that loops has no data to hash.
    bytes loop = d64_with_one_file("LOOP", 2);
    write_chain(loop, {{1, 0}, {1, 1}}, counting(400, 2));
    loop[d64_offset(1, 1)] = 1;
    loop[d64_offset(1, 1) + 1] = 0;
    all.push_back({"chain loop", "x.d64", loop, "its chain is broken", 2, 2});

    // Both copies of a program's data block fail their checksum.
    tape_writer tape;
    tape.pair(rom_header(1, 0x0801, 0x0801 + 100, "BROKEN"));
    tape.pair(program_data(100), copy_damage::checksum, copy_damage::checksum);
    all.push_back({"tap data block", "x.tap", tape.tap(),
                   "both copies of a data block fail their checksum", 0, 0});

    // A header with no data block after it.
    tape_writer lone;
    lone.pair(rom_header(1, 0x0801, 0x0801 + 100, "LONE"));
    all.push_back({"tap no data", "y.tap", lone.tap(), "its data block is missing", 0, 0});

    // A stored LHA member whose CRC is not its data's.
    lha_member m{std::string("WRONG\0P", 7), '0', 5, 5, 0x1234, 0};
    bytes lha = lha_header(m);
    put_text(lha, "HELLO");
    lha.push_back(0);
    all.push_back({"lha crc", "x.lha", lha, "the unpacked data fail their CRC", 2, 0});

    // A stored ARC member whose checksum is not its data's.
    bytes arc = {2, 0, 0x99, 0x99, 5, 0, 0, 1, 0, 'P', 5};
    put_text(arc, "WRONG");
    arc.push_back(0);  // record length and date of a version 2 header
    arc.push_back(0);
    arc.push_back(0);
    put_text(arc, "HELLO");
    arc.resize(254, 0);
    all.push_back({"arc checksum", "x.arc", arc, "the unpacked data fail their checksum", 2, 0});
    return all;
}

TEST(Hash, DataNotReadWholeHaveNoDigestsAndSayWhy) {
    for (const fault_case& c : fault_cases()) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch_dir();
        const run_result r = list_hashed(dir, c.file, c.image);
        EXPECT_NE(r.err.find(std::string("\": ") + c.message + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("No hashes for \""), std::string::npos) << r.err;
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::vector<shown_digests> shown = entry_digests(r.out);
        ASSERT_FALSE(shown.empty()) << r.out;
        EXPECT_EQ(shown[0].sha1, "null");
        // Without --hash the data are not read: no message of theirs, and
        // the status of the listing alone.
        const run_result plain = run_lumbo({c.file}, dir);
        EXPECT_EQ(plain.err.find("No hashes"), std::string::npos);
        EXPECT_EQ(plain.status, c.status_without);
        // Nor in the C64 style, which shows no digests.
        const run_result c64 = run_lumbo({"-d", "--hash", c.file}, dir);
        EXPECT_EQ(c64.err.find("No hashes"), std::string::npos);
        EXPECT_EQ(c64.status, c.status_without);
    }
}

}  // namespace
