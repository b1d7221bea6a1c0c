// Wrapped files and Zipcode sets made by independent tools: a disk made by
// cc1541 packed by zip, 7z, tar and the compressors lists as the bare disk;
// a Zipcode set lists as the disk that zip2disk rebuilds from it. Each test
// is skipped when its tools are not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
    return run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

std::string without_archive_lines(const std::string& listing) {
    std::istringstream in(listing);
    std::string kept, line;
    while (std::getline(in, line)) {
        if (line.rfind("Archive: ", 0) != 0) kept += line + "\n";
    }
    return kept;
}

// A disk of a few files of several sizes, made by cc1541.
void make_disk(const std::string& dir, const std::string& name) {
    std::string command = "cd '" + dir + "' && cc1541 -q -n 'WRAPPED' -i 'W1'";
    const size_t sizes[] = {1, 300, 5000, 20000, 254};
    for (size_t i = 0; i < 5; ++i) {
        bytes content(sizes[i]);
        for (size_t k = 0; k < content.size(); ++k) content[k] = static_cast<uint8_t>(k * 13 + i);
        const std::string host = "h" + std::to_string(i);
        write_file(dir + "/" + host, content);
        command += " -f 'FILE " + std::to_string(i) + "' -w " + host;
    }
    ASSERT_EQ(run_shell(command + " '" + name + "' >/dev/null"), 0) << command;
}

TEST(WrapInterop, PackedByOtherToolsListsAsTheBareDisk) {
    if (!have("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
    const std::string dir = scratch_dir();
    make_disk(dir, "disk.d64");
    const run_result bare = run_lumbo({"disk.d64"}, dir);
    ASSERT_EQ(bare.status, 0);
    const struct {
        const char* tool;  // besides tar for the tar files
        const char* command;
        const char* file;
        const char* listed_as;
    } cases[] = {
        {"zip", "zip -q -9 disk.zip disk.d64", "disk.zip", "disk.zip:disk.d64"},
        {"7z", "7z a -bd -y disk.7z disk.d64 >/dev/null", "disk.7z", "disk.7z:disk.d64"},
        {"gzip", "tar czf disk.tgz disk.d64", "disk.tgz", "disk.tgz:disk.d64"},
        {"bzip2", "tar cjf disk.tar.bz2 disk.d64", "disk.tar.bz2", "disk.tar.bz2:disk.d64"},
        {"xz", "tar cJf disk.tar.xz disk.d64", "disk.tar.xz", "disk.tar.xz:disk.d64"},
        {"gzip", "gzip -9 -c disk.d64 > disk.d64.gz", "disk.d64.gz", "disk.d64.gz"},
        // VICE's name for a gzipped disk image.
        {"gzip", "gzip -c disk.d64 > disk.d6z", "disk.d6z", "disk.d6z"},
        {"bzip2", "bzip2 -c disk.d64 > disk.d64.bz2", "disk.d64.bz2", "disk.d64.bz2"},
        {"xz", "xz -c disk.d64 > disk.d64.xz", "disk.d64.xz", "disk.d64.xz"},
        {"zstd", "zstd -q -c disk.d64 > disk.d64.zst", "disk.d64.zst", "disk.d64.zst"},
        {"lz4", "lz4 -q -c disk.d64 > disk.d64.lz4", "disk.d64.lz4", "disk.d64.lz4"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        const bool tar = std::string(c.command).rfind("tar ", 0) == 0;
        if (!have(c.tool) || (tar && !have("tar"))) continue;
        SCOPED_TRACE(c.command);
        ASSERT_EQ(run_shell("cd '" + dir + "' && " + c.command), 0);
        const run_result r = run_lumbo({c.file}, dir);
        EXPECT_EQ(r.out, std::string("Archive: ") + c.listed_as + "\n" +
                             without_archive_lines(bare.out));
        EXPECT_EQ(r.err, bare.err);
        EXPECT_EQ(r.status, 0);
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "none of the packing tools is installed";
}

// The listing of each part of the set in `dir` against the listing of the
// disk zip2disk rebuilt from it.
void expect_set_lists_as(const std::string& dir, const std::string& set,
                         const std::string& rebuilt) {
    const run_result disk = run_lumbo({rebuilt}, fs::path(rebuilt).parent_path().string());
    ASSERT_EQ(disk.status, 0) << disk.err;
    for (char k = '1'; k <= '4'; ++k) {
        const std::string part = dir + "/" + std::string(1, k) + "!" + set;
        SCOPED_TRACE(part);
        const run_result r = run_lumbo({part}, fs::path(rebuilt).parent_path().string());
        EXPECT_EQ(r.out, "Archive: " + part + "\n" + without_archive_lines(disk.out));
        EXPECT_EQ(r.err, disk.err);
        EXPECT_EQ(r.status, 0);
    }
}

TEST(WrapInterop, ZipcodeSetListsAsTheDiskZip2diskRebuilds) {
    if (!have("zip2disk")) GTEST_SKIP() << "zip2disk (cbmconvert) is not installed";
    const std::string dir = scratch_dir();
    int sets = 0;
    if (have("cc1541") && have("disk2zip")) {
        make_disk(dir, "made.d64");
        ASSERT_EQ(run_shell("cd '" + dir + "' && disk2zip -i 5731 made.d64 made >/dev/null"), 0);
        ASSERT_EQ(run_shell("cd '" + dir + "' && zip2disk made back.d64 >/dev/null"), 0);
        expect_set_lists_as(dir, "made", dir + "/back.d64");
        ++sets;
    }
    // The sample corpus's set, when it is at hand.
    const fs::path corpus = fs::path(LUMBO_SOURCE_ROOT) / ".." / "shared" / "corpus" / "zipcode";
    if (fs::exists(corpus / "1!comic")) {
        ASSERT_EQ(run_shell("cd '" + corpus.string() + "' && zip2disk comic '" + dir +
                            "/comic.d64' >/dev/null"),
                  0);
        expect_set_lists_as(corpus.string(), "comic", dir + "/comic.d64");
        ++sets;
    }
    if (sets == 0) GTEST_SKIP() << "no Zipcode set to compare: cc1541 or disk2zip is missing";
}

}  // namespace
