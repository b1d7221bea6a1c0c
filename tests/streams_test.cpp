// Inputs that cannot be read by offsets (pipes, FIFOs, character devices,
// process substitution) list like regular files, are copied only when they
// could be listed, and never without a bound; a Lynx directory without line
// ends is not read to its end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fixtures.h"
#include "support.h"

namespace {

class Streams : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        write_file(dir + "/a.t64", make_t64({{"FIRST", 1, 0x0801, 0x1000}}));
        plain = run_lumbo({"a.t64"}, dir);
        ASSERT_EQ(plain.status, 0);
    }
    // Runs a shell command in the scratch folder; its stdout, stderr, status.
    run_result shell(const std::string& command) {
        run_result r;
        r.status = run_shell("cd '" + dir + "' && " + command + " > out.txt 2> err.txt");
        const bytes out = read_file(dir + "/out.txt");
        const bytes err = read_file(dir + "/err.txt");
        r.out.assign(out.begin(), out.end());
        r.err.assign(err.begin(), err.end());
        return r;
    }
    std::string dir;
    run_result plain;
    const std::string lumbo = "'" LUMBO_BINARY "'";
};

std::string body(const std::string& listing) {
    return listing.substr(listing.find('\n'));
}

TEST_F(Streams, NamedStreamsListLikeRegularFiles) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const std::string cases[] = {
        "{ cat a.t64 > fifo & } ; " + lumbo + " fifo",
        lumbo + " /dev/stdin < a.t64",
        "cat a.t64 | " + lumbo + " /dev/stdin",
        "bash -c \"" + lumbo + " <(cat a.t64)\"",
    };
    for (const std::string& c : cases) {
        const run_result r = shell(c);
        EXPECT_EQ(r.status, 0) << c << "\n" << r.err;
        EXPECT_EQ(body(r.out), body(plain.out)) << c;
        EXPECT_EQ(r.err, "") << c;
    }
}

TEST_F(Streams, EndlessStreamOfNoKnownKindIsNotCopied) {
    // Without the bound this fills the disk; of no known kind, nothing is kept.
    const run_result r = shell("timeout 20 sh -c 'cat /dev/zero | " + lumbo + " -'");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(shell("timeout 20 " + lumbo + " /dev/zero").status, 3);
}

TEST_F(Streams, KnownKindIsCopiedUpToItsBound) {
    const run_result r =
        shell("timeout 60 sh -c '(cat a.t64; head -c 270000000 /dev/zero) | " + lumbo + " -'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lumbo: -: input too large to list (over 256 MiB)\n");
    EXPECT_EQ(r.out, "\n");
}

TEST_F(Streams, LynxDirectoryWithoutLineEnds) {
    // A gigabyte of no CR after the signature: damaged, and told at once.
    const std::string sparse = dir + "/sparse.lnx";
    write_file(sparse, " 1   LYNX IX  BY ME");
    ASSERT_EQ(truncate(sparse.c_str(), 1L << 30), 0);
    const run_result r = run_lumbo({"sparse.lnx"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "lumbo: Damaged Lynx directory\n");
    // A line just under the limit is still read.
    write_file(dir + "/long.lnx", " 1   LYNX IX  " + std::string(60000, 'x') + "\r 0 \r");
    EXPECT_EQ(run_lumbo({"long.lnx"}, dir).status, 0);
}

TEST_F(Streams, ClosedStandardDescriptors) {
    // Closed standard input: "-" is an empty file, and nothing is closed twice.
    run_result r = shell(lumbo + " - a.t64 <&-");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_NE(r.out.find("Archive: a.t64\n"), std::string::npos);
    // Closed standard output: no file lumbo opens takes its place, so the
    // listing is not written into its input; the write fails as it should.
    const bytes before = read_file(dir + "/a.t64");
    const int status =
        run_shell("cd '" + dir + "' && cat a.t64 | " + lumbo + " - a.t64 2> err.txt >&-");
    EXPECT_EQ(status, 2);
    const bytes err = read_file(dir + "/err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "lumbo: write error: Bad file descriptor\n");
    EXPECT_EQ(read_file(dir + "/a.t64"), before);
}

// A stream whose read fails is told under its name, with its Archive line,
// as any read failure is (a namespace file reads as EINVAL on Linux).
TEST(StreamReads, FailedReadIsToldUnderTheFilesName) {
    const std::string path = "/proc/self/ns/ipc";
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << path;
    const run_result r = run_lumbo({path, "--json"}, scratch_dir());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("{\"archive\": \"" + path + "\", \"format\": null"), std::string::npos)
        << r.out;
    const run_result table = run_lumbo({path}, scratch_dir());
    EXPECT_EQ(table.out, "Archive: " + path + "\n");
    EXPECT_EQ(table.err.rfind("lumbo: ", 0), 0u) << table.err;
    EXPECT_EQ(table.status, 2);
}

}  // namespace
