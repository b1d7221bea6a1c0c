// Command-line options. The one-letter options keep their classic rule:
// they count only as the first argument that is not a long option. Long
// options may stand anywhere before "--" and are matched whole, without
// abbreviations, so that a later option never changes an old command line.
#include "cli/options.h"

#include <cstring>
#include <string>

#ifndef LUMBO_VERSION
#define LUMBO_VERSION "2.1"
#endif

namespace {

const char usage_text[] =
    "Usage:\n   lumbo [-d] filename1[.sda] [filename2[.sda] [... filenameN[.sda]]]\n"
    "View directory of Commodore 64/128 archive and self-dissolving archive files.\n"
    "Supports ARC230, Lynx, LHA (SFX), T64, D64, X64 and PC64 archive types.\n";

const char option_list[] =
    "\nOptions:\n"
    "  -d, /d                   (first) list in the style of a C64 disk directory\n"
    "  -h, -?, /h, /?           (first) show the banner and the usage, status 1\n"
    "  -                        (as a file name) read standard input\n"
    "  --json                   print JSON Lines: an object per entry and per file\n"
    "  --unicode[=upper|lower]  show names as Unicode, from a C64 character set\n"
    "  --recursive              walk the folders named, listing every file found\n"
    "  --jobs=N                 list with N workers (default: one per processor)\n"
    "  --quiet                  no progress line on a terminal\n"
    "  --all                    also unclosed files, the disk's header and blocks free\n"
    "  --help                   show this help\n"
    "  --version                show the version\n"
    "  --                       take every later argument as a file name\n";

void put(text_sink& sink, int stream, const std::string& text) {
    sink.write(stream, text.data(), text.size());
}

void print_banner_and_usage(text_sink& sink) {
    put(sink, sink_out, "lumbo  ver. 2.0  95-01-20\n\n");
    put(sink, sink_out, usage_text);
}

int option_fault(text_sink& sink, const std::string& what) {
    put(sink, sink_err, "lumbo: " + what + "\nTry 'lumbo --help' for more information.\n");
    return 1;
}

// An option is the whole argument: '-' or '/', then one of the letters.
bool is_letter_option(const char* arg, const char* letters) {
    return (arg[0] == '-' || arg[0] == '/') && arg[1] != '\0' &&
           strchr(letters, arg[1]) != nullptr && arg[2] == '\0';
}

// One long option; `value` is what follows '=' or null. Returns -1 to go
// on, or the exit status.
int take_long_option(const char* arg, run_options& options, text_sink& sink) {
    const char* equals = strchr(arg, '=');
    const std::string name = equals ? std::string(arg, equals) : std::string(arg);
    const char* value = equals ? equals + 1 : nullptr;
    const bool may_take_value = name == "--unicode";
    const bool needs_value = name == "--jobs";
    const bool takes_value = may_take_value || needs_value;
    const bool known = name == "--help" || name == "--version" || name == "--json" ||
                       name == "--recursive" || name == "--quiet" || name == "--all" ||
                       takes_value;
    if (!known) return option_fault(sink, "unrecognized option '" + std::string(arg) + "'");
    if (!value && needs_value) {
        return option_fault(sink, "option '" + name + "' requires an argument");
    }
    if (value && !takes_value) {
        return option_fault(sink, "option '" + name + "' doesn't allow an argument");
    }
    if (name == "--help") {
        put(sink, sink_out, usage_text);
        put(sink, sink_out, option_list);
        return 0;
    }
    if (name == "--version") {
        put(sink, sink_out, "lumbo " LUMBO_VERSION "\n");
        return 0;
    }
    if (name == "--json") {
        options.output.style = STYLE_JSON;
    } else if (name == "--recursive") {
        options.recursive = true;
    } else if (name == "--quiet") {
        options.quiet = true;
    } else if (name == "--all") {
        options.all = true;
        options.output.show_all = true;
    } else if (name == "--jobs") {
        // A count of workers: 1 to 1024, digits only.
        unsigned long jobs = 0;
        bool valid = *value != '\0' && strlen(value) <= 4;
        for (const char* p = value; valid && *p; ++p) {
            valid = *p >= '0' && *p <= '9';
            jobs = jobs * 10 + static_cast<unsigned long>(*p - '0');
        }
        if (!valid || jobs < 1 || jobs > 1024) {
            return option_fault(sink, "option '" + name + "' has an invalid argument '" +
                                          value + "'");
        }
        options.jobs = static_cast<unsigned>(jobs);
    } else if (name == "--unicode") {
        if (!value || strcmp(value, "upper") == 0) {
            options.output.charset = CHARSET_UPPER;
        } else if (strcmp(value, "lower") == 0) {
            options.output.charset = CHARSET_LOWER;
        } else {
            return option_fault(sink, "option '" + name + "' has an invalid argument '" +
                                          value + "'");
        }
    }
    return -1;
}

}  // namespace

int parse_command_line(int argc, char** argv, run_options& options, text_sink& sink) {
    if (argc < 2) {
        print_banner_and_usage(sink);
        return 1;
    }
    bool options_end = false;
    bool first_plain = true;
    bool c64_style = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_end && strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        if (!options_end && strncmp(arg, "--", 2) == 0) {
            const int status = take_long_option(arg, options, sink);
            if (status >= 0) return status;
            continue;
        }
        if (first_plain) {
            first_plain = false;
            if (!options_end && is_letter_option(arg, "?h")) {
                // Help ends the run; what follows is not looked at.
                print_banner_and_usage(sink);
                return 1;
            }
            if (!options_end && is_letter_option(arg, "d")) {
                c64_style = true;
                continue;
            }
        }
        options.files.push_back(arg);
    }
    if (c64_style && options.output.style != STYLE_JSON) options.output.style = STYLE_C64;
    return -1;
}
