// The headers collectors read, with --all: a T64's tape name, a TAP's
// machine, video standard and version, a cartridge's name, hardware and
// lines in the table's line after Archive:, a T64's name as the C64 style's
// header line, a disk's sectors with errors on its Disk: line; and a T64's
// tape_name in the JSON summary.
#include <gtest/gtest.h>

#include <string>

#include "crt_fixtures.h"
#include "disk_fixtures.h"
#include "fixtures.h"
#include "support.h"
#include "tap_fixtures.h"

namespace {

// The line after the Archive: line.
std::string second_line(const std::string& out) {
    const size_t at = out.find('\n');
    return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

bytes t64_named(const std::string& name, uint8_t pad) {
    bytes image = make_t64({{"FIRST", 1, 0x0801, 0x1000}});
    for (size_t i = 0; i < 24; ++i) image[40 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : pad;
    return image;
}

bytes tap_of(uint8_t version, uint8_t machine, uint8_t video) {
    tape_writer w;
    w.version = version;
    w.machine = machine;
    w.video = video;
    w.pair(rom_header(1, 0x0801, 0x0810, "HELLO"));
    w.pair(program_data(15));
    return w.tap();
}

bytes crt_of(uint16_t hardware, const std::string& name, uint8_t exrom, uint8_t game) {
    crt_header h;
    h.hardware = hardware;
    h.name = name;
    h.exrom = exrom;
    h.game = game;
    return make_crt(h, {{0, 0, 0x8000, 0x2000}});
}

// A D64 with error bytes: `errors` of its sectors with error 23 (byte 05).
bytes d64_with_errors(int errors, uint8_t fine = 0x01) {
    disk_fixture f(drive_1541);
    bytes image = f.data;
    image.resize(image.size() + 683, fine);
    for (int k = 0; k < errors; ++k) image[174848 + 357 + static_cast<size_t>(k) * 7] = 0x05;
    return image;
}

TEST(HeaderLines, ShownWithAll) {
    const struct {
        const char* what;
        const char* file_name;
        bytes data;
        const char* line;  // the line after Archive: with --all
    } cases[] = {
        {"a T64's name, blanks cut", "a.t64", t64_named("MY TAPE", ' '), "Tape: \"MY TAPE\""},
        {"a T64's name ended by a zero byte", "b.t64", t64_named("ZERO", 0), "Tape: \"ZERO\""},
        {"a TAP", "a.tap", tap_of(1, 0, 0), "Tape: C64, PAL, version 1"},
        {"a VIC-20's NTSC tape", "b.tap", tap_of(2, 1, 1), "Tape: VIC-20, NTSC, version 2"},
        {"a C16's", "c.tap", tap_of(0, 2, 0), "Tape: C16, PAL, version 0"},
        {"numbers of no known meaning", "d.tap", tap_of(1, 9, 7),
         "Tape: unknown machine, unknown video, version 1"},
        {"a cartridge", "a.crt", crt_of(5, "OCEAN GAME", 0, 0),
         "Cartridge: \"OCEAN GAME\", Ocean type 1 (5), EXROM 0, GAME 0"},
        {"a type of no known name", "b.crt", crt_of(999, "X", 1, 1),
         "Cartridge: \"X\", unknown hardware (999), EXROM 1, GAME 1"},
        {"a disk without errors", "a.d64", d64_with_errors(0), "Disk: \"\" \?\? \?\?, 0 blocks free"},
        {"error bytes of 0 tell no error", "b.d64", d64_with_errors(0, 0x00),
         "Disk: \"\" \?\? \?\?, 0 blocks free"},
        {"a disk whose error bytes tell three", "c.d64", d64_with_errors(3),
         "Disk: \"\" \?\? \?\?, 0 blocks free, 3 sectors with errors"},
    };
    const std::string dir = scratch_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir + "/" + c.file_name, c.data);
        const run_result all = run_lumbo({"--all", c.file_name}, dir);
        EXPECT_EQ(second_line(all.out), c.line) << all.out;
        EXPECT_EQ(all.status, 0) << all.err;
        // The classic listing shows no header line.
        EXPECT_EQ(second_line(run_lumbo({c.file_name}, dir).out), "");
    }
}

TEST(HeaderLines, TapeNameInTheC64StyleAndJson) {
    const std::string dir = scratch_dir();
    write_file(dir + "/a.t64", t64_named("GAMES COLLECTION 1987", ' '));
    const run_result d = run_lumbo({"-d", "--all", "a.t64"}, dir);
    EXPECT_EQ(d.out, "Archive: a.t64\n\n0 \"GAMES COLLECTION 1987\"\n9    \"FIRST\"            PRG\n"
                     "9 BLOCKS USED.\n");
    write_file(dir + "/b.t64", t64_named("SHORT", ' '));
    EXPECT_NE(run_lumbo({"-d", "--all", "b.t64"}, dir).out.find("\n0 \"SHORT           \"\n"),
              std::string::npos);
    const run_result j = run_lumbo({"--json", "a.t64"}, dir);
    EXPECT_NE(j.out.find("\"game\": null, \"tape_name\": \"GAMES COLLECTION 1987\", "), std::string::npos)
        << j.out;
    write_file(dir + "/a.tap", tap_of(1, 0, 0));
    EXPECT_NE(run_lumbo({"--json", "a.tap"}, dir).out.find("\"tape_name\": null"), std::string::npos);
}

}  // namespace
