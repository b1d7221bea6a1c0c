// Tape images end to end: entry values, versions, short directories and
// headers, type numbers, both listing styles and a pipe.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "support.h"

namespace {

const std::string& rule = listing_rule;
const std::string& header = listing_header;


class T64 : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    run_result list(const bytes& image, std::vector<std::string> options = {}) {
        write_file(dir + "/x.t64", image);
        options.push_back("x.t64");
        return run_lumbo(options, dir);
    }
    std::string dir;
};

TEST_F(T64, LengthsFromAddresses) {
    struct {
        uint16_t start, end;
        unsigned length, blocks;
    } cases[] = {
        {0x0801, 0x0801, 2, 1},     {0x0801, 0x08FF, 256, 2},
        {0x0801, 0x07FF, 0, 1},     {0x0801, 0x0000, 63489, 250},
        {0x0000, 0xFFFF, 1, 1},     {0x0801, 0x08FB, 252, 1},
        {0x0801, 0x08FD, 254, 2},
    };
    std::vector<t64_record> records;
    std::string expected;
    unsigned total_length = 0, total_blocks = 0;
    for (const auto& c : cases) {
        records.push_back({"F", 1, c.start, c.end});
        expected += stored_line("F", "PRG", c.length, c.blocks);
        total_length += c.length;
        total_blocks += c.blocks;
    }
    const run_result r = list(make_t64(records));
    char totals[100];
    snprintf(totals, sizeof totals, "*total %5zu           %7u  %4u   T64 1.0    0%%  %4u\n",
             records.size(), total_length, total_blocks, total_blocks);
    EXPECT_EQ(r.out, "Archive: x.t64\n" + header + expected + rule + totals);
    EXPECT_EQ(r.status, 0);
}

TEST_F(T64, VersionColumn) {
    const std::tuple<uint8_t, uint8_t, const char*> cases[] = {
        {0, 1, " T64 1.0"}, {1, 1, " T64 1.1"}, {0, 0, " T64    "}, {16, 1, " T64 2.6"},
    };
    for (const auto& [minor, major, shown] : cases) {
        const run_result r = list(make_t64({}, minor, major));
        EXPECT_NE(r.out.find(std::string("*total     0                 0     0  ") + shown +
                             "    0%     0\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(T64, TypeNumbers) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "SEQ"}, {1, "PRG"}, {2, "?2?"}, {7, "?7?"}, {8, "???"},
        {0x7F, "???"}, {0x80, "DEL"}, {0x81, "SEQ"}, {0x82, "PRG"}, {0x84, "REL"},
        {0x87, "?7?"}, {0xC2, "PRG"},
    };
    std::vector<t64_record> records;
    std::string expected;
    for (const auto& [number, type] : cases) {
        records.push_back({"T", number, 0x1000, 0x1000});
        expected += stored_line("T", type, 2, 1);
    }
    const run_result r = list(make_t64(records));
    EXPECT_EQ(r.out.substr(0, r.out.find(rule + "*total")), "Archive: x.t64\n" + header + expected);
}

TEST_F(T64, NamesAndPadding) {
    const run_result r = list(make_t64({{"BLANKS", 1, 0, 0, 0x20},
                                        {"SHIFTED", 1, 0, 0, 0xA0},
                                        {"IN\xA0SIDE", 1, 0, 0, 0xA0},
                                        {"SIXTEEN LETTERS!", 1, 0, 0},
                                        {std::string("CUT\0HERE", 8), 1, 0, 0}}));
    EXPECT_NE(r.out.find("\nBLANKS            PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nSHIFTED           PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nIN SIDE           PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nSIXTEEN LETTERS!  PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nCUT               PRG"), std::string::npos);
}

TEST_F(T64, CountBeyondTheRecordsPresent) {
    // Two whole records and half a third; the header promises 65535, but the
    // files are the records listed.
    bytes image = make_t64({{"ONE", 1, 0x0801, 0x0900}, {"TWO", 1, 0x0801, 0x0900},
                            {"HALF", 1, 0x0801, 0x0900}},
                           0, 1, 65535);
    image.resize(image.size() - 16);
    const run_result r = list(image);
    EXPECT_EQ(r.out, "Archive: x.t64\n" + header + "ONE               PRG      257     2  Stored      0%     2\n" +
                         "TWO               PRG      257     2  Stored      0%     2\n" + rule +
                         "*total     2               514     4   T64 1.0    0%     4\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// A slot whose entry type is 0 is free: not listed and not counted, wherever
// it stands; the count bounds the walk over the slots, free ones included.
TEST_F(T64, FreeSlotsAreNotFiles) {
    const t64_record free_slot{"FREE", 1, 0x0801, 0x0900, 0x20, 0};
    bytes image = make_t64({free_slot, {"ONE", 1, 0x0801, 0x0900}, free_slot,
                            {"TWO", 0, 0x1000, 0x1010}, free_slot, {"BEYOND", 1, 0, 0}},
                           0, 1, 5);
    run_result r = list(image);
    EXPECT_EQ(r.out, "Archive: x.t64\n" + header + "ONE               PRG      257     2  Stored      0%     2\n" +
                         "TWO               SEQ       18     1  Stored      0%     1\n" + rule +
                         "*total     2               275     3   T64 1.0    0%     3\n");
    EXPECT_EQ(r.status, 0);

    // Room for 30 files and one of them used, as many tools make images.
    std::vector<t64_record> slots(30, free_slot);
    slots[0] = {"GAME", 0x82, 0x0801, 0x1000};
    r = list(make_t64(slots), {"-d"});
    EXPECT_EQ(r.out, "Archive: x.t64\n\n9    \"GAME\"             PRG\n9 BLOCKS USED.\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(T64, ShortHeaderSaysUnexpectedEnd) {
    bytes image = make_t64({}, 0, 1);
    image.resize(40);
    // The missing ".sda" file of the retry must not leave its text behind.
    write_file(dir + "/h.t64", image);
    const run_result r = run_lumbo({"h"}, dir);
    EXPECT_EQ(r.err, "h.sda: No such file or directory\n");
    const run_result s = list(image);
    EXPECT_EQ(s.out, "Archive: x.t64\n" + header + rule +
                         "*total     0                 0     0   T64        0%     0\n");
    EXPECT_EQ(s.err, "lumbo: Unexpected end of file\n");
    EXPECT_EQ(s.status, 2);
}

TEST_F(T64, AllThreeSignaturesInBothStylesAndFromAPipe) {
    for (const char* signature : {"C64 tape image file", "C64S tape image file", "C64S tape file"}) {
        const bytes image = make_t64({{"GAME", 0x82, 0x0801, 0x1000}}, 0, 1, -1, signature);
        run_result r = list(image);
        EXPECT_EQ(r.out, "Archive: x.t64\n" + header + "GAME              PRG     2049     9  Stored      0%     9\n" + rule +
                             "*total     1              2049     9   T64 1.0    0%     9\n")
            << signature;
        r = list(image, {"-d"});
        EXPECT_EQ(r.out, "Archive: x.t64\n\n9    \"GAME\"             PRG\n9 BLOCKS USED.\n");
        r = run_lumbo({"-d", "-"}, dir, input_mode::pipe, dir + "/x.t64");
        EXPECT_EQ(r.out, "Archive: -\n\n9    \"GAME\"             PRG\n9 BLOCKS USED.\n");
        EXPECT_EQ(r.status, 0);
    }
}

// JSON gives each record's load addresses and the offset of its data as
// the record stores them (a free slot is no entry and gives none).
TEST_F(T64, JsonAddressesAndDataOffsets) {
    const t64_record free_slot{"FREE", 1, 0x0801, 0x0900, 0x20, 0};
    bytes image = make_t64({{"ONE", 1, 0x0801, 0x0900}, free_slot, {"TWO", 0x82, 0xC000, 0x0100}});
    const size_t data_offset_at = 8;
    const uint32_t offsets[] = {0x00000400, 0xFFFFFFFF, 0x12345678};
    for (size_t k = 0; k < 3; ++k) {
        for (int i = 0; i < 4; ++i) {
            image[64 + 32 * k + data_offset_at + static_cast<size_t>(i)] =
                static_cast<uint8_t>(offsets[k] >> (8 * i));
        }
    }
    const run_result r = list(image, {"--json"});
    EXPECT_NE(r.out.find("\"name\": \"ONE\", \"raw_name\": \"4f4e4520202020202020202020202020\", "
                         "\"type\": \"PRG\", \"length\": 257, \"blocks\": 2, \"method\": \"Stored\", "
                         "\"sf\": 0, \"now\": 2, \"check\": null, \"closed\": null, "
                         "\"locked\": null, \"geos\": null, \"vlir\": null, \"start\": 2049, "
                         "\"end\": 2304, \"offset\": 1024, \"sys\": null, \"crc32\": null, \"md5\": null, "
                         "\"sha1\": null, \"wrapper\": null"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"vlir\": null, \"start\": 49152, \"end\": 256, \"offset\": 305419896, "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("4294967295"), std::string::npos) << r.out;
    // The summary of a T64 has no tape machine.
    EXPECT_NE(r.out.find("\"machine\": null, \"video\": null"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0);
}

}  // namespace
