// Arkive archives: recognition by the directory and the file size, and its
// place among the signatures; the entries and totals in both listing styles
// and from a pipe; REL files; files and directories cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "formats/readers.h"
#include "recording_output.h"
#include "unit_io.h"
#include "fixtures.h"
#include "support.h"

namespace {

const std::string& rule = listing_rule;
const std::string& header = listing_header;

const size_t block_bytes = 254;

// One of each type, a locked file (bit 6), a name of 16 letters and one
// padded with zero bytes instead of shifted blanks.
const std::vector<ark_file> mixed = {
    {"ONE BYTE", 0x82, 1},        {"FULL BLOCK", 0x81, 254},
    {"ONE MORE", 0x83, 255},      {"GONE", 0x80, 508},
    {"RECORDS", 0x84, 1000},      {"SIXTEEN LETTERS!", 0xC2, 3000},
    {"ZERO PAD", 0x82, 10, 0x00},
};

const char* type_name(uint8_t type) {
    static const char* const names[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    return names[type & 7];
}

std::string totals(size_t files, size_t length, unsigned blocks) {
    return stored_totals(static_cast<unsigned>(files), static_cast<unsigned>(length), blocks,
                         " ARK    ");
}

// The full table of an archive made by make_ark from `files`.
std::string table_of(const std::vector<ark_file>& files) {
    std::string lines;
    size_t length = 0;
    unsigned blocks = 0;
    for (const ark_file& f : files) {
        lines += stored_line(f.name, type_name(f.type), static_cast<unsigned>(f.length),
                             ark_blocks(f));
        length += f.length;
        blocks += ark_blocks(f);
    }
    return header + lines + rule + totals(files.size(), length, blocks);
}

TEST(Ark, ListsEveryFileInBothStylesAndFromAPipe) {
    const std::string dir = scratch_dir();
    write_file(dir + "/x.ark", make_ark(mixed));
    run_result r = run_lumbo({"x.ark"}, dir);
    EXPECT_EQ(r.out, "Archive: x.ark\n" + table_of(mixed));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    r = run_lumbo({"-"}, dir, input_mode::pipe, dir + "/x.ark");
    EXPECT_EQ(r.out, "Archive: -\n" + table_of(mixed));
    EXPECT_EQ(r.status, 0);

    write_file(dir + "/y.ark", make_ark({{"ONE BYTE", 0x82, 1}, {"RECORDS", 0x84, 1000}}));
    r = run_lumbo({"-d", "y.ark"}, dir);
    EXPECT_EQ(r.out,
              "Archive: y.ark\n\n1    \"ONE BYTE\"         PRG\n5    \"RECORDS\"          REL\n"
              "6 BLOCKS USED.\n");
    EXPECT_EQ(r.status, 0);
}

// A REL file's blocks count its side sectors, but only the last is stored:
// with 121 data blocks it counts 123 blocks and takes 122, and the file
// behind it is found there.
TEST(Ark, RelFileWithTwoSideSectors) {
    const std::vector<ark_file> files = {
        {"BIG REL", 0x84, 121 * block_bytes - 3}, {"AFTER", 0x81, 300}, {"END", 0x82, 5}};
    ASSERT_EQ(ark_blocks(files[0]), 123u);
    const std::string dir = scratch_dir();
    write_file(dir + "/r.ark", make_ark(files));
    const run_result r = run_lumbo({"r.ark"}, dir);
    EXPECT_EQ(r.out, "Archive: r.ark\n" + table_of(files));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Ark, LastFileCutShort) {
    bytes image = make_ark({{"FIRST", 0x82, 600}, {"LAST", 0x82, 1000}});
    image.resize(image.size() - 100);  // still inside the last block
    const std::string dir = scratch_dir();
    write_file(dir + "/c.ark", image);
    const run_result r = run_lumbo({"c.ark"}, dir);
    EXPECT_EQ(r.out, "Archive: c.ark\n" + header + "FIRST             PRG      600     3  Stored      0%     3\n" +
                         "LAST              PRG        0     4  Stored      0%     4\n" + rule + totals(2, 600, 7));
    EXPECT_EQ(r.err, "lumbo: Unexpected end of file\n");
    EXPECT_EQ(r.status, 2);
}

// --- recognition -----------------------------------------------------------

archive_kind kind_of(const bytes& data, const char* what) {
    input in;
    input_from_memory(in, data.data(), data.size());
    const archive_kind kind = probe_kind(in, "x");
    // The directory test puts the read position back behind the probe.
    if (data.size() >= 32) {
        EXPECT_EQ(read_position(in), 32u) << what;
    }
    return kind;
}

bytes with_byte(bytes b, size_t offset, uint8_t value) {
    b[offset] = value;
    return b;
}

bytes cut_to(bytes b, size_t size) {
    b.resize(size, 0x55);
    return b;
}

// Offsets into a record.
const size_t type_at = 0;
const size_t last_at = 1;

size_t record_at(size_t k) { return 1 + ark_record_size * k; }

TEST(Ark, RecognisedByItsDirectoryAndSize) {
    // Three records (the first byte belongs to no other kind), the REL file
    // last with its whole side sector: 2 + 1 + 4 blocks from offset 254.
    const bytes three =
        make_ark({{"A", 0x82, 300}, {"B", 0x81, 100}, {"C", 0x84, 600}});
    const size_t three_last_block = block_bytes + 6 * block_bytes;
    ASSERT_EQ(three.size(), three_last_block + block_bytes);
    // Two records begin with the ARC byte.
    const bytes two = make_ark({{"A", 0x82, 300}, {"B", 0x81, 100}});
    // A file of exactly a D64 image's size.
    const bytes d64_sized = make_ark({{"BIG", 0x82, 174848 - block_bytes}});
    ASSERT_EQ(d64_sized.size(), 174848u);

    const struct {
        const char* what;
        bytes data;
        archive_kind kind;
    } cases[] = {
        {"three records", three, KIND_ARK},
        {"one record", make_ark({{"A", 0x82, 300}}), KIND_ARK},
        {"two records, tried before ARC", two, KIND_ARK},
        {"two records, an open file: ARC", with_byte(two, record_at(1) + type_at, 0x01), KIND_ARC},
        {"no records", cut_to(bytes{0}, 300), KIND_UNKNOWN},
        {"an open file", with_byte(three, record_at(1) + type_at, 0x02), KIND_UNKNOWN},
        {"type 5", with_byte(three, record_at(1) + type_at, 0x85), KIND_UNKNOWN},
        {"type 4 with bit 6", with_byte(three, record_at(2) + type_at, 0xC4), KIND_ARK},
        {"last byte 1", with_byte(three, record_at(0) + last_at, 1), KIND_UNKNOWN},
        {"last byte 2", with_byte(three, record_at(0) + last_at, 2), KIND_ARK},
        {"one byte past the last block", cut_to(three, three.size() + 1), KIND_UNKNOWN},
        {"ends where the last block begins", cut_to(three, three_last_block), KIND_UNKNOWN},
        {"one byte into the last block", cut_to(three, three_last_block + 1), KIND_ARK},
        {"directory cut short", cut_to(three, 80), KIND_UNKNOWN},
        {"a REL file's stored blocks count",
         make_ark({{"A", 0x82, 300}, {"BIG", 0x84, 121 * block_bytes - 3}}), KIND_ARK},
        {"a D64 image's size wins", d64_sized, KIND_D64},
        {"a byte short of it", cut_to(d64_sized, 174847), KIND_ARK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_of(c.data, c.what), c.kind) << c.what;
    }
}

// --- the reader, called directly on directories recognition refuses --------

bytes raw_record(uint8_t type, uint8_t last, uint16_t blocks) {
    bytes r{type, last};
    put_text(r, "RAW");
    r.resize(2 + 16, 0xA0);
    r.resize(27, 0);
    put_le(r, blocks, 2);
    return r;
}

TEST(Ark, ReaderOnDirectoriesNeverRecognised) {
    // The count promises three records; two are there, and no data.
    bytes cut{3};
    for (int k = 0; k < 2; ++k) put_text(cut, std::string(ark_record_size, '\x82'));
    // Lengths that would go below zero come out as 0.
    bytes odd{3};
    for (const bytes& r : {raw_record(0x80, 0, 0), raw_record(0x82, 0, 1), raw_record(0x84, 200, 1)}) {
        odd.insert(odd.end(), r.begin(), r.end());
    }
    odd.resize(block_bytes + 2 * block_bytes, 0);

    const struct {
        const char* what;
        bytes data;
        int status;
        size_t entries;
        std::string err;
    } cases[] = {
        {"empty", bytes{}, 2, 0, "lumbo: Unexpected end of file\n"},
        {"no records", bytes{0}, 0, 0, ""},
        {"directory cut short", cut, 2, 2, "lumbo: Unexpected end of file\n"},
        {"lengths below zero", odd, 0, 3, ""},
    };
    for (const auto& c : cases) {
        input in;
        input_from_memory(in, c.data.data(), c.data.size());
        listing_summary summary{};
        summary.files = 9;  // the reader zeroes what it is given
        recording_output out;
        EXPECT_EQ(read_ark_dir(in, KIND_ARK, summary, out), c.status) << c.what;
        EXPECT_EQ(out.messages, c.err) << c.what;
        ASSERT_EQ(out.entries.size(), c.entries) << c.what;
        for (const recorded_entry& e : out.entries) {
            EXPECT_EQ(e.length, 0u) << c.what;
            EXPECT_EQ(e.now, e.blocks) << c.what;
        }
        EXPECT_EQ(summary.files, c.entries) << c.what;
        EXPECT_EQ(summary.length, 0u) << c.what;
        EXPECT_EQ(summary.blocks_now, summary.blocks) << c.what;
    }
}

}  // namespace
