// The driver: reads the command line, chooses the output and lists each
// named file in turn, then exits with the status of the last failure.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/driver.h"
#include "listing/sink.h"

namespace {

// A closed standard descriptor would be taken by the next file lumbo opens,
// and the listing written into its own input: /dev/null stands in for it.
// Returns whether standard output was closed.
bool fill_standard_descriptors() {
    bool out_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            if (fd == STDOUT_FILENO) out_closed = true;
            const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
    return out_closed;
}

// A wrapper's members of up to 1 MiB are read, one after another, into
// buffers from malloc (wrap/member_store.cpp): served from the heap and kept
// there, instead of a fresh mapping (and its page faults) for each, they
// cost half the time. Larger members' buffers are mappings of their own.
void keep_freed_memory() {
#ifdef M_MMAP_THRESHOLD
    const int kept = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kept);
    mallopt(M_TRIM_THRESHOLD, kept);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const bool out_closed = fill_standard_descriptors();
    // A reader that goes away ends lumbo quietly, as any Unix tool, also
    // when the caller left the signal ignored.
    signal(SIGPIPE, SIG_DFL);
    keep_freed_memory();
    const bool out_terminal = isatty(STDOUT_FILENO) == 1;
    descriptor_sink sink(STDOUT_FILENO, STDERR_FILENO, out_terminal);
    if (out_closed) sink.out_was_closed();
    return run_command_line(argc, argv, sink, out_terminal, isatty(STDERR_FILENO) == 1);
}
