// GEOS Convert files as cbmconvert writes them out of the real GEOS disks
// beside the repository: each lists as its file does on its disk, and as
// cbmconvert reads it back onto a disk of its own. Skipped when cbmconvert
// or the sample files are not there.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "peer_listing.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The disk images of the sample folders.
std::vector<fs::path> sample_disks() {
    std::vector<fs::path> disks;
    for (const fs::path& folder : {fs::path(LUMBO_CORPUS_NEW) / "d64", fs::path(LUMBO_CORPUS) / "d64",
                                  fs::path(LUMBO_CORPUS) / "d71", fs::path(LUMBO_CORPUS) / "d81"}) {
        std::error_code error;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
            if (e.is_regular_file()) disks.push_back(e.path());
        }
    }
    return disks;
}

bool is_convert_file(const bytes& data) {
    static const char* const signatures[] = {"PRG formatted GEOS file V1.0",
                                             "SEQ formatted GEOS file V1.0"};
    const size_t at = 0x1E;
    for (const char* s : signatures) {
        if (data.size() >= at + strlen(s) && memcmp(data.data() + at, s, strlen(s)) == 0) return true;
    }
    return false;
}

const shown_entry* named(const std::vector<shown_entry>& entries, const std::string& name) {
    for (const shown_entry& e : entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

}  // namespace

TEST(GeosConvertInterop, FilesCbmconvertWritesListAsOnTheirDisks) {
    const std::vector<fs::path> disks = sample_disks();
    if (disks.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS_NEW;
    if (!have("cbmconvert")) GTEST_SKIP() << "cbmconvert is not installed";
    const std::string dir = scratch_dir();
    size_t converts = 0, vlir = 0, read_back = 0;
    for (const fs::path& disk : disks) {
        SCOPED_TRACE(disk.string());
        const std::vector<shown_entry> on_disk = table_entries(run_lumbo({disk.string()}, dir).out);
        const std::string out = dir + "/extracted";
        fs::remove_all(out);
        fs::create_directories(out);
        // cbmconvert names a Convert file as it names any file it writes,
        // .prg here: only its signature tells it.
        run_shell("cd '" + out + "' && cbmconvert -N -d '" + disk.string() + "' > /dev/null 2>&1");
        for (const fs::directory_entry& e : fs::directory_iterator(out)) {
            const bytes data = read_file(e.path().string());
            if (!is_convert_file(data)) continue;
            ++converts;
            SCOPED_TRACE(e.path().filename().string());
            const run_result ours = run_lumbo({e.path().string()}, dir);
            EXPECT_EQ(ours.status, 0) << ours.err;
            EXPECT_NE(ours.out.find("   CVT "), std::string::npos) << ours.out;
            const std::vector<shown_entry> listed = table_entries(ours.out);
            ASSERT_EQ(listed.size(), 1u) << ours.out;
            const shown_entry* original = named(on_disk, listed[0].name);
            ASSERT_NE(original, nullptr) << listed[0].name;
            EXPECT_EQ(listed[0].type, original->type);
            EXPECT_EQ(listed[0].length, original->length);
            EXPECT_EQ(listed[0].blocks, original->blocks);
            if (run_lumbo({"--json", e.path().string()}, dir).out.find("\"vlir\": true") !=
                std::string::npos) {
                ++vlir;
            }
            // cbmconvert reads the file back onto a disk of its own; it
            // cuts a record longer than its one-byte block count, and says
            // so: such a file is as long as on the disk it came from.
            const std::string back = dir + "/back.d64";
            fs::remove(back);
            const std::string copy = dir + "/back.cvt";
            write_file(copy, data);
            const std::string log = dir + "/back.log";
            run_shell("cbmconvert -v2 -n -D4 '" + back + "' '" + copy + "' > '" + log + "' 2>&1");
            const bytes said = read_file(log);
            if (std::string(said.begin(), said.end()).find("extraneous") != std::string::npos) continue;
            const std::vector<shown_entry> theirs = table_entries(run_lumbo({back}, dir).out);
            ASSERT_EQ(theirs.size(), 1u);
            EXPECT_EQ(listed[0].length, theirs[0].length);
            EXPECT_EQ(listed[0].blocks, theirs[0].blocks);
            ++read_back;
        }
    }
    if (converts == 0) GTEST_SKIP() << "no GEOS file on the sample disks";
    EXPECT_GT(vlir, 0u);
    EXPECT_GT(read_back, 0u);
}
