// The command line: the classic one-letter first option, the long options
// around it, and the list of files.
#pragma once

#include <string>
#include <vector>

#include "listing/output.h"
#include "listing/sink.h"

struct run_options {
    output_options output;
    std::vector<const char*> files;  // none with --recursive: the current folder
    bool recursive;
    bool all;  // also what the classic listing leaves out (output.show_all); a walk passes over nothing
    unsigned jobs;  // worker threads; 1 lists one file after another
    bool quiet;
    bool with_filename;  // every message names its file
    bool progress;  // the progress line: standard error is a terminal, not quiet
    // --progress: the progress line on a terminal whatever standard output is.
    bool progress_anyway;
    // --summary: the closing count at the end of every run.
    bool summary;
    // --match and --type, as given.
    std::vector<std::string> patterns;
    std::vector<std::string> types;
    // --db=FILE: a catalogue to list the files into, or without files, to
    // ask; empty for none. --duplicates asks it for the entries of one SHA-1.
    std::string db;
    bool duplicates;
};

// Reads the arguments into `options`. Returns -1 when the files are to be
// listed, otherwise the exit status, having printed what the command line
// asked for (usage, help, version) or its fault.
int parse_command_line(int argc, char** argv, run_options& options, text_sink& sink);
