// ARC archives and self-dissolving archives: entry values, the walk from
// header to header, where each stub puts the data, and the failures.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/readers.h"
#include "recording_output.h"
#include "unit_io.h"
#include "fixtures.h"
#include "support.h"

namespace {

const size_t block = 254;

const std::string& rule = listing_rule;
const std::string& header = listing_header;

struct arc_member {
    std::string name;
    uint32_t length;
    uint8_t now;
    uint8_t method = 0;
    uint16_t checksum = 0;
    uint8_t type = 'P';
};

// One entry: header and name, then filler up to its whole blocks. The filler
// never holds 02, so only real headers can be taken for one.
bytes arc_entry(const arc_member& m, bool pad = true) {
    bytes out{0x02, m.method};
    put_le(out, m.checksum, 2);
    put_le(out, m.length, 3);
    out.push_back(m.now);
    out.push_back(0x00);
    out.push_back(m.type);
    out.push_back(static_cast<uint8_t>(m.name.size()));
    put_text(out, m.name);
    if (pad && out.size() < m.now * block) out.resize(m.now * block, 0xAA);
    return out;
}

bytes arc_archive(const std::vector<arc_member>& members) {
    bytes out;
    for (const arc_member& m : members) {
        const bytes e = arc_entry(m);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

void append(bytes& out, const bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The BASIC line "SYS(<target>)" with its link and line number, then `code`
// from offset 16 on.
bytes stub_start(uint16_t load, uint16_t line, const char* target, const bytes& code) {
    bytes out;
    put_le(out, load, 2);
    put_le(out, static_cast<uint16_t>(load + 12), 2);
    put_le(out, line, 2);
    out.push_back(0x9E);
    put_text(out, std::string("(") + target + ")");
    out.insert(out.end(), {0x00, 0x00, 0x00});
    append(out, code);
    return out;
}

// A stub of `size` bytes: filler behind the code, then the ARC data.
bytes with_data(bytes stub, size_t size, const bytes& data) {
    stub.resize(size, 0xEA);
    append(stub, data);
    return stub;
}

uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v); }
uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// LDA #lo, STA $FD, LDA #hi at offset 16.
bytes sda_a(uint16_t load, uint16_t line, uint16_t data) {
    return stub_start(load, line, "2063", {0xA9, lo(data), 0x85, 0xFD, 0xA9, hi(data)});
}

// Ten bytes of set-up, then LDA #lo, STA $2F, LDA #hi at offset 26.
bytes sda_b(uint16_t load, uint16_t line, uint16_t data) {
    return stub_start(load, line, "2063",
                      {0x78, 0xA9, 0x37, 0x85, 0x01, 0xA2, 0x00, 0x86, 0xFE, 0xEA,
                       0xA9, lo(data), 0x85, 0x2F, 0xA9, hi(data)});
}

// Border and background set, then JMP at offset 26.
bytes sda_c(uint16_t load, uint16_t line, uint16_t jump) {
    return stub_start(load, line, "2063",
                      {0x78, 0xA9, 0x00, 0x8D, 0x20, 0xD0, 0xEA, 0x8D, 0x21, 0xD0, 0x4C,
                       lo(jump), hi(jump)});
}

// JMP at offset 16.
bytes sda_c128(uint16_t load, uint16_t line, uint16_t jump) {
    return stub_start(load, line, "7183", {0x4C, lo(jump), hi(jump)});
}

// The code at a jump address: LDA #lo, STA $FD, LDA #hi, placed at `offset`.
void put_jump_code(bytes& file, size_t offset, uint16_t data) {
    const bytes code{0xA9, lo(data), 0x85, 0xFD, 0xA9, hi(data)};
    if (file.size() < offset + code.size()) file.resize(offset + code.size(), 0xEA);
    std::copy(code.begin(), code.end(), file.begin() + static_cast<long>(offset));
}

class Arc : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    run_result list(const bytes& file, const std::string& name = "x.arc") {
        write_file(dir + "/" + name, file);
        return run_lumbo({name}, dir);
    }
    std::string dir;
};

// Unit calls: every entry the reader reports, and what it says.
struct unit_result {
    int status;
    listing_summary summary;
    std::string err;
    std::vector<recorded_entry> seen;
};

unit_result read_stream(FILE* f, archive_kind kind) {
    unit_result r;
    // Garbage in every field shows that the reader zeroes the record itself.
    r.summary = listing_summary{7, 7, 7, 7, 7, plain_version(7)};
    recording_output out;
    r.status = read_arc_dir(*input_of(f), kind, r.summary, out);
    r.err = out.messages;
    r.seen = out.entries;
    fclose(f);
    return r;
}

unit_result read_bytes(const bytes& data, archive_kind kind) {
    FILE* f = tmpfile();
    EXPECT_NE(f, nullptr);
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    rewind(f);
    return read_stream(f, kind);
}

std::vector<std::string> names_seen(const unit_result& u) {
    std::vector<std::string> names;
    for (const recorded_entry& e : u.seen) names.push_back(e.name);
    return names;
}

TEST_F(Arc, EntryValues) {
    struct {
        arc_member member;
        std::string line;  // what the full table shows for it
    } cases[] = {
        // Rounded-up blocks; length 0 is one block, and sf = 100 - now * 100.
        {{"EMPTY", 0, 1, 0, 0x0000, 'D'},
         "EMPTY             DEL        0     1  Stored      0%     1   0000"},
        {{"EMPTY TWO", 0, 2}, "EMPTY TWO         PRG        0     1  Stored   -100%     2   0000"},
        // The sf divisor is length / 254 + 1: 2 for 254, one more than blocks.
        {{"ONE BLOCK", 254, 1, 0, 0x0001, 'S'},
         "ONE BLOCK         SEQ      254     1  Stored     50%     1   0001"},
        {{"TWO BLOCKS", 255, 2, 1, 0x00FF, 'U'},
         "TWO BLOCKS        USR      255     2  Packed      0%     2   00FF"},
        {{"SEVENTY K", 70000, 125, 4, 0x1234, 'R'},
         "SEVENTY K         REL    70000   276  Squashed   55%   125   1234"},
        {{"HALF", 10000, 20, 1}, "HALF              PRG    10000    40  Packed     50%    20   0000"},
        {{"DIVISOR 11", 2540, 5, 2, 0xFFFF},
         "DIVISOR 11        PRG     2540    10  Squeezed   55%     5   FFFF"},
        {{"GREW", 100, 3, 3, 0x8000}, "GREW              PRG      100     1  Crunched -200%     3   8000"},
        {{"METHOD 5", 600, 2, 5}, "METHOD 5          PRG      600     3  ?5         34%     2   0000"},
        {{"METHOD 8", 600, 2, 8}, "METHOD 8          PRG      600     3  ?8         34%     2   0000"},
        {{"METHOD 9", 600, 2, 9}, "METHOD 9          PRG      600     3  ?9         34%     2   0000"},
        {{"METHOD 200", 600, 2, 200},
         "METHOD 200        PRG      600     3  ?200       34%     2   0000"},
        // Only the first 16 name bytes are the name; the walk goes on at the
        // next block whatever the name length.
        {{"SEVENTEEN LETTERS", 10, 1},
         "SEVENTEEN LETTER  PRG       10     1  Stored      0%     1   0000"},
        {{"A NAME OF TWENTY BYTES", 10, 1},
         "A NAME OF TWENTY  PRG       10     1  Stored      0%     1   0000"},
        {{"BLANK TYPE", 10, 1, 0, 0, ' '}, "BLANK TYPE                  10     1  Stored      0%     1   0000"},
        // Blocks past 16 bits keep their low 16 bits.
        {{"16645890", 16645890, 255, 3},
         "16645890          PRG  16645890  65535  Crunched  100%   255   0000"},
        {{"16645891", 16645891, 255, 3},
         "16645891          PRG  16645891     0  Crunched  100%   255   0000"},
    };
    std::vector<arc_member> members;
    std::string lines;
    for (const auto& c : cases) {
        members.push_back(c.member);
        lines += c.line + "\n";
    }
    const run_result r = list(arc_archive(members));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Blocks 1 + 1 + 1 + 2 + 276 + 40 + 10 + 1 + 3 * 4 + 1 * 3 + 65535 + 0
    // wrap to 346; now is 1 + 2 + 1 + 2 + 125 + 20 + 5 + 3 + 2 * 4 + 1 * 3 +
    // 255 * 2 = 680, so the archive's sf is 100 - 68000 / 346 = -96.
    EXPECT_EQ(r.out, "Archive: x.arc\n" + header + lines + rule +
                         "*total    17           33377360   346   ARC      -96%   680\n");
}

TEST_F(Arc, PlainArchiveHasNoVersionOrStub) {
    const bytes file = arc_archive({{"ONLY", 500, 2, 0, 0xABCD}});
    const run_result r = list(file);
    EXPECT_EQ(r.out, "Archive: x.arc\n" + header +
                         "ONLY              PRG      500     2  Stored      0%     2   ABCD\n" +
                         rule + "*total     1               500     2   ARC        0%     2\n");
    EXPECT_EQ(r.status, 0);

    const unit_result u = read_bytes(file, KIND_ARC);
    EXPECT_EQ(u.summary.stub_blocks, 0);
    EXPECT_EQ(u.summary.version, format_version{});
    EXPECT_EQ(u.summary.files, 1);
    EXPECT_EQ(u.summary.length, 500u);
}

TEST_F(Arc, WalkStepsByWholeBlocks) {
    // A decoy header inside the first entry's data is jumped over: the next
    // header stands 200 * 254 = 50800 bytes on.
    bytes file = arc_entry({"FIRST", 50000, 200});
    const bytes decoy = arc_entry({"DECOY", 1, 1}, false);
    std::copy(decoy.begin(), decoy.end(), file.begin() + block);
    ASSERT_EQ(file.size(), 50800u);
    append(file, arc_archive({{"NEXT", 300, 2}}));
    const unit_result u = read_bytes(file, KIND_ARC);
    EXPECT_EQ(names_seen(u), (std::vector<std::string>{"FIRST", "NEXT"}));

    // One byte off the boundary is not found.
    bytes shifted = arc_entry({"FIRST", 50000, 200});
    shifted.push_back(0xAA);
    append(shifted, arc_archive({{"NEXT", 300, 2}}));
    const unit_result v = read_bytes(shifted, KIND_ARC);
    EXPECT_EQ(names_seen(v), (std::vector<std::string>{"FIRST"}));
}

TEST_F(Arc, EndOfData) {
    const bytes one = arc_entry({"ONE", 100, 1});
    // A byte other than 02 ends the walk even with a good header behind it.
    bytes not_02(block, 0xAA);
    not_02[0] = 0x03;
    append(not_02, arc_archive({{"NEVER", 100, 1}}));
    struct {
        const char* what;
        bytes tail;
    } cases[] = {
        {"end of file at the boundary", {}},
        {"a byte other than 02", not_02},
        {"a header cut short", {0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        bytes file = one;
        append(file, c.tail);
        const run_result r = list(file);
        EXPECT_EQ(r.out, "Archive: x.arc\n" + header +
                             "ONE               PRG      100     1  Stored      0%     1   0000\n" +
                             rule + "*total     1               100     1   ARC        0%     1\n")
            << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST_F(Arc, BlockCountZeroEndsTheWalk) {
    // The zero-block header is listed and counted, then nothing more: not the
    // same header again, and not the good header one block on.
    bytes file = arc_archive({{"FINE", 300, 2}});
    append(file, arc_entry({"ZERO BLOCKS", 400, 0}, false));
    file.resize(file.size() + block - 22, 0xAA);
    append(file, arc_archive({{"AFTER", 10, 1}}));
    const run_result r = list(file);
    EXPECT_EQ(r.out, "Archive: x.arc\n" + header +
                         "FINE              PRG      300     2  Stored      0%     2   0000\n"
                         "ZERO BLOCKS       PRG      400     2  Stored    100%     0   0000\n" +
                         rule + "*total     2               700     4   ARC       50%     2\n");
    EXPECT_EQ(r.status, 0);

    bytes loop = arc_entry({"LOOP", 1, 0}, false);
    loop.resize(2 * block, 0xAA);
    const unit_result u = read_bytes(loop, KIND_ARC);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(names_seen(u), (std::vector<std::string>{"LOOP"}));
    EXPECT_EQ(u.summary.files, 1);
}

TEST_F(Arc, TruncatedArchiveListsTheEntriesBeforeTheCut) {
    const std::vector<arc_member> members = {
        {"ALPHA", 400, 2}, {"BRAVO", 200, 1}, {"CHARLIE", 900, 4}};
    const bytes whole = arc_archive(members);
    const size_t starts[] = {0, 2 * block, 3 * block};
    const size_t header_bytes = 11;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const bytes file(whole.begin(), whole.begin() + static_cast<long>(cut));
        const unit_result u = read_bytes(file, KIND_ARC);
        if (cut < 32) {
            // Not even the stub probe: a read failure, reported.
            EXPECT_EQ(u.status, 2) << cut;
            EXPECT_EQ(u.err, "lumbo: Unexpected end of file\n") << cut;
            EXPECT_TRUE(u.seen.empty()) << cut;
            continue;
        }
        EXPECT_EQ(u.status, 0) << cut;
        EXPECT_EQ(u.err, "") << cut;
        size_t expected = 0;
        while (expected < members.size() && starts[expected] + header_bytes <= cut) ++expected;
        ASSERT_EQ(u.seen.size(), expected) << cut;
        EXPECT_EQ(u.summary.files, expected) << cut;
        for (size_t i = 0; i < expected; ++i) {
            // A name cut by the end of the file is the part that was read.
            const size_t readable = cut - starts[i] - header_bytes;
            EXPECT_EQ(u.seen[i].name, members[i].name.substr(0, readable)) << cut;
            EXPECT_EQ(u.seen[i].length, members[i].length) << cut;
        }
    }

    // End to end: cut in the middle of the third header.
    const bytes file(whole.begin(), whole.begin() + 3 * block + 6);
    const run_result r = list(file);
    EXPECT_EQ(r.out, "Archive: x.arc\n" + header +
                         "ALPHA             PRG      400     2  Stored      0%     2   0000\n"
                         "BRAVO             PRG      200     1  Stored      0%     1   0000\n" +
                         rule + "*total     2               600     3   ARC        0%     3\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Arc, SelfDissolvingStubs) {
    const bytes data = arc_archive({{"INTRO", 3000, 9, 2, 0x1111}});
    const std::string intro = "INTRO             PRG     3000    12  Squeezed   25%     9   1111\n";
    bytes c_file = with_data(sda_c(0x0801, 20, 0x0830), 0x301, data);
    put_jump_code(c_file, 0x31, 0x0B00);
    bytes c128_file = with_data(sda_c128(0x1C01, 12, 0x1C20), 0x101, data);
    put_jump_code(c128_file, 0x21, 0x1D00);
    struct {
        const char* what;
        bytes file;
        std::string totals;
    } cases[] = {
        // 0A3C - 0801 + 2 = 573 bytes of stub, 3 blocks; line 15 is 1.5.
        {"first C64 stub", with_data(sda_a(0x0801, 15, 0x0A3C), 573, data),
         "*total     1              3000    12   C64 1.5   25%     9+3\n"},
        // Line 0 shows no version.
        {"line number 0", with_data(sda_a(0x0801, 0, 0x0A3C), 573, data),
         "*total     1              3000    12   C64       25%     9+3\n"},
        // 0100 - FFFF + 2 wraps to 259.
        {"address below the load address", with_data(sda_a(0xFFFF, 15, 0x0100), 259, data),
         "*total     1              3000    12   C64 1.5   25%     9+2\n"},
        // 0901 - 0801 + 2 = 258; line 99 is 9.9.
        {"second C64 stub", with_data(sda_b(0x0801, 99, 0x0901), 258, data),
         "*total     1              3000    12   C64 9.9   25%     9+2\n"},
        // Jump to 0830 (offset 49), whose code names 0B00: offset 769.
        {"third C64 stub", c_file, "*total     1              3000    12   C64 2.0   25%     9+4\n"},
        // Jump to 1C20 (offset 33), whose code names 1D00: offset 257.
        {"C128 stub", c128_file, "*total     1              3000    12  C128 1.2   25%     9+2\n"},
    };
    for (const auto& c : cases) {
        const run_result r = list(c.file, "x.sda");
        EXPECT_EQ(r.out, "Archive: x.sda\n" + header + intro + rule + c.totals) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
    }

    const unit_result u = read_bytes(with_data(sda_a(0x0801, 15, 0x0A3C), 573, data),
                                     KIND_SDA_C64_A);
    EXPECT_EQ(u.summary.stub_blocks, 3);
    EXPECT_EQ(u.summary.version, major_minor_version(1, 5));
}

TEST_F(Arc, JumpCodeCutShortCountsAsZero) {
    // The jump lands at offset 32 where only LDA #40 remains: the high byte
    // is 0, so the data address is 0040 and 0040 - 1C01 + 2 wraps to 58433,
    // past the end of the file: no entries, 231 stub blocks.
    bytes file = sda_c128(0x1C01, 12, 0x1C1F);
    file.resize(32, 0xEA);
    append(file, {0xA9, 0x40});
    const run_result r = list(file, "x.sda");
    EXPECT_EQ(r.out, "Archive: x.sda\n" + header + rule +
                         "*total     0                 0     0  C128 1.2    0%     0+231\n");
    EXPECT_EQ(r.status, 0);

    // Nothing at all at the jump address: both bytes 0, offset 0000 - 1C01
    // + 2 = 58369, which is 230 blocks.
    bytes nothing = sda_c128(0x1C01, 12, 0x2000);
    nothing.resize(32, 0xEA);
    const unit_result u = read_bytes(nothing, KIND_SDA_C128);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.summary.stub_blocks, 230);
    EXPECT_TRUE(u.seen.empty());
}

TEST_F(Arc, StartPastTheEndKeepsTheStubValues) {
    // The stub names offset 573 in a file of 32 bytes: nothing to list, yet
    // the stub's blocks and version stand, and it is no failure.
    bytes probe = sda_a(0x0801, 15, 0x0A3C);
    probe.resize(32, 0xEA);
    const unit_result u = read_bytes(probe, KIND_SDA_C64_A);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.err, "");
    EXPECT_EQ(u.summary.stub_blocks, 3);
    EXPECT_EQ(u.summary.version, major_minor_version(1, 5));
    EXPECT_EQ(u.summary.files, 0);
    EXPECT_TRUE(u.seen.empty());

    const run_result r = list(probe, "x.sda");
    EXPECT_EQ(r.out, "Archive: x.sda\n" + header + rule +
                         "*total     0                 0     0   C64 1.5    0%     0+3\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Arc, UnseekableStreamFailsAtTheProbe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const bytes file = arc_archive({{"ONE", 100, 1}});
    ASSERT_EQ(write(fds[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(fds[1]);
    FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    const unit_result u = read_stream(f, KIND_ARC);
    EXPECT_EQ(u.status, 2);
    EXPECT_EQ(u.err, std::string("lumbo: ") + strerror(ESPIPE) + "\n");
    EXPECT_EQ(u.summary.files, 0);
    EXPECT_EQ(u.summary.length, 0u);
    EXPECT_EQ(u.summary.blocks, 0);
    EXPECT_EQ(u.summary.blocks_now, 0);
    EXPECT_EQ(u.summary.stub_blocks, 0);
    EXPECT_EQ(u.summary.version, format_version{});
    EXPECT_TRUE(u.seen.empty());
}

TEST_F(Arc, ShortProbe) {
    for (archive_kind kind : {KIND_ARC, KIND_SDA_C64_A, KIND_SDA_C128}) {
        bytes file = sda_a(0x0801, 15, 0x0A3C);
        file.resize(31);
        const unit_result u = read_bytes(file, kind);
        EXPECT_EQ(u.status, 2) << kind;
        EXPECT_EQ(u.err, "lumbo: Unexpected end of file\n") << kind;
        EXPECT_EQ(u.summary.stub_blocks, 0) << kind;
        EXPECT_EQ(u.summary.version, format_version{}) << kind;
        EXPECT_EQ(u.summary.files, 0) << kind;
    }
}

}  // namespace
