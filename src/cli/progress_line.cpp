// The progress line and the signals it answers.
#include "cli/progress_line.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "listing/utf8.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The line appears once a run has lasted this long, and is then redrawn at
// this pace: well within a quarter of a second.
const auto progress_delay = std::chrono::milliseconds(500);
const long redraw_nanoseconds = 100 * 1000 * 1000;
const size_t default_columns = 80;

const char ellipsis[] = "\xE2\x80\xA6";  // U+2026, one column

sigset_t answered_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// One character of a name as the line shows it.
struct shown_char {
    std::string text;
    size_t columns;
};

// The name split into characters: a well-formed UTF-8 sequence is one, a
// byte that is no part of one shows as '?', and so do control characters,
// C1 ones included, so that a name cannot drive the terminal.
std::vector<shown_char> characters_of(const std::string& name) {
    std::vector<shown_char> chars;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.data());
    const size_t n = name.size();
    size_t i = 0;
    while (i < n) {
        uint32_t c = p[i];
        const size_t length = c < 0x80 ? 1 : utf8_length(p + i, n - i, c);
        if (length == 0 || is_control_code(c)) {
            chars.push_back({"?", 1});
        } else {
            chars.push_back({name.substr(i, length), character_columns(c)});
        }
        i += length == 0 ? 1 : length;
    }
    return chars;
}

}  // namespace

std::string progress_text(const progress_snapshot& s, double seconds, size_t columns) {
    if (columns < 2) return "";
    // The last column stays free: a character there would leave the cursor
    // waiting to wrap, and the next erase would not reach the whole line.
    const size_t room = columns - 1;
    std::string line = std::to_string(s.done) + "/" + std::to_string(s.found);
    if (s.complete && s.found > 0) {
        const unsigned long long rate =
            seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(s.done) / seconds + 0.5)
                        : 0;
        line += " " + std::to_string(s.done * 100 / s.found) + "% " + std::to_string(rate) +
                " files/s";
    }
    if (line.size() >= room) {
        line.resize(room);
        return line;
    }
    if (s.current.empty()) return line;
    const size_t space = room - line.size() - 1;
    const std::vector<shown_char> chars = characters_of(s.current);
    size_t total = 0;
    for (const shown_char& c : chars) total += c.columns;
    line += ' ';
    if (total <= space) {
        for (const shown_char& c : chars) line += c.text;
        return line;
    }
    // The name's end tells most: "…/Disk 3/game.d64".
    if (space < 2) {
        line.pop_back();
        return line;
    }
    size_t first = chars.size();
    size_t used = 1;
    while (first > 0 && used + chars[first - 1].columns <= space) {
        --first;
        used += chars[first].columns;
    }
    line += ellipsis;
    for (size_t k = first; k < chars.size(); ++k) line += chars[k].text;
    return line;
}

progress_signals::progress_signals() {
    const sigset_t set = answered_signals();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

progress_signals::~progress_signals() {
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

progress_line::progress_line(descriptor_sink& sink, int terminal_fd, bool draw, source what,
                             std::function<void()> before_end)
    : sink_(sink), terminal_fd_(terminal_fd), draw_(draw), what_(std::move(what)),
      before_end_(std::move(before_end)), start_(clock_type::now()) {
    thread_ = std::thread([this] { run(); });
}

progress_line::~progress_line() {
    stop();
}

void progress_line::stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    // Wakes the thread from its wait for the next signal.
    pthread_kill(thread_.native_handle(), SIGWINCH);
    thread_.join();
}

size_t progress_line::read_width() const {
    winsize size{};
    if (ioctl(terminal_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return default_columns;
}

void progress_line::run() {
    const sigset_t set = answered_signals();
    size_t columns = draw_ ? read_width() : default_columns;
    while (!stop_) {
        // Without a line to draw, it sleeps until a signal comes.
        const timespec wait{0, redraw_nanoseconds};
        const int signal_number = draw_ ? sigtimedwait(&set, nullptr, &wait) : sigwaitinfo(&set, nullptr);
        if (stop_) break;
        if (signal_number == SIGWINCH) {
            if (draw_) columns = read_width();
        } else if (signal_number > 0) {
            // Ends the run as the signal would have, on a clean line, once
            // the complete listings are out.
            if (before_end_) before_end_();
            sink_.end_for_signal();
            signal(signal_number, SIG_DFL);
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, signal_number);
            raise(signal_number);
            pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
            _exit(128 + signal_number);
        }
        if (!draw_) continue;
        const auto elapsed = clock_type::now() - start_;
        if (elapsed < progress_delay) continue;
        const progress_snapshot s = what_();
        if (s.found < 2) continue;
        const double seconds = std::chrono::duration<double>(elapsed).count();
        sink_.show_status(progress_text(s, seconds, columns));
    }
}
