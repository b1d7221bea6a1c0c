// The line buffer's fields against printf's, and lines longer than its room.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <string>

#include "listing/line_buffer.h"
#include "listing/sink.h"

namespace {

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

template <typename F>
std::string built(F&& write) {
    std::string s;
    {
        line_buffer line(s);
        write(line);
    }
    return s;
}

TEST(LineBuffer, NumbersInFieldsAsPrintfShowsThem) {
    const uint64_t values[] = {0, 7, 99, 100, 65535, 4294967295u, UINT64_MAX};
    for (const uint64_t v : values) {
        for (const size_t width : {0, 1, 4, 7, 25}) {
            const int w = static_cast<int>(width);
            EXPECT_EQ(built([&](line_buffer& l) { l.put_unsigned(v, width); }),
                      printed("%*" PRIu64, w, v));
            EXPECT_EQ(built([&](line_buffer& l) { l.put_unsigned(v, width, true); }),
                      printed("%0*" PRIu64, w, v));
            EXPECT_EQ(built([&](line_buffer& l) { l.put_unsigned_left(v, width); }),
                      printed("%-*" PRIu64, w, v));
        }
    }
    const int64_t signed_values[] = {0, -1, 5, -32768, 32767, INT64_MIN, INT64_MAX};
    for (const int64_t v : signed_values) {
        for (const size_t width : {0, 4, 21}) {
            EXPECT_EQ(built([&](line_buffer& l) { l.put_signed(v, width); }),
                      printed("%*" PRId64, static_cast<int>(width), v));
        }
    }
}

// Fields written where the buffer's room ends, at every offset before its
// end, come out as printf shows them.
TEST(LineBuffer, FieldsAtTheEndOfTheRoom) {
    for (size_t lead = 2020; lead < 2060; ++lead) {
        const std::string text(lead, '.');
        const std::string got = built([&](line_buffer& l) {
            l.put(text);
            l.put_unsigned(4294967295u, 12);
            l.put_signed(-32768, 9);
            l.put_unsigned(7, 3, true);
            l.fill(' ', 5);
            l.put_hex(0xBEEF, 4, true);
            l.put_left("lh5", 8);
        });
        EXPECT_EQ(got, text + printed("%12u%9d%03u%5s%04X%-8s", 4294967295u, -32768, 7u, "", 0xBEEFu, "lh5"))
            << lead;
    }
}

TEST(LineBuffer, TextsAndHexAsPrintfShowsThem) {
    EXPECT_EQ(built([](line_buffer& l) { l.put_left("lh5", 8); }), printed("%-8s", "lh5"));
    EXPECT_EQ(built([](line_buffer& l) { l.put_left("Crunched!", 8); }), "Crunched!");
    for (const uint32_t v : {0u, 0xAu, 0xBEEFu, 0xFFFFu}) {
        EXPECT_EQ(built([&](line_buffer& l) { l.put_hex(v, 4, true); }), printed("%04X", v));
        EXPECT_EQ(built([&](line_buffer& l) { l.put_hex(v & 0xFF, 2, false); }),
                  printed("%02x", v & 0xFF));
    }
    const uint8_t bytes[] = {0x00, 0x9f, 0xa0, 0xff};
    EXPECT_EQ(built([&](line_buffer& l) { l.put_hex_bytes(bytes, sizeof bytes); }), "009fa0ff");
}

// A line far longer than the buffer's room reaches the sink whole, in order,
// and a short line in one write.
TEST(LineBuffer, LongLinesReachTheSinkWhole) {
    memory_sink sink;
    std::string expected;
    {
        line_buffer line(sink, sink_out);
        for (int i = 0; i < 3000; ++i) {
            line.put_unsigned(static_cast<uint64_t>(i), 5);
            expected += printed("%5d", i);
        }
        const std::string long_text(5000, 'x');
        line.put(long_text);
        line.fill('-', 4500);
        line.put_hex_bytes(reinterpret_cast<const uint8_t*>(long_text.data()), 1500);
        expected += long_text + std::string(4500, '-');
        for (int i = 0; i < 1500; ++i) expected += "78";
        line.put('\n');
        expected += '\n';
    }
    std::string out;
    class string_sink : public text_sink {
    public:
        explicit string_sink(std::string& s) : s_(s) {}
        void write(int, const char* data, size_t n) override {
            s_.append(data, n);
            ++writes;
        }
        void flush() override {}
        void separate() override {}
        int writes = 0;

    private:
        std::string& s_;
    } to(out);
    sink.replay(to);
    EXPECT_EQ(out, expected);

    out.clear();
    {
        line_buffer line(to, sink_out);
        line.put("Archive: ");
        line.put_unsigned(42, 7);
        line.put('\n');
    }
    EXPECT_EQ(out, "Archive:      42\n");
    EXPECT_EQ(to.writes, 2);  // one for the replay, one for the short line
}

}  // namespace
