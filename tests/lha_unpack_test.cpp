// Unpacking LHA members through liblhasa: archives that jlha makes by each
// of its methods and header levels, their packed data read in as large
// steps as asked for and in small ones, against the files packed and
// against `lhasa p`; and damage told as a short member or a failed CRC.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lhasa.h>

#include "formats/lha_unpack.h"
#include "support.h"

namespace {

struct sink_record {
    bytes out;
    size_t largest_chunk = 0;
};

bool record_chunk(const uint8_t* p, size_t n, void* ctx) {
    sink_record& r = *static_cast<sink_record*>(ctx);
    r.out.insert(r.out.end(), p, p + n);
    r.largest_chunk = std::max(r.largest_chunk, n);
    return true;
}

// A member as liblhasa's own reader finds it: its header's facts and where
// its packed data lie.
struct found_member {
    std::string name;
    lha_packed_member m;
    size_t offset;
    size_t size;
};

struct counted_stream {
    const bytes* data;
    size_t position;
};

int stream_read(void* handle, void* buf, size_t n) {
    counted_stream& s = *static_cast<counted_stream*>(handle);
    n = std::min(n, s.data->size() - s.position);
    memcpy(buf, s.data->data() + s.position, n);
    s.position += n;
    return static_cast<int>(n);
}

// liblhasa reads each header whole and stops at its end, so the position
// after a header is where the member's data begin.
std::vector<found_member> members_of(const bytes& archive) {
    static const LHAInputStreamType type = {stream_read, nullptr, nullptr};
    counted_stream s{&archive, 0};
    LHAInputStream* stream = lha_input_stream_new(&type, &s);
    LHAReader* reader = lha_reader_new(stream);
    std::vector<found_member> found;
    size_t data_end = 0;
    while (LHAFileHeader* h = lha_reader_next_file(reader)) {
        // The reader skips the previous member's data as it goes on.
        found_member f{};
        f.name = h->filename ? h->filename : "";
        memcpy(f.m.method, h->compress_method, sizeof f.m.method);
        f.m.length = h->length;
        f.m.crc = h->crc;
        f.offset = s.position;
        f.size = h->compressed_length;
        EXPECT_GE(f.offset, data_end);
        data_end = f.offset + f.size;
        found.push_back(f);
    }
    lha_reader_free(reader);
    lha_input_stream_free(stream);
    return found;
}

struct span_reader {
    const uint8_t* data;
    size_t left;
    size_t step;  // the most one call gives
};

size_t read_in_steps(uint8_t* buffer, size_t n, void* ctx) {
    span_reader& r = *static_cast<span_reader*>(ctx);
    n = std::min({n, r.left, r.step});
    memcpy(buffer, r.data, n);
    r.data += n;
    r.left -= n;
    return n;
}

// The member's packed data are the `n` bytes at `data`, each read as
// large as the unpacker asks for; nothing past them is read.
int unpack_span(const uint8_t* data, size_t n, const lha_packed_member& m, lha_sink_fn sink, void* sink_ctx,
                lha_unpacked& result) {
    span_reader reads{data, n, SIZE_MAX};
    return lha_unpack_from(read_in_steps, &reads, m, sink, sink_ctx, result);
}

const char* const jlha_methods[] = {"z", "o5", "o6", "o7"};
const char* const header_levels[] = {"0", "1", "2"};

// The files the archives hold: text, noise, nothing, and long runs.
std::string make_files(const std::string& dir) {
    const std::string script =
        "import random, sys; r = random.Random(7); d = sys.argv[1]; "
        "open(d + '/text.txt', 'wb').write(b''.join(b'line %d of the text\\n' % i for i in range(4000))); "
        "open(d + '/noise.bin', 'wb').write(bytes(r.getrandbits(8) for _ in range(9000))); "
        "open(d + '/empty', 'wb').write(b''); "
        "open(d + '/runs.bin', 'wb').write(bytes([0]) * 70000 + bytes([1, 2]) * 3000)";
    EXPECT_EQ(run_shell("python3 -c \"" + script + "\" '" + dir + "'"), 0);
    return "text.txt noise.bin empty runs.bin";
}

TEST(LhaUnpack, MembersOfEveryMethodAndLevelAsPackedAndAsLhasaPrintsThem) {
    if (run_shell("command -v jlha >/dev/null") != 0) GTEST_SKIP() << "jlha not installed";
    const bool have_lhasa = run_shell("command -v lhasa >/dev/null") == 0;
    const std::string dir = scratch_dir();
    const std::string files = make_files(dir);
    std::vector<std::string> methods_seen;
    for (const char* method : jlha_methods) {
        for (const char* level : header_levels) {
            const std::string archive = std::string("x") + method + level + ".lzh";
            SCOPED_TRACE(archive);
            ASSERT_EQ(run_shell("cd '" + dir + "' && jlha a" + level + method + " " + archive + " " +
                                files + " >/dev/null 2>&1"),
                      0);
            const bytes data = read_file(dir + "/" + archive);
            const std::vector<found_member> found = members_of(data);
            ASSERT_EQ(found.size(), 4u);
            for (const found_member& f : found) {
                SCOPED_TRACE(f.name);
                methods_seen.push_back(std::string(f.m.method, 5));
                sink_record from_span;
                lha_unpacked r;
                EXPECT_EQ(unpack_span(data.data() + f.offset, f.size, f.m, record_chunk, &from_span, r),
                          LHA_UNPACKED);
                EXPECT_EQ(r.length, f.m.length);
                EXPECT_EQ(r.crc, f.m.crc);
                EXPECT_LE(from_span.largest_chunk, lha_chunk_size);
                EXPECT_EQ(from_span.out, read_file(dir + "/" + f.name));

                sink_record from_reads;
                span_reader reads{data.data() + f.offset, f.size, 333};
                EXPECT_EQ(lha_unpack_from(read_in_steps, &reads, f.m, record_chunk, &from_reads, r),
                          LHA_UNPACKED);
                EXPECT_EQ(from_reads.out, from_span.out);

                if (!have_lhasa) continue;
                const std::string printed = dir + "/printed";
                ASSERT_EQ(run_shell("cd '" + dir + "' && lhasa pq " + archive + " " + f.name + " >" +
                                    printed),
                          0);
                EXPECT_EQ(from_span.out, read_file(printed));
            }
        }
    }
    for (const char* method : {"-lh0-", "-lh5-", "-lh6-", "-lh7-"}) {
        EXPECT_NE(std::find(methods_seen.begin(), methods_seen.end(), method), methods_seen.end())
            << method;
    }
    if (!have_lhasa) GTEST_SKIP() << "lhasa not installed: unpacked only against the files packed";
}

TEST(LhaUnpack, DamageIsAShortMemberOrAFailedCrc) {
    if (run_shell("command -v jlha >/dev/null") != 0) GTEST_SKIP() << "jlha not installed";
    const std::string dir = scratch_dir();
    make_files(dir);
    ASSERT_EQ(run_shell("cd '" + dir + "' && jlha a1o5 x.lzh text.txt >/dev/null 2>&1 && "
                        "jlha a1z s.lzh text.txt >/dev/null 2>&1"),
              0);
    for (const char* archive : {"x.lzh", "s.lzh"}) {
        SCOPED_TRACE(archive);
        const bytes data = read_file(dir + "/" + archive);
        const std::vector<found_member> found = members_of(data);
        ASSERT_EQ(found.size(), 1u);
        const found_member& f = found[0];
        const uint8_t* packed = data.data() + f.offset;

        bytes flipped(packed, packed + f.size);
        flipped[f.size / 2] ^= 0x01;
        sink_record sink;
        lha_unpacked r;
        EXPECT_NE(unpack_span(flipped.data(), flipped.size(), f.m, record_chunk, &sink, r), LHA_UNPACKED);
        EXPECT_LE(r.length, f.m.length);

        lha_packed_member wrong_crc = f.m;
        wrong_crc.crc ^= 0x8000;
        sink = sink_record{};
        EXPECT_EQ(unpack_span(packed, f.size, wrong_crc, record_chunk, &sink, r), LHA_CRC_FAILED);
        EXPECT_EQ(r.length, f.m.length);

        lha_packed_member longer = f.m;
        longer.length += 5000;
        sink = sink_record{};
        const int status = unpack_span(packed, f.size, longer, record_chunk, &sink, r);
        EXPECT_TRUE(status == LHA_DATA_SHORT || status == LHA_CRC_FAILED) << status;
        EXPECT_LE(r.length, longer.length);

        for (size_t cut : {size_t{0}, f.size / 3}) {
            sink = sink_record{};
            EXPECT_NE(unpack_span(packed, cut, f.m, record_chunk, &sink, r), LHA_UNPACKED) << cut;
            EXPECT_LE(r.length, f.m.length);
        }
    }
    lha_packed_member unknown{};
    memcpy(unknown.method, "-xx9-", 5);
    unknown.length = 10;
    sink_record sink;
    lha_unpacked r;
    const uint8_t none[1] = {0};
    EXPECT_EQ(unpack_span(none, 0, unknown, record_chunk, &sink, r), LHA_METHOD_UNKNOWN);
    EXPECT_TRUE(sink.out.empty());
}

}  // namespace
