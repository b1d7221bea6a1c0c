// Files written by independent tools: D64 images made by cc1541, Lynx
// archives and PC64 containers made by cbmconvert, and an Arkive built here
// that cbmconvert extracts. lumbo must list exactly the names, types,
// lengths and block counts that the tools wrote or read. Each test is
// skipped when its tool is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "support.h"

namespace {

const std::string& rule = listing_rule;
const std::string& header = listing_header;

struct host_file {
    const char* name;  // as the tool writes it into the archive
    const char* type;
    size_t size;
};

const host_file files[] = {
    {"ONE BYTE", "PRG", 1},  {"LOADER", "PRG", 607},  {"GAME", "PRG", 20000},
    {"NOTES", "SEQ", 254},   {"DATA", "USR", 255},    {"LEVEL 1", "PRG", 508},
    {"LEVEL 2", "PRG", 509}, {"HISCORE", "SEQ", 60},  {"MUSIC", "PRG", 4096},
    {"FINALE", "PRG", 1500},
};

bool have(const char* tool) {
    return run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}


std::string totals(unsigned files, unsigned length, unsigned blocks, const char* kind) {
    char buffer[100];
    snprintf(buffer, sizeof buffer, "*total %5u           %7u  %4u  %s     0%%  %4u\n", files,
             length, blocks, kind, blocks);
    return buffer;
}

void write_content(const std::string& path, size_t size) {
    bytes content(size);
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + 3);
    write_file(path, content);
}

unsigned rounded_blocks(size_t size) { return static_cast<unsigned>((size + 253) / 254); }

// The listing from the file, and from a pipe unless the type comes from the
// file's name.
void expect_listing(const std::string& dir, const std::string& file, const std::string& body,
                    bool also_piped = true) {
    const run_result r = run_lumbo({file}, dir);
    EXPECT_EQ(r.out, "Archive: " + file + "\n" + body);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    if (!also_piped) return;
    const run_result piped = run_lumbo({"-"}, dir, input_mode::pipe, dir + "/" + file);
    EXPECT_EQ(piped.out, "Archive: -\n" + body);
    EXPECT_EQ(piped.status, 0);
}

// More files than one directory sector holds.
TEST(Interop, DiskImageMadeByCc1541) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    std::string command = "cd '" + dir + "' && cc1541 -q -n 'TEST DISK' -i 'T1'";
    std::string expected;
    unsigned total_length = 0, total_blocks = 0;
    int k = 0;
    for (const host_file& f : files) {
        const std::string host = "f" + std::to_string(k++) + ".bin";
        write_content(dir + "/" + host, f.size);
        command += std::string(" -T ") + f.type + " -f '" + f.name + "' -w " + host;
        expected += stored_line(f.name, f.type, static_cast<unsigned>(f.size), rounded_blocks(f.size));
        total_length += static_cast<unsigned>(f.size);
        total_blocks += rounded_blocks(f.size);
    }
    ASSERT_EQ(run_shell(command + " disk.d64 >/dev/null"), 0) << command;
    ASSERT_EQ(read_file(dir + "/disk.d64").size(), 174848u);
    expect_listing(dir, "disk.d64",
                   header + expected + rule + totals(10, total_length, total_blocks, " D64   "));
}

// cbmconvert takes the name and type from a host file named name.type.
std::string native_name(const host_file& f) {
    std::string type = f.type;
    for (char& c : type) c = static_cast<char>(c - 'A' + 'a');
    std::string name = f.name;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name + "." + type;
}

TEST(Interop, LynxArchiveMadeByCbmconvert) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    std::string command = "cd '" + dir + "' && cbmconvert -v0 -n -L archive.lnx";
    std::string expected;
    unsigned total_length = 0, total_blocks = 0;
    for (const host_file& f : files) {
        write_content(dir + "/" + native_name(f), f.size);
        command += " '" + native_name(f) + "'";
        expected += stored_line(f.name, f.type, static_cast<unsigned>(f.size), rounded_blocks(f.size));
        total_length += static_cast<unsigned>(f.size);
        total_blocks += rounded_blocks(f.size);
    }
    ASSERT_EQ(run_shell(command + " >/dev/null 2>&1"), 0) << command;
    expect_listing(dir, "archive.lnx",
                   header + expected + rule + totals(10, total_length, total_blocks, "Lynx   "));
}

TEST(Interop, Pc64ContainersMadeByCbmconvert) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    for (const host_file& f : files) {
        // A container shorter than the 32-byte probe is not recognised.
        if (f.size < 32 - 26) continue;
        const std::string host = native_name(f);
        write_content(dir + "/" + host, f.size);
        ASSERT_EQ(run_shell("cd '" + dir + "' && cbmconvert -v0 -n -P '" + host + "' >/dev/null 2>&1"),
                  0);
        // The container is named after the file, with the type letter and 00.
        std::string container = host.substr(0, host.size() - 3);
        for (char& c : container) {
            if (c == ' ') c = '_';
        }
        container += std::string(1, static_cast<char>(f.type[0] - 'A' + 'a')) + "00";
        const unsigned blocks = static_cast<unsigned>(f.size / 254 + 1);
        char kind[8];
        snprintf(kind, sizeof kind, " %c00   ", f.type[0]);
        expect_listing(dir, container,
                       header + stored_line(f.name, f.type, static_cast<unsigned>(f.size), blocks) + rule +
                           totals(1, static_cast<unsigned>(f.size), blocks, kind),
                       false);
    }
}

// Four files of 1000 bytes: cbmconvert writes the last entry's last-block
// line too, and a spare directory block in front of the data.
TEST(Interop, LynxArchiveMadeByCbmconvertCutShort) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    const char* const names[] = {"FIRST", "SECOND", "THIRD", "LAST"};
    std::string command = "cd '" + dir + "' && cbmconvert -v0 -n -L archive.lnx";
    std::string lines;
    for (const char* name : names) {
        const host_file f{name, "PRG", 1000};
        write_content(dir + "/" + native_name(f), f.size);
        command += " '" + native_name(f) + "'";
        lines += stored_line(name, "PRG", 1000, 4);
    }
    ASSERT_EQ(run_shell(command + " >/dev/null 2>&1"), 0) << command;
    const bytes whole = read_file(dir + "/archive.lnx");
    const std::string text(whole.begin(), whole.end());
    expect_listing(dir, "archive.lnx", header + lines + rule + totals(4, 4000, 16, "Lynx   "));

    // The last entry's four lines: name, blocks, type, last block.
    const size_t name_at = text.find("LAST\xa0");
    ASSERT_NE(name_at, std::string::npos);
    size_t line_end[4];
    for (size_t i = 0, from = name_at; i < 4; from = line_end[i++] + 1) {
        line_end[i] = text.find('\r', from);
        ASSERT_NE(line_end[i], std::string::npos);
    }
    const std::string three = lines.substr(0, lines.rfind("LAST"));
    const std::string measured_empty = three + stored_line("LAST", "PRG", 0, 4) + rule +
                                       "*total     4              3000    13  Lynx      -23%    16\n";
    const struct {
        const char* what;
        size_t size;
        std::string body;
        std::string err;
        int status;
    } cuts[] = {
        // The last length comes from its own line, whatever data is missing.
        {"inside the last file's data", whole.size() - 500, header + lines + rule +
                                                            totals(4, 4000, 16, "Lynx   "),
         "", 0},
        // Without the line the length is measured, and the file is too short.
        {"behind the last type line", line_end[2] + 1, header + measured_empty,
         "lumbo: Unexpected end of file\n", 2},
        {"inside the last block line", line_end[3] - 2, header + measured_empty,
         "lumbo: Unexpected end of file\n", 2},
        {"inside the last name", name_at + 2,
         header + three + rule + totals(3, 3000, 12, "Lynx   "),
         "lumbo: Unexpected end of file\n", 2},
    };
    for (const auto& cut : cuts) {
        write_file(dir + "/cut.lnx", bytes(whole.begin(), whole.begin() + static_cast<long>(cut.size)));
        const run_result r = run_lumbo({"cut.lnx"}, dir);
        EXPECT_EQ(r.out, "Archive: cut.lnx\n" + cut.body) << cut.what;
        EXPECT_EQ(r.err, cut.err) << cut.what;
        EXPECT_EQ(r.status, cut.status) << cut.what;
    }
}

// The name (cut at its padding) and the length of a PC64 container's file.
std::pair<std::string, size_t> container_file(const std::string& path) {
    const bytes b = read_file(path);
    if (b.size() < 26) return {"", 0};
    std::string name;
    for (size_t i = 8; i < 24 && b[i] != 0 && b[i] != 0xA0; ++i) name += static_cast<char>(b[i]);
    return {name, b.size() - 26};
}

// cbmconvert cannot write an Arkive, so the test builds one from known files,
// lists it, and has cbmconvert extract it into PC64 containers, whose headers
// and sizes tell the names and lengths it read. The REL file comes last:
// cbmconvert loses its place in the archive behind one.
TEST(Interop, ArkiveExtractedByCbmconvert) {
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::vector<ark_file> ark_files = {
        {"ONE BYTE", 0x82, 1},  {"LOADER", 0x82, 607}, {"GAME", 0x82, 20000},
        {"NOTES", 0x81, 254},   {"DATA", 0x83, 255},   {"LEVEL 1", 0x82, 508},
        {"SCRATCH", 0x80, 509}, {"HISCORE", 0x81, 60}, {"RECORDS", 0x84, 1000},
    };
    const char* const types[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    const std::string dir = scratch_dir();
    write_file(dir + "/archive.ark", make_ark(ark_files));
    std::string lines;
    unsigned total_length = 0, total_blocks = 0;
    std::vector<std::pair<std::string, size_t>> expected;
    for (const ark_file& f : ark_files) {
        lines += stored_line(f.name, types[f.type & 7], static_cast<unsigned>(f.length),
                             ark_blocks(f));
        total_length += static_cast<unsigned>(f.length);
        total_blocks += ark_blocks(f);
        expected.emplace_back(f.name, f.length);
    }
    expect_listing(dir, "archive.ark",
                   header + lines + rule +
                       totals(static_cast<unsigned>(ark_files.size()), total_length, total_blocks,
                              " ARK   "));

    const std::string out = dir + "/extracted";
    std::filesystem::create_directory(out);
    ASSERT_EQ(run_shell("cd '" + out + "' && cbmconvert -v0 -P -k ../archive.ark >/dev/null 2>&1"), 0);
    std::vector<std::pair<std::string, size_t>> extracted;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        extracted.push_back(container_file(entry.path().string()));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(extracted.begin(), extracted.end());
    EXPECT_EQ(extracted, expected);
}

}  // namespace
