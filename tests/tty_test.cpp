// Names from a file reach the terminal masked: a control byte becomes '?'.
// Into a pipe or a file the output stays byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "fixtures.h"
#include "support.h"

namespace {

// Runs lumbo with its standard output on a fresh pseudo-terminal and returns
// what the terminal received, with the terminal's own line ends undone.
std::string run_on_terminal(const std::string& dir, const std::string& file,
                            bool errors_too = false) {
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
        dup2(slave, STDOUT_FILENO);
        if (errors_too) dup2(slave, STDERR_FILENO);
        if (chdir(dir.c_str()) != 0) _exit(99);
        execl(LUMBO_BINARY, LUMBO_BINARY, file.c_str(), static_cast<char*>(nullptr));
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
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return received;
}

TEST(Terminal, ControlBytesInNamesAreMasked) {
    const std::string dir = scratch_dir();
    write_file(dir + "/n.t64", make_t64({{"ESC\x9B[2J", 1, 0x0801, 0x0901},
                                         {"BELL\x07\x87", 1, 0x0801, 0x0901},
                                         {"DEL\x7F\xFF", 1, 0x0801, 0x0901},
                                         {"PLAIN", 1, 0x0801, 0x0901}}));
    const std::string on_terminal = run_on_terminal(dir, "n.t64");
    EXPECT_NE(on_terminal.find("\nESC?[2J           PRG"), std::string::npos) << on_terminal;
    EXPECT_NE(on_terminal.find("\nBELL??            PRG"), std::string::npos);
    EXPECT_NE(on_terminal.find("\nDEL??             PRG"), std::string::npos);
    EXPECT_NE(on_terminal.find("\nPLAIN             PRG"), std::string::npos);
    EXPECT_EQ(on_terminal.find('\x1b'), std::string::npos);

    // Into a file: the bytes as they are, with bit 7 cleared.
    const run_result r = run_lumbo({"n.t64"}, dir);
    EXPECT_NE(r.out.find("\nESC\x1b[2J           PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nBELL\x07\x07            PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nDEL\x7f\x7f             PRG"), std::string::npos);
}

// Bytes from the command line and from a file that reach a terminal in the
// "Archive:" line or in a message are masked the same way.
TEST(Terminal, ArchiveLineAndMessagesAreMasked) {
    const std::string dir = scratch_dir();
    const std::string title = "t\x1b]0;evil\x07.t64";
    write_file(dir + "/" + title, make_t64({{"PLAIN", 1, 0x0801, 0x0901}}));
    bytes disk = d64_with_one_file("FILE", 1);
    disk[d64_offset(18, 0) + 2] = 0x1B;  // the format byte
    write_file(dir + "/odd.d64", disk);

    const std::string on_terminal = run_on_terminal(dir, title);
    EXPECT_NE(on_terminal.find("Archive: t?]0;evil?.t64\n"), std::string::npos) << on_terminal;
    const std::string message = run_on_terminal(dir, "odd.d64", true);
    EXPECT_NE(message.find("lumbo: Unsupported disk image format (?)\n"), std::string::npos)
        << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos);

    // Into files both stay byte for byte.
    run_result r = run_lumbo({title}, dir);
    EXPECT_EQ(r.out.rfind("Archive: " + title + "\n", 0), 0u);
    r = run_lumbo({"odd.d64"}, dir);
    EXPECT_EQ(r.err, "lumbo: Unsupported disk image format (\x1b)\n");
}

}  // namespace
