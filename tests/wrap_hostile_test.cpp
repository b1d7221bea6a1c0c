// Hostile wrappers: cut at every length, members that claim or unpack to far
// more than they hold, wrappers nested too deep, thousands of empty members.
// Every run ends with one of lumbo's statuses, within the memory bounds.
#include <gtest/gtest.h>

#include <memory>

#include "io/input.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "wrap/wrapped.h"
#include "wrap_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUMBO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMBO_UNDER_SANITIZER 1
#endif
#endif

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
    if (!list_wrapped_file(*in, name, true, *output, status)) status = 3;
    out = sink.take().out;
    return status;
}

// Runs lumbo on `file` in `dir` with its address space held to 128 MiB,
// twice the most the bounds allow; a sanitizer's shadow memory needs more.
run_result run_bounded(const std::string& file, const std::string& dir) {
#ifdef LUMBO_UNDER_SANITIZER
    const std::string limit;
#else
    const std::string limit = "ulimit -v 131072 && ";
#endif
    const std::string command = "cd '" + dir + "' && " + limit + "'" LUMBO_BINARY "' '" + file +
                                "' > .out 2> .err";
    run_result r;
    r.status = run_shell(command);
    const bytes out = read_file(dir + "/.out");
    const bytes err = read_file(dir + "/.err");
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    return r;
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

TEST(HostileWrappers, MembersLargerThanTheBoundAreToldAndPassedOver) {
    const std::string dir = scratch_dir();
    const bytes zeros(128u << 20, 0);
    const bytes tape = small_t64();
    // Without its central directory a zip is read member by member, and a
    // member whose length follows its data cannot be passed over unread.
    std::vector<size_t> ends;
    bytes no_directory = stored_zip(
        {{"big.d64", bytes(20u << 20, 0), -1, true}, {"a.t64", tape, -1, true}}, &ends);
    no_directory.resize(ends.back());
    const struct {
        const char* name;
        bytes data;
        const char* err;
        bool tape_listed;
    } cases[] = {
        // The headers claim 4 GB for a small member.
        {"claim.zip", stored_zip({{"huge.d64", small_d64(), 0xFFFFFFF0}, {"a.t64", tape}}),
         "lumbo: claim.zip:huge.d64: larger than 16 MiB, not read\n", true},
        {"bomb.zip", pack(packing::zip, {{"bomb.d64", zeros}, {"a.t64", tape}}),
         "lumbo: bomb.zip:bomb.d64: larger than 16 MiB, not read\n", true},
        // A stream tells no length: it is read up to the bound.
        {"bomb.d64.gz", pack(packing::gz, {{"bomb.d64", zeros}}),
         "lumbo: bomb.d64.gz: larger than 16 MiB, not read\n", false},
        {"nodir.zip", no_directory,
         "lumbo: nodir.zip:big.d64: larger than 16 MiB, not read\n"
         "lumbo: nodir.zip: a member of unknown length is too large to pass over, the rest not "
         "read\n",
         false},
        // Passing over a member of a compressed tar unpacks it: that counts
        // against the bound of the whole.
        {"bomb.tar.gz", pack(packing::tar_gz, {{"bomb.d64", zeros}, {"a.t64", tape}}),
         "lumbo: bomb.tar.gz:bomb.d64: larger than 16 MiB, not read\n"
         "lumbo: bomb.tar.gz: more than 64 MiB unpacked, the rest not read\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/" + c.name, c.data);
        const run_result r = run_bounded(c.name, dir);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find(std::string("Archive: ") + c.name + ":a.t64\n") != std::string::npos,
                  c.tape_listed)
            << r.out;
        EXPECT_EQ(r.status, 2);
    }
}

TEST(HostileWrappers, UnpackingStopsAtTheBoundOfTheWholeFile) {
    const std::string dir = scratch_dir();
    // Five members within the bound of one member, more than the whole's.
    std::vector<packed_file> files{{"a.t64", small_t64()}};
    for (int i = 1; i <= 5; ++i) files.push_back({"big" + std::to_string(i), bytes(15u << 20, 1)});
    files.push_back({"z.t64", small_t64()});
    for (packing how : {packing::zip, packing::tar_gz, packing::seven_zip}) {
        const std::string name = std::string("many") + packing_ending(how);
        SCOPED_TRACE(name);
        write_file(dir + "/" + name, pack(how, files));
        const run_result r = run_bounded(name, dir);
        EXPECT_EQ(r.out.rfind("Archive: " + name + ":a.t64\n", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find(":z.t64"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "lumbo: " + name + ": more than 64 MiB unpacked, the rest not read\n");
        EXPECT_EQ(r.status, 2);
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

}  // namespace
