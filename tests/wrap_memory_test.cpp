// The memory of wrapped members: a member the run's budget has no room for
// goes to a temporary file and is listed exactly as from memory; a zip whose
// central directory passes the bound is read member by member from its local
// headers and lists its Commodore members as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "io/input.h"
#include "io/member_budget.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "unit_io.h"
#include "wrap/archive_members.h"
#include "wrap/wrapped.h"
#include "wrap/zip_directory.h"
#include "wrap_fixtures.h"
#include "zipcode_fixtures.h"

namespace {

struct listed {
    std::string out, err;
    int status;
};

std::unique_ptr<listing_output> table_output(memory_sink& sink) {
    return make_output(output_options{STYLE_TABLE, CHARSET_ASCII, false, false, false}, sink);
}

// Lists `data` in process as the named wrapper `name`, its members held
// within `budget`.
listed list_with_budget(const bytes& data, const char* name, member_budget& budget) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data.data(), data.size());
    share_budget(*in, &budget);
    memory_sink sink;
    listed r{"", "", -1};
    {
        std::unique_ptr<listing_output> out = table_output(sink);
        if (!list_wrapped_file(*in, name, *out, r.status)) r.status = -1;
    }
    const captured_streams streams = take(sink);
    r.out = streams.out;
    r.err = streams.err;
    return r;
}

// Lists `data` in process as the named wrapper, a zip's central directory
// too large past `bound`.
listed list_with_bound(const bytes& data, const char* name, const zip_directory_bound& bound) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data.data(), data.size());
    memory_sink sink;
    listed r{"", "", -1};
    {
        std::unique_ptr<listing_output> out = table_output(sink);
        listing_series series(*out);
        r.status = list_archive_members(*in, name, series, false, bound) ? series.finish() : -1;
    }
    const captured_streams streams = take(sink);
    r.out = streams.out;
    r.err = streams.err;
    return r;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Members larger than a buffer's free chunk of 64 KiB, and smaller ones: a
// disk image, a tape, a compressed disk image (whose stream is the member of
// a wrapper inside), and a Zipcode file-pack whose directory file is padded
// past the chunk, so that the gatherer of sets takes it from the file.
std::vector<packed_file> budget_members() {
    const std::vector<bytes> pack = zipfile_pack({{"GAME", 'P', bytes(600, 0x42)}});
    bytes directory = pack[0];
    directory.resize(100 << 10);
    return {{"a.d64", small_d64()},
            {"z.t64", small_t64()},
            {"inner.d64.gz", ::pack(packing::gz, {{"inner.d64", small_d64()}})},
            {"x!game", directory},
            {"a!game", pack[1]}};
}

TEST(MemberBudget, MemberWithoutRoomIsListedFromAFileAsWithRoom) {
    for (packing how : {packing::zip, packing::tar_gz, packing::seven_zip}) {
        const bytes wrapper = pack(how, budget_members());
        const std::string name = std::string("w") + packing_ending(how);
        member_budget room;
        const listed roomy = list_with_budget(wrapper, name.c_str(), room);
        // Every member listed: the disk, the tape, the compressed disk and
        // the file-pack's set, under its directory's name.
        EXPECT_EQ(count_of(roomy.out, "Archive: "), 4u) << name << "\n" << roomy.out;
        EXPECT_NE(roomy.out.find("Archive: " + name + ":a.d64\n"), std::string::npos) << roomy.out;
        EXPECT_NE(roomy.out.find("Archive: " + name + ":x!game\n"), std::string::npos) << roomy.out;
        EXPECT_NE(roomy.out.find("\nGAME              PRG      600"), std::string::npos) << roomy.out;
        EXPECT_EQ(roomy.status, 0) << roomy.err;
        // All of it given back.
        EXPECT_EQ(room.left(), member_budget_size);

        // None, or less than the disk image needs beyond the free chunk.
        for (uint64_t size : {uint64_t{0}, uint64_t{100} << 10}) {
            member_budget tight(size);
            const listed r = list_with_budget(wrapper, name.c_str(), tight);
            EXPECT_EQ(r.out, roomy.out) << name << ", budget " << size;
            EXPECT_EQ(r.err, roomy.err) << name << ", budget " << size;
            EXPECT_EQ(r.status, roomy.status);
            EXPECT_EQ(tight.left(), size);
        }
    }
}

TEST(MemberBudget, WorkersShareOneBudget) {
    // Twenty-four compressed tapes of 12 MiB each, one worker for each:
    // held side by side in memory they would take 288 MiB.
    const std::string dir = scratch_dir();
    bytes tape = small_t64();
    tape.resize(12 << 20);
    const bytes packed = pack(packing::gz, {{"big.t64", tape}});
    std::string names;
    for (int k = 0; k < 24; ++k) {
        const std::string name = "big" + std::to_string(k) + ".t64.gz";
        write_file(dir + "/" + name, packed);
        names += " " + name;
    }
    long one_peak = 0, many_peak = 0;
    const run_result one = run_lumbo_measured("--jobs=1" + names, dir, &one_peak);
    const run_result many = run_lumbo_measured("--jobs=24" + names, dir, &many_peak);
    EXPECT_EQ(count_of(one.out, "Archive: "), 24u);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.status, one.status);
#ifndef LUMBO_UNDER_SANITIZER
    // The budget's 64 MiB and what each worker holds beside it, within the
    // bound of any run.
    if (many_peak > 0) {
        EXPECT_LE(many_peak, 96 * 1024);
    }
#endif
}

TEST(MemberBudget, TakesNothingWhenTooLittleIsLeft) {
    member_budget budget(100);
    EXPECT_TRUE(budget.take(60));
    EXPECT_FALSE(budget.take(41));
    EXPECT_EQ(budget.left(), 40u);
    EXPECT_TRUE(budget.take(40));
    EXPECT_FALSE(budget.take(1));
    budget.give(100);
    EXPECT_EQ(budget.left(), 100u);
}

bytes text_of(const char* text) {
    bytes b;
    put_text(b, text);
    return b;
}

TEST(ZipDirectoryBound, ZipPastTheBoundListsItsCommodoreMembers) {
    // Many empty members around the two Commodore ones, as in a zip of a
    // million empty members; the bound is lowered to fit a small fixture.
    std::vector<stored_member> members;
    for (int k = 0; k < 3000; ++k) {
        members.push_back({"empty" + std::to_string(k), {}});
        if (k == 1000) members.push_back({"z.t64", small_t64()});
        if (k == 2000) members.push_back({"a.d64", small_d64()});
    }
    members.push_back({"notes.txt", text_of("notes\n")});
    const bytes zip = stored_zip(members);
    const listed whole = list_with_bound(zip, "many.zip", zip_directory_limit);
    EXPECT_EQ(count_of(whole.out, "Archive: "), 2u) << whole.out;
    EXPECT_NE(whole.out.find("Archive: many.zip:z.t64\n"), std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find("Archive: many.zip:a.d64\n"), std::string::npos) << whole.out;
    EXPECT_EQ(whole.status, 0);

    const zip_directory_bound by_entries{1000, uint64_t{1} << 30};
    const zip_directory_bound by_bytes{UINT64_MAX, 4096};
    for (const zip_directory_bound& bound : {by_entries, by_bytes}) {
        const listed streamed = list_with_bound(zip, "many.zip", bound);
        EXPECT_EQ(streamed.out, whole.out);
        EXPECT_EQ(streamed.err, whole.err);
        EXPECT_EQ(streamed.status, whole.status);
    }
}

TEST(ZipDirectoryBound, PastTheBoundTheLocalHeadersAreRead) {
    // b.t64 stands among the local headers but not in the central
    // directory: only a reader of the local headers finds it, which shows
    // which reader read the zip.
    const stored_member a{"a.t64", small_t64()}, b{"b.t64", small_t64()};
    std::vector<size_t> both_ends, one_ends;
    const bytes both = stored_zip({a, b}, &both_ends);
    const bytes one = stored_zip({a}, &one_ends);
    const size_t end_record = 22;
    bytes zip(both.begin(), both.begin() + static_cast<long>(both_ends[1]));
    zip.insert(zip.end(), one.begin() + static_cast<long>(one_ends[0]),
               one.end() - static_cast<long>(end_record));
    put_le(zip, 0x06054B50, 4);
    put_le(zip, 0, 2);
    put_le(zip, 0, 2);
    put_le(zip, 1, 2);
    put_le(zip, 1, 2);
    put_le(zip, static_cast<uint32_t>(one.size() - end_record - one_ends[0]), 4);
    put_le(zip, static_cast<uint32_t>(both_ends[1]), 4);
    put_le(zip, 0, 2);

    const listed whole = list_with_bound(zip, "o.zip", zip_directory_limit);
    EXPECT_EQ(count_of(whole.out, "Archive: "), 1u) << whole.out;
    const listed streamed = list_with_bound(zip, "o.zip", zip_directory_bound{0, 0});
    EXPECT_EQ(count_of(streamed.out, "Archive: "), 2u) << streamed.out;
    EXPECT_NE(streamed.out.find("Archive: o.zip:b.t64\n"), std::string::npos) << streamed.out;
}

// The records at a zip's end, as the table below builds them.
bytes end_record(uint16_t disk_entries, uint16_t entries, uint32_t directory_bytes,
                 uint16_t comment) {
    bytes b;
    put_le(b, 0x06054B50, 4);
    put_le(b, 0, 4);
    put_le(b, disk_entries, 2);
    put_le(b, entries, 2);
    put_le(b, directory_bytes, 4);
    put_le(b, 0, 4);
    put_le(b, comment, 2);
    return b;
}

bytes zip64_records(uint64_t at, uint64_t entries, uint64_t directory_bytes) {
    bytes b;
    put_le(b, 0x06064B50, 4);
    put_le(b, 44, 4);
    put_le(b, 0, 4);
    put_le(b, 0, 4);  // versions
    put_le(b, 0, 4);
    put_le(b, 0, 4);
    for (uint64_t v : {entries, entries, directory_bytes, uint64_t{0}}) {
        put_le(b, static_cast<uint32_t>(v), 4);
        put_le(b, static_cast<uint32_t>(v >> 32), 4);
    }
    put_le(b, 0x07064B50, 4);
    put_le(b, 0, 4);
    put_le(b, static_cast<uint32_t>(at), 4);
    put_le(b, static_cast<uint32_t>(at >> 32), 4);
    put_le(b, 1, 4);
    return b;
}

bytes cut(bytes b, size_t n) {
    b.resize(n);
    return b;
}

bytes joined(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ZipDirectorySize, FromTheRecordsAtTheEnd) {
    const bytes lead(100, 0x20);
    const bytes comment = text_of("a comment that holds PK no record");
    const struct {
        const char* what;
        bytes data;
        bool found;
        uint64_t entries, directory_bytes;
    } cases[] = {
        {"an end record", joined({lead, end_record(7, 7, 4000, 0)}), true, 7, 4000},
        {"the larger of the two counts", joined({lead, end_record(3, 9, 10, 0)}), true, 9, 10},
        {"a comment after the record",
         joined({lead, end_record(5, 5, 300, static_cast<uint16_t>(comment.size())), comment}),
         true, 5, 300},
        {"a comment longer than the file holds",
         joined({lead, end_record(5, 5, 300, 1000), comment}), false, 0, 0},
        {"no record", lead, false, 0, 0},
        {"a record cut short", cut(joined({lead, end_record(1, 1, 1, 0)}), 121), false, 0, 0},
        {"zip64 counts past 16 bits",
         joined({lead, zip64_records(100, 1000000, uint64_t{5} << 32),
                 end_record(0xFFFF, 0xFFFF, 0xFFFFFFFF, 0)}),
         true, 1000000, uint64_t{5} << 32},
        {"a zip64 locator pointing past the end",
         joined({lead, zip64_records(1u << 30, 1000000, 1), end_record(9, 9, 9, 0)}), true, 9, 9},
    };
    for (const auto& c : cases) {
        std::unique_ptr<input> in(new input);
        input_from_memory(*in, c.data.data(), c.data.size());
        zip_directory_size size{0, 0};
        EXPECT_EQ(read_zip_directory_size(*in, size), c.found) << c.what;
        if (!c.found) continue;
        EXPECT_EQ(size.entries, c.entries) << c.what;
        EXPECT_EQ(size.bytes, c.directory_bytes) << c.what;
    }
}

}  // namespace
