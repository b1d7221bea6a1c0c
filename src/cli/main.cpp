// The driver: reads the command line, chooses the output and lists each
// named file in turn, then exits with the status of the last failure.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "cli/options.h"
#include "cli/runner.h"
#include "listing/output.h"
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

}  // namespace

int main(int argc, char** argv) {
    const bool out_closed = fill_standard_descriptors();
    // A reader that goes away ends lumbo quietly, as any Unix tool, also
    // when the caller left the signal ignored.
    signal(SIGPIPE, SIG_DFL);
    const bool out_terminal = isatty(STDOUT_FILENO) == 1;
    descriptor_sink sink(STDOUT_FILENO, STDERR_FILENO, out_terminal);
    if (out_closed) sink.out_was_closed();

    run_options options{};
    options.output.style = STYLE_TABLE;
    options.output.charset = CHARSET_ASCII;
    options.output.mask_out = out_terminal;
    options.output.mask_err = isatty(STDERR_FILENO) == 1;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    options.jobs = processors > 1 ? static_cast<unsigned>(processors < 64 ? processors : 64) : 1;
    const int parsed = parse_command_line(argc, argv, options, sink);
    if (parsed >= 0) {
        sink.flush();
        return parsed;
    }

    options.progress = options.output.mask_err && !options.quiet;
    const int status = run_listings(options, sink);
    sink.flush();
    if (sink.out_error() == EPIPE) return 2;
    if (sink.out_error() != 0) {
        const std::string text =
            std::string("lumbo: write error: ") + strerror(sink.out_error()) + "\n";
        sink.write(sink_err, text.data(), text.size());
        return 2;
    }
    return status;
}
