// Files written by independent tools: D64 images made by cc1541, Lynx
// archives and PC64 containers made by cbmconvert. lumbo must list exactly
// the names, types, lengths and block counts that the tools wrote. Each test
// is skipped when its tool is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

}  // namespace
