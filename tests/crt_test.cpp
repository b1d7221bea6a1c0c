// Cartridge images end to end: one entry per CHIP packet, the signatures of
// the five machines and the header length rule, damaged packets, the
// version column and the header's facts in the JSON summary.
#include <gtest/gtest.h>

#include <cstdio>

#include "crt_fixtures.h"
#include "fixtures.h"
#include "support.h"

namespace {

const std::string& rule = listing_rule;
const std::string& header = listing_header;

class Crt : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    run_result list(const bytes& image, std::vector<std::string> options = {}) {
        write_file(dir + "/x.crt", image);
        options.push_back("x.crt");
        return run_lumbo(options, dir);
    }
    // The JSON summary line of the file.
    std::string summary_of(const bytes& image) {
        const run_result r = list(image, {"--json"});
        const size_t start = r.out.rfind("{\"archive\": \"x.crt\", \"format\"");
        return start == std::string::npos ? r.out : r.out.substr(start);
    }
    std::string dir;
};

unsigned blocks_of(unsigned length) { return (length + 253) / 254; }

std::string totals_of(const std::vector<crt_chip>& chips, const char* version = "1.0") {
    unsigned length = 0, blocks = 0;
    for (const crt_chip& c : chips) {
        length += c.size;
        blocks += blocks_of(c.size);
    }
    return stored_totals(static_cast<unsigned>(chips.size()), length, blocks,
                         std::string(" CRT ") + version);
}

std::string lines_of(const std::vector<crt_chip>& chips) {
    std::string lines;
    const char* const types[] = {"ROM", "RAM", "FLA"};
    for (const crt_chip& c : chips) {
        lines += stored_line(crt_chip_name(c), c.chip_type < 3 ? types[c.chip_type] : "???",
                             c.size, blocks_of(c.size));
    }
    return lines;
}

TEST_F(Crt, OneEntryPerPacketInFileOrder) {
    const std::vector<crt_chip> chips = {
        {0, 0, 0x8000, 0x2000},  // the usual 8 KB ROM
        {0, 0, 0xA000, 0x2000},  // its upper half, in the same bank
        {1, 1, 0x8000, 0x2000},  // RAM
        {2, 2, 0xE000, 0x2000},  // Flash at the Ultimax address
        {3, 3, 0x8000, 0x100},   // a chip type of no known name
        {0, 10, 0x8000, 0},      // an empty image takes no block
        {0, 127, 0x9000, 254},   // one whole block
        {0, 999, 0xF000, 255},   // one byte into the second
        {0, 65535, 0x0000, 0x4000},
    };
    const run_result r = list(make_crt({}, chips));
    EXPECT_EQ(r.out, "Archive: x.crt\n" + header + lines_of(chips) + rule + totals_of(chips));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The names as the table shows them, spelled out once.
    EXPECT_NE(r.out.find("BANK 010 $8000    ROM        0     0"), std::string::npos);
    EXPECT_NE(r.out.find("BANK 65535 $0000  ROM    16384    65"), std::string::npos);
    EXPECT_NE(r.out.find("BANK 003 $8000    ???      256     2"), std::string::npos);

    const run_result c64 = list(make_crt({}, chips), {"-d"});
    EXPECT_NE(c64.out.find("33   \"BANK 000 $A000\"   ROM\n"), std::string::npos) << c64.out;
    EXPECT_NE(c64.out.find("\n202 BLOCKS USED.\n"), std::string::npos) << c64.out;
}

TEST_F(Crt, NoPacketsIsAnEmptyListing) {
    const run_result r = list(make_crt({}, {}));
    EXPECT_EQ(r.out, "Archive: x.crt\n" + header + rule + totals_of({}));
    EXPECT_EQ(r.status, 0);
}

TEST_F(Crt, SignaturesOfEveryMachine) {
    const struct {
        const char* signature;
        bool known;
        const char* what;
    } cases[] = {
        {"C64 CARTRIDGE   ", true, "C64"},
        {"C128 CARTRIDGE  ", true, "C128"},
        {"CBM2 CARTRIDGE  ", true, "CBM-II, which begins like a D64 header signature"},
        {"VIC20 CARTRIDGE ", true, "VIC-20"},
        {"PLUS4 CARTRIDGE ", true, "C16 and Plus/4"},
        {"C64 CARTRIDGE  X", false, "the padding broken"},
        {"c64 cartridge   ", false, "lower case"},
        {"C64  CARTRIDGE  ", false, "two blanks"},
        {"C16 CARTRIDGE   ", false, "no such machine"},
    };
    const std::vector<crt_chip> chips = {{0, 0, 0x8000, 0x2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        crt_header h;
        h.signature = c.signature;
        const run_result r = list(make_crt(h, chips));
        if (c.known) {
            EXPECT_EQ(r.out, "Archive: x.crt\n" + header + lines_of(chips) + rule + totals_of(chips));
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
            EXPECT_EQ(r.status, 3);
        }
    }
}

TEST_F(Crt, HeaderLengthRule) {
    const struct {
        uint32_t length;
        bool known;
        const char* what;
    } cases[] = {
        {0x40, true, "the usual length"},
        {0x20, true, "what some real files say: the packets still start at 0x40"},
        {0x21, true, "between the two"},
        {0x1F, false, "shorter than the fixed fields"},
        {0, false, "no length"},
        {0x50, true, "a longer header: the packets start where it ends"},
        {0x1040, true, "much longer"},
    };
    const std::vector<crt_chip> chips = {{0, 0, 0x8000, 0x2000}, {0, 1, 0x8000, 0x2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        crt_header h;
        h.header_length = c.length;
        const run_result r = list(make_crt(h, chips));
        if (c.known) {
            EXPECT_EQ(r.out, "Archive: x.crt\n" + header + lines_of(chips) + rule + totals_of(chips));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
            EXPECT_EQ(r.status, 3);
        }
    }
}

TEST_F(Crt, DamagedPacketsEndTheListing) {
    const std::vector<crt_chip> good = {{0, 0, 0x8000, 0x2000}, {0, 1, 0xA000, 0x2000}};
    const struct {
        crt_chip chip;
        size_t cut;  // bytes taken off the end of the file
        const char* what;
    } cases[] = {
        {{0, 2, 0x8000, 0, 15}, 0, "a packet shorter than its own header"},
        {{0, 2, 0x8000, 0, 0}, 8, "the file ends inside a packet's header"},
        {{0, 2, 0x8000, 0x2000, 0x1000}, 0, "the image larger than the packet"},
        {{0, 2, 0x8000, 0x2000, 0x200F}, 0, "one byte short"},
        {{0, 2, 0xF000, 0x1001}, 0, "the image past the 64 KB the processor sees"},
        {{0, 2, 0xFFFF, 2}, 0, "the last address and one more"},
        {{0, 2, 0x8000, 0x2000}, 1, "the last byte of the image cut off"},
        {{0, 2, 0x8000, 0x2000}, 0x2000, "the image cut off"},
        {{0, 2, 0x8000, 0x2000}, 0x2001, "the packet header cut"},
        {{0, 2, 0x8000, 0x10, 0xFFFFFFFF}, 0, "a packet length of 4 GB"},
        {{0, 2, 0x8000, 0x2000, 0, "CHIQ"}, 0, "no packet signature"},
        {{0, 2, 0x8000, 0x2000, 0, "chip"}, 0, "a packet signature in lower case"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<crt_chip> chips = good;
        chips.push_back(c.chip);
        // A good packet behind the damaged one is never reached.
        chips.push_back({0, 3, 0x8000, 0x2000});
        bytes image = make_crt({}, chips);
        if (c.cut) image.resize(image.size() - 0x2010 - c.cut);
        const run_result r = list(image);
        EXPECT_EQ(r.out, "Archive: x.crt\n" + header + lines_of(good) + rule + totals_of(good));
        EXPECT_EQ(r.err, "lumbo: Damaged cartridge image\n");
        EXPECT_EQ(r.status, 2);
    }
}

TEST_F(Crt, PacketsThatJustFit) {
    const struct {
        crt_chip chip;
        const char* what;
    } cases[] = {
        {{0, 0, 0xE000, 0x2000}, "up to the last address"},
        {{0, 0, 0xFFFF, 1}, "the last byte alone"},
        {{0, 0, 0x8000, 0x100, 0x200}, "a packet longer than its image"},
        {{0, 0, 0x0000, 0xFFFF}, "the largest image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<crt_chip> chips = {c.chip};
        const run_result r = list(make_crt({}, chips));
        EXPECT_EQ(r.out, "Archive: x.crt\n" + header + lines_of(chips) + rule + totals_of(chips));
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Crt, HeaderBeyondTheFile) {
    crt_header h;
    h.header_length = 0x1000;
    bytes image = make_crt(h, {});
    image.resize(0x800);
    const run_result r = list(image);
    EXPECT_EQ(r.out, "Archive: x.crt\n" + header + rule + totals_of({}));
    EXPECT_EQ(r.err, "lumbo: Damaged cartridge image\n");
    EXPECT_EQ(r.status, 2);

    // A header cut inside its fixed 64 bytes cannot be read at all.
    image.resize(0x30);
    const run_result cut = list(image);
    EXPECT_EQ(cut.err, "lumbo: Unexpected end of file\n");
    EXPECT_EQ(cut.status, 2);
}

// The walk is bounded by the file alone: a packet of no image still moves
// it 16 bytes on, and the totals count every packet, past 16 bits.
TEST_F(Crt, SeventyThousandEmptyPackets) {
    const std::vector<crt_chip> chips(70000, crt_chip{0, 0, 0x8000, 0});
    const run_result r = list(make_crt({}, chips), {"-d"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    size_t entries = 0;
    for (size_t at = r.out.find("0    \"BANK 000 $8000\"   ROM\n"); at != std::string::npos;
         at = r.out.find("0    \"BANK 000 $8000\"   ROM\n", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 70000u);
    EXPECT_NE(r.out.find("\n0 BLOCKS USED.\n"), std::string::npos);

    const run_result table = list(make_crt({}, chips));
    EXPECT_NE(table.out.find("*total 70000                 0     0   CRT 1.0"), std::string::npos);
    EXPECT_NE(summary_of(make_crt({}, chips)).find("\"files\": 70000, \"blocks\": 0,"),
              std::string::npos);
}

// The header's major and minor numbers as stored, whatever they hold; a
// version too wide for the column pushes the rest of the line on.
TEST_F(Crt, VersionColumn) {
    const struct {
        uint8_t major, minor;
        const char* shown;
    } cases[] = {{1, 0, "1.0"}, {1, 1, "1.1"}, {2, 0, "2.0"}, {0, 0, "   "},
                 {1, 15, "1.15"}, {255, 255, "255.255"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        crt_header h;
        h.major = c.major;
        h.minor = c.minor;
        const run_result r = list(make_crt(h, {}));
        EXPECT_NE(r.out.find(std::string("*total     0                 0     0   CRT ") + c.shown +
                             "    0%     0\n"),
                  std::string::npos)
            << r.out;
        const std::string json = c.major || c.minor ? "\"" + std::string(c.shown) + "\"" : "null";
        EXPECT_NE(summary_of(make_crt(h, {})).find("\"version\": " + json + ","), std::string::npos);
    }
}

TEST_F(Crt, HeaderFactsInTheJsonSummary) {
    const struct {
        const char* signature;
        uint16_t hardware;
        const char* hardware_json;
        const char* name;
        uint8_t exrom, game;
    } cases[] = {
        {"C64 CARTRIDGE   ", 0, "\"Normal cartridge\"", "GAME", 0, 0},
        {"C64 CARTRIDGE   ", 1, "\"Action Replay\"", "AR", 0, 1},
        {"C64 CARTRIDGE   ", 5, "\"Ocean type 1\"", "OCEAN", 1, 0},
        {"C64 CARTRIDGE   ", 32, "\"EasyFlash\"", "EF", 1, 0},
        {"C64 CARTRIDGE   ", 36, "\"Retro Replay\"", "RR", 1, 1},
        {"C64 CARTRIDGE   ", 77, "\"Freeze Frame MK2\"", "FF", 0, 1},
        {"C64 CARTRIDGE   ", 78, "null", "NEWER", 0, 1},
        {"C64 CARTRIDGE   ", 0xFFFF, "null", "HOSTILE", 0xFF, 0x80},
        {"VIC20 CARTRIDGE ", 1, "\"Mega-Cart\"", "MEGA", 0, 0},
        {"VIC20 CARTRIDGE ", 5, "\"Final Expansion\"", "FE3", 0, 0},
        {"C128 CARTRIDGE  ", 1, "\"Warpspeed128\"", "WS", 0, 0},
        {"CBM2 CARTRIDGE  ", 0, "\"Generic cartridge\"", "B", 0, 0},
        {"PLUS4 CARTRIDGE ", 2, "null", "P", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        crt_header h;
        h.signature = c.signature;
        h.hardware = c.hardware;
        h.name = c.name;
        h.exrom = c.exrom;
        h.game = c.game;
        char keys[256];
        snprintf(keys, sizeof keys,
                 ", \"sector_errors\": null, \"machine\": null, \"video\": null, "
                 "\"cartridge_name\": \"%s\", \"hardware_type\": %u, "
                 "\"hardware\": %s, \"exrom\": %u, \"game\": %u, \"tape_name\": null, \"problems\": null, \"matched\": null, \"wrapper\": null, "
                 "\"member\": null}\n",
                 c.name, unsigned{c.hardware}, c.hardware_json, unsigned{c.exrom},
                 unsigned{c.game});
        const std::string summary = summary_of(make_crt(h, {{0, 0, 0x8000, 0x2000}}));
        EXPECT_NE(summary.find("\"format\": \"crt\", \"kind\": \"CRT\", \"version\": \"1.0\""),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find(keys), std::string::npos) << summary;
    }
}

// The sub-type names the hardware where it tells a type's variants apart,
// at every version of the header; elsewhere the type alone does.
TEST_F(Crt, HardwareBySubType) {
    const struct {
        const char* signature;
        uint16_t hardware;
        uint8_t subtype;
        const char* hardware_json;
    } cases[] = {
        {"C64 CARTRIDGE   ", 36, 0, "\"Retro Replay\""},
        {"C64 CARTRIDGE   ", 36, 1, "\"Nordic Replay\""},
        {"C64 CARTRIDGE   ", 36, 2, "\"Retro Replay\""},
        {"C64 CARTRIDGE   ", 57, 0, "\"RGCD\""},
        {"C64 CARTRIDGE   ", 57, 1, "\"Hucky\""},
        {"C64 CARTRIDGE   ", 57, 0xFF, "\"RGCD\""},
        {"C64 CARTRIDGE   ", 1, 1, "\"Action Replay\""},
        {"C64 CARTRIDGE   ", 78, 1, "null"},
        {"C128 CARTRIDGE  ", 1, 0, "\"Warpspeed128\""},
        {"C128 CARTRIDGE  ", 1, 1, "\"Warpspeed128, REU support\""},
        {"C128 CARTRIDGE  ", 1, 2, "\"Warpspeed128, REU support, with I/O and ROM banking\""},
        {"C128 CARTRIDGE  ", 1, 3, "\"Warpspeed128\""},
        {"C128 CARTRIDGE  ", 0, 1, "\"Generic cartridge\""},
        {"VIC20 CARTRIDGE ", 1, 1, "\"Mega-Cart\""},
    };
    const uint8_t versions[][2] = {{1, 0}, {1, 1}, {2, 0}};
    for (const auto& c : cases) {
        const std::string keys = "\"hardware_type\": " + std::to_string(c.hardware) +
                                 ", \"hardware\": " + c.hardware_json + ", ";
        for (const auto& version : versions) {
            SCOPED_TRACE(std::string(c.signature) + std::to_string(c.hardware) + "/" +
                         std::to_string(c.subtype) + " at " + std::to_string(version[0]) +
                         "." + std::to_string(version[1]));
            crt_header h;
            h.signature = c.signature;
            h.hardware = c.hardware;
            h.subtype = c.subtype;
            h.major = version[0];
            h.minor = version[1];
            const std::string summary = summary_of(make_crt(h, {{0, 0, 0x8000, 0x2000}}));
            EXPECT_NE(summary.find(keys), std::string::npos) << summary;
        }
    }
}

TEST_F(Crt, NamesInTheJsonSummary) {
    const struct {
        std::string stored;
        const char* json;
        const char* what;
    } cases[] = {
        {"", "\"\"", "no name"},
        {std::string(32, 'N'), "\"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\"", "all 32 bytes, no zero"},
        {std::string("AB\0CD", 5), "\"AB\"", "a zero byte ends the name"},
        {"Q\"\\\x01", "\"Q\\\"\\\\\\u0001\"", "quotes, backslashes and controls escaped"},
        {"\xC1\xC2", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "bytes of no UTF-8 character replaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        crt_header h;
        h.name = c.stored;
        const std::string summary = summary_of(make_crt(h, {}));
        EXPECT_NE(summary.find(std::string("\"cartridge_name\": ") + c.json + ", \"hardware_type\""),
                  std::string::npos)
            << summary;
    }
}

TEST_F(Crt, OnlyCartridgesHaveHeaderFacts) {
    write_file(dir + "/x.t64", make_t64({{"F", 1, 0x0801, 0x0900}}));
    const run_result r = run_lumbo({"--json", "x.t64"}, dir);
    EXPECT_NE(r.out.find("\"format\": \"t64\""), std::string::npos) << r.out;
    const char nulls[] = "\"cartridge_name\": null, \"hardware_type\": null, \"hardware\": null, "
                         "\"exrom\": null, \"game\": null";
    EXPECT_NE(r.out.find(nulls), std::string::npos) << r.out;

    // A cartridge whose header cannot be read has no facts to give.
    bytes cut = make_crt({}, {});
    cut.resize(0x30);
    const std::string summary = summary_of(cut);
    EXPECT_NE(summary.find("\"format\": \"crt\""), std::string::npos) << summary;
    EXPECT_NE(summary.find(nulls), std::string::npos) << summary;
}

}  // namespace
