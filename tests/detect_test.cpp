// Kind detection: every signature, their order, the PC64 name rule and the
// disk image sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "recording_output.h"
#include "unit_io.h"
#include "support.h"
#include "listing/messages.h"

namespace {

// A probe of `size` bytes of 0x55 with `text` laid over it at `offset`.
bytes probe(std::initializer_list<std::pair<size_t, std::string>> parts, size_t size = 32) {
    bytes b(size, 0x55);
    for (const auto& [offset, text] : parts) {
        std::copy(text.begin(), text.end(), b.begin() + static_cast<long>(offset));
    }
    return b;
}

archive_kind detect_bytes(const bytes& data, const char* name, std::string* err = nullptr) {
    FILE* f = tmpfile();
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    rewind(f);
    recording_output out;
    const archive_kind kind = probe_kind(*input_of(f), name);
    if (kind == KIND_UNKNOWN) tell_not_known(out);
    if (err) *err = out.messages;
    fclose(f);
    return kind;
}

const std::string sys2063("\x9E(2063)\0\0\0", 10);
const std::string sys7183("\x9E(7183)\0\0\0", 10);
const std::string stub_a = "\x85\xFD\xA9";
const std::string stub_b = "\x85\x2F\xA9";
const std::string stub_c = "\x8D\x21\xD0\x4C";
const std::string lha_sfx = "\x97" "20,0:\x8B\xC2(2";
const std::string lynx_loader("\x0A\x00\x97" "53280,0:\x97" "53281,0:\x97" "646,\xC2(", 27);
const std::string pc64("C64File\0", 8);

struct detect_case {
    const char* what;
    bytes data;
    archive_kind kind;
};

TEST(Detect, SignaturesAndTheirOrder) {
    const detect_case cases[] = {
        {"31 bytes", probe({{0, "\x02"}}, 31), KIND_UNKNOWN},
        {"empty", bytes{}, KIND_UNKNOWN},
        {"arc byte", probe({{0, "\x02"}}), KIND_ARC},
        {"sda a", probe({{6, sys2063}, {18, stub_a}}), KIND_SDA_C64_A},
        {"sda b", probe({{6, sys2063}, {28, stub_b}}), KIND_SDA_C64_B},
        {"sda c", probe({{6, sys2063}, {23, stub_c}}), KIND_SDA_C64_C},
        {"sda a and b: the later test wins", probe({{6, sys2063}, {18, stub_a}, {28, stub_b}}),
         KIND_SDA_C64_B},
        {"sda a and c", probe({{6, sys2063}, {18, stub_a}, {23, stub_c}}), KIND_SDA_C64_C},
        {"sda line with no known stub", probe({{6, sys2063}}), KIND_UNKNOWN},
        {"sda line is never an arc", probe({{0, "\x02"}, {6, sys2063}}), KIND_UNKNOWN},
        {"c128", probe({{6, sys7183}, {16, "\x4C"}}), KIND_SDA_C128},
        {"c128 line without its jump", probe({{0, "\x02"}, {6, sys7183}}), KIND_UNKNOWN},
        {"arc wins over -lh", probe({{0, "\x02"}, {2, "-lh"}}), KIND_ARC},
        {"lha sfx", probe({{2, "-lh"}, {6, lha_sfx}}), KIND_LHA_SFX},
        {"lha", probe({{2, "-lh"}}), KIND_LHA},
        {"lha is case-sensitive", probe({{2, "-LH"}}), KIND_UNKNOWN},
        {"lynx", probe({{0, " 1   LYNX "}}), KIND_LYNX},
        {"lynx loader", probe({{4, lynx_loader}}), KIND_LYNX_BASIC},
        {"t64", probe({{0, "C64 tape image file"}}), KIND_T64},
        {"t64 C64S image", probe({{0, "C64S tape image file"}}), KIND_T64},
        {"t64 C64S file", probe({{0, "C64S tape file"}}), KIND_T64},
        {"t64 lower case", probe({{0, "c64 tape image file"}}), KIND_UNKNOWN},
        {"t64 cut short", probe({{0, "C64S tape image fil"}}), KIND_UNKNOWN},
        {"cbm", probe({{0, "CBM"}}), KIND_D64},
        {"cbm lower case", probe({{0, "cbm"}}), KIND_UNKNOWN},
        {"x64", probe({{0, "\x43\x15\x41\x64"}}), KIND_X64},
        {"pc64", probe({{0, pc64}}), KIND_P00},
        {"C64File without its zero", probe({{0, "C64File!"}}), KIND_UNKNOWN},
        {"nothing", probe({}), KIND_UNKNOWN},
    };
    for (const detect_case& c : cases) {
        std::string err;
        EXPECT_EQ(detect_bytes(c.data, "x.p00", &err), c.kind) << c.what;
        EXPECT_EQ(err, c.kind == KIND_UNKNOWN ? "lumbo: Not a known Commodore archive\n" : "")
            << c.what;
    }
}

TEST(Detect, Pc64KindFromTheLetterAfterTheLastDot) {
    const std::pair<const char*, archive_kind> cases[] = {
        {"GAME.P00", KIND_P00},    {"game.p00", KIND_P00},
        {"X.S01", KIND_S00},       {"f.u00", KIND_U00},
        {"a.d64.r00", KIND_R00},   {"old.dir/game", KIND_D00},
        {"NOEXT", KIND_PC64_OTHER}, {"name.", KIND_PC64_OTHER},
        {"-", KIND_PC64_OTHER},    {"x.Q00", KIND_PC64_OTHER},
        {"x.1", KIND_PC64_OTHER},  {nullptr, KIND_PC64_OTHER},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(detect_bytes(probe({{0, pc64}}), name), kind) << (name ? name : "(none)");
    }
    // The name alone makes nothing a container.
    EXPECT_EQ(detect_bytes(probe({}), "x.p00"), KIND_UNKNOWN);
}

TEST(Detect, StandardDiskImageSizes) {
    for (size_t size : {174848, 175531, 196608, 197376, 205312, 206114}) {
        EXPECT_EQ(detect_bytes(probe({}, size), "x"), KIND_D64) << size;
    }
    for (size_t size : {174847, 174849, 100000}) {
        EXPECT_EQ(detect_bytes(probe({}, size), "x"), KIND_UNKNOWN) << size;
    }
    // A signature that matches comes first.
    EXPECT_EQ(detect_bytes(probe({{0, pc64}}, 174848), "x.p00"), KIND_P00);
    EXPECT_EQ(detect_bytes(probe({{0, "C64 tape image file"}}, 174848), "x"), KIND_T64);
}

// A file of a disk image's size whose header sector holds the drive's format
// byte is that image, whatever its first bytes say; at other sizes, or with
// another byte there, the signatures decide as before.
TEST(Detect, DiskImagesBySizeAndFormatByte) {
    struct drive {
        const char* name;
        std::vector<size_t> sizes;
        size_t format_at;  // byte 2 of the header sector
        char format;
        archive_kind kind;
    };
    const drive drives[] = {
        {"1541", {174848, 175531, 196608, 197376, 205312, 206114}, 357 * 256 + 2, 'A', KIND_D64},
        {"1571", {349696, 351062}, 357 * 256 + 2, 'A', KIND_D71},
        {"2040", {176640, 177330}, 357 * 256 + 2, '\x01', KIND_D67},
        {"1581", {819200, 822400}, 1560 * 256 + 2, 'D', KIND_D81},
        {"8050", {533248, 535331}, 1102 * 256 + 2, 'C', KIND_D80},
        {"8250", {1066496, 1070662}, 1102 * 256 + 2, 'C', KIND_D82},
    };
    for (const drive& d : drives) {
        for (size_t size : d.sizes) {
            const std::string what = std::string(d.name) + " " + std::to_string(size);
            const std::string format(1, d.format);
            EXPECT_EQ(detect_bytes(probe({{d.format_at, format}}, size), "x"), d.kind) << what;
            // The first sector links to track 2 (a GEOS disk), or reads as a
            // tape image: the disk comes first.
            EXPECT_EQ(detect_bytes(probe({{0, "\x02"}, {d.format_at, format}}, size), "x"), d.kind)
                << what;
            EXPECT_EQ(detect_bytes(probe({{0, "C64 tape image file"}, {d.format_at, format}}, size),
                                   "x"),
                      d.kind)
                << what;
            // Another format byte: the signatures, then the D64 sizes.
            EXPECT_EQ(detect_bytes(probe({{0, "\x02"}, {d.format_at, "B"}}, size), "x"), KIND_ARC)
                << what;
            EXPECT_EQ(detect_bytes(probe({{d.format_at, "B"}}, size), "x"),
                      d.kind == KIND_D64 ? KIND_D64 : KIND_UNKNOWN)
                << what;
            // One byte more or less is no image.
            EXPECT_EQ(detect_bytes(probe({{d.format_at, format}}, size + 1), "x"), KIND_UNKNOWN)
                << what;
        }
    }
    // The 1571's byte at the 1541's place, in a 1581's size: not a 1581.
    EXPECT_EQ(detect_bytes(probe({{357 * 256 + 2, "A"}}, 819200), "x"), KIND_UNKNOWN);
    EXPECT_EQ(detect_bytes(probe({{0, "CBM"}}, 266496), "x"), KIND_D64);
    EXPECT_EQ(detect_bytes(probe({{0, "GCR-1541"}}), "x"), KIND_G64);
    EXPECT_EQ(detect_bytes(probe({{0, "GCR-1571"}}), "x"), KIND_G71);
    EXPECT_EQ(detect_bytes(probe({{0, "GCR-1581"}}), "x"), KIND_UNKNOWN);
}

TEST(Detect, ReadsOneProbeFromTheCurrentPosition) {
    FILE* f = tmpfile();
    const bytes data = probe({{8, "\x02"}}, 40);
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fseek(f, 8, SEEK_SET);
    std::unique_ptr<input> in = input_of(f);
    EXPECT_EQ(probe_kind(*in, "x"), KIND_ARC);
    EXPECT_EQ(read_position(*in), 40u);
    fclose(f);
}

TEST(Dispatch, UnknownKindReturnsThreeSilently) {
    listing_summary s{7, 7, 7, 7, 7, plain_version(7)};
    recording_output out;
    input in;
    input_from_memory(in, nullptr, 0);
    EXPECT_EQ(list_directory(in, KIND_UNKNOWN, s, out), 3);
    EXPECT_EQ(out.messages, "");
    EXPECT_TRUE(out.entries.empty());
    EXPECT_EQ(s.files, 7);
}

}  // namespace
