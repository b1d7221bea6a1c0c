// Wrapped and packed files end to end: each member a listing of its own
// under "WRAPPER:MEMBER", the same as the bare file's but for that name;
// compressed files under their own name; the JSON keys of members; members
// and wrappers that cannot be listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixtures.h"
#include "formats/loose_file.h"
#include "support.h"
#include "wrap/zipcode.h"
#include "wrap_fixtures.h"

namespace fs = std::filesystem;

namespace {

class Wrapped : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }

    // The listing of `data` as a bare file named `name`, without its
    // "Archive:" line.
    run_result bare(const std::string& name, const bytes& data,
                    const std::vector<std::string>& options = {}) {
        write_file(dir + "/" + name, data);
        std::vector<std::string> args = options;
        args.push_back(name);
        run_result r = run_lumbo(args, dir);
        r.out = without_archive_lines(r.out);
        return r;
    }
    std::string dir;
};

TEST_F(Wrapped, EachMemberIsAListingOfItsOwnInTheWrappersOrder) {
    const run_result tape = bare("z.t64", small_t64());
    const run_result disk = bare("a.d64", small_d64());
    const run_result tape_c64 = bare("z.t64", small_t64(), {"-d"});
    const run_result disk_c64 = bare("a.d64", small_d64(), {"-d"});
    ASSERT_EQ(tape.status, 0);
    ASSERT_EQ(disk.status, 0);
    bytes notes;
    put_text(notes, "not a Commodore file\n");
    write_file(dir + "/g.zip", pack(packing::zip, {{"z.t64", small_t64()},
                                                   {"notes.txt", notes},
                                                   {"a.d64", small_d64()}}));
    write_file(dir + "/after.t64", small_t64());

    const std::string members = "Archive: g.zip:z.t64\n" + tape.out + "\nArchive: g.zip:a.d64\n" +
                                disk.out;
    run_result r = run_lumbo({"g.zip"}, dir);
    EXPECT_EQ(r.out, members);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);

    r = run_lumbo({"g.zip", "after.t64"}, dir);
    EXPECT_EQ(r.out, members + "\nArchive: after.t64\n" + tape.out);
    EXPECT_EQ(r.status, 0);

    r = run_lumbo({"-d", "g.zip"}, dir);
    EXPECT_EQ(r.out, "Archive: g.zip:z.t64\n" + tape_c64.out + "\nArchive: g.zip:a.d64\n" +
                         disk_c64.out);
}

struct stream_case {
    packing how;
    const char* name;  // of the bare file
    bytes data;
};

TEST_F(Wrapped, CompressedFileIsListedUnderItsOwnName) {
    const stream_case cases[] = {
        {packing::gz, "tape.t64", small_t64()},
        {packing::bz2, "tape.t64", small_t64()},
        {packing::xz, "disk.d64", small_d64()},
        {packing::zst, "disk.d64", small_d64()},
        // Disk images that begin with zero blocks, which tar takes for an
        // empty archive.
        {packing::gz, "zeros.d64", d64_with_one_file("Z", 0)},
        // The container's type comes from the name without the ".gz".
        {packing::gz, "game.p00", make_pc64("GAME", 0, 300)},
        {packing::gz, "notes.s00", make_pc64("NOTES", 0, 300)},
    };
    for (const stream_case& c : cases) {
        const std::string packed = std::string(c.name) + packing_ending(c.how);
        SCOPED_TRACE(packed);
        const run_result plain = bare(c.name, c.data);
        write_file(dir + "/" + packed, pack(c.how, {{c.name, c.data}}));
        const run_result r = run_lumbo({packed}, dir);
        EXPECT_EQ(r.out, "Archive: " + packed + "\n" + plain.out);
        EXPECT_EQ(r.err, plain.err);
        EXPECT_EQ(r.status, plain.status);
    }
}

TEST_F(Wrapped, JsonLinesOfMembersNameTheWrapperAndTheMember) {
    write_file(dir + "/a.d64", small_d64());
    const run_result plain = run_lumbo({"--json", "a.d64"}, dir);
    ASSERT_EQ(plain.status, 0);
    write_file(dir + "/g.zip", pack(packing::zip, {{"a.d64", small_d64()}}));
    write_file(dir + "/a.d64.gz", pack(packing::gz, {{"a.d64", small_d64()}}));

    const struct {
        const char* file;
        std::string archive;
        std::string keys;
    } cases[] = {
        {"g.zip", "g.zip:a.d64", ", \"wrapper\": \"g.zip\", \"member\": \"a.d64\"}"},
        {"a.d64.gz", "a.d64.gz", ", \"wrapper\": \"a.d64.gz\", \"member\": null}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each line is the bare file's, its archive renamed and the two keys,
        // the last of all, given.
        std::string expected;
        size_t at = 0;
        while (at < plain.out.size()) {
            const size_t end = plain.out.find('\n', at);
            std::string line = plain.out.substr(at, end - at);
            const std::string from = "{\"archive\": \"a.d64\"";
            ASSERT_EQ(line.rfind(from, 0), 0u) << line;
            line = "{\"archive\": \"" + c.archive + "\"" + line.substr(from.size());
            const std::string bare = ", \"wrapper\": null, \"member\": null}";
            ASSERT_EQ(line.substr(line.size() - bare.size()), bare) << line;
            line = line.substr(0, line.size() - bare.size()) + c.keys;
            expected += line + "\n";
            at = end + 1;
        }
        const run_result r = run_lumbo({"--json", c.file}, dir);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Wrapped, WrapperWithoutACommodoreFileIsNoKnownArchive) {
    bytes notes;
    put_text(notes, "a text file, packed\n");
    const struct {
        const char* name;
        bytes data;
    } cases[] = {
        {"text.zip", pack(packing::zip, {{"notes.txt", notes}})},
        {"text.tar", pack(packing::tar, {{"notes.txt", notes}})},
        {"text.7z", pack(packing::seven_zip, {{"notes.txt", notes}})},
        {"notes.gz", pack(packing::gz, {{"notes", notes}})},
        {"empty.zip", stored_zip({})},
        {"empty.gz", pack(packing::gz, {{"empty", bytes()}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir + "/" + c.name, c.data);
        const run_result r = run_lumbo({c.name}, dir);
        EXPECT_EQ(r.out, std::string("Archive: ") + c.name + "\n");
        EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
        EXPECT_EQ(r.status, 3);
    }
}

TEST_F(Wrapped, EncryptedMemberIsToldAndPassedOver) {
    write_file(dir + "/e.zip",
               pack(packing::zip, {{"secret.d64", small_d64()}}, "zip:encryption=zipcrypt"));
    const run_result r = run_lumbo({"--json", "e.zip"}, dir);
    EXPECT_EQ(r.out,
              "{\"archive\": \"e.zip:secret.d64\", \"format\": null, \"kind\": null, "
              "\"version\": null, \"files\": 0, \"blocks\": 0, \"length\": 0, \"sf\": 0, "
              "\"now\": 0, \"stub_blocks\": 0, \"status\": 2, \"messages\": [\"e.zip:secret.d64: "
              "encrypted, not read\"], \"disk_name\": null, \"disk_raw_name\": null, "
              "\"disk_id\": null, \"dos_type\": null, \"format_byte\": null, "
              "\"blocks_free\": null, \"sector_errors\": null, \"machine\": null, \"video\": null, "
              "\"cartridge_name\": null, \"hardware_type\": null, \"hardware\": null, "
              "\"exrom\": null, \"game\": null, \"tape_name\": null, \"problems\": null, \"matched\": null, \"wrapper\": \"e.zip\", \"member\": "
              "\"secret.d64\"}\n");
    EXPECT_EQ(r.err, "lumbo: e.zip:secret.d64: encrypted, not read\n");
    EXPECT_EQ(r.status, 2);
}

TEST_F(Wrapped, BrokenWrapperListsWhatItCanThenTellsLibarchivesError) {
    const run_result tape = bare("a.t64", small_t64());
    const bytes whole = pack(packing::tar_gz, {{"a.t64", small_t64()}, {"b.d64", small_d64()}});
    // The gzip stream of the tar cut in the disk image's data.
    const bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 4));
    write_file(dir + "/cut.tar.gz", cut);
    const run_result r = run_lumbo({"cut.tar.gz"}, dir);
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\nArchive: ")),
              "Archive: cut.tar.gz:a.t64\n" + tape.out.substr(0, tape.out.size() - 1));
    EXPECT_EQ(r.err.rfind("lumbo: cut.tar.gz", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("gzip"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 2);
}

// Each file of the sample corpus lists the same bare and packed, but for
// the "Archive:" names.
class PackedCorpus : public testing::TestWithParam<packing> {};

TEST_P(PackedCorpus, ListsAsTheBareFile) {
    const fs::path corpus = fs::path(LUMBO_SOURCE_ROOT) / ".." / "shared" / "corpus";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no sample corpus at " << corpus;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(corpus)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    const std::string dir = scratch_dir();
    const std::string wrapper = std::string("packed") + packing_ending(GetParam());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::vector<packed_file> packed{{file.filename().string(), read_file(file.string())}};
        // A loose program file is known by its name, which a compressed
        // stream named for its wrapper does not carry.
        if (GetParam() == packing::gz && loose_file_type(file.filename().c_str())) continue;
        size_t digit_at = 0;
        if (zipcode_part_of(ZIPCODE_FOUR, file.filename().string(), digit_at) != 0) {
            // A Zipcode part is listed with the other three of its set: they
            // travel together.
            if (GetParam() == packing::gz) continue;
            packed.clear();
            for (char k = '1'; k <= '4'; ++k) {
                std::string part = file.filename().string();
                part[digit_at] = k;
                packed.push_back({part, read_file((file.parent_path() / part).string())});
            }
        }
        const run_result plain = run_lumbo({file.string()}, dir);
        write_file(dir + "/" + wrapper, pack(GetParam(), packed));
        const run_result r = run_lumbo({wrapper}, dir);
        EXPECT_EQ(without_archive_lines(r.out), without_archive_lines(plain.out));
        EXPECT_EQ(r.err, plain.err);
        EXPECT_EQ(r.status, plain.status);
    }
}

INSTANTIATE_TEST_SUITE_P(Packings, PackedCorpus,
                         testing::Values(packing::zip, packing::seven_zip, packing::tar_gz,
                                         packing::gz),
                         [](const testing::TestParamInfo<packing>& info) {
                             switch (info.param) {
                                 case packing::zip: return std::string("zip");
                                 case packing::seven_zip: return std::string("seven_zip");
                                 case packing::tar_gz: return std::string("tar_gz");
                                 default: return std::string("gz");
                             }
                         });

}  // namespace
