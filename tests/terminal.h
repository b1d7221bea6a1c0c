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
