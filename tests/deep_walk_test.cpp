// The walk reaches every entry through its folder's open descriptor: a chain
// of folders far past the longest path the system takes is listed whole,
// Zipcode siblings at its bottom too; a folder past the descriptors the run
// may open is told with its error and the rest is listed; a wide tree keeps
// few folders open while the walk runs ahead.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>

#include "fixtures.h"
#include "support.h"
#include "wrap_fixtures.h"
#include "zipcode_fixtures.h"

namespace {

const std::string link_name(9, 'd');

bytes tape(const std::string& name) {
    return make_t64({{name, 1, 0x0801, 0x0900}});
}

bool write_at(int folder, const std::string& name, const bytes& data) {
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    return close(fd) == 0 && written;
}

struct placed_file {
    int depth;
    std::string name;
    bytes data;
};

// Makes `top` in `dir` and a chain of `depth` folders below it, each named
// link_name, with the files at their depths; one folder open at a time.
bool make_chain(const std::string& dir, const std::string& top, int depth,
                const std::vector<placed_file>& files) {
    const std::string root = dir + "/" + top;
    if (mkdir(root.c_str(), 0700) != 0) return false;
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    for (int level = 0; level <= depth; ++level) {
        for (const placed_file& f : files) {
            if (f.depth == level && !write_at(fd, f.name, f.data)) {
                close(fd);
                return false;
            }
        }
        if (level == depth) break;
        const int inner = mkdirat(fd, link_name.c_str(), 0700) == 0
                              ? openat(fd, link_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        close(fd);
        if (inner < 0) return false;
        fd = inner;
    }
    close(fd);
    return true;
}

// The entries of an open folder, without "." and "..".
std::vector<std::string> entries_of(int fd) {
    std::vector<std::string> names;
    const int copy = dup(fd);
    DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!d) {
        if (copy >= 0) close(copy);
        return names;
    }
    while (const dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
    return names;
}

// Removes the tree `top` in `dir` through descriptors, one folder open at a
// time: a path into its depths is too long to be removed by.
bool remove_tree(const std::string& dir, const std::string& top) {
    int fd = open((dir + "/" + top).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::vector<std::string> below;  // the folders from `top` down to the one open
    for (int step = 0; fd >= 0 && step < 1000000; ++step) {
        std::string folder;
        for (const std::string& name : entries_of(fd)) {
            struct stat st;
            if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                folder = name;
            } else {
                unlinkat(fd, name.c_str(), 0);
            }
        }
        if (!folder.empty()) {
            const int inner = openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(fd);
            fd = inner;
            below.push_back(folder);
            continue;
        }
        if (below.empty()) {
            close(fd);
            return rmdir((dir + "/" + top).c_str()) == 0;
        }
        const int outer = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = outer;
        if (fd < 0 || unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0) break;
        below.pop_back();
    }
    if (fd >= 0) close(fd);
    return false;
}

// Runs lumbo in `dir` with at most `most` open files (the soft limit).
run_result run_with_open_limit(rlim_t most, const std::vector<std::string>& args,
                               const std::string& dir) {
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";
    std::vector<std::string> words = {LUMBO_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        struct rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        limit.rlim_cur = most;
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || chdir(dir.c_str()) != 0 || in < 0 ||
            out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    run_result r{std::string(), std::string(), -1};
    int raw = 0;
    if (pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    const bytes out = read_file(out_path);
    const bytes err = read_file(err_path);
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return r;
}

// Whether the soft limit of open files may be raised to `most`.
bool may_open(rlim_t most) {
    struct rlimit limit;
    return getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
           (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= most);
}

std::vector<std::string> archive_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Archive: ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

std::string chain(int depth) {
    std::string path;
    for (int k = 0; k < depth; ++k) path += link_name + "/";
    return path;
}

TEST(DeepWalk, ChainPastTheLongestPathIsListedWhole) {
    const int depth = 2200;
    // The walk holds a folder open for each level, and the listing its share.
    const rlim_t most = 4096;
    if (!may_open(most)) GTEST_SKIP() << "the hard limit of open files is below " << most;
    const std::string dir = scratch_dir();
    const std::vector<bytes> parts = zipcode_pack(small_d64(), "ZC");
    std::vector<placed_file> files = {{0, "top.t64", tape("TOP")},
                                      {depth / 2, "middle.t64", tape("MIDDLE")},
                                      {depth, "bottom.t64", tape("BOTTOM")}};
    // A Zipcode set of each packing at the bottom, whose parts are read
    // beside each other there.
    for (int k = 0; k < 4; ++k) files.push_back({depth, std::to_string(k + 1) + "!set", parts[k]});
    const std::vector<bytes> six = zipsix_pack(small_d64(), 35);
    for (int k = 0; k < 6; ++k) files.push_back({depth, std::to_string(k + 1) + "!!six", six[k]});
    const std::vector<bytes> pack = zipfile_pack({{"DEEPFILE", 'P', bytes(600, 0x42)}}, 1);
    files.push_back({depth, "x!pack", pack[0]});
    for (size_t k = 1; k < pack.size(); ++k) {
        files.push_back({depth, std::string(1, static_cast<char>('a' + k - 1)) + "!pack", pack[k]});
    }
    ASSERT_TRUE(make_chain(dir, "deep", depth, files));
    ASSERT_GT(chain(depth).size(), size_t{PATH_MAX} * 4);

    // Depth first and in byte order: the chain comes before the files beside
    // it; each Zipcode set is listed once, under its first part.
    const std::vector<std::string> expected = {
        "Archive: deep/" + chain(depth) + "1!!six",
        "Archive: deep/" + chain(depth) + "1!set",
        "Archive: deep/" + chain(depth) + "a!pack",
        "Archive: deep/" + chain(depth) + "bottom.t64",
        "Archive: deep/" + chain(depth / 2) + "middle.t64",
        "Archive: deep/top.t64",
    };
    for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
        const run_result r = run_with_open_limit(most, {"--recursive", jobs, "deep"}, dir);
        EXPECT_EQ(archive_lines(r.out), expected) << jobs;
        EXPECT_NE(r.out.find("\nBOTTOM "), std::string::npos) << jobs;
        EXPECT_NE(r.out.find("\nDEEPFILE "), std::string::npos) << jobs;
        EXPECT_EQ(r.err, "") << jobs;
        EXPECT_EQ(r.status, 0) << jobs;
    }
    EXPECT_TRUE(remove_tree(dir, "deep"));
}

TEST(DeepWalk, FolderPastTheOpenFilesIsToldAndTheRestListed) {
    // A chain deeper than the files the run may open at all.
    const int depth = 300;
    const rlim_t most = 200;
    const std::string dir = scratch_dir();
    ASSERT_TRUE(make_chain(dir, "deep", depth,
                           {{0, "top.t64", tape("TOP")},
                            {10, "near.t64", tape("NEAR")},
                            {depth, "bottom.t64", tape("BOTTOM")}}));
    const std::vector<std::string> listed = {"Archive: deep/" + chain(10) + "near.t64",
                                             "Archive: deep/top.t64"};
    const std::string told = ": Too many open files\n";
    for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
        const run_result r = run_with_open_limit(most, {"--recursive", jobs, "deep"}, dir);
        EXPECT_EQ(archive_lines(r.out), listed) << jobs;
        // One folder of the chain is told, with its path; nothing below it
        // is reached, nothing beside it is lost.
        const std::string prefix = "lumbo: deep/" + chain(10);
        ASSERT_GT(r.err.size(), prefix.size() + told.size()) << jobs;
        EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err.substr(0, 80);
        EXPECT_EQ(r.err.compare(r.err.size() - told.size(), told.size(), told), 0) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << jobs;
        const std::string shown = r.err.substr(7, r.err.size() - 7 - told.size());
        EXPECT_EQ(shown.rfind("deep/" + chain(10), 0), 0u);
        EXPECT_LT(shown.size(), ("deep/" + chain(depth)).size());
        EXPECT_EQ(r.status, 2) << jobs;
    }
    EXPECT_TRUE(remove_tree(dir, "deep"));
}

TEST(DeepWalk, WideTreeKeepsFewFoldersOpen) {
    // More folders of one file each than the run may open: the files waiting
    // for their turn must not keep every folder open.
    const rlim_t most = 200;
    const std::string dir = scratch_dir();
    const std::string wide = dir + "/wide";
    ASSERT_EQ(mkdir(wide.c_str(), 0700), 0);
    std::vector<std::string> expected;
    for (int k = 0; k < 400; ++k) {
        char name[16];
        snprintf(name, sizeof name, "f%03d", k);
        const std::string folder = wide + "/" + name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        write_file(folder + "/t.t64", tape(name));
        expected.push_back(std::string("Archive: wide/") + name + "/t.t64");
    }
    for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
        const run_result r = run_with_open_limit(most, {"--recursive", jobs, "wide"}, dir);
        EXPECT_EQ(archive_lines(r.out), expected) << jobs;
        EXPECT_EQ(r.err, "") << jobs;
        EXPECT_EQ(r.status, 0) << jobs;
    }
}

}  // namespace
