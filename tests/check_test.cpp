// --check on tapes, archives and cartridges with one fault each: every
// fault is found with its name and alone, a sound file tells nothing, and
// without --check nothing is read or told beyond the listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crt_fixtures.h"
#include "support.h"
#include "tap_fixtures.h"
#include "terminal.h"

namespace {

struct checked_case {
    const char* what;
    const char* name;  // the file's name, which tells its kind
    std::function<bytes()> make;
    std::vector<std::string> found;
    int status;  // with --check
};

// Runs every case with and without --check.
void expect_cases(const std::vector<checked_case>& cases) {
    const std::string dir = scratch_dir();
    for (const checked_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir + "/" + c.name, c.make());
        const run_result r = run_lumbo({"--check", "--json", c.name}, dir);
        EXPECT_EQ(problem_names(r.out), c.found) << r.out << r.err;
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string told = std::string("lumbo: ") + c.name + ": check: ";
        size_t lines = 0;
        for (size_t at = r.err.find(told); at != std::string::npos; at = r.err.find(told, at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.found.size()) << r.err;
        const run_result plain = run_lumbo({"--json", c.name}, dir);
        EXPECT_EQ(plain.err.find("check:"), std::string::npos) << plain.err;
        EXPECT_NE(plain.out.find("\"problems\": null"), std::string::npos) << plain.out;
    }
}

// A T64 of files whose data follow each other after the directory; `end`
// gives a file's end address from its start and its data's length.
bytes t64_of(const std::vector<size_t>& lengths,
             const std::function<uint32_t(size_t, uint32_t)>& offset_of = nullptr,
             const std::function<uint16_t(size_t, uint16_t)>& end_of = nullptr,
             size_t padding = 0) {
    bytes out;
    put_text(out, "C64S tape image file");
    out.resize(32, 0);
    out.push_back(0);
    out.push_back(1);
    put_le(out, static_cast<uint32_t>(lengths.size()), 2);
    put_le(out, static_cast<uint32_t>(lengths.size()), 2);
    out.resize(64, 0x20);
    uint32_t offset = static_cast<uint32_t>(64 + 32 * lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        const uint16_t start = 0x0801;
        const uint16_t end = static_cast<uint16_t>(start + lengths[i]);
        out.push_back(1);
        out.push_back(0x82);
        put_le(out, start, 2);
        put_le(out, end_of ? end_of(i, end) : end, 2);
        put_le(out, 0, 2);
        put_le(out, offset_of ? offset_of(i, offset) : offset, 4);
        put_le(out, 0, 4);
        const std::string name = "FILE " + std::to_string(i + 1);
        put_text(out, name);
        out.resize(out.size() + 16 - name.size(), 0x20);
        offset += static_cast<uint32_t>(lengths[i]);
    }
    for (size_t i = 0; i < lengths.size(); ++i) out.resize(out.size() + lengths[i], 0xEA);
    out.resize(out.size() + padding, 0);
    return out;
}

TEST(Checks, T64FaultsAreFoundAlone) {
    const std::vector<size_t> three = {300, 1000, 50};
    expect_cases({
        {"sound", "t.t64", [&] { return t64_of(three); }, {}, 0},
        {"padding after the last file", "t.t64", [&] { return t64_of(three, nullptr, nullptr, 200); },
         {}, 0},
        {"a wrong end address", "t.t64",
         [&] {
             return t64_of(three, nullptr,
                           [](size_t i, uint16_t end) { return i == 1 ? uint16_t{0xC3C6} : end; });
         },
         {"t64-length"}, 4},
        {"the last end address wrong", "t.t64",
         [&] {
             return t64_of(three, nullptr,
                           [](size_t i, uint16_t end) { return i == 2 ? uint16_t(end + 1) : end; });
         },
         {"t64-length"}, 4},
        {"two files at one offset", "t.t64",
         [&] {
             return t64_of({300, 300, 50}, [](size_t i, uint32_t offset) {
                 return i == 1 ? offset - 300 : offset;
             });
         },
         {"t64-overlap"}, 4},
        {"data past the end", "t.t64",
         [&] {
             return t64_of(three, [](size_t i, uint32_t offset) {
                 return i == 2 ? offset + 100000 : offset;
             });
         },
         {"t64-past-end"}, 4},
    });
}

bytes tape_of(copy_damage data_first, copy_damage data_second, bool with_data = true) {
    tape_writer w;
    w.pair(rom_header(3, 0x0801, 0x0801 + 500, "PROGRAM"));
    if (with_data) w.pair(program_data(500), data_first, data_second);
    w.pair(rom_header(3, 0x0801, 0x0801 + 100, "NEXT"));
    w.pair(program_data(100));
    return w.tap();
}

TEST(Checks, TapFaultsAreFoundAlone) {
    expect_cases({
        {"sound", "t.tap", [] { return tape_of(copy_damage::none, copy_damage::none); }, {}, 0},
        {"one copy of the data damaged", "t.tap",
         [] { return tape_of(copy_damage::checksum, copy_damage::none); }, {}, 0},
        {"a data byte flipped in both copies", "t.tap",
         [] { return tape_of(copy_damage::checksum, copy_damage::checksum); }, {"tap-checksum"}, 4},
        {"a header without its data", "t.tap",
         [] { return tape_of(copy_damage::none, copy_damage::none, false); }, {"tap-missing-data"},
         4},
    });
}

TEST(Checks, TapChecksumNamesTheProgram) {
    const std::string dir = scratch_dir();
    write_file(dir + "/t.tap", tape_of(copy_damage::checksum, copy_damage::checksum));
    const run_result r = run_lumbo({"--check", "t.tap"}, dir);
    EXPECT_NE(r.err.find("lumbo: t.tap: check: \"PROGRAM\": both copies of a block fail their "
                         "checksums, at offset "),
              std::string::npos)
        << r.err;
}

// An example archive with one byte of a member's packed data flipped.
bytes flipped(const char* example, size_t at) {
    bytes b = read_file(std::string(LUMBO_SOURCE_ROOT) + "/examples/" + example);
    if (at < b.size()) b[at] ^= 0x10;
    return b;
}

TEST(Checks, ArchiveMembersAreUnpackedToCheckThem) {
    // plain.arc: GAME is crunched from the third block on; c64.lha's last
    // member ends 2 bytes before the archive's end mark.
    const size_t lha_size = read_file(std::string(LUMBO_SOURCE_ROOT) + "/examples/c64.lha").size();
    expect_cases({
        {"sound ARC", "a.arc", [] { return flipped("plain.arc", SIZE_MAX); }, {}, 0},
        {"a flipped byte in an ARC member", "a.arc", [] { return flipped("plain.arc", 2 * 254 + 40); },
         {"crc"}, 4},
        {"sound LHA", "a.lha", [] { return flipped("c64.lha", SIZE_MAX); }, {}, 0},
        {"a flipped byte in an LHA member", "a.lha", [=] { return flipped("c64.lha", lha_size - 20); },
         {"crc"}, 4},
    });
}

TEST(Checks, CartridgeOverlapsAndTrailingBytes) {
    const std::vector<crt_chip> two = {{0, 0, 0x8000, 0x2000}, {0, 1, 0x8000, 0x2000}};
    expect_cases({
        {"sound", "c.crt", [&] { return make_crt({}, two); }, {}, 0},
        {"two packets for one bank and address", "c.crt",
         [] { return make_crt({}, {{0, 0, 0x8000, 0x2000}, {0, 0, 0x8000, 0x2000}}); },
         {"crt-overlap"}, 4},
        // A note only: bytes after the last packet are no damage.
        {"12 bytes after the last packet", "c.crt",
         [&] {
             bytes b = make_crt({}, two);
             b.resize(b.size() + 12, 0xFF);
             return b;
         },
         {"crt-trailing"}, 0},
    });
}

TEST(Checks, TrailingBytesAreNoDamageWithoutCheckEither) {
    const std::string dir = scratch_dir();
    bytes b = make_crt({}, {{0, 0, 0x8000, 0x2000}});
    b.resize(b.size() + 12, 0);
    write_file(dir + "/c.crt", b);
    const run_result r = run_lumbo({"c.crt"}, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Checks, ReadFailuresOutweighProblemsInEitherOrder) {
    const std::string dir = scratch_dir();
    write_file(dir + "/bad.t64", t64_of({300}, nullptr, [](size_t, uint16_t) { return uint16_t{0xC3C6}; }));
    bytes cut = make_crt({}, {{0, 0, 0x8000, 0x2000}});
    cut.resize(cut.size() - 100);
    write_file(dir + "/cut.crt", cut);
    EXPECT_EQ(run_lumbo({"--check", "bad.t64", "cut.crt"}, dir).status, 2);
    EXPECT_EQ(run_lumbo({"--check", "cut.crt", "bad.t64"}, dir).status, 2);
    EXPECT_EQ(run_lumbo({"--check", "bad.t64"}, dir).status, 4);
    EXPECT_EQ(run_lumbo({"bad.t64"}, dir).status, 0);
}

}  // namespace

namespace {

// examples/disk.dnp: the root's header at 1/1 links to its first directory
// sector; its first entry is START, its third NOTES. The BAM gives track t
// 32 bytes at (t % 8) * 32 of sector 1/(2 + t / 8), bit 7 first, set for
// a free sector.
size_t native_at(unsigned track, unsigned sector) {
    return ((track - 1) * 256u + sector) * 256u;
}

bytes planted_dnp(const std::function<void(bytes&, size_t)>& plant) {
    bytes d = read_file(std::string(LUMBO_SOURCE_ROOT) + "/examples/disk.dnp");
    const size_t header = native_at(1, 1);
    plant(d, native_at(d[header], d[header + 1]) + 2);
    return d;
}

TEST(Checks, NativePartitionFaultsAreFoundAlone) {
    expect_cases({
        {"sound", "n.dnp", [] { return planted_dnp([](bytes&, size_t) {}); }, {}, 0},
        {"a BAM bit set free under a file", "n.dnp",
         [] {
             return planted_dnp([](bytes& d, size_t entry) {
                 const unsigned t = d[entry + 1], s = d[entry + 2];
                 d[native_at(1, 2 + t / 8) + (t % 8) * 32 + s / 8] |= static_cast<uint8_t>(0x80 >> (s % 8));
             });
         },
         {"bam-free-used"}, 4},
        {"two entries at one chain", "n.dnp",
         [] {
             return planted_dnp([](bytes& d, size_t entry) {
                 d[entry + 64 + 1] = d[entry + 1];
                 d[entry + 64 + 2] = d[entry + 2];
             });
         },
         {"cross-linked"}, 4},
    });
}

}  // namespace

namespace {

TEST(Checks, TheWalksClosingCountAddsTheFilesWithProblems) {
    const std::string dir = scratch_dir();
    std::filesystem::create_directories(dir + "/tree");
    write_file(dir + "/tree/sound.t64", t64_of({300, 20}));
    write_file(dir + "/tree/wrong.t64",
               t64_of({300}, nullptr, [](size_t, uint16_t) { return uint16_t{0xC3C6}; }));
    const std::string checked = run_on_terminal(dir, {"--recursive", "--check", "tree"}, terminal_streams::err);
    EXPECT_NE(checked.find("2 files listed, 0 passed over, 0 failed, 1 with problems\n"), std::string::npos)
        << checked;
    const std::string plain = run_on_terminal(dir, {"--recursive", "tree"}, terminal_streams::err);
    EXPECT_NE(plain.find("2 files listed, 0 passed over, 0 failed\n"), std::string::npos) << plain;
}

}  // namespace
