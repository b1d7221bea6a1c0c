// TAP files against an independent reading: the headers that
// tests/tap_headers.py decodes on its own (from the pulses' letters, by a
// regular expression), and the version that `file` reads, for the tapes
// written here and for the real tapes beside the repository. Each test is
// skipped when its tool or the sample files are not there.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "tap_fixtures.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* tool) {
    return run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

std::string text_of(const std::string& path) {
    const bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

std::string field(const std::string& line, const std::string& key) {
    const std::regex pattern("\"" + key + "\": (\"([^\"]*)\"|[-0-9a-z]+)");
    std::smatch m;
    if (!std::regex_search(line, m, pattern)) return "<none>";
    return m[2].matched ? m[2].str() : m[1].str();
}

// A header as both readings give it: offset, type, start, end, name bytes.
std::vector<std::string> decoded_headers(const std::string& dir, const std::string& tape) {
    const std::string out = dir + "/decoded";
    const int status = run_shell("python3 '" LUMBO_SOURCE_ROOT "/tests/tap_headers.py' '" + tape +
                                 "' > '" + out + "'");
    EXPECT_EQ(status, 0) << tape;
    std::vector<std::string> lines;
    std::istringstream text(text_of(out));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

struct lumbo_reading {
    std::vector<std::string> headers;  // as tap_headers.py prints them
    std::string version;               // of the summary
    int status;
    std::string err;
};

lumbo_reading lumbo_headers(const std::string& dir, const std::string& tape) {
    const run_result r = run_lumbo({"--json", tape}, dir);
    lumbo_reading reading{{}, "", r.status, r.err};
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) {
        if (field(line, "entry") == "<none>") {
            reading.version = field(line, "version");
            continue;
        }
        // The type number is not shown; the type name tells program (1 or
        // 3) from data file (4).
        reading.headers.push_back(field(line, "offset") + " " + field(line, "type") + " " +
                                  field(line, "start") + " " + field(line, "end") + " " +
                                  field(line, "raw_name"));
    }
    return reading;
}

// tap_headers.py's lines with the type number as lumbo names it, and the
// name bytes as lumbo keeps them (up to a zero byte).
std::vector<std::string> as_listed(const std::vector<std::string>& decoded) {
    std::vector<std::string> lines;
    const std::regex line("([0-9]+) ([0-9]+) ([0-9]+) ([0-9]+) ([0-9a-f]+)");
    for (const std::string& d : decoded) {
        std::smatch m;
        if (!std::regex_match(d, m, line)) {
            lines.push_back("unreadable: " + d);
            continue;
        }
        std::string name = m[5].str();
        for (size_t i = 0; i + 1 < name.size(); i += 2) {
            if (name.compare(i, 2, "00") == 0) {
                name.resize(i);
                break;
            }
        }
        lines.push_back(m[1].str() + " " + (m[2].str() == "4" ? "SEQ" : "PRG") + " " + m[3].str() +
                        " " + m[4].str() + " " + name);
    }
    return lines;
}

// The version `file` reads in a TAP's header, or "" when it does not know it.
// Its answer goes to a scratch folder, never beside the tape.
std::string file_version(const std::string& tape) {
    char out[] = "/tmp/lumbo-file-XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) return "";
    close(fd);
    run_shell("file -b '" + tape + "' > '" + out + "'");
    std::smatch m;
    const std::string text = text_of(out);
    fs::remove(out);
    const std::regex version("Raw Tape File \\(\\.tap\\), Version:([0-9]+)");
    return std::regex_search(text, m, version) ? m[1].str() : "";
}

std::vector<std::string> real_tapes() {
    std::vector<std::string> paths;
    std::error_code error;
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(LUMBO_CORPUS_NEW) / "tap", error)) {
        if (e.path().extension() == ".tap") paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

void expect_agreement(const std::string& dir, const std::string& tape, size_t least_headers) {
    const std::vector<std::string> theirs = as_listed(decoded_headers(dir, tape));
    const lumbo_reading ours = lumbo_headers(dir, tape);
    EXPECT_EQ(ours.headers, theirs) << tape;
    EXPECT_GE(ours.headers.size(), least_headers) << tape;
    EXPECT_EQ(ours.status, 0) << tape;
    EXPECT_EQ(ours.err, "") << tape;
}

TEST(TapInterop, IndependentDecodingOfWrittenTapes) {
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string dir = scratch_dir();
    for (uint8_t version : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(version));
        tape_writer w;
        w.version = version;
        w.jitter = 6;
        w.exact_every = version ? 13 : 0;
        w.pilot(2000);
        w.pair(rom_header(3, 0x0801, 0x0A00, "FIRST"));
        w.pair(program_data(0x1FF));
        // A damaged first copy: the repeat is used.
        w.pair(rom_header(1, 0x1000, 0x1010, "REPEATED"), copy_damage::checksum);
        w.pair(program_data(0x10));
        w.pair(rom_header(4, 0x033C, 0x03FC, "DATA"));
        bytes block = program_data(192);
        block[0] = 2;
        w.pair(block);
        w.turbo(3000);
        w.pair(rom_header(3, 0x02A7, 0x0304, "\x93\x05LOADER"));
        w.turbo(30000);
        write_file(dir + "/w.tap", w.tap());
        expect_agreement(dir, dir + "/w.tap", 4);
        if (have("file")) {
            EXPECT_EQ(file_version(dir + "/w.tap"), std::to_string(version));
            EXPECT_EQ(lumbo_headers(dir, dir + "/w.tap").version,
                      version ? std::to_string(version) : "null");
        }
    }
}

TEST(TapCorpus, RealTapesAsTheIndependentDecodingAndFileReadThem) {
    const std::vector<std::string> tapes = real_tapes();
    if (tapes.empty()) GTEST_SKIP() << "no sample files at " LUMBO_CORPUS_NEW;
    if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
    const std::string dir = scratch_dir();
    for (const std::string& tape : tapes) {
        expect_agreement(dir, tape, 1);
        if (have("file")) {
            const std::string version = file_version(tape);
            EXPECT_NE(version, "") << tape;
            const std::string ours = lumbo_headers(dir, tape).version;
            EXPECT_EQ(ours == "null" ? "0" : ours, version) << tape;
        }
    }
}

// The real datasette recording holds one program, H, at $0801-$080C.
TEST(TapCorpus, RecordingOfPrintH) {
    const std::string tape = std::string(LUMBO_CORPUS_NEW) + "/tap/print_h.tap";
    if (!fs::exists(tape)) GTEST_SKIP() << "no sample file at " << tape;
    const std::string dir = scratch_dir();
    const run_result r = run_lumbo({"--json", tape}, dir);
    std::istringstream text(r.out);
    std::vector<std::string> entries;
    for (std::string line; std::getline(text, line);) {
        if (field(line, "entry") == "<none>") continue;
        entries.push_back(field(line, "name") + " " + field(line, "type") + " " +
                          field(line, "start") + " " + field(line, "end") + " " +
                          field(line, "length"));
    }
    EXPECT_EQ(entries, std::vector<std::string>{"H PRG 2049 2060 13"});
    EXPECT_EQ(r.status, 0);
}

}  // namespace
