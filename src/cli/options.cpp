// Command-line options. The one-letter options keep their classic rule:
// they count only as the first argument that is not a long option. Long
// options may stand anywhere before "--" and are matched whole, without
// abbreviations, so that a later option never changes an old command line.
#include "cli/options.h"

#include <cctype>
#include <cstring>
#include <string>

#include "listing/entry_match.h"
#include "listing/kind.h"
#include "wrap/archive_members.h"
#include "wrap/wrap_messages.h"

#ifndef LUMBO_VERSION
#define LUMBO_VERSION "2.1"
#endif

namespace {

std::string usage_text() {
    return std::string("Usage:\n   ") + progname +
           " [-d] filename1[.sda] [filename2[.sda] [... filenameN[.sda]]]\n"
           "View directory of Commodore 64/128 archive and self-dissolving archive files.\n"
           "Supports ARC230, Lynx, LHA (SFX), T64, D64, X64 and PC64 archive types.\n";
}

// What --help adds to the usage: every kind lumbo reads, from the kinds'
// rows, with the extensions that make a walk take a file for one; the
// bounds on what a wrapper may make it unpack, and every option.
const char wrapper_kinds[] =
    "  wrappers      zip, 7z, tar, rar, cpio, ar, ISO 9660; gzip, bzip2, xz, lzma,\n"
    "                lzip, zstd, lz4, compress, uuencode\n";

const size_t help_width = 80;
const char help_indent[] = "                ";

// "NAME (.ext .ext)" for the rows of one name, '#' shown as '0'; the
// extensions are left out when they are the name's alone.
std::string kind_name_with_extensions(const char* name, kind_group group) {
    std::string extensions;
    for (const kind_info& row : kind_infos) {
        if (row.group != group || strcmp(row.name, name) != 0) continue;
        for (const char* p = row.extensions; *p;) {
            const size_t n = strcspn(p, " ");
            std::string ext = "." + std::string(p, n);
            for (char& c : ext) c = c == '#' ? '0' : c;
            if (n > 0 && (" " + extensions + " ").find(" " + ext + " ") == std::string::npos) {
                extensions += (extensions.empty() ? "" : " ") + ext;
            }
            p += n;
            while (*p == ' ') ++p;
        }
    }
    std::string own = "." + std::string(name);
    for (char& c : own) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (extensions.empty() || extensions == own) return name;
    return std::string(name) + " (" + extensions + ")";
}

std::string kind_list_text() {
    std::string text = "\nKinds read (a walk lists files named for them: .d64, or as shown):\n";
    for (int g = 0; g < GROUP_COUNT; ++g) {
        const kind_group group = static_cast<kind_group>(g);
        std::string line = "  " + std::string(kind_group_names[g]);
        line.resize(sizeof help_indent - 1, ' ');
        bool first = true;
        for (size_t k = 0; k < KIND_UNKNOWN; ++k) {
            const kind_info& row = kind_infos[k];
            if (row.group != group) continue;
            // A name is shown once, at its first row.
            bool seen = false;
            for (size_t j = 0; j < k && !seen; ++j) {
                seen = kind_infos[j].group == group && strcmp(kind_infos[j].name, row.name) == 0;
            }
            if (seen) continue;
            const std::string item = kind_name_with_extensions(row.name, group);
            if (!first && line.size() + 2 + item.size() >= help_width) {
                text += line + ",\n";
                line = help_indent;
            } else if (!first) {
                line += ", ";
            }
            line += item;
            first = false;
        }
        text += line + "\n";
    }
    return text + wrapper_kinds;
}

// The bounds follow the kinds; the options come last.
const char option_list[] =
    "\nOptions:\n"
    "  -d, /d                   (first) list in the style of a C64 disk directory\n"
    "  -h, -?, /h, /?           (first) show the banner and the usage, status 1\n"
    "  -                        (as a file name) read standard input\n"
    "  --json                   print JSON Lines: an object per entry and per file\n"
    "  --tsv                    print a line per entry, tab-separated, under a line\n"
    "                           of JSON's entry keys (\\t \\n \\r \\\\ escaped)\n"
    "  --csv                    the same as CSV (RFC 4180) for spreadsheets\n"
    "  --html                   print one HTML page: each listing's C64 screen\n"
    "                           beside its table\n"
    "  --match=PATTERN          show only the entries whose name matches the glob\n"
    "                           (* ? [...]), in any case; repeatable: any of them\n"
    "  --type=TYPE              show only the entries of the type (PRG, SEQ, USR,\n"
    "                           REL, DEL, CBM, DIR, ...); repeatable: any of them\n"
    "  --unicode[=upper|lower]  show names as Unicode, from a C64 character set\n"
    "  --recursive              walk the folders named (default: the current one),\n"
    "                           listing every file found\n"
    "  --with-filename          begin every message with the file it is about\n"
    "                           (always so with --recursive)\n"
    "  --all                    show what the classic listing leaves out (unclosed\n"
    "                           files, the disk header; a walk passes over nothing)\n"
    "  --check                  run read-only checks of each file's structure and\n"
    "                           data; a problem found ends the run with status 4\n"
    "  --hash                   read every entry's data: its CRC32, MD5 and SHA-1\n"
    "  --jobs=N, --jobs N       list with N workers (default: 16)\n"
    "  --quiet                  no progress line on a terminal\n"
    "  --progress               the progress line on a terminal, also when standard\n"
    "                           output is a pipe\n"
    "  --summary                end with the count of files listed, passed over and\n"
    "                           failed on standard error, terminal or not\n"
    "  --help                   show this help\n"
    "  --version                show the version\n"
    "  --                       take every later argument as a file name\n"
    "\nExamples:\n"
    "  which disk holds ELITE:\n"
    "    lumbo --recursive --match='elite*' --tsv . | cut -f1,3\n"
    "  every PRG of a collection into a spreadsheet:\n"
    "    lumbo --recursive --type=PRG --csv . > prgs.csv\n"
    "  the largest files:\n"
    "    lumbo --recursive --tsv . | sort -t \"$(printf '\\t')\" -k6,6nr | head\n";

// What wrappers may unpack, from the bounds themselves.
std::string bounds_text() {
    return "\nBounds:\n  " + in_mib(member_limit) + " for a member held in memory, " + in_mib(spill_limit) +
           " for a member spilled to a\n  temporary file or for a stream; " + in_mib(unpack_base) +
           " plus " + std::to_string(unpack_factor) +
           " times the named file's\n  size unpacked in all from one named file; wrappers " +
           std::to_string(depth_limit) + " deep at most\n";
}

void put(text_sink& sink, int stream, const std::string& text) {
    sink.write(stream, text.data(), text.size());
}

void print_banner_and_usage(text_sink& sink) {
    put(sink, sink_out, std::string(progname) + "  ver. 2.0  95-01-20\n\n");
    put(sink, sink_out, usage_text());
}

int option_fault(text_sink& sink, const std::string& what) {
    put(sink, sink_err, std::string(progname) + ": " + what + "\nTry '" + progname +
                            " --help' for more information.\n");
    return 1;
}

// An option is the whole argument: '-' or '/', then one of the letters.
bool is_letter_option(const char* arg, const char* letters) {
    return (arg[0] == '-' || arg[0] == '/') && arg[1] != '\0' &&
           strchr(letters, arg[1]) != nullptr && arg[2] == '\0';
}

// What a valid command line asks for, when it asks for more than listings:
// the first of these to appear is done, once every option has been read.
enum command_action { ACTION_LIST, ACTION_BANNER, ACTION_HELP, ACTION_VERSION };

// A count of workers: 1 to 1024, digits only.
bool read_jobs(const char* value, unsigned& jobs) {
    unsigned long n = 0;
    bool valid = *value != '\0' && strlen(value) <= 4;
    for (const char* p = value; valid && *p; ++p) {
        valid = *p >= '0' && *p <= '9';
        n = n * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (!valid || n < 1 || n > 1024) return false;
    jobs = static_cast<unsigned>(n);
    return true;
}

// The long option argv[i]; its value is what follows '=', or for an option
// that needs one, the next argument (getopt_long's rule), when `i` moves
// on. Returns -1 to go on, or the exit status of a fault, told.
int take_long_option(int argc, char** argv, int& i, run_options& options, text_sink& sink,
                     command_action& action, std::vector<std::string>& styles) {
    const char* arg = argv[i];
    const char* equals = strchr(arg, '=');
    const std::string name = equals ? std::string(arg, equals) : std::string(arg);
    const char* value = equals ? equals + 1 : nullptr;
    const bool may_take_value = name == "--unicode";
    const bool needs_value = name == "--jobs" || name == "--match" || name == "--type";
    const bool takes_value = may_take_value || needs_value;
    const bool known = name == "--help" || name == "--version" || name == "--json" || name == "--html" ||
                       name == "--recursive" || name == "--quiet" ||
                       name == "--with-filename" || name == "--all" || name == "--check" || name == "--hash" ||
                       name == "--tsv" || name == "--csv" || name == "--summary" ||
                       name == "--progress" ||
                       takes_value;
    if (!known) return option_fault(sink, "unrecognized option '" + std::string(arg) + "'");
    if (!value && needs_value) {
        if (i + 1 == argc) return option_fault(sink, "option '" + name + "' requires an argument");
        value = argv[++i];
    }
    if (value && !takes_value) {
        return option_fault(sink, "option '" + name + "' doesn't allow an argument");
    }
    if (name == "--help" || name == "--version") {
        if (action == ACTION_LIST) action = name == "--help" ? ACTION_HELP : ACTION_VERSION;
    } else if (name == "--json" || name == "--tsv" || name == "--csv" || name == "--html") {
        styles.push_back(name);
    } else if (name == "--match") {
        options.patterns.push_back(value);
    } else if (name == "--type") {
        options.types.push_back(value);
    } else if (name == "--summary") {
        options.summary = true;
    } else if (name == "--progress") {
        options.progress_anyway = true;
    } else if (name == "--recursive") {
        options.recursive = true;
    } else if (name == "--quiet") {
        options.quiet = true;
    } else if (name == "--with-filename") {
        options.with_filename = true;
    } else if (name == "--all") {
        options.all = true;
        options.output.show_all = true;
    } else if (name == "--check") {
        options.output.check = true;
    } else if (name == "--hash") {
        options.output.hash = true;
    } else if (name == "--jobs") {
        if (!read_jobs(value, options.jobs)) {
            return option_fault(sink, "option '" + name + "' has an invalid argument '" +
                                          value + "'");
        }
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
    // The output styles asked for, as written: one at most.
    std::vector<std::string> styles;
    command_action action = ACTION_LIST;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!options_end && strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        if (!options_end && strncmp(arg, "--", 2) == 0) {
            // Read on after a help option: a faulty long option anywhere
            // wins over it.
            const int status = take_long_option(argc, argv, i, options, sink, action, styles);
            if (status >= 0) return status;
            continue;
        }
        if (first_plain) {
            first_plain = false;
            if (!options_end && is_letter_option(arg, "?h")) {
                if (action == ACTION_LIST) action = ACTION_BANNER;
                continue;
            }
            if (!options_end && is_letter_option(arg, "d")) {
                c64_style = true;
                styles.push_back(arg);
                continue;
            }
        }
        options.files.push_back(arg);
    }
    switch (action) {
        case ACTION_HELP:
            put(sink, sink_out, usage_text());
            put(sink, sink_out, kind_list_text());
            put(sink, sink_out, bounds_text());
            put(sink, sink_out, option_list);
            return 0;
        case ACTION_VERSION:
            put(sink, sink_out, std::string(progname) + " " LUMBO_VERSION "\n");
            return 0;
        case ACTION_BANNER:
            print_banner_and_usage(sink);
            return 1;
        case ACTION_LIST:
            break;
    }
    if (options.files.empty() && !options.recursive) {
        // The classic "-d" alone lists nothing; any other command line
        // without a file (an empty glob) is a mistake worth the usage.
        if (c64_style && argc == 2) return 0;
        print_banner_and_usage(sink);
        return 1;
    }
    for (const std::string& style : styles) {
        if (style != styles.front()) {
            return option_fault(sink, "options '" + styles.front() + "' and '" + style +
                                          "' ask for two output styles");
        }
    }
    if (c64_style) options.output.style = STYLE_C64;
    if (!styles.empty() && styles.front() == "--json") options.output.style = STYLE_JSON;
    if (!styles.empty() && styles.front() == "--tsv") options.output.style = STYLE_TSV;
    if (!styles.empty() && styles.front() == "--csv") options.output.style = STYLE_CSV;
    if (!styles.empty() && styles.front() == "--html") options.output.style = STYLE_HTML;
    options.output.name_files = options.with_filename || options.recursive;
    if (!options.patterns.empty() || !options.types.empty()) {
        options.output.match = std::make_shared<const entry_match>(options.patterns, options.types,
                                                                   options.output.charset);
    }
    return -1;
}
