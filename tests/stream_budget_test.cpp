// A stream's head takes its memory from the run's budget, as members do;
// when the budget has no room the head is read into a temporary copy, and
// the stream lists exactly as from memory.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>

#include "cli/list_file.h"
#include "fixtures.h"
#include "io/input.h"
#include "io/member_budget.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "unit_io.h"
#include "wrap_fixtures.h"

namespace {

struct listed {
    std::string out, err;
    int status;
    size_t fed;  // bytes the stream took before it was closed
};

// Lists `data` fed through the FIFO `path`, the run's budget being
// `budget` (null: none shared).
listed list_stream(const std::string& path, const bytes& data, member_budget* budget) {
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0) return {"", "mkfifo failed", -1, 0};
    size_t at = 0;
    std::thread feeder([&] {
        // A stream not read to its end gives EPIPE here, not the signal.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        while (at < data.size()) {
            const ssize_t n = write(fd, data.data() + at, data.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        close(fd);
    });
    std::unique_ptr<input> scratch(new input);
    if (budget) share_budget(*scratch, budget);
    memory_sink sink;
    listed r{"", "", -1, 0};
    {
        std::unique_ptr<listing_output> out =
            make_output(output_options{STYLE_TABLE, CHARSET_ASCII, false, false, false}, sink);
        run_state state{false, false, false, false, scratch.get()};
        r.status = list_file(path.c_str(), *out, state);
    }
    feeder.join();
    r.fed = at;
    const captured_streams streams = take(sink);
    r.out = streams.out;
    r.err = streams.err;
    return r;
}

TEST(StreamBudget, AHeadWithoutRoomListsFromACopy) {
    const std::string dir = scratch_dir();
    const bytes tape = make_t64({{"FIRST", 1, 0x0801, 0x1000}, {"SECOND", 1, 0x0801, 0x2000}});
    // Ending within the head, and passing it (then copied whole).
    for (const size_t padding : {size_t{200} << 10, size_t{5} << 20}) {
        bytes data = tape;
        data.resize(tape.size() + padding, 0);
        const listed alone = list_stream(dir + "/tape", data, nullptr);
        ASSERT_EQ(alone.status, 0) << alone.err;
        ASSERT_NE(alone.out.find("SECOND"), std::string::npos);
        ASSERT_EQ(alone.fed, data.size());
        for (const uint64_t size : {uint64_t{0}, uint64_t{100} << 10, member_budget_size}) {
            member_budget budget(size);
            const listed r = list_stream(dir + "/tape", data, &budget);
            EXPECT_EQ(r.out, alone.out) << padding << " " << size;
            EXPECT_EQ(r.err, alone.err) << padding << " " << size;
            EXPECT_EQ(r.status, alone.status) << padding << " " << size;
            EXPECT_EQ(budget.left(), size) << "the head's bytes are given back";
            // A tape is of a known kind: its stream is read to the end.
            EXPECT_EQ(r.fed, data.size()) << padding << " " << size;
        }
    }
}

TEST(StreamBudget, AStreamPastItsHeadIsReadWholeFromTheCopy) {
    // A zip whose tape lies past the head: listed only when the rest of the
    // stream is read, whether the head was held in memory or in the copy.
    const std::string dir = scratch_dir();
    const bytes data = stored_zip({{"filler.bin", bytes(size_t{5} << 20, 0x55)},
                                   {"tape.t64", small_t64()}});
    for (const uint64_t size : {uint64_t{0}, member_budget_size}) {
        member_budget budget(size);
        const listed r = list_stream(dir + "/collection", data, &budget);
        EXPECT_EQ(r.status, 0) << size << r.err;
        EXPECT_NE(r.out.find(":tape.t64"), std::string::npos) << size << r.out;
        EXPECT_EQ(budget.left(), size);
    }
}

}  // namespace
