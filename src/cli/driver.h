// The whole command line run against a sink: options, then the listings.
#pragma once

#include "listing/sink.h"

// Runs lumbo's command line; the terminal flags say whether standard
// output and standard error are terminals. Returns the exit status.
int run_command_line(int argc, char** argv, descriptor_sink& sink, bool out_terminal,
                     bool err_terminal);
