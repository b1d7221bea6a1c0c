// Cartridge images against `file`, whose magic names a cartridge's machine,
// name and hardware type: every kind of cartridge the tests make, and the
// real ones beside the repository, whose packets are also walked here
// independently of the reader. Skipped when `file` or the files are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "crt_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

bool have_file_tool() { return run_shell("command -v file >/dev/null 2>&1") == 0; }

// What `file -b` says of a cartridge: the machine's words, the quoted name
// and whatever follows it (the hardware), empty when nothing does.
struct file_says {
    bool cartridge = false;
    std::string machine;
    std::string name;
    std::string hardware;
};

file_says ask_file(const std::string& dir, const std::string& path) {
    const std::string out_path = dir + "/file.out";
    file_says says;
    if (run_shell("file -b '" + path + "' > '" + out_path + "'") != 0) return says;
    const bytes raw = read_file(out_path);
    std::string line(raw.begin(), raw.end());
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    // An empty name is left out, colon and quotes too.
    static const std::regex shape("^Commodore (.+?) cartridge(: \"(.*)\")?(,(.*))?$");
    std::smatch m;
    if (!std::regex_match(line, m, shape)) return says;
    says.cartridge = true;
    says.machine = m[1];
    says.name = m[3];
    says.hardware = m[5];
    while (!says.hardware.empty() && says.hardware.front() == ' ') says.hardware.erase(0, 1);
    return says;
}

// The header keys of lumbo's JSON summary.
struct lumbo_says {
    bool found = false;
    std::string name;
    unsigned hardware_type = 0;
    bool named = false;
    std::string hardware;
    unsigned exrom = 0, game = 0;
};

lumbo_says ask_lumbo(const std::string& dir, const std::string& path) {
    const run_result r = run_lumbo({"--json", path}, dir);
    static const std::regex keys(
        "\"format\": \"crt\".*\"cartridge_name\": \"([^\"\\\\]*)\", \"hardware_type\": (\\d+), "
        "\"hardware\": (null|\"([^\"]*)\"), \"exrom\": (\\d+), \"game\": (\\d+), \"tape_name\": null, \"problems\": null, \"matched\": null, \"wrapper\"");
    std::smatch m;
    lumbo_says says;
    if (!std::regex_search(r.out, m, keys)) return says;
    says.found = true;
    says.name = m[1];
    says.hardware_type = static_cast<unsigned>(std::stoul(m[2]));
    says.named = m[3] != "null";
    says.hardware = m[4];
    says.exrom = static_cast<unsigned>(std::stoul(m[5]));
    says.game = static_cast<unsigned>(std::stoul(m[6]));
    return says;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The memory map `file` names for a C64 cartridge of hardware type 0, from
// the two line levels (0 pulls a line low, switching the ROM in).
std::string c64_memory_map(unsigned exrom, unsigned game) {
    if (exrom == 0) return game == 0 ? "16 KB game" : "8 KB game";
    return game == 0 ? "UltiMax mode" : "RAM/disabled";
}

// `file` and lumbo agree on the name, and on the hardware: by name, or for
// a C64's type 0 by the memory map of its line levels; `file` knows no
// hardware where lumbo knows no name for the number.
void expect_agreement(const std::string& dir, const std::string& path) {
    SCOPED_TRACE(path);
    const file_says theirs = ask_file(dir, path);
    const lumbo_says ours = ask_lumbo(dir, path);
    ASSERT_TRUE(theirs.cartridge);
    ASSERT_TRUE(ours.found);
    EXPECT_EQ(ours.name, theirs.name);
    if (theirs.machine == "64" && ours.hardware_type == 0) {
        EXPECT_EQ(ours.hardware, "Normal cartridge");
        EXPECT_EQ(theirs.hardware, c64_memory_map(ours.exrom, ours.game));
    } else if (ours.hardware_type == 0) {
        // The other machines' magic names no type but the generic one, and
        // in lower case.
        EXPECT_TRUE(ours.named);
        if (!theirs.hardware.empty()) {
            EXPECT_EQ(lower(ours.hardware), lower(theirs.hardware));
        }
    } else {
        EXPECT_EQ(ours.named ? ours.hardware : "", theirs.hardware)
            << "hardware type " << ours.hardware_type;
    }
}

struct machine {
    const char* signature;
    const char* file_words;  // how `file` names the machine
    unsigned highest_type;   // the types tried: 0 to this
};

const machine machines[] = {
    {"C64 CARTRIDGE   ", "64", 80},
    {"C128 CARTRIDGE  ", "128", 3},
    {"CBM2 CARTRIDGE  ", "CBM-II", 1},
    {"VIC20 CARTRIDGE ", "VIC-20", 7},
    {"PLUS4 CARTRIDGE ", "16/Plus4", 1},
};

TEST(CrtInterop, FileAgreesOnMadeCartridges) {
    if (!have_file_tool()) GTEST_SKIP() << "file is not installed";
    const std::string dir = scratch_dir();
    const std::vector<crt_chip> chips = {{0, 0, 0x8000, 0x2000}, {0, 1, 0xA000, 0x2000}};
    int made = 0;
    // Every type with sub-type 0, those that name variants and one that
    // names none.
    for (const machine& m : machines) {
        for (unsigned type = 0; type <= m.highest_type; ++type) {
            for (uint8_t subtype = 0; subtype <= 3; ++subtype) {
                crt_header h;
                h.signature = m.signature;
                h.hardware = static_cast<uint16_t>(type);
                h.subtype = subtype;
                h.name = "CART " + std::to_string(type);
                const std::string path = dir + "/made" + std::to_string(++made) + ".crt";
                write_file(path, make_crt(h, chips));
                expect_agreement(dir, path);
                EXPECT_EQ(ask_file(dir, path).machine, m.file_words);
            }
        }
    }
    // Every memory map of a plain C64 cartridge, and names of every length.
    const std::string names[] = {"", "A", std::string(31, 'X'), std::string(32, 'Y')};
    for (unsigned lines = 0; lines < 4; ++lines) {
        crt_header h;
        h.exrom = static_cast<uint8_t>(lines >> 1);
        h.game = static_cast<uint8_t>(lines & 1);
        h.name = names[lines];
        const std::string path = dir + "/lines" + std::to_string(lines) + ".crt";
        write_file(path, make_crt(h, chips));
        expect_agreement(dir, path);
    }
    // The header length of some real files.
    crt_header short_header;
    short_header.header_length = 0x20;
    short_header.hardware = 32;
    write_file(dir + "/short.crt", make_crt(short_header, chips));
    expect_agreement(dir, dir + "/short.crt");
}

std::vector<std::string> real_cartridges() {
    std::vector<std::string> paths;
    std::error_code error;
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(LUMBO_CORPUS_NEW) / "crt", error)) {
        paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

struct listed_chip {
    std::string name, type;
    unsigned length, blocks;
};

std::vector<listed_chip> table_chips(const std::string& out) {
    static const std::regex line(
        "^(BANK \\d+ \\$[0-9A-F]{4}) +(\\S+) +(\\d+) +(\\d+)  Stored      0% +(\\d+)$");
    std::vector<listed_chip> chips;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string text = out.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            chips.push_back({m[1], m[2], static_cast<unsigned>(std::stoul(m[3])),
                             static_cast<unsigned>(std::stoul(m[4]))});
        }
        start = end + 1;
    }
    return chips;
}

TEST(CrtInterop, RealCartridges) {
    const std::vector<std::string> paths = real_cartridges();
    if (paths.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS_NEW "/crt";
    const std::string dir = scratch_dir();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const run_result r = run_lumbo({path}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("   CRT 1.0    0%"), std::string::npos) << r.out;

        // The packets as this test walks them.
        const crt_walk walk = walk_crt(read_file(path));
        EXPECT_TRUE(walk.whole);
        ASSERT_FALSE(walk.chips.empty());
        const std::vector<listed_chip> listed = table_chips(r.out);
        ASSERT_EQ(listed.size(), walk.chips.size());
        const char* const types[] = {"ROM", "RAM", "FLA"};
        for (size_t i = 0; i < listed.size(); ++i) {
            const crt_chip& c = walk.chips[i];
            EXPECT_EQ(listed[i].name, crt_chip_name(c));
            EXPECT_EQ(listed[i].type, c.chip_type < 3 ? types[c.chip_type] : "???");
            EXPECT_EQ(listed[i].length, c.size);
            EXPECT_EQ(listed[i].blocks, (c.size + 253u) / 254u);
        }
        if (have_file_tool()) expect_agreement(dir, path);
    }
}

}  // namespace
