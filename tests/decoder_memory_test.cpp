// Wrappers whose decoders hold much memory: a 7z whose header passes the
// bound is told and left, xz streams of large dictionaries take their turn
// in the run's account, and what the decoders will hold is read from the
// wrappers' first bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "io/bytes.h"
#include "io/input.h"
#include "io/member_budget.h"
#include "support.h"
#include "wrap/decoder_memory.h"

namespace {

const uint64_t mib = uint64_t{1} << 20;

// Writes one of tests/decoder_cases.py's wrappers into `dir`.
void make_case(const std::string& dir, const std::string& args) {
    const std::string script = std::string(LUMBO_SOURCE_ROOT) + "/tests/decoder_cases.py";
    ASSERT_EQ(run_shell("cd '" + dir + "' && python3 '" + script + "' " + args), 0) << args;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(DecoderBudget, ADecoderWaitsForItsTurn) {
    member_budget budget(64 * mib, 64 * mib);
    // More than the whole account takes all of it.
    EXPECT_EQ(budget.wait_for_decoder(100 * mib), 64 * mib);
    EXPECT_EQ(budget.take_decoder(1), 0u);
    std::atomic<uint64_t> got{0};
    std::thread waiting([&] { got = budget.wait_for_decoder(10 * mib); });
    budget.give_decoder(64 * mib);
    waiting.join();
    EXPECT_EQ(got.load(), 10 * mib);
    EXPECT_EQ(budget.take_decoder(55 * mib), 0u);
    EXPECT_EQ(budget.take_decoder(54 * mib), 54 * mib);
    // The members' account is apart.
    EXPECT_TRUE(budget.take(64 * mib));
}

TEST(DecoderMemory, FromTheWrappersFirstBytes) {
    const std::string dir = scratch_dir();
    make_case(dir, "7z packed.7z 50000");
    make_case(dir, "7z plain.7z 50000 plain");
    const bytes packed = read_file(dir + "/packed.7z");
    const bytes plain = read_file(dir + "/plain.7z");
    uint64_t packed_size = 0, plain_size = 0, none = 0;
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, packed.data(), packed.size());
    ASSERT_TRUE(read_7z_header_size(*in, packed_size));
    EXPECT_FALSE(read_xz_dictionary(*in, none));
    input_from_memory(*in, plain.data(), plain.size());
    ASSERT_TRUE(read_7z_header_size(*in, plain_size));
    // The plain header's size is the start header's; packed, the same
    // header unpacks to as much.
    EXPECT_EQ(plain_size, le64(plain.data() + 20));
    EXPECT_EQ(packed_size, plain_size);
    EXPECT_GT(packed_size, 50000u * 4);

    // xz's presets: -0 has a dictionary of 256 KiB, -6 of 8 MiB, -9 of 64.
    const struct {
        int preset;
        uint64_t dictionary;
    } presets[] = {{0, 256 << 10}, {6, 8 * mib}, {9, 64 * mib}};
    for (const auto& p : presets) {
        SCOPED_TRACE(p.preset);
        const std::string name = dir + "/p" + std::to_string(p.preset) + ".xz";
        ASSERT_EQ(run_shell("python3 -c \"import lzma; open('" + name +
                            "', 'wb').write(lzma.compress(b'x' * 1000, preset=" +
                            std::to_string(p.preset) + "))\""),
                  0);
        const bytes xz = read_file(name);
        input_from_memory(*in, xz.data(), xz.size());
        uint64_t dictionary = 0;
        ASSERT_TRUE(read_xz_dictionary(*in, dictionary));
        EXPECT_EQ(dictionary, p.dictionary);
        EXPECT_FALSE(read_7z_header_size(*in, none));
    }
    // Cut short, neither reads.
    input_from_memory(*in, packed.data(), 20);
    EXPECT_FALSE(read_7z_header_size(*in, none));
}

// A 7z of a million empty entries packs its header into 50 KB; libarchive
// would unpack it whole and keep a record for every entry.
TEST(DecoderMemory, SevenZipHeaderPastTheBoundIsToldAndLeft) {
    const std::string dir = scratch_dir();
    make_case(dir, "7z many.7z 1000000");
    make_case(dir, "7z some.7z 50000");
    long peak = 0;
    const run_result many = run_lumbo_measured("many.7z", dir, &peak);
    EXPECT_EQ(many.err, "lumbo: many.7z: 7-Zip header larger than 2 MiB unpacked, not read\n");
    EXPECT_EQ(many.status, 2);
#ifndef LUMBO_UNDER_SANITIZER
    if (peak > 0) {
        EXPECT_LE(peak, 96 * 1024);
    }
#endif
    // Below the bound the entries are read: none is a Commodore file.
    const run_result some = run_lumbo_measured("some.7z", dir, &peak);
    EXPECT_EQ(some.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(some.status, 3);
}

// Sixteen xz files of `xz -9`, each a tar of 100 MiB of zeros before a T64:
// passing over the zeros fills each stream's dictionary of 64 MiB, and the
// listings take their turn rather than hold sixteen at once.
TEST(DecoderMemory, XzDictionariesTakeTheirTurn) {
    const std::string dir = scratch_dir();
    make_case(dir, "tar.xz t00.tar.xz '" + std::string(LUMBO_SOURCE_ROOT) + "/examples/tape.t64'");
    std::string names;
    const bytes one = read_file(dir + "/t00.tar.xz");
    for (int k = 0; k < 16; ++k) {
        const std::string name = "t" + std::to_string(k + 10) + ".tar.xz";
        write_file(dir + "/" + name, one);
        names += " " + name;
    }
    long peak = 0;
    const run_result r = run_lumbo_measured("--jobs=16" + names, dir, &peak);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, ".tar.xz:tape.t64\n"), 16u);
    EXPECT_EQ(count_of(r.out, "GAME LOADER"), 16u);
#ifndef LUMBO_UNDER_SANITIZER
    if (peak > 0) {
        EXPECT_LE(peak, 96 * 1024);
    }
#endif
}

}  // namespace
