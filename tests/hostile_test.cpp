// Damaged and crafted files: the worst case of every format finishes
// promptly with its status, and every example cut at any length lists
// without a fault. (Every input the fuzzer ever found is a test of its own,
// made by the build from tests/data/fuzz.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <thread>

#include "detect/detect.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "disk_fixtures.h"
#include "fixtures.h"
#include "support.h"
#include "wrap/wrapped.h"

namespace fs = std::filesystem;

namespace {


// One file of one block at 1/0.
bytes disk_with_file() {
    bytes d = d64_with_one_file("FILE", 1);
    d[d64_offset(1, 0) + 1] = 10;
    return d;
}

bytes looping_directory() {
    bytes d = disk_with_file();
    d[d64_offset(18, 1)] = 18;  // 18/1 links to itself
    d[d64_offset(18, 1) + 1] = 1;
    return d;
}

bytes looping_file_chain() {
    bytes d = disk_with_file();
    d[d64_offset(1, 0)] = 1;  // 1/0 -> 1/1 -> 1/0
    d[d64_offset(1, 0) + 1] = 1;
    d[d64_offset(1, 1)] = 1;
    d[d64_offset(1, 1) + 1] = 0;
    return d;
}

bytes arc_entry(uint8_t blocks, const std::string& name) {
    bytes e{0x02, 0, 0, 0};
    put_le(e, 1000, 3);
    e.push_back(blocks);
    e.push_back(0);
    e.push_back('P');
    e.push_back(static_cast<uint8_t>(name.size()));
    put_text(e, name);
    return e;
}

bytes arc_zero_blocks() {
    bytes a = arc_entry(0, "STUCK");
    a.resize(254, 0x55);
    bytes next = arc_entry(1, "NEVER");
    a.insert(a.end(), next.begin(), next.end());
    return a;
}

bytes lha_member(uint32_t packed, const std::string& name) {
    bytes h;
    put_text(h, "-lh0-");
    put_le(h, packed, 4);
    put_le(h, 100, 4);
    put_le(h, 0, 4);
    h.push_back(0x20);
    h.push_back(0);
    const std::string field = name + std::string(1, '\0') + "P";
    h.push_back(static_cast<uint8_t>(field.size()));
    put_text(h, field);
    put_le(h, 0, 2);
    bytes m{static_cast<uint8_t>(h.size()), 0};
    m.insert(m.end(), h.begin(), h.end());
    return m;
}

bytes lha_near_4gib() {
    bytes a = lha_member(0xFFFFFF00u, "HUGE");
    a.resize(a.size() + 200, 0);
    return a;
}

std::string lynx(const std::string& count) {
    std::string t = " 1   LYNX IX  BY SOMEONE\r" + count + "\r";
    t += "ONE\r 1\rP\r 100\r";
    t += "TWO\r 1\rP\r 50\r";
    t.resize(t.size() < 254 ? 254 : t.size(), '\0');
    return t + std::string(254 * 2, 'x');
}

// The most records an Arkive can hold, every one a file of no blocks: the
// directory alone fills the file, and each record is listed.
bytes ark_of_255_empty_files() {
    bytes a{255};
    for (int k = 0; k < 255; ++k) {
        bytes r{0x80, 2};
        r.resize(27, 0xA0);
        r.push_back(0);
        r.push_back(0);
        a.insert(a.end(), r.begin(), r.end());
    }
    return a;
}

struct worst_case {
    const char* what;
    const char* file;
    bytes data;
    int status;
    const char* err;
};

TEST(Hostile, WorstCasesFinishPromptly) {
    const std::string dir = scratch_dir();
    bytes short_t64 = make_t64({{"ONLY", 1, 0x0801, 0x0900}}, 0, 1, 65535);
    const std::string lynx_minus_one = lynx("-1");
    const std::string lynx_far = lynx("30000");
    const worst_case cases[] = {
        {"directory sector linking to itself", "loop.d64", looping_directory(), 2,
         "lumbo: Sector chain loops (18,1)\n"},
        {"file chain in a loop", "chain.d64", looping_file_chain(), 2,
         "lumbo: Sector chain loops (1,0)\n"},
        {"ARC entry of no blocks", "zero.arc", arc_zero_blocks(), 0, ""},
        {"LHA packed size near 4 GiB", "huge.lha", lha_near_4gib(), 0, ""},
        {"T64 count of 65535 on a short file", "short.t64", short_t64, 0, ""},
        {"Lynx count of -1", "minus.lnx", bytes(lynx_minus_one.begin(), lynx_minus_one.end()), 2,
         "lumbo: Unexpected end of file\n"},
        {"Lynx count far beyond its entries", "far.lnx", bytes(lynx_far.begin(), lynx_far.end()),
         2, "lumbo: Unexpected end of file\n"},
        {"Arkive of 255 files without blocks", "empty.ark", ark_of_255_empty_files(), 0, ""},
    };
    for (const worst_case& c : cases) {
        write_file(dir + "/" + c.file, c.data);
        const auto start = std::chrono::steady_clock::now();
        const run_result r = run_lumbo({"-d", c.file}, dir);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_LT(took, std::chrono::seconds(2)) << c.what;
    }
}

// Every sector but the header and the last in one chain whose steps each go
// 17 or more sectors on (another 4 KB of the file each time); the chain is
// the directory too, and entry k of its sector j starts a file at its sector
// 8j + k. Listed in one walk of the chain, not one per entry.
bytes worst_disk(const drive_shape& d) {
    disk_fixture f(d);
    std::vector<ts> sectors;
    for (int t = 1; t <= f.tracks; ++t) {
        for (int s = 0; s < sectors_on(d, t); ++s) {
            if (ts{t, s} != d.header) sectors.push_back({t, s});
        }
    }
    sectors.pop_back();
    const size_t n = sectors.size();
    size_t stride = 17;
    while (std::gcd(stride, n) != 1) ++stride;
    std::vector<ts> order;
    for (size_t i = 0; i < n; ++i) order.push_back(sectors[i * stride % n]);
    std::rotate(order.begin(), std::find(order.begin(), order.end(), d.first_dir), order.end());
    f.chain(order, 0xFF);
    for (size_t j = 0; j < n; ++j) {
        for (int k = 0; k < 8; ++k) {
            const size_t start = (8 * j + static_cast<size_t>(k)) % n;
            f.entry(order[j], k, 0x82, order[start], "W", static_cast<uint16_t>(n - start));
        }
    }
    return f.data;
}

TEST(Hostile, WorstDiskOfEveryDriveFinishesPromptly) {
    const std::string dir = scratch_dir();
    for (const drive_shape* d : all_drives) {
        const bytes image = worst_disk(*d);
        const size_t chain = image.size() / 256 - 2;
        const std::string file = std::string("worst.") + d->suffix;
        write_file(dir + "/" + file, image);
        const auto start = std::chrono::steady_clock::now();
        const run_result r = run_lumbo({file}, dir);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, 0) << d->name;
        EXPECT_EQ(r.err, "") << d->name;
        // The entry at the chain's start holds all of it.
        const unsigned whole = static_cast<unsigned>(chain);
        EXPECT_NE(r.out.find(stored_line("W", "PRG", 254 * whole, whole)), std::string::npos)
            << d->name;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(8 * chain + 6))
            << d->name;
        EXPECT_LT(took, std::chrono::seconds(2)) << d->name;
    }
    EXPECT_EQ(worst_disk(drive_1541).size() / 256 - 2, 681u);  // 5,448 entries
}

// Lists `data` in process, under `name`, in the given style, as the driver
// does: a file of no Commodore kind may wrap some.
int list_in_process(const bytes& data, const char* name, listing_style style = STYLE_TABLE) {
    input in;
    input_from_memory(in, data.data(), data.size());
    memory_sink sink;
    std::unique_ptr<listing_output> out =
        make_output(output_options{style, CHARSET_ASCII, false, false, false}, sink);
    return list_input(in, name, *out);
}

TEST(Hostile, EveryExampleCutAtAnyLength) {
    const fs::path examples = fs::canonical(fs::path(LUMBO_TEST_DATA) / ".." / ".." / "examples");
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(examples)) {
        const bytes whole = read_file(e.path().string());
        // The whole path: a Zipcode part's set is found beside it.
        const std::string name = e.path().string();
        input probe;
        input_from_memory(probe, whole.data(), whole.size());
        // A wrapper (a zip, a gzip stream, a Zipcode part) may be known, and
        // be found broken, from its first few bytes.
        const archive_kind kind = probe_kind(probe, name.c_str());
        const bool wrapper = kind == KIND_UNKNOWN;
        // A kind known by its name is that kind at any length.
        const bool by_name = known_by_name(kind);
        ++files;
        // Every length near the start and the directory structures, then a
        // stride through the rest of the big images.
        std::vector<size_t> lengths;
        for (size_t length = 0; length <= whole.size(); length += length < 8192 ? 1 : 61) {
            lengths.push_back(length);
        }
        // The listings share nothing, so the cuts are listed side by side.
        std::atomic<size_t> next{0};
        std::atomic<size_t> bad_length{SIZE_MAX};
        std::atomic<int> bad_status{0};
        auto work = [&] {
            for (size_t k = next++; k < lengths.size(); k = next++) {
                const size_t length = lengths[k];
                const bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
                const int status = list_in_process(cut, name.c_str());
                const bool sound = (status == 0 || status == 2 || status == 3) &&
                                   (length >= 32 || wrapper || by_name || status == 3);
                if (!sound) {
                    bad_length = length;
                    bad_status = status;
                }
            }
        };
        std::vector<std::thread> pool;
        // ctest runs other tests beside this one: half the cores at most.
        const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(work);
        }
        for (std::thread& t : pool) t.join();
        ASSERT_EQ(bad_length.load(), SIZE_MAX) << name << ": status " << bad_status.load();
        const int status = list_in_process(whole, name.c_str());
        EXPECT_EQ(status, 0) << name;
    }
    EXPECT_GE(files, 10u);
}

}  // namespace
