// Hostile wrappers: cut at every length, members that claim or unpack to far
// more than they hold, wrappers nested too deep, thousands of empty members.
// Every run ends with one of lumbo's statuses, within the memory bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "io/input.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "wrap/archive_members.h"
#include "wrap/wrapped.h"
#include "wrap_fixtures.h"
#include "unit_io.h"

namespace {

// Lists `data` in process as the named file `name` would be; status 3 when
// it is no wrapper.
int list_in_process(const bytes& data, const char* name, std::string& out) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data.data(), data.size());
    memory_sink sink;
    std::unique_ptr<listing_output> output =
        make_output(output_options{STYLE_TABLE, CHARSET_ASCII, false, false, false}, sink);
    int status = 3;
    if (!list_wrapped_file(*in, name, *output, status)) status = 3;
    out = take(sink).out;
    return status;
}

// Runs lumbo on `file` in `dir` with its address space held to 128 MiB,
// twice the most the bounds allow; a sanitizer's shadow memory needs more.
// `peak_kib`, when given, receives the run's peak resident memory as GNU
// time measures it, or 0 without that tool.
run_result run_bounded(const std::string& file, const std::string& dir,
                       long* peak_kib = nullptr) {
#ifdef LUMBO_UNDER_SANITIZER
    const std::string limit;
#else
    const std::string limit = "ulimit -v 131072 && ";
#endif
    return run_lumbo_measured("'" + file + "'", dir, peak_kib, limit);
}

bytes text_bytes(const char* text) {
    bytes b;
    put_text(b, text);
    return b;
}

TEST(HostileWrappers, CutAtEveryLength) {
    std::vector<size_t> ends;
    const bytes zip = stored_zip({{"a.t64", small_t64()}, {"notes.txt", text_bytes("notes\n")}},
                                 &ends);
    const struct {
        const char* name;
        bytes data;
        size_t first_member_end;  // from here on the T64 is listed whole
    } cases[] = {
        {"cut.zip", zip, ends[0]},
        {"cut.7z", pack(packing::seven_zip, {{"a.t64", small_t64()}}), SIZE_MAX},
        {"cut.tar.gz", pack(packing::tar_gz, {{"a.t64", small_t64()}}), SIZE_MAX},
        {"cut.gz", pack(packing::gz, {{"a.t64", small_t64()}}), SIZE_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole;
        ASSERT_EQ(list_in_process(c.data, c.name, whole), 0);
        ASSERT_EQ(whole.rfind(std::string("Archive: ") + c.name, 0), 0u) << whole;
        for (size_t length = 0; length < c.data.size(); ++length) {
            SCOPED_TRACE(length);
            const bytes cut(c.data.begin(), c.data.begin() + static_cast<long>(length));
            std::string out;
            const int status = list_in_process(cut, c.name, out);
            EXPECT_TRUE(status == 0 || status == 2 || status == 3) << status;
            // What lists without a failure is the whole listing.
            if (status == 0) {
                EXPECT_EQ(out, whole);
            }
            if (length >= c.first_member_end) {
                EXPECT_EQ(out.rfind(whole, 0), 0u) << out;
            }
        }
    }
}

TEST(HostileWrappers, LargeMembersAreDecidedByTheirFirstBytes) {
    const std::string dir = scratch_dir();
    const bytes zeros(128u << 20, 0);
    const bytes tape = small_t64();
    // A tape image followed by 20 MiB: past what is held in memory.
    bytes long_tape = tape;
    long_tape.resize(tape.size() + (20u << 20), 0);
    // Without its central directory a zip is read member by member, and a
    // member whose length follows its data is passed over by unpacking it.
    std::vector<size_t> ends;
    bytes no_directory = stored_zip({{"big.d64", bytes(20u << 20, 0), -1, true},
                                     {"a.t64", tape, -1, true},
                                     {"z.t64", tape}},
                                    &ends);
    no_directory.resize(ends.back());
    const struct {
        const char* name;
        bytes data;
        const char* err;
        bool tape_listed;
        int status;
    } cases[] = {
        // The headers claim 4 GB for a small disk image: no image is of that
        // size, and its first bytes carry no signature.
        {"claim.zip", stored_zip({{"huge.d64", small_d64(), 0xFFFFFFF0}, {"a.t64", tape}}), "",
         true, 0},
        // They claim 4 GB for a tape image: its signature makes it worth
        // reading, and libarchive names the fault.
        {"tape-claim.zip", stored_zip({{"huge.t64", tape, 0xFFFFFFF0}, {"a.t64", tape}}),
         "lumbo: tape-claim.zip:huge.t64: ZIP uncompressed data is wrong size (read 128, "
         "expected 4294967280)\n",
         true, 2},
        // 128 MiB of no Commodore kind: passed over without a word.
        {"zeros.zip", pack(packing::zip, {{"zeros.d64", zeros}, {"a.t64", tape}}), "", true, 0},
        {"zeros.tar.gz", pack(packing::tar_gz, {{"zeros.d64", zeros}, {"a.t64", tape}}), "", true,
         0},
        // Cut where its central directory began.
        {"nodir.zip", no_directory, "lumbo: nodir.zip: damaged\n", true, 2},
        // The one stream of no Commodore kind: the file holds nothing lumbo lists.
        {"zeros.d64.gz", pack(packing::gz, {{"zeros.d64", zeros}}),
         "lumbo: Not a known Commodore archive\n", false, 3},
        // A tape image too long for memory is listed from a temporary file.
        {"long.zip", pack(packing::zip, {{"long.t64", long_tape}, {"a.t64", tape}}), "", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/" + c.name, c.data);
        const run_result r = run_bounded(c.name, dir);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find(std::string("Archive: ") + c.name + ":a.t64\n") != std::string::npos,
                  c.tape_listed)
            << r.out;
        EXPECT_EQ(r.status, c.status);
    }
    // The long tape's listing is the short one's.
    const run_result r = run_bounded("long.zip", dir);
    const size_t second = r.out.find("Archive: long.zip:a.t64\n");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(r.out.rfind("Archive: long.zip:long.t64\n", 0), 0u) << r.out;
    // Less the empty line between the two.
    EXPECT_EQ(without_archive_lines(r.out.substr(0, second - 1)),
              without_archive_lines(r.out.substr(second)));
}

// A bzip2 file of a few KB that unpacks to 10 GiB: `start` (a bzip2
// stream of its own), then streams of 64 MiB of zeros, one after another,
// which read as one stream.
bytes bzip2_bomb(const bytes& start) {
    bytes bomb = pack(packing::bz2, {{"start", start}});
    const bytes zeros = pack(packing::bz2, {{"zeros", bytes(64u << 20, 0)}});
    for (int i = 0; i < 160; ++i) bomb.insert(bomb.end(), zeros.begin(), zeros.end());
    return bomb;
}

TEST(HostileWrappers, BombsStopAtTheBound) {
    const std::string dir = scratch_dir();
    const bytes tape_bomb = bzip2_bomb(small_t64());
    const bytes zero_bomb = bzip2_bomb(bytes(1000, 0));
    ASSERT_LT(tape_bomb.size(), 16000u);
    std::vector<packed_file> copies;
    for (int i = 0; i < 10; ++i) copies.push_back({"b" + std::to_string(i) + ".t64.bz2", tape_bomb});
    const bytes nested = pack(packing::zip, copies);
    const bytes overlapping = overlapping_zip(".t64.bz2", tape_bomb, 10);
    // The bound of each of these files.
    const auto bound_text = [](const bytes& file) {
        return "more than " + std::to_string(unpack_bound(file.size()) >> 20) +
               " MiB unpacked, the rest not read\n";
    };
    const struct {
        const char* name;
        bytes data;
        std::string err;
        int status;
    } cases[] = {
        // Unpacked up to the bound of a temporary copy, then told.
        {"tape.t64.bz2", tape_bomb, "lumbo: tape.t64.bz2: larger than 256 MiB, not read\n", 2},
        // Its first bytes begin nothing lumbo lists: not held at all.
        {"zeros.bz2", zero_bomb, "lumbo: Not a known Commodore archive\n", 3},
        // Ten bombs: the first fills its temporary copy, the second passes
        // the bound of the whole.
        {"nested.zip", nested,
         "lumbo: nested.zip:b0.t64.bz2: larger than 256 MiB, not read\n"
         "lumbo: nested.zip:b1.t64.bz2: " + bound_text(nested),
         2},
        // libarchive reads the one local header once, whatever number of
        // entries point at it.
        {"overlapping.zip", overlapping,
         "lumbo: overlapping.zip:0.t64.bz2: larger than 256 MiB, not read\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/" + c.name, c.data);
        long peak_kib = 0;
        const run_result r = run_bounded(c.name, dir, &peak_kib);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
#ifndef LUMBO_UNDER_SANITIZER
        if (peak_kib > 0) {
            EXPECT_LT(peak_kib, 64 * 1024);
        }
#endif
    }
}

TEST(HostileWrappers, WrappersAreOpenedThreeDeep) {
    const std::string dir = scratch_dir();
    bytes inner = small_t64();
    std::string member = "a.t64";
    for (int depth = 1; depth <= 4; ++depth) {
        const std::string wrapper = "n" + std::to_string(depth) + ".zip";
        inner = stored_zip({{member, inner}});
        member = wrapper;
    }
    // n4.zip holds n3.zip, which holds n2.zip, ... down to the tape.
    write_file(dir + "/n4.zip", inner);
    run_result r = run_bounded("n4.zip", dir);
    EXPECT_EQ(r.out, "Archive: n4.zip:n3.zip:n2.zip:n1.zip\n");
    EXPECT_EQ(r.err, "lumbo: n4.zip:n3.zip:n2.zip:n1.zip: wrapped more than 3 deep, not opened\n");
    EXPECT_EQ(r.status, 2);

    // Three deep, each of another kind.
    write_file(dir + "/n3.tar.gz",
               pack(packing::tar_gz,
                    {{"n2.7z", pack(packing::seven_zip,
                                    {{"n1.zip", stored_zip({{"a.t64", small_t64()}})}})}}));
    r = run_bounded("n3.tar.gz", dir);
    EXPECT_EQ(r.out.rfind("Archive: n3.tar.gz:n2.7z:n1.zip:a.t64\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(HostileWrappers, TenThousandEmptyMembers) {
    const std::string dir = scratch_dir();
    std::vector<stored_member> members;
    for (int i = 0; i < 10000; ++i) members.push_back({"e" + std::to_string(i), bytes()});
    write_file(dir + "/empty.zip", stored_zip(members));
    members.push_back({"a.t64", small_t64()});
    write_file(dir + "/last.zip", stored_zip(members));

    run_result r = run_bounded("empty.zip", dir);
    EXPECT_EQ(r.out, "Archive: empty.zip\n");
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(r.status, 3);

    r = run_bounded("last.zip", dir);
    EXPECT_EQ(r.out.rfind("Archive: last.zip:a.t64\n", 0), 0u) << r.out.substr(0, 200);
    EXPECT_EQ(r.out.find("Archive: ", 1), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

// A sparse member is charged what its data takes, not the 10 GiB its holes
// make it: the tape behind it is listed.
TEST(HostileWrappers, SparseMemberIsChargedItsData) {
    const std::string dir = scratch_dir();
    write_file(dir + "/tape.t64", small_t64());
    if (run_shell("cd '" + dir + "' && truncate -s 10G big.bin && "
                  "tar -S -czf sparse.tar.gz big.bin tape.t64 2> /dev/null && rm big.bin") != 0) {
        GTEST_SKIP() << "no sparse files or no GNU tar here";
    }
    const run_result r = run_lumbo({"sparse.tar.gz"}, dir);
    EXPECT_EQ(r.out.rfind("Archive: sparse.tar.gz:tape.t64\n", 0), 0u) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
