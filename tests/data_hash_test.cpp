// The three digests of a stream against Python's hashlib and zlib, however
// the stream is cut into pieces, and a hash used again after it finished.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/data_hash.h"
#include "support.h"

namespace {

// "crc32 md5 sha1" of the file, as Python's own modules give them.
std::string python_digests(const std::string& path) {
    const std::string out = path + ".digests";
    const std::string script =
        "import hashlib, sys, zlib; d = open(sys.argv[1], 'rb').read(); "
        "open(sys.argv[2], 'w').write('%08x %s %s' % (zlib.crc32(d), "
        "hashlib.md5(d).hexdigest(), hashlib.sha1(d).hexdigest()))";
    EXPECT_EQ(run_shell("python3 -c \"" + script + "\" '" + path + "' '" + out + "'"), 0);
    const bytes text = read_file(out);
    return std::string(text.begin(), text.end());
}

std::string joined(const data_digests& d) {
    return std::string(d.crc32) + " " + d.md5 + " " + d.sha1;
}

struct stream_case {
    const char* what;
    size_t size;
    size_t piece;  // bytes fed at a time; 0 for all at once
};

TEST(DataHash, DigestsAsHashlibGivesThem) {
    const stream_case cases[] = {
        {"nothing", 0, 0},
        {"one byte", 1, 0},
        {"a block of 254 bytes", 254, 0},
        {"a megabyte at once", 1 << 20, 0},
        {"a megabyte in pieces of 1000", 1 << 20, 1000},
        {"70000 bytes one at a time", 70000, 1},
    };
    const std::string dir = scratch_dir();
    for (const stream_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes data(c.size);
        for (size_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>((i * 131 + i / 977) & 0xFF);
        const std::string path = dir + "/data";
        write_file(path, data);

        data_hash hash;
        const size_t piece = c.piece ? c.piece : c.size;
        for (size_t at = 0; at < c.size; at += piece) {
            hash.update(data.data() + at, std::min(piece, c.size - at));
        }
        EXPECT_EQ(hash.bytes_fed(), c.size);
        data_digests d;
        hash.finish(d);
        EXPECT_EQ(joined(d), python_digests(path));
    }
}

TEST(DataHash, StartsAfreshAfterFinishing) {
    const bytes first{'C', '6', '4'};
    const bytes second{'1', '2', '8'};
    data_hash used;
    used.update(first.data(), first.size());
    data_digests d_first;
    used.finish(d_first);
    EXPECT_EQ(used.bytes_fed(), 0u);
    used.update(second.data(), second.size());
    data_digests d_again;
    used.finish(d_again);

    data_hash fresh;
    fresh.update(second.data(), second.size());
    data_digests d_fresh;
    fresh.finish(d_fresh);
    EXPECT_EQ(joined(d_again), joined(d_fresh));
    EXPECT_NE(joined(d_first), joined(d_fresh));
}

}  // namespace
