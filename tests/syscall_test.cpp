// The readers jump through a file without a system call per jump: a disk
// image's block chains and an archive's member headers are served from the
// input cache. Counted with strace, when it is installed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "support.h"

namespace {

struct call_counts {
    long reads = 0;  // read and pread64
    long seeks = 0;
    long writes = 0;
};

// Runs lumbo on `file` under strace -c and returns its read, lseek and write
// counts.
call_counts count_calls_raw(const std::string& dir, const std::string& file) {
    const std::string report = dir + "/strace.txt";
    // Leak checking cannot run under strace; it has its own run elsewhere.
    const int status = run_shell("cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 strace -c -o strace.txt '" LUMBO_BINARY
                                 "' " + file + " > /dev/null");
    EXPECT_EQ(status, 0);
    call_counts counts;
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.size() < 5) continue;
        if (f.back() == "read" || f.back() == "pread64") counts.reads += std::stol(f[3]);
        if (f.back() == "lseek") counts.seeks = std::stol(f[3]);
        if (f.back() == "write") counts.writes = std::stol(f[3]);
    }
    return counts;
}

// The calls for `file` beyond those for listing a one-entry file: what the
// program needs to start (more under a sanitizer) is not the reader's.
call_counts count_calls(const std::string& dir, const std::string& file) {
    bytes tiny;
    put_text(tiny, std::string("C64File", 7));
    tiny.resize(40, 0);
    write_file(dir + "/tiny.p00", tiny);
    const call_counts base = count_calls_raw(dir, "tiny.p00");
    call_counts counts = count_calls_raw(dir, file);
    counts.reads -= base.reads;
    counts.seeks -= base.seeks;
    counts.writes -= base.writes;
    return counts;
}

// The calls a run makes on each of `files` by its descriptor, counted from
// strace's trace of the run (the descriptor's path shown with -y).
struct file_calls {
    long reads = 0;  // read and pread64
    long seeks = 0;
    long stats = 0;
};

std::vector<file_calls> calls_per_file(const std::string& dir, const std::string& args,
                                       const std::vector<std::string>& files) {
    const int status = run_shell("cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -y -o trace.txt "
                                 "-e trace=read,pread64,lseek,fstat,newfstatat,statx '" LUMBO_BINARY "' " +
                                 args + " > /dev/null");
    EXPECT_EQ(status, 0);
    std::vector<file_calls> counts(files.size());
    std::ifstream in(dir + "/trace.txt");
    std::string line;
    while (std::getline(in, line)) {
        for (size_t i = 0; i < files.size(); ++i) {
            if (line.find("/" + files[i] + ">") == std::string::npos) continue;
            if (line.find("read(") != std::string::npos || line.find("pread64(") != std::string::npos) {
                ++counts[i].reads;
            } else if (line.find("lseek(") != std::string::npos) {
                ++counts[i].seeks;
            } else if (line.find("stat") != std::string::npos) {
                ++counts[i].stats;
            }
        }
    }
    return counts;
}

// How often the run of `args`, all its threads, calls `name`.
long calls_of(const std::string& dir, const std::string& args, const std::string& name) {
    const int status = run_shell("cd '" + dir + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -c -o counts.txt '" LUMBO_BINARY
                                 "' " + args + " > /dev/null");
    EXPECT_EQ(status, 0);
    std::ifstream in(dir + "/counts.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.size() >= 5 && f.back() == name) return std::stol(f[3]);
    }
    return 0;
}

class SystemCalls : public testing::Test {
protected:
    void SetUp() override {
        if (run_shell("command -v strace > /dev/null") != 0) GTEST_SKIP() << "strace not installed";
        dir = scratch_dir();
    }
    std::string dir;
};

TEST_F(SystemCalls, DiskChainWalkIsAFewReads) {
    // One file over every sector outside the directory track: 664 blocks.
    bytes d = d64_with_one_file("LONG", 664);
    std::vector<std::pair<int, int>> chain;
    for (int t = 1; t <= 35; ++t) {
        if (t == 18) continue;
        for (int s = 0; s < d64_sectors_on(t); ++s) chain.push_back({t, s});
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        d[d64_offset(chain[i].first, chain[i].second)] = static_cast<uint8_t>(chain[i + 1].first);
        d[d64_offset(chain[i].first, chain[i].second) + 1] = static_cast<uint8_t>(chain[i + 1].second);
    }
    d[d64_offset(chain.back().first, chain.back().second) + 1] = 255;
    write_file(dir + "/long.d64", d);

    const run_result r = run_lumbo({"long.d64"}, dir);
    ASSERT_NE(r.out.find("LONG              PRG   168656   664"), std::string::npos) << r.out;
    const call_counts counts = count_calls(dir, "long.d64");
    // 175 KB in 4 KB windows, each read about once: not one call per block.
    EXPECT_LT(counts.reads + counts.seeks, 70) << counts.reads << " reads, " << counts.seeks
                                               << " seeks for 664 blocks";
    // The run of its own reads the file: the count measures. (The difference
    // from the one-entry file can be 0 under a sanitizer, whose own start
    // reads vary from run to run.)
    EXPECT_GT(count_calls_raw(dir, "long.d64").reads, 0) << "no reads seen: the count is not measuring";
}

TEST_F(SystemCalls, EveryImageOfARunIsReadInAFewWholeWindows) {
    // Blocks over every track: the image is read whole, in its three windows,
    // whichever file of the run it is, and its size is taken once.
    bytes image = d64_with_one_file("LONG", 664);
    std::vector<std::pair<int, int>> chain;
    for (int t = 1; t <= 35; ++t) {
        if (t == 18) continue;
        for (int s = 0; s < d64_sectors_on(t); s += 4) chain.push_back({t, s});
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        image[d64_offset(chain[i].first, chain[i].second)] = static_cast<uint8_t>(chain[i + 1].first);
        image[d64_offset(chain[i].first, chain[i].second) + 1] = static_cast<uint8_t>(chain[i + 1].second);
    }
    image[d64_offset(chain.back().first, chain.back().second) + 1] = 255;
    const std::vector<std::string> files = {"a.d64", "b.d64", "c.d64"};
    for (const std::string& f : files) write_file(dir + "/" + f, image);

    const run_result r = run_lumbo({"--jobs=1", "a.d64", "b.d64", "c.d64"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<file_calls> counts = calls_per_file(dir, "--jobs=1 a.d64 b.d64 c.d64", files);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_GT(counts[i].reads, 0) << files[i] << ": no reads seen, the count is not measuring";
        EXPECT_LE(counts[i].reads, 3) << files[i];
        EXPECT_LE(counts[i].reads, counts[0].reads) << files[i] << " read more often than the first";
        EXPECT_EQ(counts[i].seeks, 0) << files[i];
        EXPECT_LE(counts[i].stats, 1) << files[i];
    }
}

TEST_F(SystemCalls, ArchiveWalkDoesNotSeekPerMember) {
    bytes a;
    const int members = 3000;
    for (int i = 0; i < members; ++i) {
        const std::string field = "M" + std::to_string(100000 + i) + std::string(1, '\0') + "P";
        bytes h;
        put_text(h, "-lh0-");
        put_le(h, 100, 4);
        put_le(h, 100, 4);
        put_le(h, 0, 4);
        h.push_back(0x20);
        h.push_back(0);
        h.push_back(static_cast<uint8_t>(field.size()));
        put_text(h, field);
        put_le(h, 0, 2);
        a.push_back(static_cast<uint8_t>(h.size()));
        a.push_back(0);
        a.insert(a.end(), h.begin(), h.end());
        a.resize(a.size() + 100, 0x55);
    }
    a.push_back(0);
    write_file(dir + "/many.lha", a);

    const run_result r = run_lumbo({"many.lha"}, dir);
    ASSERT_NE(r.out.find("*total  3000"), std::string::npos) << r.out.substr(0, 400);
    const call_counts counts = count_calls(dir, "many.lha");
    EXPECT_LT(counts.seeks, 10) << counts.seeks << " seeks for " << members << " members";
    EXPECT_LT(counts.reads, static_cast<long>(a.size() / 4096 + 20));
    // The run of its own reads the file: the count measures. (The difference
    // from the one-entry file can be 0 under a sanitizer, whose own start
    // reads vary from run to run.)
    EXPECT_GT(count_calls_raw(dir, "many.lha").reads, 0) << "no reads seen: the count is not measuring";
    // Into a file, the listing goes out in large writes, not a line at a time.
    EXPECT_GT(counts.writes, 0);
    EXPECT_LE(counts.writes, static_cast<long>(r.out.size() / 4096 + 1))
        << counts.writes << " writes for " << r.out.size() << " bytes";
}

TEST_F(SystemCalls, WalkHandsItsFilesOverInBatches) {
    // More files than the walk runs ahead by, so that it waits for the
    // listing: a wake-up per file would be a few futex calls per file,
    // batches take far fewer.
    const int files = 3000;
    bytes tiny;
    put_text(tiny, std::string("C64File", 7));
    tiny.resize(40, 0);
    for (int f = 0; f < 10; ++f) {
        const std::string sub = dir + "/tree/set" + std::to_string(f);
        ASSERT_EQ(run_shell("mkdir -p '" + sub + "'"), 0);
        for (int i = 0; i < files / 10; ++i) write_file(sub + "/f" + std::to_string(1000 + i) + ".p00", tiny);
    }
    const run_result r = run_lumbo({"--recursive", "--jobs=1", "tree"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("tree/set9/f1299.p00"), std::string::npos) << r.out.substr(0, 400);
    const long futex = calls_of(dir, "--recursive --jobs=1 tree", "futex");
    EXPECT_LT(futex, files / 4) << futex << " futex calls for " << files << " files";
    // The same listing whatever the number of workers that take batches.
    EXPECT_EQ(run_lumbo({"--recursive", "--jobs=8", "tree"}, dir).out, r.out);
}

}  // namespace
