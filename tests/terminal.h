// Runs of the built binary with standard output, standard error or both on
// a fresh pseudo-terminal.
#pragma once

#include <string>
#include <vector>

enum class terminal_streams { out, err, both };

// Runs lumbo with `args` inside `dir`; the streams not on the terminal go
// to /dev/null. Returns what the terminal received, with the terminal's own
// line ends undone.
std::string run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                            terminal_streams streams);

// A run on a terminal of a given size whose standard output is a pipe that
// is held (not read) at first, with the terminal's bytes timed as they come.
struct terminal_plan {
    unsigned short columns = 80;
    int hold_out_ms = 0;           // standard output is not read before this
    int resize_at_ms = -1;         // then the terminal becomes `resized_columns` wide
    unsigned short resized_columns = 80;
    int signal_at_ms = -1;         // then `signal_number` is sent to lumbo
    int signal_number = 0;
};

struct terminal_piece {
    double at_ms;  // since the start
    std::string bytes;
};

struct terminal_session {
    std::vector<terminal_piece> err;  // what the terminal received, piece by piece
    std::string out;                  // standard output
    int wait_status = -1;
    double resized_at_ms = -1;
};

terminal_session run_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                                 const terminal_plan& plan);
