#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

std::string run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                            terminal_streams streams) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
    const std::string slave_name = ptsname(master);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);
        termios mode;
        tcgetattr(slave, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // no "\r\n" for "\n"
        tcsetattr(slave, TCSANOW, &mode);
        const int null = open("/dev/null", O_WRONLY);
        dup2(streams == terminal_streams::err ? null : slave, STDOUT_FILENO);
        dup2(streams == terminal_streams::out ? null : slave, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(99);
        std::vector<char*> argv = {const_cast<char*>(LUMBO_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LUMBO_BINARY, argv.data());
        _exit(98);
    }
    std::string received;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n > 0) received.append(chunk, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else break;  // EIO once the child has closed the terminal
    }
    waitpid(child, nullptr, 0);
    close(master);
    return received;
}

terminal_session run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                                 const terminal_plan& plan) {
    terminal_session session;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return session;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = plan.columns;
    ioctl(master, TIOCSWINSZ, &size);
    const std::string slave_name = ptsname(master);
    int out_pipe[2];
    if (pipe(out_pipe) != 0) return session;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int slave = open(slave_name.c_str(), O_RDWR);
        termios mode;
        tcgetattr(slave, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(slave, TCSANOW, &mode);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(out_pipe[0]);
        if (chdir(dir.c_str()) != 0) _exit(99);
        std::vector<char*> argv = {const_cast<char*>(LUMBO_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LUMBO_BINARY, argv.data());
        _exit(98);
    }
    close(out_pipe[1]);
    const auto since = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    bool resized = false, signalled = false;
    bool err_open = true, out_open = true;
    char chunk[65536];
    while (err_open || out_open) {
        const double now = since();
        if (now > 30000) kill(child, SIGKILL);  // a hung run fails, it does not hang the tests
        if (!resized && plan.resize_at_ms >= 0 && now >= plan.resize_at_ms) {
            size.ws_col = plan.resized_columns;
            ioctl(master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
            session.resized_at_ms = since();
            resized = true;
        }
        if (!signalled && plan.signal_at_ms >= 0 && now >= plan.signal_at_ms) {
            kill(child, plan.signal_number);
            signalled = true;
        }
        const bool read_out = out_open && now >= plan.hold_out_ms;
        pollfd fds[2] = {{master, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
        const nfds_t count = read_out ? 2 : 1;
        if (!err_open) fds[0].fd = -1;
        poll(fds, count, 10);
        if (err_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n > 0) {
                session.err.push_back({since(), std::string(chunk, static_cast<size_t>(n))});
            } else if (!(n < 0 && errno == EINTR)) {
                err_open = false;  // EIO once the child has closed the terminal
            }
        }
        if (read_out && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(out_pipe[0], chunk, sizeof chunk);
            if (n > 0) {
                session.out.append(chunk, static_cast<size_t>(n));
            } else if (!(n < 0 && errno == EINTR)) {
                out_open = false;
            }
        }
        if (!err_open && !out_open) break;
    }
    waitpid(child, &session.wait_status, 0);
    close(out_pipe[0]);
    close(master);
    return session;
}
