// Unpacking ARC members: every method and header version against the bytes
// that were packed and against cbmconvert's extraction, the chunks the sink
// gets, and damaged data told by its status or its checksum, never more
// bytes than the length.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/arc_unpack.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const size_t block = 254;

struct sink_record {
    bytes out;
    size_t largest_chunk = 0;
    size_t chunks = 0;
    size_t stop_after = 0;  // chunks; 0 never stops
};

bool record_chunk(const uint8_t* p, size_t n, void* ctx) {
    sink_record& r = *static_cast<sink_record*>(ctx);
    r.out.insert(r.out.end(), p, p + n);
    r.largest_chunk = std::max(r.largest_chunk, n);
    ++r.chunks;
    return r.stop_after == 0 || r.chunks < r.stop_after;
}

struct unpacked_member {
    std::string name;
    arc_header h;
    size_t offset;  // of the header in the archive
    size_t data_size;
    int status;
    arc_unpacked result;
    sink_record sink;
};

// The packed data of the member at `offset`: after its header, up to its
// last block or the end of the archive.
size_t data_size_at(const bytes& archive, size_t offset, const arc_header& h) {
    const size_t end = std::min(archive.size(), offset + size_t{h.blocks} * block);
    return end > offset + h.size ? end - offset - h.size : 0;
}

unpacked_member unpack_at(const bytes& archive, size_t offset, const arc_header& h) {
    unpacked_member m;
    m.h = h;
    m.offset = offset;
    m.name.assign(reinterpret_cast<const char*>(archive.data() + offset + 11), h.name_length);
    m.data_size = data_size_at(archive, offset, h);
    m.status = arc_unpack(archive.data() + offset + h.size, m.data_size, h, record_chunk,
                          &m.sink, m.result);
    return m;
}

std::vector<unpacked_member> unpack_all(const bytes& archive) {
    std::vector<unpacked_member> members;
    arc_header h;
    size_t offset = 0;
    while (offset < archive.size() &&
           arc_read_header(archive.data() + offset, archive.size() - offset, h) && h.blocks > 0) {
        members.push_back(unpack_at(archive, offset, h));
        offset += size_t{h.blocks} * block;
    }
    return members;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// The archive of every method and version, and each member's bytes, in a
// folder of the test's scratch folder.
std::string make_cases() {
    const std::string dir = scratch_dir() + "/cases";
    const std::string script = std::string(LUMBO_SOURCE_ROOT) + "/tests/arc_cases.py";
    EXPECT_EQ(run_shell("python3 '" + script + "' '" + LUMBO_SOURCE_ROOT + "' '" + dir + "'"), 0);
    return dir;
}

// What cbmconvert wrote for a member: its name in lower case, a dot, and
// an ending for the type.
std::string extracted(const std::string& dir, const std::string& name) {
    for (const auto& f : fs::directory_iterator(dir)) {
        const std::string file = f.path().filename().string();
        if (file.rfind(lower(name) + ".", 0) == 0 && f.path().extension() != ".want") {
            return f.path().string();
        }
    }
    return "";
}

TEST(ArcUnpack, EveryMethodGivesBackWhatWasPacked) {
    const std::string dir = make_cases();
    const std::vector<unpacked_member> members = unpack_all(read_file(dir + "/cases.arc"));
    ASSERT_EQ(members.size(), 13u);
    std::vector<int> methods;
    for (const unpacked_member& m : members) {
        SCOPED_TRACE(m.name);
        methods.push_back(m.h.method);
        EXPECT_EQ(m.status, ARC_UNPACKED);
        EXPECT_TRUE(arc_check_matches(m.result));
        EXPECT_EQ(m.sink.out, read_file(dir + "/" + m.name + ".want"));
        EXPECT_EQ(m.result.length, m.sink.out.size());
        EXPECT_LE(m.sink.largest_chunk, arc_chunk_size);
    }
    for (int method = ARC_STORED; method <= ARC_CRUNCHED_ONE_PASS; ++method) {
        EXPECT_NE(std::find(methods.begin(), methods.end(), method), methods.end()) << method;
    }
    EXPECT_EQ(members[9].h.record_length, 64);
    EXPECT_EQ(members[9].h.date, 0x5A21);
    EXPECT_EQ(members[10].h.version, 1);
    EXPECT_EQ(members[10].h.size, 11u + 8);
}

TEST(ArcUnpack, AgreesWithCbmconvert) {
    if (run_shell("command -v cbmconvert >/dev/null") != 0) GTEST_SKIP() << "cbmconvert not installed";
    const std::string cases = make_cases();
    const std::string examples = std::string(LUMBO_SOURCE_ROOT) + "/examples";
    int made = 0;
    for (const std::string& archive : {cases + "/cases.arc", examples + "/plain.arc"}) {
        SCOPED_TRACE(archive);
        const std::string dir = cases + "/../extracted-" + std::to_string(++made);
        fs::create_directories(dir);
        const std::string log = dir + "/log";
        ASSERT_EQ(run_shell("cd '" + dir + "' && cbmconvert -v2 -N -a '" + archive + "' >'" + log +
                            "' 2>&1"),
                  0);
        const bytes said = read_file(log);
        EXPECT_EQ(std::string(said.begin(), said.end()).find("Checksum error"), std::string::npos);
        const std::vector<unpacked_member> members = unpack_all(read_file(archive));
        ASSERT_FALSE(members.empty());
        for (const unpacked_member& m : members) {
            SCOPED_TRACE(m.name);
            const std::string file = extracted(dir, m.name);
            ASSERT_FALSE(file.empty());
            EXPECT_EQ(m.status, ARC_UNPACKED);
            EXPECT_TRUE(arc_check_matches(m.result));
            EXPECT_EQ(m.sink.out, read_file(file));
        }
    }
}

TEST(ArcUnpack, SinkGetsBoundedChunksAndMayStop) {
    const std::string dir = make_cases();
    const bytes archive = read_file(dir + "/cases.arc");
    const std::vector<unpacked_member> members = unpack_all(archive);
    ASSERT_EQ(members.size(), 13u);
    const unpacked_member& crunched = members[4];
    ASSERT_EQ(crunched.name, "CRUNCHED");
    EXPECT_EQ(crunched.sink.largest_chunk, arc_chunk_size);
    EXPECT_EQ(crunched.sink.chunks, (crunched.h.length + arc_chunk_size - 1) / arc_chunk_size);

    sink_record stopping;
    stopping.stop_after = 2;
    arc_unpacked r;
    EXPECT_EQ(arc_unpack(archive.data() + crunched.offset + crunched.h.size, crunched.data_size,
                         crunched.h, record_chunk, &stopping, r),
              ARC_SINK_STOPPED);
    EXPECT_EQ(stopping.chunks, 2u);
    EXPECT_EQ(stopping.out.size(), 2 * arc_chunk_size);
}

// Bits gathered into bytes lowest first, fields highest bit first: the
// order LZW codes are read in.
struct bit_builder {
    bytes out;
    int used = 8;
    void bit(unsigned b) {
        if (used == 8) {
            out.push_back(0);
            used = 0;
        }
        out.back() = static_cast<uint8_t>(out.back() | (b & 1) << used++);
    }
    void high_first(uint32_t value, int width) {
        while (width-- > 0) bit(value >> width);
    }
    void low_first(uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bit(value >> i);
    }
};

// A Huffman table in which only 'A' has a code: 2 bits, 00.
bit_builder table_of_one_code() {
    bit_builder b;
    for (int symbol = 0; symbol < 256; ++symbol) {
        b.low_first(symbol == 'A' ? 2 : 0, 5);
        if (symbol == 'A') b.low_first(0, 2);
    }
    return b;
}

bytes with_bits(bit_builder b, std::initializer_list<std::pair<uint32_t, int>> fields) {
    for (const auto& f : fields) b.high_first(f.first, f.second);
    return b.out;
}

struct damage_case {
    const char* what;
    uint8_t version;
    uint8_t method;
    uint32_t length;
    bytes data;
    int status;
    uint32_t length_out;
};

TEST(ArcUnpack, DamageIsToldAndNeverOverflows) {
    const bit_builder table = table_of_one_code();
    bytes table_too_long = table.out;
    table_too_long[0] = 0x19;  // the first code length is 25 bits
    const damage_case cases[] = {
        {"stored data cut short", 2, ARC_STORED, 10, {1, 2, 3}, ARC_DATA_SHORT, 3},
        {"a run past the length", 2, ARC_PACKED, 5, {0xFE, 'x', 0xFE, 10, 'y'}, ARC_DATA_DAMAGED, 5},
        {"a run cut after its marker", 2, ARC_PACKED, 5, {0xFE, 'x', 0xFE}, ARC_DATA_SHORT, 1},
        {"packed without its marker", 1, ARC_PACKED, 5, {}, ARC_DATA_SHORT, 0},
        {"a Huffman table cut short", 2, ARC_SQUEEZED, 4, {0x42, 0x00}, ARC_DATA_SHORT, 0},
        {"a code length over 24", 2, ARC_SQUEEZED, 4, table_too_long, ARC_DATA_DAMAGED, 0},
        {"a code in no table", 2, ARC_SQUEEZED, 4, with_bits(table, {{0, 2}, {3, 2}}),
         ARC_DATA_DAMAGED, 1},
        {"the reserved LZW code", 2, ARC_CRUNCHED, 4, with_bits(bit_builder{}, {{'A', 9}, {257, 9}}),
         ARC_DATA_DAMAGED, 1},
        {"an LZW code past the table", 2, ARC_CRUNCHED, 4, with_bits(bit_builder{}, {{'A', 9}, {300, 9}}),
         ARC_DATA_DAMAGED, 1},
        {"a first LZW code of no byte", 2, ARC_CRUNCHED, 4, with_bits(bit_builder{}, {{258, 9}}),
         ARC_DATA_DAMAGED, 0},
        {"an LZW end before the length", 2, ARC_CRUNCHED, 4,
         with_bits(bit_builder{}, {{'A', 9}, {'B', 9}, {256, 9}}), ARC_DATA_SHORT, 2},
        {"a one-pass crunch without its trailer", 2, ARC_CRUNCHED_ONE_PASS, 0,
         with_bits(bit_builder{}, {{'A', 9}, {256, 9}}), ARC_DATA_SHORT, 1},
        {"a method version 1 does not know", 1, ARC_CRUNCHED, 4, {'A', 'B'}, ARC_FORM_UNKNOWN, 0},
        {"a method of no version", 2, 6, 4, {'A', 'B'}, ARC_FORM_UNKNOWN, 0},
        {"a version of no archive", 3, ARC_STORED, 4, {'A', 'B'}, ARC_FORM_UNKNOWN, 0},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        arc_header h{};
        h.version = c.version;
        h.method = c.method;
        h.length = c.length;
        sink_record sink;
        arc_unpacked r;
        EXPECT_EQ(arc_unpack(c.data.data(), c.data.size(), h, record_chunk, &sink, r), c.status);
        EXPECT_EQ(r.length, c.length_out);
        EXPECT_EQ(sink.out.size(), c.length_out);
        EXPECT_FALSE(arc_check_matches(r));
    }
}

// Every member cut at a few points, flipped byte by byte at a few places,
// or taken as another method: the status or the checksum tells it, and the
// bytes stay within the length.
TEST(ArcUnpack, DamagedMembersAreCaught) {
    const std::string dir = make_cases();
    const bytes archive = read_file(dir + "/cases.arc");
    const std::vector<unpacked_member> members = unpack_all(archive);
    ASSERT_EQ(members.size(), 13u);
    int caught = 0;
    for (const unpacked_member& m : members) {
        if (m.data_size == 0 || m.h.length == 0) continue;
        SCOPED_TRACE(m.name);
        const uint8_t* data = archive.data() + m.offset + m.h.size;
        const bytes whole(data, data + m.data_size);
        // What the data needs: the packed bytes before the filler of zeros.
        size_t needed = whole.size();
        while (needed > 0 && whole[needed - 1] == 0) --needed;
        for (size_t cut : {size_t{0}, needed / 3, needed / 2, needed - 3}) {
            sink_record sink;
            arc_unpacked r;
            const int status = arc_unpack(whole.data(), cut, m.h, record_chunk, &sink, r);
            EXPECT_TRUE(status != ARC_UNPACKED || !arc_check_matches(r)) << cut;
            EXPECT_LE(r.length, m.h.length);
            caught += status == ARC_DATA_SHORT;
        }
        // A one-pass crunch ends at its end code, wherever that is.
        const uint32_t most = m.h.method == ARC_CRUNCHED_ONE_PASS ? 0xFFFFFF : m.h.length;
        for (size_t at : {needed / 4, needed / 2}) {
            bytes flipped = whole;
            flipped[at] ^= 0x10;
            sink_record sink;
            arc_unpacked r;
            const int status = arc_unpack(flipped.data(), flipped.size(), m.h, record_chunk, &sink, r);
            EXPECT_TRUE(status != ARC_UNPACKED || !arc_check_matches(r)) << at;
            EXPECT_LE(r.length, most);
        }
        for (uint8_t method = ARC_STORED; method <= ARC_CRUNCHED_ONE_PASS; ++method) {
            arc_header other = m.h;
            other.method = method;
            sink_record sink;
            arc_unpacked r;
            arc_unpack(whole.data(), whole.size(), other, record_chunk, &sink, r);
            EXPECT_LE(r.length, method == ARC_CRUNCHED_ONE_PASS ? 0xFFFFFF : m.h.length);
            EXPECT_EQ(sink.out.size(), r.length);
        }
    }
    EXPECT_GT(caught, 20);
}

struct header_case {
    const char* what;
    bytes header;
    bool read;
    size_t size;
};

TEST(ArcUnpack, HeadersOfBothVersions) {
    const bytes v1{1, 2, 0x34, 0x12, 0x56, 0x34, 0x12, 0x03, 0x01, 'S', 2, 'A', 'B'};
    bytes v2 = v1;
    v2[0] = 2;
    v2.insert(v2.end(), {64, 0x21, 0x5A});
    bytes long_name = v2;
    long_name[10] = 17;
    long_name.resize(11 + 17 + 3, 'N');
    bytes version_three = v1;
    version_three[0] = 3;
    const header_case cases[] = {
        {"version 1", v1, true, 13},
        {"version 2", v2, true, 16},
        {"version 2 without its record length and date", bytes(v2.begin(), v2.end() - 2), false, 0},
        {"a name cut short", bytes(v1.begin(), v1.end() - 1), false, 0},
        {"a name over 16 bytes", long_name, false, 0},
        {"version 3", version_three, false, 0},
        {"version 0", bytes(11, 0), false, 0},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.what);
        arc_header h{};
        ASSERT_EQ(arc_read_header(c.header.data(), c.header.size(), h), c.read);
        if (!c.read) continue;
        EXPECT_EQ(h.size, c.size);
        EXPECT_EQ(h.method, 2);
        EXPECT_EQ(h.check, 0x1234);
        EXPECT_EQ(h.length, 0x123456u);
        EXPECT_EQ(h.blocks, 0x0103);
        EXPECT_EQ(h.type, 'S');
        EXPECT_EQ(h.record_length, h.version == 2 ? 64 : 0);
        EXPECT_EQ(h.date, h.version == 2 ? 0x5A21 : 0);
    }
}

}  // namespace
