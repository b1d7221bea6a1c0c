// CMD FD images and DNP files: detection by size and text or by the native
// marks, one listing per partition and per subdirectory, and what a damaged
// table, header or directory chain gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmd_fixtures.h"
#include "detect/detect.h"
#include "disk_fixtures.h"
#include "fixtures.h"
#include "io/input.h"
#include "support.h"
#include "wrap_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string totals_of(unsigned files, unsigned length, unsigned blocks, const char* kind) {
    return stored_totals(files, length, blocks, std::string(kind) + "    ");
}

// One listing as the table shows it: its name, entries and totals.
std::string listing(const std::string& name, const std::string& lines, unsigned files,
                    unsigned length, unsigned blocks, const char* kind) {
    return "Archive: " + name + "\n" + listing_header + lines + listing_rule +
           totals_of(files, length, blocks, kind);
}

// A disk of the drive holding one PRG file of `sectors` blocks whose last
// block uses `last` as its last position, in the first free sectors.
bytes disk_with_file(const drive_shape& drive, const std::string& name, int sectors,
                     uint8_t last) {
    disk_fixture d(drive);
    std::vector<ts> chain = d.free_sectors();
    chain.resize(static_cast<size_t>(sectors));
    d.chain(chain, last);
    d.entry(drive.first_dir, 0, 0x82, chain.front(), name, static_cast<uint16_t>(sectors));
    return d.data;
}

archive_kind kind_of(const bytes& data) {
    input in;
    input_from_memory(in, data.data(), data.size());
    return probe_kind(in, "image");
}

TEST(CmdImages, EveryPartitionTypeIsAListingOfItsOwn) {
    native_fixture native(2);
    native.chain({{2, 0}, {2, 1}, {2, 7}}, 101);
    native.entry({1, 34}, 0, 0x81, {2, 0}, "NOTES", 3);
    const std::vector<cmd_part_fixture> parts = {
        {cmd_type_1541, "GAMES", disk_with_file(drive_1541, "GAME", 2, 11)},
        {cmd_type_native, "WORK", native.data},
        {cmd_type_1571, "TOOLS", disk_with_file(drive_1571, "TOOL", 3, 255)},
        {cmd_type_1581, "BIG", disk_with_file(drive_1581, "LARGE", 1, 2)},
    };
    const std::string expected =
        listing("fd.d2m:GAMES", stored_line("GAME", "PRG", 264, 2), 1, 264, 2, " D64") + "\n" +
        listing("fd.d2m:WORK", stored_line("NOTES", "SEQ", 608, 3), 1, 608, 3, " DNP") + "\n" +
        listing("fd.d2m:TOOLS", stored_line("TOOL", "PRG", 762, 3), 1, 762, 3, " D71") + "\n" +
        listing("fd.d2m:BIG", stored_line("LARGE", "PRG", 1, 1), 1, 1, 1, " D81");
    const std::string dir = scratch_dir();
    write_file(dir + "/fd.d2m", make_cmd_image(cmd_d2m, parts));
    const run_result r = run_lumbo({"fd.d2m"}, dir);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // From a pipe the image is the same listing under the name "-".
    const run_result piped = run_lumbo({"-"}, dir, input_mode::pipe, dir + "/fd.d2m");
    std::string as_piped = expected;
    for (size_t at; (at = as_piped.find("fd.d2m:")) != std::string::npos;) as_piped.replace(at, 6, "-");
    EXPECT_EQ(piped.out, as_piped);
    EXPECT_EQ(piped.status, 0);

    const run_result json = run_lumbo({"--json", "fd.d2m"}, dir);
    for (const char* member : {"GAMES", "WORK", "TOOLS", "BIG"}) {
        EXPECT_NE(json.out.find(std::string("\"wrapper\": \"fd.d2m\", \"member\": \"") + member +
                                "\"}"),
                  std::string::npos)
            << member;
    }
    for (const char* format : {"\"format\": \"d64\"", "\"format\": \"dnp\"", "\"format\": \"d71\"",
                               "\"format\": \"d81\""}) {
        EXPECT_NE(json.out.find(format), std::string::npos) << format;
    }
}

TEST(CmdImages, EverySizeIsKnownByItsText) {
    const bytes d64 = disk_with_file(drive_1541, "FILE", 1, 5);
    const struct {
        const char* what;
        const cmd_shape_fixture& shape;
        size_t error_bytes;
    } cases[] = {
        {"D1M", cmd_d1m, 0},           {"D1M with error bytes", cmd_d1m, 3240},
        {"D2M", cmd_d2m, 0},           {"D2M with error bytes", cmd_d2m, 6480},
        {"D4M", cmd_d4m, 0},           {"D4M with error bytes", cmd_d4m, 12960},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes image = make_cmd_image(c.shape, {{cmd_type_1541, "ONE", d64}});
        image.resize(image.size() + c.error_bytes);
        const std::string dir = scratch_dir();
        const std::string name = std::string("fd.") + c.shape.suffix;
        write_file(dir + "/" + name, image);
        const run_result r = run_lumbo({name}, dir);
        EXPECT_EQ(r.out, listing(name + ":ONE", stored_line("FILE", "PRG", 4, 1), 1, 4, 1, " D64"));
        EXPECT_EQ(r.status, 0);
        // Without its text the image is no CMD image.
        image[c.shape.system_area + 0x5F0] = 'X';
        EXPECT_NE(kind_of(image), KIND_D1M);
        EXPECT_NE(kind_of(image), KIND_D2M);
        EXPECT_NE(kind_of(image), KIND_D4M);
    }
    // A D1M whose 1581 partition begins the image, its header where an
    // 81-track D81 has it, is still a D1M.
    const bytes d81 = disk_with_file(drive_1581, "FILE", 1, 5);
    bytes d1m = make_cmd_image(cmd_d1m, {{cmd_type_1581, "ONE", d81}});
    EXPECT_EQ(d1m[40u * 39 * 256 + 2], 0x44);
    EXPECT_EQ(kind_of(d1m), KIND_D1M);
    // The text in a file of another size is not enough.
    bytes shorter = make_cmd_image(cmd_d2m, {});
    shorter.resize(shorter.size() - 256);
    EXPECT_EQ(kind_of(shorter), KIND_UNKNOWN);
}

TEST(CmdImages, WithoutPartitionsListsOneEmptyListing) {
    const std::string dir = scratch_dir();
    write_file(dir + "/empty.d4m", make_cmd_image(cmd_d4m, {}));
    const run_result r = run_lumbo({"empty.d4m"}, dir);
    EXPECT_EQ(r.out, "Archive: empty.d4m\n" + listing_header + listing_rule +
                         totals_of(0, 0, 0, " D4M"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(CmdImages, DamagedTableEntriesAreToldForTheirPartition) {
    const bytes d64 = disk_with_file(drive_1541, "FILE", 1, 5);
    bytes image = make_cmd_image(cmd_d2m, {{cmd_type_1541, "GOOD", d64},
                                           {7, "ODD", bytes(512)},
                                           {cmd_type_1581, "FAR", bytes(512)},
                                           {cmd_type_1541, "WRONG", bytes(174848)},
                                           {cmd_type_1571, "BEYOND", bytes(512)}});
    // The 1581 partition starts past the image's end, the 1571 one past
    // what 32 bits address.
    image[cmd_slot_offset(cmd_d2m, 3) + 21] = 0x7F;
    image[cmd_slot_offset(cmd_d2m, 5) + 21] = 0xFF;
    const std::string dir = scratch_dir();
    write_file(dir + "/bad.d2m", image);
    const run_result r = run_lumbo({"bad.d2m"}, dir);
    EXPECT_EQ(r.out, listing("bad.d2m:GOOD", stored_line("FILE", "PRG", 4, 1), 1, 4, 1, " D64") +
                         "\nArchive: bad.d2m:ODD\n\n" +
                         listing("bad.d2m:FAR", "", 0, 0, 0, " D81") + "\n" +
                         listing("bad.d2m:WRONG", "", 0, 0, 0, " D64") + "\n" +
                         listing("bad.d2m:BEYOND", "", 0, 0, 0, " D71"));
    EXPECT_EQ(r.err, std::string("lumbo: Unsupported partition type (7)\n"
                                 "lumbo: Unexpected end of file\n"
                                 "lumbo: Unsupported disk image format (0x00)\n"
                                 "lumbo: Unexpected end of file\n"));
    // The file's status is that of its last listing that failed.
    EXPECT_EQ(r.status, 2);
}

// The names of partitions and directories cannot be taken for another's:
// a partition without a name is known by its number, never as the image,
// and a '/' or ':' in a name is no step down a path.
TEST(CmdImages, NamesAreListedSoThatNoneReadsAsAnother) {
    const bytes d64 = disk_with_file(drive_1541, "FILE", 1, 5);
    native_fixture a(2, "A");
    a.entry({1, 34}, 0, 0x86, {2, 0}, "B", 2);
    a.subdir_header({2, 0}, {2, 1}, "B");
    native_fixture unnamed(2, "");
    unnamed.entry({1, 34}, 0, 0x86, {2, 0}, "X:Y", 2);
    unnamed.subdir_header({2, 0}, {2, 1}, "X:Y");
    const std::vector<cmd_part_fixture> parts = {
        {cmd_type_1541, "", d64},           {cmd_type_1541, "A/B", d64},
        {cmd_type_native, "A", a.data},     {cmd_type_1541, "%2F#3", d64},
        {cmd_type_native, "", unnamed.data},
    };
    const std::string dir = scratch_dir();
    write_file(dir + "/fd.d2m", make_cmd_image(cmd_d2m, parts));
    const run_result r = run_lumbo({"fd.d2m"}, dir);
    std::vector<std::string> names;
    for (size_t at = 0; (at = r.out.find("Archive: ", at)) != std::string::npos; ++at) {
        names.push_back(r.out.substr(at + 9, r.out.find('\n', at) - at - 9));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"fd.d2m:#1", "fd.d2m:A%2FB", "fd.d2m:A",
                                               "fd.d2m:A/B", "fd.d2m:%252F%233", "fd.d2m:#5",
                                               "fd.d2m:#5/X%3AY"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const run_result json = run_lumbo({"--json", "fd.d2m"}, dir);
    for (const char* member : {"#1", "A%2FB", "A", "A/B", "%252F%233", "#5", "#5/X%3AY"}) {
        EXPECT_NE(json.out.find(std::string("\"wrapper\": \"fd.d2m\", \"member\": \"") + member +
                                "\"}"),
                  std::string::npos)
            << member;
    }
    EXPECT_EQ(json.out.find("{\"archive\": \"fd.d2m\", \"format\""), std::string::npos);
}

// A partition is read within the blocks its table entry gives it, however
// many bytes follow: a sector past them is told where it is met.
TEST(CmdImages, PartitionIsReadWithinItsDeclaredSize) {
    disk_fixture d(drive_1541);
    d.chain({{1, 0}}, 10);
    d.chain({{20, 0}}, 20);
    d.entry(drive_1541.first_dir, 0, 0x82, {1, 0}, "NEAR", 1);
    d.entry(drive_1541.first_dir, 1, 0x82, {20, 0}, "FAR", 1);
    d.entry(drive_1541.first_dir, 2, 0x81, {1, 0}, "NEAR TOO", 1);
    // 18/1, the directory, ends at byte 91,904: block 179.5.
    const struct {
        const char* what;
        size_t blocks;
        std::string lines;
        unsigned files, length;
        const char* err;
    } cases[] = {
        {"one block", 1, "", 0, 0, "lumbo: Sector outside the partition (18,0)\n"},
        {"up to the directory's first half", 179, "", 0, 0,
         "lumbo: Sector outside the partition (18,1)\n"},
        {"up to the directory", 180,
         stored_line("NEAR", "PRG", 9, 1) + stored_line("FAR", "PRG", 0, 1) +
             stored_line("NEAR TOO", "SEQ", 9, 1),
         3, 18, "lumbo: Sector outside the partition (20,0)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch_dir();
        write_file(dir + "/cmd.d2m",
                   make_cmd_image(cmd_d2m, {{cmd_type_1541, "ONE", d.data, c.blocks}}));
        const run_result r = run_lumbo({"cmd.d2m"}, dir);
        EXPECT_EQ(r.out, listing("cmd.d2m:ONE", c.lines, c.files, c.length, c.files, " D64"));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2);
    }
    // A native partition of half a track whose file runs into its second half.
    native_fixture native(1);
    native.chain({{1, 100}, {1, 200}}, 101);
    native.entry({1, 34}, 0, 0x81, {1, 100}, "NOTES", 2);
    const std::string dir = scratch_dir();
    write_file(dir + "/cmd.d2m",
               make_cmd_image(cmd_d2m, {{cmd_type_native, "WORK", native.data, 64}}));
    const run_result r = run_lumbo({"cmd.d2m"}, dir);
    EXPECT_EQ(r.out, listing("cmd.d2m:WORK", stored_line("NOTES", "SEQ", 0, 2), 1, 0, 2, " DNP"));
    EXPECT_EQ(r.err, "lumbo: Sector outside the partition (1,200)\n");
    EXPECT_EQ(r.status, 2);
}

// Root: a file and two subdirectories; A holds a file and subdirectory B;
// B holds one file; C is empty.
native_fixture nested_native() {
    native_fixture n(3);
    n.chain({{2, 0}}, 50);
    n.entry({1, 34}, 0, 0x82, {2, 0}, "TOP", 1);
    n.entry({1, 34}, 1, 0x86, {3, 0}, "A", 2);
    n.entry({1, 34}, 2, 0x86, {3, 10}, "C", 2);
    n.subdir_header({3, 0}, {3, 1}, "A");
    n.chain({{2, 1}, {2, 2}}, 255);
    n.entry({3, 1}, 0, 0x81, {2, 1}, "IN A", 2);
    n.entry({3, 1}, 1, 0x86, {3, 5}, "B", 2);
    n.subdir_header({3, 5}, {3, 6}, "B");
    n.chain({{2, 3}}, 10);
    n.entry({3, 6}, 0, 0x83, {2, 3}, "IN B", 1);
    n.subdir_header({3, 10}, {3, 11}, "C");
    return n;
}

TEST(NativeDirs, EverySubdirectoryIsAListingBelowItsParent) {
    const bytes image = make_cmd_image(cmd_d2m, {{cmd_type_native, "PART", nested_native().data}});
    const std::string dir = scratch_dir();
    write_file(dir + "/n.d2m", image);
    const run_result r = run_lumbo({"n.d2m"}, dir);
    EXPECT_EQ(r.out,
              listing("n.d2m:PART",
                      stored_line("TOP", "PRG", 49, 1) + stored_line("A", "DIR", 0, 2) +
                          stored_line("C", "DIR", 0, 2),
                      3, 49, 5, " DNP") +
                  "\n" +
                  listing("n.d2m:PART/A",
                          stored_line("IN A", "SEQ", 508, 2) + stored_line("B", "DIR", 0, 2), 2,
                          508, 4, " DNP") +
                  "\n" + listing("n.d2m:PART/A/B", stored_line("IN B", "USR", 9, 1), 1, 9, 1, " DNP") +
                  "\n" + listing("n.d2m:PART/C", "", 0, 0, 0, " DNP"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const run_result json = run_lumbo({"--json", "n.d2m"}, dir);
    EXPECT_NE(json.out.find("\"wrapper\": \"n.d2m\", \"member\": \"PART/A/B\"}"), std::string::npos);
}

TEST(NativeDirs, DnpListsItsRootUnderItsOwnName) {
    const std::string dir = scratch_dir();
    write_file(dir + "/disk.dnp", nested_native().data);
    const run_result r = run_lumbo({"disk.dnp"}, dir);
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\nArchive:") + 1),
              listing("disk.dnp",
                      stored_line("TOP", "PRG", 49, 1) + stored_line("A", "DIR", 0, 2) +
                          stored_line("C", "DIR", 0, 2),
                      3, 49, 5, " DNP"));
    EXPECT_NE(r.out.find("\nArchive: disk.dnp:A\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nArchive: disk.dnp:A/B\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nArchive: disk.dnp:C\n"), std::string::npos);
    EXPECT_EQ(r.status, 0);
    const run_result json = run_lumbo({"--json", "disk.dnp"}, dir);
    EXPECT_NE(json.out.find("\"format\": \"dnp\""), std::string::npos);
    EXPECT_NE(json.out.find("\"wrapper\": \"disk.dnp\", \"member\": \"A/B\"}"), std::string::npos);
}

// A subdirectory without a name is still below the root, not the root.
TEST(NativeDirs, NamelessSubdirectoryIsNamedBelowItsParent) {
    native_fixture n(1);
    n.entry({1, 34}, 0, 0x86, {1, 40}, "", 2);
    n.subdir_header({1, 40}, {1, 41}, "");
    n.entry({1, 41}, 0, 0x86, {1, 50}, "", 2);
    n.subdir_header({1, 50}, {1, 51}, "");
    const std::string dir = scratch_dir();
    write_file(dir + "/x.dnp", n.data);
    const run_result r = run_lumbo({"x.dnp"}, dir);
    EXPECT_EQ(r.out, listing("x.dnp", stored_line("", "DIR", 0, 2), 1, 0, 2, " DNP") + "\n" +
                         listing("x.dnp:", stored_line("", "DIR", 0, 2), 1, 0, 2, " DNP") + "\n" +
                         listing("x.dnp:/", "", 0, 0, 0, " DNP"));
    EXPECT_EQ(r.status, 0);
}

// A directory sector may be the partition's very last one.
TEST(NativeDirs, DirectoryInTheLastSectorLists) {
    native_fixture n(1);
    n.link({1, 34}, {1, 255});
    n.link({1, 255}, {0, 0xFF});
    n.chain({{1, 60}}, 3);
    for (int k = 0; k < 8; ++k) n.entry({1, 255}, k, 0x82, {1, 60}, "LAST " + std::to_string(k), 1);
    const std::string dir = scratch_dir();
    write_file(dir + "/end.dnp", n.data);
    const run_result r = run_lumbo({"end.dnp"}, dir);
    std::string lines;
    for (int k = 0; k < 8; ++k) lines += stored_line("LAST " + std::to_string(k), "PRG", 2, 1);
    EXPECT_EQ(r.out, listing("end.dnp", lines, 8, 16, 8, " DNP"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(NativeDirs, DnpIsKnownByItsMarks) {
    const bytes good = native_fixture(1).data;
    const struct {
        const char* what;
        size_t at;  // a byte changed to 0, or SIZE_MAX
        long resize;  // bytes added or cut
        archive_kind kind;
    } cases[] = {
        {"one track", SIZE_MAX, 0, KIND_DNP},
        {"three sectors", SIZE_MAX, 768 - 65536, KIND_DNP},
        {"two sectors", SIZE_MAX, 512 - 65536, KIND_UNKNOWN},
        {"not whole sectors", SIZE_MAX, 100, KIND_UNKNOWN},
        {"header without H", 0x102, 0, KIND_UNKNOWN},
        {"header without 1H", 0x119, 0, KIND_UNKNOWN},
        {"BAM without H", 0x202, 0, KIND_UNKNOWN},
        {"BAM without its check byte", 0x203, 0, KIND_UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bytes data = good;
        if (c.at != SIZE_MAX) data[c.at] = 0;
        data.resize(static_cast<size_t>(static_cast<long>(data.size()) + c.resize));
        EXPECT_EQ(kind_of(data), c.kind);
    }
    // A DNP holds at most 255 tracks.
    bytes huge = native_fixture(255).data;
    EXPECT_EQ(kind_of(huge), KIND_DNP);
    huge.resize(huge.size() + 256);
    EXPECT_EQ(kind_of(huge), KIND_UNKNOWN);
}

TEST(NativeDirs, LoopsAndBadLinksAreToldWhereTheyStop) {
    const struct {
        const char* what;
        void (*damage)(native_fixture&);
        const char* message;
        const char* failing;  // the listing that tells it
    } cases[] = {
        {"a subdirectory of itself",
         [](native_fixture& n) { n.entry({3, 6}, 1, 0x86, {3, 5}, "AGAIN", 2); },
         "Sector chain loops (3,5)", "disk.dnp:A/B/AGAIN"},
        {"a subdirectory that is the root",
         [](native_fixture& n) { n.entry({3, 6}, 1, 0x86, {1, 1}, "ROOT", 2); },
         "Sector chain loops (1,1)", "disk.dnp:A/B/ROOT"},
        {"a directory chain that runs into another directory's",
         [](native_fixture& n) { n.link({3, 11}, {1, 34}); }, "Sector chain loops (1,34)",
         "disk.dnp:C"},
        {"a directory chain that loops", [](native_fixture& n) { n.link({3, 6}, {3, 6}); },
         "Sector chain loops (3,6)", "disk.dnp:A/B"},
        {"a subdirectory past the last track",
         [](native_fixture& n) { n.entry({1, 34}, 2, 0x86, {4, 0}, "C", 2); },
         "Illegal track or sector (4,0)", "disk.dnp:C"},
        {"a header without its mark", [](native_fixture& n) { n.data[native_fixture::at(3, 10) + 2] = 'X'; },
         "Unsupported disk image format (0x58)", "disk.dnp:C"},
        {"a file whose chain loops", [](native_fixture& n) { n.link({2, 2}, {2, 1}); },
         "Sector chain loops (2,1)", "disk.dnp:A"},
        {"a file whose chain leaves the partition", [](native_fixture& n) { n.link({2, 3}, {9, 0}); },
         "Illegal track or sector (9,0)", "disk.dnp:A/B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        native_fixture n = nested_native();
        c.damage(n);
        const std::string dir = scratch_dir();
        write_file(dir + "/disk.dnp", n.data);
        const run_result r = run_lumbo({"disk.dnp"}, dir);
        EXPECT_EQ(r.err, std::string("lumbo: ") + c.message + "\n");
        EXPECT_GE(r.status, 2);
        // The message comes within the listing it stops.
        const run_result json = run_lumbo({"--json", "disk.dnp"}, dir);
        const std::string summary_of = std::string("{\"archive\": \"") + c.failing + "\", \"format\"";
        const size_t at = json.out.find(summary_of);
        ASSERT_NE(at, std::string::npos) << json.out;
        const std::string line = json.out.substr(at, json.out.find('\n', at) - at);
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }
}

// A byte that stops a listing is told in hex, not as a control byte that a
// pipe or a file would carry; a D64 image's own text keeps its character.
TEST(NativeDirs, ByteOfAWrongMarkIsToldInHex) {
    const bytes d64 = disk_with_file(drive_1541, "FILE", 1, 5);
    const struct {
        const char* what;
        uint8_t mark;
        const char* shown;
    } cases[] = {
        {"escape", 0x1B, "0x1B"},
        {"control sequence introducer", 0x9B, "0x9B"},
        {"zero", 0x00, "0x00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        native_fixture n = nested_native();
        n.data[native_fixture::at(3, 0) + 2] = c.mark;
        // A format byte of no drive's, and a header that does not link to
        // 18/1: no 1541 disk.
        bytes plain = d64;
        plain[d64_offset(18, 0) + 1] = 2;
        plain[d64_offset(18, 0) + 2] = c.mark;
        const bytes partition = plain;
        const std::string dir = scratch_dir();
        write_file(dir + "/disk.dnp", n.data);
        write_file(dir + "/fd.d2m", make_cmd_image(cmd_d2m, {{cmd_type_1541, "ONE", partition}}));
        write_file(dir + "/plain.d64", plain);
        const std::string told = std::string("Unsupported disk image format (") + c.shown + ")";
        const run_result native = run_lumbo({"disk.dnp"}, dir);
        EXPECT_EQ(native.err, "lumbo: " + told + "\n");
        EXPECT_EQ(native.status, 3);
        const run_result json = run_lumbo({"--json", "disk.dnp"}, dir);
        EXPECT_NE(json.out.find(told), std::string::npos) << json.out;
        const run_result part = run_lumbo({"fd.d2m"}, dir);
        EXPECT_EQ(part.err, "lumbo: " + told + "\n");
        EXPECT_EQ(part.status, 3);
        const run_result d = run_lumbo({"plain.d64"}, dir);
        EXPECT_EQ(d.err, std::string("lumbo: Unsupported disk image format (") +
                             static_cast<char>(c.mark) + ")\n");
        EXPECT_EQ(d.status, 3);
    }
}

// Each directory entered takes sectors no other may take: a chain of
// subdirectories as deep as the partition allows, whose deepest names the
// first again, ends there.
TEST(NativeDirs, DepthIsBoundedByThePartitionsSectors) {
    native_fixture n(1);
    n.entry({1, 34}, 0, 0x86, {1, 35}, "D", 2);
    int depth = 0;
    for (int s = 35; s + 1 < 256; s += 2) {
        n.subdir_header({1, s}, {1, s + 1}, "D");
        const int next = s + 3 < 256 ? s + 2 : 35;
        n.entry({1, s + 1}, 0, 0x86, {1, next}, "D", 2);
        ++depth;
    }
    ASSERT_EQ(depth, 110);
    const std::string dir = scratch_dir();
    write_file(dir + "/deep.dnp", n.data);
    const run_result r = run_lumbo({"deep.dnp"}, dir);
    EXPECT_EQ(r.err, "lumbo: Sector chain loops (1,35)\n");
    EXPECT_EQ(r.status, 2);
    size_t listings = 0;
    for (size_t at = 0; (at = r.out.find("Archive: ", at)) != std::string::npos; ++at) ++listings;
    EXPECT_EQ(listings, 1u + 110u + 1u);
    std::string deepest = "deep.dnp:D";
    for (int k = 1; k <= 110; ++k) deepest += "/D";
    EXPECT_NE(r.out.find("Archive: " + deepest + "\n"), std::string::npos);
}

// A nest deeper than the listing goes: each of its first 255 levels is a
// listing, named once from its parent's name, and the directory at the
// bound tells that its subdirectories are left out.
TEST(NativeDirs, NestIsListedDownToItsBound) {
    const int levels = 2000;
    native_fixture n(17);
    // Level k's header and directory sector: the k-th pair of sectors from 2/0.
    auto header = [](int k) { return ts{2 + 2 * k / 256, 2 * k % 256}; };
    n.entry({1, 34}, 0, 0x86, header(0), "D", 2);
    for (int k = 0; k < levels; ++k) {
        const ts dir{header(k).first, header(k).second + 1};
        n.subdir_header(header(k), dir, "D");
        if (k + 1 < levels) n.entry(dir, 0, 0x86, header(k + 1), "D", 2);
    }
    const std::string dir = scratch_dir();
    write_file(dir + "/nest.dnp", n.data);
    const run_result r = run_lumbo({"nest.dnp"}, dir);
    size_t listings = 0;
    for (size_t at = 0; (at = r.out.find("Archive: ", at)) != std::string::npos; ++at) ++listings;
    EXPECT_EQ(listings, 1u + 255u);
    std::string deepest = "nest.dnp:D";
    for (int k = 2; k <= 255; ++k) deepest += "/D";
    EXPECT_NE(r.out.find("Archive: " + deepest + "\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Archive: " + deepest + "/D\n"), std::string::npos);
    EXPECT_EQ(r.err, "lumbo: " + deepest + ": subdirectories more than 255 deep, not listed\n");
    EXPECT_EQ(r.status, 2);
    // The message is the deepest listing's.
    const run_result json = run_lumbo({"--json", "nest.dnp"}, dir);
    const size_t at = json.out.find("{\"archive\": \"" + deepest + "\", \"format\"");
    ASSERT_NE(at, std::string::npos);
    const std::string line = json.out.substr(at, json.out.find('\n', at) - at);
    EXPECT_NE(line.find("not listed"), std::string::npos) << line;
    EXPECT_EQ(json.status, 2);
}

// In a wrapper the image's listings are named after the member.
TEST(CmdImages, MembersOfAWrapperListTheirPartitionsAndDirectories) {
    const bytes d64 = disk_with_file(drive_1541, "FILE", 1, 5);
    const bytes image = make_cmd_image(cmd_d2m, {{cmd_type_1541, "ONE", d64}});
    const std::string dir = scratch_dir();
    write_file(dir + "/set.zip", stored_zip({{"fd.d2m", image}, {"disk.dnp", nested_native().data}}));
    const run_result r = run_lumbo({"set.zip"}, dir);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\n", 40) + 1),
              listing("set.zip:fd.d2m:ONE", stored_line("FILE", "PRG", 4, 1), 1, 4, 1, " D64"));
    for (const char* name : {"set.zip:disk.dnp", "set.zip:disk.dnp:A", "set.zip:disk.dnp:A/B",
                             "set.zip:disk.dnp:C"}) {
        EXPECT_NE(r.out.find(std::string("Archive: ") + name + "\n"), std::string::npos) << name;
    }
    const run_result json = run_lumbo({"--json", "set.zip"}, dir);
    for (const char* keys : {"\"wrapper\": \"set.zip:fd.d2m\", \"member\": \"ONE\"}",
                             "\"wrapper\": \"set.zip\", \"member\": \"disk.dnp\"}",
                             "\"wrapper\": \"set.zip:disk.dnp\", \"member\": \"A/B\"}"}) {
        EXPECT_NE(json.out.find(keys), std::string::npos) << keys;
    }
}

TEST(CmdCorpus, RealFd2000ImagesList) {
    const fs::path folder = fs::path(LUMBO_SOURCE_ROOT) / ".." / "shared" / "corpus-new" / "d2m";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no sample files at " << folder;
    const struct {
        const char* file;
        const char* member;
        const char* kind;
    } cases[] = {
        {"fd2000_new_1541_partition.d2m", "1541PARTITION", " D64"},
        {"fd2000_new_native_partition.d2m", "NATIV-PARTITION", " DNP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!fs::exists(folder / c.file)) {
            ADD_FAILURE() << c.file << " is missing";
            continue;
        }
        // Read in place through a link, so that nothing is written beside it.
        const std::string dir = scratch_dir();
        fs::create_symlink(fs::absolute(folder / c.file), fs::path(dir) / c.file);
        const run_result r = run_lumbo({c.file}, dir);
        EXPECT_EQ(r.out, listing(std::string(c.file) + ":" + c.member, "", 0, 0, 0, c.kind));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

}  // namespace
