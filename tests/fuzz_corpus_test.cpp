// The fuzzers' corpora and findings, replayed: every input of the reader
// target in every style under every PC64 name (and the Zipcode names), every input of the driver
// target through the whole driver in the way it chooses, every patched disk
// image of the disk target, every framed Zipcode set and every wrapper the
// wrapper target makes. Each must end with one of lumbo's own statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>

#include "cli/driver.h"
#include "detect/detect.h"
#include "disk_patches.h"
#include "driver_input.h"
#include "reader_input.h"
#include "wrap_input.h"
#include "zipcode_input.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "unit_io.h"

namespace fs = std::filesystem;

namespace {

std::string examples_dir() {
    return (fs::path(LUMBO_TEST_DATA) / ".." / ".." / "examples").string();
}

std::vector<fs::path> corpus(const char* target) {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(LUMBO_TEST_DATA) / "fuzz" / target;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    return files;
}

TEST(FuzzCorpus, ReaderInputs) {
    const std::vector<fs::path> files = corpus("lumbo_fuzz");
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        std::vector<const char*> names(std::begin(fuzz_pc64_names), std::end(fuzz_pc64_names));
        if (fuzz_may_be_loose(data.data(), data.size())) names.push_back(fuzz_loose_name);
        if (fuzz_may_be_zipcode(data.data(), data.size())) {
            names.insert(names.end(), std::begin(fuzz_zipcode_names), std::end(fuzz_zipcode_names));
        }
        for (const char* name : names) {
            for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
                const int status = fuzz_list_once(data.data(), data.size(), name, style);
                ASSERT_TRUE(status == 0 || status == 2 || status == 3) << path << " " << name;
            }
            const int hashed = fuzz_list_once(data.data(), data.size(), name, STYLE_TABLE, true);
            ASSERT_TRUE(hashed == 0 || hashed == 2 || hashed == 3) << path << " " << name;
            const output_options chosen = fuzz_reader_choice(data.data(), data.size());
            const int status = fuzz_list_with(data.data(), data.size(), name, chosen);
            ASSERT_TRUE(fuzz_status_known(status, chosen)) << path << " " << name << ": " << status;
        }
    }
}

TEST(FuzzCorpus, DriverInputs) {
    const std::vector<fs::path> files = corpus("driver_fuzz");
    ASSERT_FALSE(files.empty());
    const std::string dir = scratch_dir();
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        const int status = driver_input_run(data.data(), data.size(), dir, null);
        EXPECT_TRUE(status >= 0 && status <= 4) << path << ": " << status;
    }
    close(null);
}

// An SQLite database of one page, with the PRAGMAs `sql` sets.
bytes sqlite_file(const std::string& dir, const char* sql) {
    const std::string path = dir + "/made.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    const bytes made = read_file(path);
    fs::remove(path);
    return made;
}

// Each way the driver target brings a file in reaches the listing: the
// example disk named, walked, piped in; the example four-pack's first part
// beside FIFOs, which must be told as parts that cannot be read, not block.
// Bit 3 of byte 0 without bit 2 builds a catalogue of the file instead,
// asks it, builds it again and names the file's own bytes as a catalogue:
// the first build's status. An SQLite database that is no catalogue lumbo
// takes is refused untouched; one that is, empty, becomes the catalogue.
// Nothing is left behind.
TEST(FuzzCorpus, DriverWays) {
    const std::string dir = scratch_dir();
    const std::string made_in = scratch_dir();
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    const bytes disk = read_file(examples_dir() + "/disk.d64");
    const bytes part = read_file(examples_dir() + "/1!zipdemo");
    const bytes program = read_file(examples_dir() + "/hello.prg");
    const bytes convert = read_file(examples_dir() + "/geodemo.cvt");
    const bytes empty_catalogue = sqlite_file(made_in, "PRAGMA application_id=1280131651; PRAGMA user_version=0");
    const bytes negative = sqlite_file(made_in, "PRAGMA application_id=1280131651; PRAGMA user_version=-1");
    const bytes newer = sqlite_file(made_in, "PRAGMA application_id=1280131651; PRAGMA user_version=3");
    const bytes foreign = sqlite_file(made_in, "PRAGMA application_id=7; CREATE TABLE files (path TEXT)");
    ASSERT_TRUE(driver_input_is_catalogue(empty_catalogue.data(), empty_catalogue.size()));
    for (const bytes* refused : {&negative, &newer, &foreign, &disk}) {
        EXPECT_FALSE(driver_input_is_catalogue(refused->data(), refused->size()));
    }
    struct way_case {
        uint8_t flags;
        uint8_t name_and_way;
        const bytes* file;
        int status;
    } cases[] = {
        {0x00, 6, &disk, 0},            // x.d64, named
        {0x00, 12 + 6, &disk, 3},       // walked: its half in sub/x.d64 is of no kind
        {0x00, 24 + 6, &disk, 0},       // standard input
        {0x00, 36 + 0, &part, 2},       // 1!x beside the FIFO 2!x: a part unread
        {0x00, 48 + 6, &disk, 0},       // checked
        {0x00, 96 + 24 + 6, &disk, 0},  // a page, hashed, from standard input
        {0x00, 144 + 5, &convert, 0},   // TSV, checked
        {0x00, 192 + 5, &convert, 0},   // CSV, hashed
        {0x00, 240 + 5, &program, 0},   // named x.prg: a loose program, checked and hashed
        {0x00, 240 + 5, &part, 0},      // a part named x.prg is a program too
        {0x08, 6, &disk, 0},            // catalogued: named
        {0x08, 12 + 6, &disk, 3},       // walked, the catalogue in the folder walked
        {0x08, 24 + 6, &disk, 0},       // standard input, piped for each build
        {0x08, 36 + 0, &part, 2},       // 1!x beside the FIFO 2!x
        {0x18, 192 + 5, &convert, 0},   // CSV, hashed; asked in lower case
        {0xA8, 240 + 5, &program, 0},   // x.prg named twice, two workers
        {0x08, 5, &empty_catalogue, 3},  // an SQLite file is of no kind
        {0x08, 5, &negative, 3},
        {0x08, 5, &newer, 3},
        {0x08, 5, &foreign, 3},
    };
    for (const way_case& c : cases) {
        bytes input = {c.flags, c.name_and_way};
        input.insert(input.end(), c.file->begin(), c.file->end());
        EXPECT_EQ(driver_input_run(input.data(), input.size(), dir, null), c.status)
            << int(c.flags) << " " << int(c.name_and_way);
        EXPECT_TRUE(fs::is_empty(dir));
    }
    close(null);
}

// A catalogue named by --db is refused as the run must refuse it: status 2,
// its bytes as they were, nothing beside it.
TEST(FuzzCorpus, DriverTellsAForeignCatalogueRefused) {
    const std::string dir = scratch_dir();
    const std::string path = dir + "/foreign.db";
    const bytes was = {1, 2, 3, 4};
    struct refused_case {
        bytes now;
        const char* beside;
        int status;
        bool refused;
    } cases[] = {
        {was, nullptr, 2, true},
        {was, nullptr, 0, false},
        {{1, 2, 3, 5}, nullptr, 2, false},
        {{1, 2, 3, 4, 0}, nullptr, 2, false},
        {{1, 2, 3}, nullptr, 2, false},
        {was, "-wal", 2, false},
        {was, "-journal", 2, false},
    };
    for (const refused_case& c : cases) {
        write_file(path, c.now);
        if (c.beside) write_file(path + c.beside, bytes{});
        EXPECT_EQ(driver_input_refused(path, c.status, was.data(), was.size()), c.refused)
            << c.now.size() << " " << (c.beside ? c.beside : "") << " " << c.status;
        if (c.beside) fs::remove(path + c.beside);
    }
}

// Byte 1 / 48 adds the checks, the digests, an HTML page and a line per
// entry to what byte 0 chooses (here JSON and one worker); a page or a line
// per entry stands in for JSON, which would be a second style.
TEST(FuzzCorpus, DriverExtras) {
    struct extras_case {
        uint8_t choice;
        std::vector<std::string> args;
    } cases[] = {
        {0, {"lumbo", "--json", "--jobs=1", "f"}},
        {48, {"lumbo", "--json", "--check", "--jobs=1", "f"}},
        {96, {"lumbo", "--html", "--hash", "--jobs=1", "f"}},
        {144, {"lumbo", "--tsv", "--check", "--jobs=1", "f"}},
        {192, {"lumbo", "--csv", "--hash", "--jobs=1", "f"}},
        {240, {"lumbo", "--json", "--check", "--hash", "--all", "--jobs=1", "f"}},
    };
    for (const extras_case& c : cases) {
        EXPECT_EQ(driver_input_args(0x02, driver_input_extras(c.choice), "f"), c.args) << int(c.choice);
    }
    // "-d" stays out where a page or the rows are asked for.
    const std::vector<std::string> c64 = {"lumbo", "-d", "--check", "--jobs=1", "f"};
    EXPECT_EQ(driver_input_args(0x01, DRIVER_CHECK, "f"), c64);
    const std::vector<std::string> rows = {"lumbo", "--tsv", "--check", "--jobs=1", "f"};
    EXPECT_EQ(driver_input_args(0x01, DRIVER_TSV_CHECK, "f"), rows);
}

// Byte for byte, the options a choice byte stands for.
TEST(FuzzCorpus, OutputChoice) {
    struct choice_case {
        uint8_t choice;
        listing_style style;
        name_charset charset;
        bool check, hash, show_all;
    } cases[] = {
        {0x00, STYLE_TABLE, CHARSET_UPPER, false, false, false},
        {0x03, STYLE_TSV, CHARSET_UPPER, false, false, false},
        {0x04, STYLE_CSV, CHARSET_UPPER, false, false, false},
        {0x05, STYLE_HTML, CHARSET_UPPER, false, false, false},
        {0x06, STYLE_TABLE, CHARSET_UPPER, false, false, false},
        {0x3A, STYLE_JSON, CHARSET_UPPER, true, true, true},
        {0x49, STYLE_C64, CHARSET_LOWER, true, false, false},
    };
    for (const choice_case& c : cases) {
        const output_options o = fuzz_output_choice(c.choice);
        EXPECT_EQ(o.style, c.style) << int(c.choice);
        EXPECT_EQ(o.charset, c.charset) << int(c.choice);
        EXPECT_EQ(o.check, c.check) << int(c.choice);
        EXPECT_EQ(o.hash, c.hash) << int(c.choice);
        EXPECT_EQ(o.show_all, c.show_all) << int(c.choice);
        EXPECT_TRUE(o.mask_out && o.mask_err) << int(c.choice);
    }
}

const std::vector<std::string> four = {"1!zipdemo", "2!zipdemo", "3!zipdemo", "4!zipdemo"};
const std::vector<std::string> six = {"1!!sixdemo", "2!!sixdemo", "3!!sixdemo",
                                      "4!!sixdemo", "5!!sixdemo", "6!!sixdemo"};
const std::vector<std::string> files = {"x!filedemo", "a!filedemo", "b!filedemo"};

// The first `kept` of the example files framed as the Zipcode target reads them.
bytes framed_set(uint8_t choice, const std::vector<std::string>& parts, size_t kept) {
    bytes input = {choice};
    for (size_t k = 0; k < kept; ++k) {
        const bytes part = read_file(examples_dir() + "/" + parts[k]);
        put_le(input, static_cast<uint32_t>(part.size()), 2);
        input.insert(input.end(), part.begin(), part.end());
    }
    return input;
}

TEST(FuzzCorpus, ZipcodeInputs) {
    const std::vector<fs::path> files = corpus("zipcode_fuzz");
    ASSERT_FALSE(files.empty());
    const std::string dir = scratch_dir();
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        const int status = zipcode_fuzz_run(data.data(), data.size(), dir);
        const bool checked = !data.empty() && (data[0] & 0x20);
        EXPECT_TRUE(status == 0 || status == 2 || status == 3 || (checked && status == 4))
            << path << ": " << status;
        EXPECT_TRUE(fs::is_empty(dir)) << path;
    }
}

// The framing reaches every packing: the example sets framed whole list
// cleanly by whichever part is named; without their last part they do not.
TEST(FuzzCorpus, ZipcodeFramesTheExampleSets) {
    const std::string dir = scratch_dir();
    struct set_case {
        uint8_t choice;
        const std::vector<std::string>* parts;
    } cases[] = {{0x00, &four}, {0x05, &six}, {0x02, &files}, {0x0B, &files}, {0x13, &files}};
    for (const set_case& c : cases) {
        for (size_t kept : {c.parts->size(), c.parts->size() - 1}) {
            const bytes input = framed_set(c.choice, *c.parts, kept);
            EXPECT_EQ(zipcode_fuzz_run(input.data(), input.size(), dir),
                      kept == c.parts->size() ? 0 : 2)
                << (*c.parts)[0] << " choice " << int(c.choice) << ", parts " << kept;
            EXPECT_TRUE(fs::is_empty(dir));
        }
    }
}

// Zipcode sets as a wrapper's members: each part under every packing's
// name, in a tar and in a zip. The four-pack's parts are also a four-pack
// "!x" under the six-pack's names; the file-pack's directory and parts list
// it whole. Without its last part each set is told damaged.
TEST(FuzzCorpus, WrapHoldsZipcodeSets) {
    struct set_case {
        uint8_t choice;
        const std::vector<std::string>* parts;
    } cases[] = {{0x00, &four}, {0x02, &files}};
    for (const set_case& c : cases) {
        for (uint8_t container : {0, 1}) {
            for (size_t kept : {c.parts->size(), c.parts->size() - 1}) {
                bytes input = {7, container};
                put_le(input, 0, 4);
                const bytes set = framed_set(c.choice, *c.parts, kept);
                input.insert(input.end(), set.begin(), set.end());
                std::string name;
                const std::vector<uint8_t> file = wrap_fuzz_file(input.data(), input.size(), name);
                ASSERT_FALSE(file.empty());
                EXPECT_EQ(name, container ? "x.zip" : "x.tar");
                EXPECT_EQ(fuzz_list_once(file.data(), file.size(), name.c_str(), STYLE_TABLE),
                          kept == c.parts->size() ? 0 : 2)
                    << (*c.parts)[0] << " in " << name << ", parts " << kept;
            }
        }
    }
}

TEST(FuzzCorpus, WrapInputs) {
    const std::vector<fs::path> files = corpus("wrap_fuzz");
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        std::string name;
        const std::vector<uint8_t> file = wrap_fuzz_file(data.data(), data.size(), name);
        if (file.empty()) continue;
        const output_options options = wrap_fuzz_options(data[1]);
        const int status = fuzz_list_with(file.data(), file.size(), name.c_str(), options);
        EXPECT_TRUE(fuzz_status_known(status, options)) << path << ": " << status;
    }
}

// The wrappings make what they say: the example disk as a member of each,
// at its own length (behind 100 empty members in the zip), lists as the
// disk; repeated past what a member may take it is no disk, and declared
// longer than the tar holds it is cut short.
TEST(FuzzCorpus, WrapWrappings) {
    const bytes disk = read_file(examples_dir() + "/disk.d64");
    struct wrap_case {
        uint8_t wrapping;
        uint8_t name;
        uint32_t size;
        const char* file_name;
        int status;
    } cases[] = {
        {1, 0, 174848, "x.d64.gz", 0},  {2, 0, 174848, "x.tar.gz", 0},
        {3, 0, 174848, "x.zip", 0},      {5, 0, 100, "x.zip", 0},
        {6, 0, 174848, "x.d64.gz.gz", 0}, {1, 0, 20u << 20, "x.d64.gz", 3},
        {4, 0, 1u << 20, "x.tar", 2},
    };
    for (const wrap_case& c : cases) {
        bytes input = {c.wrapping, c.name};
        put_le(input, c.size, 4);
        input.insert(input.end(), disk.begin(), disk.end());
        std::string name;
        const std::vector<uint8_t> file = wrap_fuzz_file(input.data(), input.size(), name);
        ASSERT_FALSE(file.empty()) << int(c.wrapping);
        EXPECT_EQ(name, c.file_name);
        EXPECT_EQ(fuzz_list_once(file.data(), file.size(), name.c_str(), STYLE_TABLE), c.status)
            << int(c.wrapping) << " " << c.size;
    }
}

// The structure-aware target patches an image of every disk-like kind, the
// D1M and D4M it makes included.
TEST(FuzzCorpus, DiskImagesOfEveryKind) {
    const std::vector<std::vector<uint8_t>> images = disk_fuzz_images(examples_dir());
    const archive_kind kinds[] = {KIND_D64, KIND_X64, KIND_D71, KIND_D81, KIND_D80,
                                  KIND_D82, KIND_G64, KIND_DNP, KIND_D2M, KIND_NIB,
                                  KIND_NBZ, KIND_D67, KIND_G71, KIND_D1M, KIND_D4M};
    ASSERT_EQ(images.size(), std::size(kinds));
    for (size_t k = 0; k < images.size(); ++k) {
        input in;
        input_from_memory(in, images[k].data(), images[k].size());
        EXPECT_EQ(probe_kind(in, "x"), kinds[k]) << k;
        const uint8_t choice = static_cast<uint8_t>(k);
        EXPECT_EQ(disk_fuzz_image(images, &choice, 1), images[k]);
    }
    // The D2M's partitions all lie within a D1M's: the three CMD images list
    // cleanly, each partition a listing.
    for (size_t k : {8u, 13u, 14u}) {
        EXPECT_EQ(list_in_memory(images[k].data(), images[k].size(), "x", STYLE_TABLE), 0) << k;
    }
}

TEST(FuzzCorpus, DiskInputs) {
    const std::vector<fs::path> files = corpus("disk_fuzz");
    ASSERT_FALSE(files.empty());
    const std::vector<std::vector<uint8_t>> images =
        disk_fuzz_images(examples_dir());
    ASSERT_EQ(images.size(), 15u);
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        const std::vector<uint8_t> image = disk_fuzz_image(images, data.data(), data.size());
        if (image.empty()) continue;
        const int status = list_in_memory(image.data(), image.size(), "x", STYLE_TABLE);
        EXPECT_TRUE(status == 0 || status == 2 || status == 3) << path << ": " << status;
        // With everything: the BAM, the error bytes and the unclosed files.
        for (listing_style style : {STYLE_JSON, STYLE_C64}) {
            const int all = list_in_memory(image.data(), image.size(), "x", style, nullptr, true);
            EXPECT_TRUE(all == 0 || all == 2 || all == 3) << path << ": " << all;
        }
        // And with the options the input's last byte chooses.
        const output_options chosen = fuzz_output_choice(data.back());
        memory_sink sink;
        std::unique_ptr<listing_output> out = make_output(chosen, sink);
        input in;
        input_from_memory(in, image.data(), image.size());
        const int status_chosen = list_known_kind(in, probe_kind(in, "x"), "x", *out);
        EXPECT_TRUE(fuzz_status_known(status_chosen, chosen)) << path << ": " << status_chosen;
    }
}

}  // namespace
