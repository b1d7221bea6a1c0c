// The progress line: laid out for the terminal's width and cut between
// characters, drawn on time while standard output is held up, redrawn for a
// narrower terminal, and erased when a signal ends the run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>

#include "cli/progress_line.h"
#include "fixtures.h"
#include "support.h"
#include "terminal.h"

namespace fs = std::filesystem;

namespace {

// Columns of UTF-8 text (each character one column); -1 when the text is
// no valid UTF-8, as a line cut inside a character would be.
long utf8_columns(const std::string& text) {
    long columns = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
                                          : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return -1;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        }
        i += length;
        ++columns;
    }
    return columns;
}

std::string euros(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "\xE2\x82\xAC";
    return s;
}

TEST(ProgressText, FitsTheWidthAndKeepsTheNameEnd) {
    const std::string long_name = "collection/Games A-Z/Disk 3/game.d64";
    const struct {
        progress_snapshot s;
        double seconds;
        size_t columns;
        std::string expected;
    } cases[] = {
        // The walk still going: the counts and the name.
        {{3, 40, false, "a.t64"}, 1.0, 80, "3/40 a.t64"},
        // Complete: the share done and the rate, rounded.
        {{10, 40, true, "a.t64"}, 4.0, 80, "10/40 25% 3 files/s a.t64"},
        {{40, 40, true, ""}, 2.0, 80, "40/40 100% 20 files/s"},
        // Too long: the name's end behind an ellipsis, one column left free.
        {{3, 40, false, long_name}, 1.0, 30, "3/40 \xE2\x80\xA6" "mes A-Z/Disk 3/game.d64"},
        {{3, 40, false, long_name}, 1.0, 21, "3/40 \xE2\x80\xA6" "isk 3/game.d64"},
        // No room for the name: the counts alone, then cut themselves.
        {{123, 4567, false, long_name}, 1.0, 11, "123/4567"},
        {{123, 4567, false, long_name}, 1.0, 6, "123/4"},
        {{1, 2, false, "x"}, 1.0, 1, ""},
        // Controls and bytes that are no UTF-8 never reach the terminal.
        {{1, 2, false, "a\x1b[2J\x9b" "b"}, 1.0, 80, "1/2 a?[2J?b"},
        // An overlong form, a surrogate, DEL, C1 as UTF-8, a code point past
        // U+10FFFF and a character cut by the end: each byte of a broken
        // sequence is one '?', a control character one.
        {{1, 2, false,
          "\xC0\xAF" "\xED\xA0\x80" "\x7F" "\xC2\x9B" "\xF4\x90\x80\x80" "\xE2\x82"},
         1.0, 80, "1/2 " + std::string(13, '?')},
        // Wide characters take two columns each.
        {{1, 2, false, "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"},
         1.0, 12, "1/2 \xE2\x80\xA6" "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD"},
        // A name of three-byte characters is cut between them.
        {{1, 2, false, euros(40)}, 1.0, 20, "1/2 \xE2\x80\xA6" + euros(14)},
    };
    for (const auto& c : cases) {
        const std::string line = progress_text(c.s, c.seconds, c.columns);
        EXPECT_EQ(line, c.expected) << c.columns << " " << c.s.current;
        EXPECT_LT(utf8_columns(line), static_cast<long>(c.columns > 0 ? c.columns : 1));
    }
}

// The redraws a terminal received: the text of each "\r...\x1b[K", with
// its time, and whatever else reached it.
struct redraw {
    double at_ms;
    std::string text;
};

std::vector<redraw> redraws_of(const terminal_session& s, std::string& other) {
    std::vector<redraw> found;
    for (const terminal_piece& p : s.err) {
        size_t at = 0;
        while (at < p.bytes.size()) {
            const size_t cr = p.bytes.find('\r', at);
            other += p.bytes.substr(at, cr == std::string::npos ? std::string::npos : cr - at);
            if (cr == std::string::npos) break;
            const size_t end = p.bytes.find("\x1b[K", cr);
            if (end == std::string::npos) {
                other += p.bytes.substr(cr);
                break;
            }
            const std::string text = p.bytes.substr(cr + 1, end - cr - 1);
            if (!text.empty()) found.push_back({p.at_ms, text});
            at = end + 3;
        }
    }
    return found;
}

class Progress : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        // Listings long enough to fill a pipe many times over.
        std::vector<t64_record> records;
        for (int i = 0; i < 30; ++i) records.push_back({"ENTRY " + std::to_string(i), 1, 0x0801, 0x0900});
        const bytes tape = make_t64(records);
        for (int f = 0; f < 6; ++f) {
            const std::string folder = dir + "/tree/folder " + std::to_string(f) + "/" + euros(12);
            fs::create_directories(folder);
            for (int i = 0; i < 50; ++i) {
                write_file(folder + "/" + euros(20) + " tape number " + std::to_string(i) + ".t64",
                           tape);
            }
        }
        ASSERT_EQ(mkfifo((dir + "/slow").c_str(), 0600), 0);
    }
    std::string dir;
};

TEST_F(Progress, RedrawnWhileStandardOutputIsHeldUp) {
    for (const char* jobs : {"--jobs=4", "--jobs=1"}) {
        terminal_plan plan;
        plan.hold_out_ms = 2500;
        const terminal_session s = run_on_terminal(dir, {jobs, "--progress", "--recursive", "tree"}, plan);
        ASSERT_TRUE(WIFEXITED(s.wait_status)) << jobs;
        EXPECT_EQ(WEXITSTATUS(s.wait_status), 0) << jobs;
        std::string other;
        const std::vector<redraw> seen = redraws_of(s, other);
        // From the first redraw (after half a second) to the release of
        // standard output: one redraw in every quarter of a second at least.
        ASSERT_FALSE(seen.empty()) << jobs;
        size_t held = 0;
        for (const redraw& r : seen) held += r.at_ms < plan.hold_out_ms ? 1 : 0;
        const double window = plan.hold_out_ms - seen.front().at_ms;
        EXPECT_GE(static_cast<double>(held), window / 250) << jobs << " " << held;
        EXPECT_NE(s.out.find("ENTRY 29"), std::string::npos);
        EXPECT_EQ(other, "300 files listed, 0 passed over, 0 failed\n") << jobs;
    }
}

TEST_F(Progress, NeverWiderThanTheTerminalNorCutInACharacter) {
    // 40 columns from the start, and 80 made 40 during the run.
    for (const unsigned short first : {40, 80}) {
        terminal_plan plan;
        plan.columns = first;
        plan.hold_out_ms = 2600;
        plan.resize_at_ms = 1200;
        plan.resized_columns = 40;
        const terminal_session s = run_on_terminal(dir, {"--jobs=4", "--progress", "--recursive", "tree"}, plan);
        ASSERT_TRUE(WIFEXITED(s.wait_status));
        std::string other;
        const std::vector<redraw> seen = redraws_of(s, other);
        ASSERT_GE(seen.size(), 4u);
        size_t narrow = 0;
        for (const redraw& r : seen) {
            const long columns = utf8_columns(r.text);
            ASSERT_GE(columns, 0) << "cut inside a character: " << r.text;
            // A redraw a little after the resize may still be for the old width.
            const bool after = r.at_ms > s.resized_at_ms + 300;
            EXPECT_LT(columns, after ? 40 : first) << r.text;
            if (after) ++narrow;
            // The name's end is what shows.
            EXPECT_NE(r.text.find(".t64"), std::string::npos) << r.text;
        }
        EXPECT_GT(narrow, 0u);
        // Nothing but redraws and the closing count: no stale line was left.
        EXPECT_EQ(other, "300 files listed, 0 passed over, 0 failed\n");
    }
}

// Standard output read by a pipe (a pager, head) shares the terminal: no
// line is drawn there unless --progress asks for it, --quiet draws none,
// and --summary still closes the run with its count.
TEST_F(Progress, NoneWhenStandardOutputIsAPipe) {
    const struct {
        std::vector<std::string> options;
        bool drawn;
        std::string closing;
    } cases[] = {
        {{}, false, ""},
        {{"--summary"}, false, "300 files listed, 0 passed over, 0 failed\n"},
        {{"--progress"}, true, "300 files listed, 0 passed over, 0 failed\n"},
        {{"--progress", "--quiet", "--summary"}, false, "300 files listed, 0 passed over, 0 failed\n"},
    };
    for (const auto& c : cases) {
        terminal_plan plan;
        plan.hold_out_ms = 1500;
        std::vector<std::string> args = {"--jobs=2", "--recursive", "tree"};
        args.insert(args.begin(), c.options.begin(), c.options.end());
        const terminal_session s = run_on_terminal(dir, args, plan);
        ASSERT_TRUE(WIFEXITED(s.wait_status));
        EXPECT_EQ(WEXITSTATUS(s.wait_status), 0);
        EXPECT_NE(s.out.find("ENTRY 29"), std::string::npos);
        std::string other;
        const std::vector<redraw> seen = redraws_of(s, other);
        EXPECT_EQ(!seen.empty(), c.drawn) << c.options.size();
        EXPECT_EQ(other, c.closing) << c.options.size();
    }
}

TEST_F(Progress, SignalsLeaveACleanLine) {
    const struct {
        const char* jobs;
        int signal_number;
    } cases[] = {{"--jobs=4", SIGINT}, {"--jobs=1", SIGTERM}, {"--jobs=2", SIGHUP}};
    for (const auto& c : cases) {
        terminal_plan plan;
        plan.signal_at_ms = 1500;
        plan.signal_number = c.signal_number;
        // The FIFO is never fed: the run waits there until the signal.
        const terminal_session s =
            run_on_terminal(dir, {c.jobs, "--progress", "--recursive", "tree", "slow"}, plan);
        ASSERT_TRUE(WIFSIGNALED(s.wait_status)) << c.jobs;
        EXPECT_EQ(WTERMSIG(s.wait_status), c.signal_number);
        std::string other;
        const std::vector<redraw> seen = redraws_of(s, other);
        ASSERT_FALSE(seen.empty()) << c.jobs;
        EXPECT_NE(seen.back().text.find("slow"), std::string::npos) << seen.back().text;
        // The last bytes erase the line and leave the cursor at its start.
        std::string all;
        for (const terminal_piece& p : s.err) all += p.bytes;
        ASSERT_GE(all.size(), 4u);
        EXPECT_EQ(all.substr(all.size() - 4), "\r\x1b[K") << c.jobs;
        EXPECT_EQ(other, "") << c.jobs;
        ASSERT_FALSE(s.out.empty());
        EXPECT_EQ(s.out.back(), '\n');
    }
}

}  // namespace
