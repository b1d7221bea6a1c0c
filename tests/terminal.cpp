#include "terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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
