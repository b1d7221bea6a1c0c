// Loose program files as `file` tells them: the machine whose BASIC start
// the load address is, and the address of the SYS its first line begins
// with, for the examples, the samples beside the repository and the
// programs cbmconvert writes out of the sample disks. Skipped without
// `file`.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "peer_listing.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> programs_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, error)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".prg" || ext == ".PRG")) found.push_back(e.path());
    }
    return found;
}

std::string json_value(const std::string& out, const std::string& key) {
    const std::regex value("\"" + key + "\": ([0-9a-z]+)");
    std::smatch m;
    return std::regex_search(out, m, value) ? m[1].str() : std::string();
}

}  // namespace

TEST(LooseFileInterop, StartAndSysAsFileTellsThem) {
    if (!have("file")) GTEST_SKIP() << "file is not installed";
    const std::string dir = scratch_dir();
    std::vector<fs::path> programs = programs_in(fs::path(LUMBO_SOURCE_ROOT) / "examples");
    for (const fs::path& p : programs_in(LUMBO_CORPUS)) programs.push_back(p);
    // The plain programs of the sample disks, as cbmconvert writes them.
    if (have("cbmconvert")) {
        std::error_code error;
        for (const fs::directory_entry& e :
             fs::directory_iterator(fs::path(LUMBO_CORPUS_NEW) / "d64", error)) {
            const std::string out = dir + "/" + e.path().stem().string();
            fs::create_directories(out);
            run_shell("cd '" + out + "' && cbmconvert -N -d '" + e.path().string() + "' >/dev/null 2>&1");
            for (const fs::path& p : programs_in(out)) programs.push_back(p);
        }
    }
    const std::regex said("^Commodore (C64|C128|C16/VIC-20/Plus4) (BASIC )?program.*");
    const std::regex sys(".*token \\(0x9e\\) SYS ([0-9]+).*");
    size_t told = 0, with_sys = 0;
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.string());
        const std::string answer = dir + "/file.out";
        run_shell("file -b '" + program.string() + "' > '" + answer + "'");
        const bytes raw = read_file(answer);
        std::string line(raw.begin(), raw.end());
        while (!line.empty() && line.back() == '\n') line.pop_back();
        const run_result r = run_lumbo({"--json", program.string()}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // A GEOS Convert file is listed as one; `file` does not know it.
        if (r.out.find("\"format\": \"prg\"") == std::string::npos) continue;
        std::smatch m;
        if (!std::regex_match(line, m, said)) continue;
        ++told;
        const std::string machine = m[1];
        const char* start = machine == "C64" ? "2049" : machine == "C128" ? "7169" : "4097";
        EXPECT_EQ(json_value(r.out, "start"), start) << line;
        if (std::regex_match(line, m, sys)) {
            ++with_sys;
            EXPECT_EQ(json_value(r.out, "sys"), m[1].str()) << line;
        }
    }
    EXPECT_GT(told, 0u);
    EXPECT_GT(with_sys, 0u);
}
