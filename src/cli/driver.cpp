// From the command line to the exit status.
#include "cli/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli/catalogue_command.h"
#include "cli/options.h"
#include "cli/runner.h"
#include "listing/row_output.h"
#include "listing/status.h"

namespace {

// The number of workers when --jobs is not given, whatever the number of
// processors: a listing waits for reads as much as for a processor, and on a
// busy machine each thread gets its share of time. Sixteen is within a few
// per cent of the best count on two processors and on fifteen, idle and
// loaded (make bench), and keeps the memory of the waiting listings bounded.
const unsigned default_jobs = 16;

// A pager or a command reading standard output shares the terminal that
// the progress line would be drawn on.
bool out_is_pipe() {
    struct stat st;
    return fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

int run_command_line(int argc, char** argv, descriptor_sink& sink, bool out_terminal,
                     bool err_terminal) {
    run_options options{};
    options.output.style = STYLE_TABLE;
    options.output.charset = CHARSET_ASCII;
    options.output.mask_out = out_terminal;
    options.output.mask_err = err_terminal;
    options.jobs = default_jobs;
    int status = parse_command_line(argc, argv, options, sink);
    if (status < 0) {
        options.progress =
            err_terminal && !options.quiet && (options.progress_anyway || !out_is_pipe());
        if (!options.db.empty()) {
            status = run_catalogue(options, sink);
        } else {
            const std::string heads = row_heads(options.output.style);
            if (!heads.empty()) sink.write(sink_out, heads.data(), heads.size());
            status = run_listings(options, sink);
        }
    }
    sink.flush();
    // A reader that went away ends the run quietly.
    if (sink.out_error() == EPIPE) return STATUS_READ_FAILED;
    if (sink.out_error() != 0) {
        const std::string text =
            std::string(progname) + ": write error: " + strerror(sink.out_error()) + "\n";
        sink.write_aside(text.data(), text.size());
        return STATUS_READ_FAILED;
    }
    return status;
}
