// TAP files written here pulse by pulse, the ROM saver's way, in every
// version: the headers found, their addresses and offsets, damaged copies
// and pairs, data files, turbo stretches, cut tapes, the machine facts and
// detection. Then a long tape of near-headers, decoded in one pass, and a
// header past 4 GiB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "support.h"
#include "recording_output.h"
#include "tap_fixtures.h"

namespace {

// One entry of lumbo's JSON Lines with the tape's facts.
struct json_entry {
    std::string name, type;
    unsigned length, blocks, start, end, offset;
    bool operator==(const json_entry& o) const {
        return name == o.name && type == o.type && length == o.length && blocks == o.blocks &&
               start == o.start && end == o.end && offset == o.offset;
    }
};

std::ostream& operator<<(std::ostream& os, const json_entry& e) {
    return os << '"' << e.name << "\" " << e.type << ' ' << e.length << ' ' << e.blocks << " $"
              << std::hex << e.start << "-$" << e.end << std::dec << " @" << e.offset;
}

std::string field(const std::string& line, const std::string& key) {
    const std::regex pattern("\"" + key + "\": (\"([^\"]*)\"|[-0-9a-z]+)");
    std::smatch m;
    if (!std::regex_search(line, m, pattern)) return "<none>";
    return m[2].matched ? m[2].str() : m[1].str();
}

struct tap_listing {
    std::vector<json_entry> entries;
    std::string summary;  // the summary line
    std::string err;
    int status;
};

class Tap : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    tap_listing list(const bytes& tape) {
        write_file(dir + "/x.tap", tape);
        const run_result r = run_lumbo({"--json", "x.tap"}, dir);
        tap_listing l{{}, "", r.err, r.status};
        size_t from = 0;
        while (from < r.out.size()) {
            const size_t to = r.out.find('\n', from);
            const std::string line = r.out.substr(from, to - from);
            from = to == std::string::npos ? r.out.size() : to + 1;
            if (field(line, "entry") == "<none>") {
                l.summary = line;
                continue;
            }
            l.entries.push_back({field(line, "name"), field(line, "type"),
                                 static_cast<unsigned>(std::stoul(field(line, "length"))),
                                 static_cast<unsigned>(std::stoul(field(line, "blocks"))),
                                 static_cast<unsigned>(std::stoul(field(line, "start"))),
                                 static_cast<unsigned>(std::stoul(field(line, "end"))),
                                 static_cast<unsigned>(std::stoul(field(line, "offset")))});
        }
        return l;
    }
    std::string dir;
};

// A program as the ROM saves it: its header pair, then its data pair. Returns
// the offset of the header's first copy, and tells the repeat's.
uint32_t save_program(tape_writer& w, const std::string& name, uint16_t start, size_t length,
                      copy_damage header_first = copy_damage::none,
                      copy_damage header_repeat = copy_damage::none,
                      uint32_t* repeat_offset = nullptr) {
    const uint32_t at = w.pair(rom_header(3, start, static_cast<uint16_t>(start + length), name),
                               header_first, header_repeat, repeat_offset);
    w.pair(program_data(length));
    return at;
}

unsigned t64_blocks(unsigned length) { return length / 254 + 1; }

json_entry program(const std::string& name, uint16_t start, size_t length, uint32_t offset) {
    const unsigned bytes_listed = static_cast<unsigned>(length + 2);
    return {name, "PRG", bytes_listed, t64_blocks(bytes_listed), start,
            static_cast<unsigned>(start + length), offset};
}

TEST_F(Tap, EveryVersionWithJitterAndExactPulses) {
    struct {
        const char* what;
        uint8_t version;
        int jitter;
        int exact_every;
        const char* shown;  // the version in JSON
    } cases[] = {
        {"version 0", 0, 0, 0, "null"},
        {"version 0 with jitter", 0, 6, 0, "null"},
        {"version 1", 1, 0, 0, "1"},
        {"version 1 with jitter and exact pulses", 1, 6, 7, "1"},
        {"version 2 half-waves", 2, 0, 0, "2"},
        {"version 2 with jitter and exact pulses", 2, 6, 11, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tape_writer w;
        w.version = c.version;
        w.jitter = c.jitter;
        w.exact_every = c.exact_every;
        w.pilot(1000);
        const uint32_t loader = save_program(w, "LOADER", 0x0801, 300);
        w.silence(300000);
        const uint32_t game = save_program(w, "GAME", 0x2000, 4000);
        w.silence(300000);
        w.pilot(500);
        const tap_listing l = list(w.tap());
        const std::vector<json_entry> expected = {program("LOADER", 0x0801, 300, loader),
                                                  program("GAME", 0x2000, 4000, game)};
        EXPECT_EQ(l.entries, expected);
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.err, "");
        EXPECT_EQ(field(l.summary, "version"), c.shown);
        EXPECT_EQ(field(l.summary, "format"), "tap");
        EXPECT_EQ(field(l.summary, "files"), "2");
        EXPECT_EQ(field(l.summary, "length"), "4304");
    }
}

TEST_F(Tap, TotalsLineAndC64Style) {
    tape_writer w;
    w.version = 1;
    save_program(w, "HELLO", 0x0801, 600);
    write_file(dir + "/x.tap", w.tap());
    run_result r = run_lumbo({"x.tap"}, dir);
    EXPECT_NE(r.out.find("\nHELLO             PRG      602     3  Stored      0%     3\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n*total     1               602     3   TAP  1     0%     3\n"),
              std::string::npos)
        << r.out;
    r = run_lumbo({"-d", "x.tap"}, dir);
    EXPECT_EQ(r.out, "Archive: x.tap\n\n3    \"HELLO\"            PRG\n3 BLOCKS USED.\n");
    w.version = 0;
    write_file(dir + "/x.tap", w.tap());
    r = run_lumbo({"x.tap"}, dir);
    EXPECT_NE(r.out.find("   TAP        0%"), std::string::npos) << r.out;
}

// Programs whose data is loaded by their own loader (none on the tape): their
// blocks add up past 16 bits, signed and unsigned. The totals are true, in
// the table and in JSON, never wrapped or negative.
TEST_F(Tap, TotalsPastSixteenBits) {
    const struct {
        int headers;
        const char* table;
    } cases[] = {
        {140, "\n*total   140           8888320  35000   TAP  1     0%  35000\n"},
        {270, "\n*total   270           17141760  67500   TAP  1     0%  67500\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        tape_writer w;
        for (int k = 0; k < c.headers; ++k) w.pair(rom_header(3, 0x0801, 0xFFFF, "PART"), copy_damage::none);
        const tap_listing l = list(w.tap());
        EXPECT_EQ(l.entries.size(), static_cast<size_t>(c.headers));
        const unsigned blocks = 250u * static_cast<unsigned>(c.headers);
        EXPECT_EQ(field(l.summary, "files"), std::to_string(c.headers));
        EXPECT_EQ(field(l.summary, "blocks"), std::to_string(blocks));
        EXPECT_EQ(field(l.summary, "now"), std::to_string(blocks));
        EXPECT_EQ(field(l.summary, "length"), std::to_string(63488u * static_cast<unsigned>(c.headers)));
        const run_result r = run_lumbo({"x.tap"}, dir);
        EXPECT_NE(r.out.find(c.table), std::string::npos) << r.out.substr(r.out.rfind('\n', r.out.size() - 2));
    }
}

// A program of 192 bytes whose data is turbo-loaded: the next header, of
// its data's length but after the turbo pulses, is a header, whichever of
// its copies is sound; the same header right after a pilot is the data.
TEST_F(Tap, HeaderOfTheDataLengthAfterTurboPulses) {
    const struct {
        copy_damage first, repeat;
        int turbo;
    } cases[] = {{copy_damage::none, copy_damage::none, 20000},
                 {copy_damage::checksum, copy_damage::none, 20000},
                 {copy_damage::none, copy_damage::checksum, 2000},
                 {copy_damage::none, copy_damage::none, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turbo);
        tape_writer w;
        w.jitter = 3;
        const uint32_t first = w.pair(rom_header(3, 0x0801, 0x0801 + 192, "FIRST"));
        w.turbo(c.turbo);
        uint32_t repeat = 0;
        const uint32_t second =
            w.pair(rom_header(1, 0x1000, 0x1100, "SECOND"), c.first, c.repeat, &repeat);
        w.pair(program_data(0x100));
        const tap_listing l = list(w.tap());
        std::vector<json_entry> expected = {program("FIRST", 0x0801, 192, first)};
        // The copy listed is the first sound one.
        const uint32_t listed = c.first == copy_damage::none ? second : repeat;
        if (c.turbo) expected.push_back(program("SECOND", 0x1000, 0x100, listed));
        EXPECT_EQ(l.entries, expected);
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.err, "");
    }
}

// The first copy of a header is used, the repeat when the first fails; a
// pair that fails twice is told once and the walk goes on, its data not
// taken for a header.
TEST_F(Tap, DamagedCopiesAndPairs) {
    struct {
        const char* what;
        copy_damage first, repeat;
        bool listed;
    } cases[] = {
        {"sound pair", copy_damage::none, copy_damage::none, true},
        {"first copy's checksum", copy_damage::checksum, copy_damage::none, true},
        {"first copy's parity", copy_damage::parity, copy_damage::none, true},
        {"first copy's framing", copy_damage::framing, copy_damage::none, true},
        {"repeat's checksum", copy_damage::none, copy_damage::checksum, true},
        {"both checksums", copy_damage::checksum, copy_damage::checksum, false},
        {"parity and framing", copy_damage::parity, copy_damage::framing, false},
        {"framing twice", copy_damage::framing, copy_damage::framing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tape_writer w;
        w.jitter = 4;
        const uint32_t first = save_program(w, "FIRST", 0x0801, 100);
        uint32_t repeat = 0;
        const uint32_t damaged =
            save_program(w, "DAMAGED", 0x1000, 300, c.first, c.repeat, &repeat);
        const uint32_t last = save_program(w, "LAST", 0xC000, 50);
        const tap_listing l = list(w.tap());
        std::vector<json_entry> expected = {program("FIRST", 0x0801, 100, first)};
        // Listed at the copy used: the first, or the repeat when the first
        // failed.
        const uint32_t used = c.first == copy_damage::none ? damaged : repeat;
        if (c.listed) expected.push_back(program("DAMAGED", 0x1000, 300, used));
        expected.push_back(program("LAST", 0xC000, 50, last));
        EXPECT_EQ(l.entries, expected);
        EXPECT_EQ(l.status, c.listed ? 0 : 2);
        EXPECT_EQ(l.err, c.listed ? "" : "lumbo: Damaged tape header\n");
    }
}

// Damaged headers one after another are each told, also where a program's
// data was due: a copy as long as a header is one, unless the data is as
// long. A broken copy there is taken for the data.
TEST_F(Tap, DamagedHeadersInARow) {
    tape_writer w;
    w.pair(rom_header(3, 0x02A7, 0x0304, "TURBO LOADER"));
    w.turbo(2000);
    w.pair(rom_header(3, 0x0801, 0x0900, "ONE"), copy_damage::checksum, copy_damage::parity);
    w.pair(rom_header(3, 0x0801, 0x0900, "TWO"), copy_damage::checksum, copy_damage::checksum);
    w.pair(rom_header(3, 0x0801, 0x0900, "THREE"), copy_damage::framing, copy_damage::framing);
    const uint32_t last = save_program(w, "LAST", 0x1000, 10);
    const tap_listing l = list(w.tap());
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].name, "TURBO LOADER");
    EXPECT_EQ(l.entries[1], program("LAST", 0x1000, 10, last));
    EXPECT_EQ(l.err, "lumbo: Damaged tape header\nlumbo: Damaged tape header\n");
    EXPECT_EQ(l.status, 2);
}

// A data file: its header, blocks of type 2 of 191 bytes each, the
// end-of-tape header; then a program.
TEST_F(Tap, DataFileCountsItsBlocks) {
    for (int blocks : {0, 1, 3}) {
        SCOPED_TRACE(blocks);
        tape_writer w;
        w.version = 2;
        w.jitter = 3;
        const uint32_t header = w.pair(rom_header(4, 0x033C, 0x03FC, "SCORES"));
        for (int k = 0; k < blocks; ++k) {
            bytes block = program_data(192, static_cast<uint8_t>(k));
            block[0] = 2;
            w.pair(block);
        }
        w.pair(rom_header(5, 0x033C, 0x03FC, ""));
        const uint32_t after = save_program(w, "AFTER", 0x0801, 10);
        const tap_listing l = list(w.tap());
        const unsigned length = 191u * static_cast<unsigned>(blocks);
        const std::vector<json_entry> expected = {
            {"SCORES", "SEQ", length, t64_blocks(length), 0x033C, 0x03FC, header},
            program("AFTER", 0x0801, 10, after)};
        EXPECT_EQ(l.entries, expected);
        EXPECT_EQ(l.status, 0);
    }
}

// The data of a program looks like a header when it is 192 bytes long and
// begins with a header's type byte: it is still the program's data. A
// program whose data is turbo-loaded has none, and the next header is one.
TEST_F(Tap, DataBlocksAndTurboStretches) {
    tape_writer w;
    w.jitter = 5;
    const uint32_t one = w.pair(rom_header(1, 0x0801, 0x0801 + 192, "LOOKALIKE"));
    w.pair(rom_header(3, 0x2000, 0x3000, "NOT A HEADER"));
    const uint32_t loader = w.pair(rom_header(3, 0x02A7, 0x0304, "LOADER"));
    w.turbo(20000);
    const uint32_t second = w.pair(rom_header(1, 0x0801, 0x0900, "SECOND"));
    w.turbo(5000);
    w.pair(program_data(0xFF));
    w.turbo(20000);
    const tap_listing l = list(w.tap());
    const std::vector<json_entry> expected = {program("LOOKALIKE", 0x0801, 192, one),
                                              program("LOADER", 0x02A7, 0x5D, loader),
                                              program("SECOND", 0x0801, 0xFF, second)};
    EXPECT_EQ(l.entries, expected);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.err, "");
}

TEST_F(Tap, TapesWithoutRomHeaders) {
    tape_writer pilot_only;
    pilot_only.pilot(30000);
    tape_writer turbo_only;
    turbo_only.turbo(50000);
    tape_writer stray_data;  // a program's data whose header is lost
    stray_data.pair(program_data(500));
    for (const tape_writer* w : {&pilot_only, &turbo_only, &stray_data}) {
        const tap_listing l = list(w->tap());
        EXPECT_TRUE(l.entries.empty());
        EXPECT_EQ(l.status, 0);
        EXPECT_EQ(l.err, "");
        EXPECT_EQ(field(l.summary, "files"), "0");
    }
}

// A tape cut in the pilot, in a header's first copy, in its repeat and in
// the program's data.
TEST_F(Tap, CutTapes) {
    tape_writer w;
    w.version = 1;
    const uint32_t whole = save_program(w, "WHOLE", 0x0801, 100);
    const size_t pilot_at = w.pulses.size();
    uint32_t repeat = 0;
    const uint32_t cut =
        save_program(w, "CUT", 0x1000, 0x1000, copy_damage::none, copy_damage::none, &repeat);
    // Each pulse is one byte here: 1000 pulses into a copy's 4042.
    const size_t first_at = cut - 20 + 1000;
    const size_t repeat_at = repeat - 20 + 1000;
    struct {
        const char* what;
        size_t pulses;
        bool escape;  // an exact length follows, with two of its three bytes
        bool cut_listed;
        int status;
    } cases[] = {
        {"in the pilot", pilot_at + 100, false, false, 0},
        {"in the first copy", first_at, false, false, 2},
        {"in a pulse's exact cycles", first_at, true, false, 2},
        {"in the repeat", repeat_at, false, true, 0},
        {"in the data", w.pulses.size() - 1000, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes tape = w.tap();
        tape.resize(20 + c.pulses);
        if (c.escape) {
            tape.push_back(0);
            tape.push_back(0x10);
            tape.push_back(0x10);
        }
        const tap_listing l = list(tape);
        std::vector<json_entry> expected = {program("WHOLE", 0x0801, 100, whole)};
        if (c.cut_listed) expected.push_back(program("CUT", 0x1000, 0x1000, cut));
        EXPECT_EQ(l.entries, expected);
        EXPECT_EQ(l.status, c.status);
        EXPECT_EQ(l.err, c.status ? "lumbo: Damaged tape header\n" : "");
    }
}

TEST_F(Tap, MachineAndVideo) {
    struct {
        uint8_t machine, video;
        const char* signature;
        const char *machine_name, *video_name;
    } cases[] = {
        {0, 0, "C64-TAPE-RAW", "c64", "pal"},  {0, 1, "C64-TAPE-RAW", "c64", "ntsc"},
        {1, 0, "C64-TAPE-RAW", "vic20", "pal"}, {2, 1, "C16-TAPE-RAW", "c16", "ntsc"},
        {7, 9, "C64-TAPE-RAW", "null", "null"},
    };
    for (const auto& c : cases) {
        tape_writer w;
        w.machine = c.machine;
        w.video = c.video;
        w.pilot(100);
        const tap_listing l = list(w.tap(c.signature));
        EXPECT_EQ(field(l.summary, "machine"), c.machine_name) << l.summary;
        EXPECT_EQ(field(l.summary, "video"), c.video_name) << l.summary;
        EXPECT_EQ(field(l.summary, "kind"), "TAP") << l.summary;
    }
}

TEST(TapDetect, SignatureAndVersion) {
    auto tape = [](const char* signature, uint8_t version) {
        tape_writer w;
        w.version = version;
        w.pilot(40);
        return w.tap(signature);
    };
    // A ZX Spectrum .tap: a block length, a flag and a header of its own.
    bytes spectrum{19, 0, 0, 0, 'l', 'o', 'a', 'd', 'e', 'r', ' ', ' ', ' ', ' '};
    spectrum.resize(64, 0x30);
    bytes disk_sized = tape("C64-TAPE-RAW", 1);
    disk_sized.resize(174848, 0x41);  // the format byte 'A' where a D64 keeps it
    const std::pair<bytes, archive_kind> probes[] = {
        {tape("C64-TAPE-RAW", 0), KIND_TAP}, {tape("C64-TAPE-RAW", 1), KIND_TAP},
        {tape("C64-TAPE-RAW", 2), KIND_TAP}, {tape("C16-TAPE-RAW", 2), KIND_TAP},
        {tape("C64-TAPE-RAW", 3), KIND_UNKNOWN}, {tape("C64-TAPE-RAX", 1), KIND_UNKNOWN},
        {spectrum, KIND_UNKNOWN}, {disk_sized, KIND_TAP},
    };
    for (const auto& [data, kind] : probes) {
        input in;
        input_from_memory(in, data.data(), data.size());
        EXPECT_EQ(probe_kind(in, "x.tap"), kind) << data.size();
    }
}

// 16 MiB of pulses that almost form headers, each pattern repeated: listed
// in one pass over the pulses (the test's time limit would tell a walk that
// goes back over them).
TEST(TapLong, NearHeadersListInOnePass) {
    struct {
        const char* what;
        copy_damage damage;
        int countdown;  // bytes of the countdown written, of 9
        const char* told;  // which copies are told as damaged headers
    } cases[] = {
        // Each copy is a block of its own, never paired. A whole copy is a
        // header's size, and told; a broken one after a damaged header may
        // be its program's data, so every other one is told.
        {"headers failing their checksums", copy_damage::checksum, 9, "every"},
        {"headers broken in the middle", copy_damage::framing, 9, "every other"},
        // No block begins: nothing is listed or told.
        {"countdowns a byte short", copy_damage::none, 8, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tape_writer w;
        w.version = 1;
        if (c.countdown == 9) {
            w.block(rom_header(3, 0x0801, 0x0900, "NEAR"), false, c.damage, 10);
        } else {
            w.pilot(10);
            for (int k = c.countdown; k >= 1; --k) w.byte(static_cast<uint8_t>(0x80 | k));
            for (uint8_t b : rom_header(3, 0x0801, 0x0900, "NEAR")) w.byte(b);
        }
        const bytes copy = w.pulses;
        const size_t copies = (16u << 20) / copy.size();
        bytes tape = w.tap();
        tape.reserve(20 + copies * copy.size());
        for (size_t k = 1; k < copies; ++k) tape.insert(tape.end(), copy.begin(), copy.end());
        const recorded_listing r = list_bytes(tape);
        EXPECT_EQ(r.kind, KIND_TAP);
        EXPECT_TRUE(r.entries.empty());
        size_t messages = 0;
        for (size_t at = r.messages.find("Damaged tape header"); at != std::string::npos;
             at = r.messages.find("Damaged tape header", at + 1)) {
            ++messages;
        }
        const std::string told = c.told;
        const size_t expected = told == "every"         ? copies
                                : told == "every other" ? (copies + 1) / 2
                                                        : 0;
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(r.status, messages ? 2 : 0);
    }
}

}  // namespace

// A program saved after more than 4 GiB of silence (a hole of version 0's
// overflow pulses): its offset is the file's, past 32 bits.
TEST(TapLong, HeaderPastFourGiB) {
    tape_writer w;
    w.version = 0;
    const uint32_t at = save_program(w, "FAR", 0x0801, 100);
    const bytes tape = w.tap();
    const std::string dir = scratch_dir();
    const std::string path = dir + "/far.tap";
    const uint64_t hole = (uint64_t{4} << 30) + 12345;
    write_file(path, bytes(tape.begin(), tape.begin() + 20));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(20 + hole)), 0);
    {
        std::ofstream f(path, std::ios::binary | std::ios::app);
        f.write(reinterpret_cast<const char*>(tape.data() + 20),
                static_cast<std::streamsize>(tape.size() - 20));
    }
    const run_result r = run_lumbo({"--json", "far.tap"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string entry = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(field(entry, "name"), "FAR");
    EXPECT_EQ(field(entry, "offset"), std::to_string(hole + at));
    EXPECT_GT(hole + at, uint64_t{UINT32_MAX});
}
