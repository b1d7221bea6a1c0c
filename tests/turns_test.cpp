// Listings taking turns at standard output: the order whatever the workers,
// the caps on what waits, and what a signal leaves written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/listing_turns.h"
#include "fixtures.h"
#include "support.h"

namespace {

std::string read_text(const std::string& path) {
    const bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

// The text listing `index` writes: a few lines, some long enough to pass
// the caps many times over.
std::string listing_text(size_t index) {
    const size_t lines = index % 7 == 3 ? 3000 : 1 + index % 5;
    std::string text;
    for (size_t i = 0; i < lines; ++i) {
        text += "file " + std::to_string(index) + " line " + std::to_string(i) + "\n";
    }
    return text;
}

void write_lines(text_sink& sink, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at) + 1;
        sink.write(sink_out, text.data() + at, end - at);
        at = end;
    }
}

// A descriptor sink on a fresh file, as standard output of a run.
struct file_output {
    std::string path;
    int fd;
    explicit file_output(const std::string& dir) : path(dir + "/out.txt") {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    ~file_output() { close(fd); }
};

// Turns writing to a file, with the order in which listings were counted
// (each listing's status is its index).
struct recorded_turns {
    descriptor_sink sink;
    std::vector<int> order;
    listing_turns turns;
    recorded_turns(const file_output& file, held_output_caps caps)
        : sink(file.fd, file.fd, false),
          turns(sink, [this](const outcome& o) {
              order.push_back(o.status);
              sink.flush();
              return true;
          }, caps) {}
};

TEST(ListingTurns, OrderAndCountsWhateverTheWorkers) {
    const std::string dir = scratch_dir();
    const size_t files = 120;
    std::string expected;
    for (size_t i = 0; i < files; ++i) expected += listing_text(i);
    for (const unsigned workers : {1u, 3u, 8u}) {
        file_output file(dir);
        std::vector<int> order;
        {
            // Caps far below a long listing: most listings wait, some whole.
            recorded_turns run(file, held_output_caps{4096, 16384});
            listing_turns& turns = run.turns;
            std::atomic<size_t> next{0};
            std::vector<std::thread> threads;
            for (unsigned w = 0; w < workers; ++w) {
                threads.emplace_back([&] {
                    while (turns.wait_for_room()) {
                        const size_t i = next++;
                        if (i >= files) return;
                        text_sink& s = turns.begin(i, "f" + std::to_string(i));
                        write_lines(s, listing_text(i));
                        turns.end(i, outcome{static_cast<int>(i), true});
                    }
                });
            }
            for (std::thread& t : threads) t.join();
            EXPECT_EQ(turns.written(), files);
            order = run.order;
        }
        EXPECT_EQ(read_text(file.path), expected) << workers;
        ASSERT_EQ(order.size(), files) << workers;
        for (size_t i = 0; i < files; ++i) ASSERT_EQ(order[i], static_cast<int>(i)) << workers;
    }
}

TEST(ListingTurns, AListingPastItsCapWaitsForItsTurn) {
    const std::string dir = scratch_dir();
    file_output file(dir);
    recorded_turns run(file, held_output_caps{1024, 4096});
    listing_turns& turns = run.turns;
    text_sink& first = turns.begin(0, "first");
    const std::string chunk(1023, 'x');
    const int chunks = 400;
    std::atomic<int> written{0};
    std::thread second([&] {
        text_sink& s = turns.begin(1, "second");
        for (int i = 0; i < chunks; ++i) {
            s.write(sink_out, chunk.data(), chunk.size());
            s.write(sink_out, "\n", 1);
            ++written;
        }
        turns.end(1, outcome{0, true});
    });
    // The second listing is held until it passes its cap, then waits
    // there: it is counted against the cap every 64 KiB.
    while (written < 60) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(written.load(), 65);
    EXPECT_EQ(read_text(file.path), "");
    write_lines(first, "first listing\n");
    turns.end(0, outcome{0, true});
    second.join();
    EXPECT_EQ(written.load(), chunks);
    std::string expected = "first listing\n";
    for (int i = 0; i < chunks; ++i) expected += chunk + "\n";
    EXPECT_EQ(read_text(file.path), expected);
}

// Listings held past the cap in all wait for the file whose turn it is:
// the worker that holds it next goes on.
TEST(ListingTurns, TheFileWhoseTurnItIsNeverWaitsForRoom) {
    const std::string dir = scratch_dir();
    file_output file(dir);
    recorded_turns run(file, held_output_caps{1024, 4096});
    listing_turns& turns = run.turns;
    text_sink& later = turns.begin(1, "later");
    write_lines(later, std::string(8000, 'x') + "\n");
    turns.end(1, outcome{1, true});
    EXPECT_TRUE(turns.wait_for_room(0));
    text_sink& first = turns.begin(0, "first");
    write_lines(first, "first\n");
    turns.end(0, outcome{0, true});
    EXPECT_EQ(run.order, (std::vector<int>{0, 1}));
    // Both written: there is room again for any file.
    EXPECT_TRUE(turns.wait_for_room());
    EXPECT_EQ(read_text(file.path), "first\n" + std::string(8000, 'x') + "\n");
}

TEST(ListingTurns, ASignalLeavesTheCompleteListingsInOrder) {
    const std::string dir = scratch_dir();
    file_output file(dir);
    recorded_turns run(file, default_held_output_caps);
    listing_turns& turns = run.turns;
    text_sink& zero = turns.begin(0, "zero");
    text_sink& one = turns.begin(1, "one");
    text_sink& two = turns.begin(2, "two");
    write_lines(two, "two, complete but after the cut\n");
    turns.end(2, outcome{2, true});
    write_lines(zero, "zero, complete\n");
    turns.end(0, outcome{0, true});
    write_lines(one, "one, under way\n");
    turns.interrupt();
    write_lines(one, "one, after the signal\n");
    turns.end(1, outcome{1, true});
    // What reached the file: the first listing alone; the one under way
    // went no further than the sink's buffer, which the process never
    // writes, and nothing after it is written.
    EXPECT_EQ(read_text(file.path), "zero, complete\n");
    EXPECT_EQ(run.order, std::vector<int>{0});
    EXPECT_FALSE(turns.wait_for_room());
}

// lumbo started with standard output to `out_fd`; its standard error and
// input go to /dev/null.
pid_t start_lumbo(const std::string& dir, const std::vector<std::string>& args, int out_fd) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(LUMBO_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LUMBO_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// The wait status, or -1 when lumbo has not ended within ten seconds (it is
// then killed).
int wait_briefly(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

class SignalledRun : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        std::vector<t64_record> records;
        for (int i = 0; i < 40; ++i) records.push_back({"ENTRY " + std::to_string(i), 1, 0x0801, 0x0900});
        for (const char* name : {"a.t64", "b.t64", "c.t64"}) write_file(dir + "/" + name, make_t64(records));
        // Never fed: the run waits there until the signal.
        ASSERT_EQ(mkfifo((dir + "/slow").c_str(), 0600), 0);
    }
    std::string dir;
};

TEST_F(SignalledRun, WritesTheListingsCompleteInOrder) {
    const std::string alone = run_lumbo({"a.t64", "b.t64"}, dir).out;
    ASSERT_NE(alone.find("ENTRY 39"), std::string::npos);
    const struct {
        std::vector<std::string> args;
        int signal_number;
        std::string expected;
    } cases[] = {
        {{"--jobs=4", "a.t64", "b.t64", "slow", "c.t64"}, SIGTERM, alone},
        {{"--jobs=2", "a.t64", "b.t64", "slow", "c.t64"}, SIGINT, alone},
        {{"--jobs=1", "a.t64", "b.t64", "slow", "c.t64"}, SIGHUP, alone},
        // The first listing never completes: nothing after it is written.
        {{"--jobs=4", "slow", "a.t64", "b.t64"}, SIGTERM, ""},
    };
    for (const auto& c : cases) {
        file_output file(dir);
        const pid_t pid = start_lumbo(dir, c.args, file.fd);
        // The files after the FIFO are listed meanwhile; the ones before it
        // are written.
        for (int i = 0; i < 500 && read_text(file.path).size() < c.expected.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, c.signal_number);
        const int status = wait_briefly(pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.args[0] << " " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal_number);
        EXPECT_EQ(read_text(file.path), c.expected) << c.args[0];
    }
}

TEST_F(SignalledRun, EndsAlsoWhenStandardOutputIsNeverRead) {
    std::vector<t64_record> records;
    for (int i = 0; i < 3000; ++i) records.push_back({"ENTRY " + std::to_string(i), 1, 0x0801, 0x0900});
    for (int f = 0; f < 8; ++f) write_file(dir + "/long" + std::to_string(f) + ".t64", make_t64(records));
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    std::vector<std::string> args = {"--jobs=4"};
    for (int f = 0; f < 8; ++f) args.push_back("long" + std::to_string(f) + ".t64");
    const pid_t pid = start_lumbo(dir, args, pipe_fds[1]);
    close(pipe_fds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    const int status = wait_briefly(pid);
    close(pipe_fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
