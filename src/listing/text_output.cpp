// The full table and the C64 disk directory style.
#include "listing/text_output.h"

#include <cstdio>
#include <cstring>

#include "listing/shown_name.h"

namespace {

const char rule_line[] =
    "================  ====  ======  ====  ========  ====  ====  =====\n";

const size_t table_name_width = 16;
// Width of the quoted name column in the C64 style.
const size_t c64_name_width = 18;

// Room for every fixed-format part of a line; names are added apart.
const size_t line_size = 160;

}  // namespace

void text_output::put(const char* text) {
    sink_.write(sink_out, text, strlen(text));
}

void text_output::begin_file(const char* name) {
    name_ = name;
    std::string line = "Archive: ";
    append_masked(line, name, options_.mask_out);
    put(line + "\n");
}

void text_output::message(const char* prefix, const char* text, size_t length) {
    const std::string line = message_line(options_, name_, prefix, text, length);
    sink_.write(sink_err, line.data(), line.size());
}

void text_output::end_file(archive_kind, int, bool last) {
    if (!last) put("\n");
}

void text_output::open_failed(const char* name, const char* prefix, const char* text, int,
                              bool) {
    name_ = name;
    message(prefix, text);
    put("\n");
}

void table_output::header() {
    put("\nName              Type  Length  Blks  Method     SF   Now   Check\n");
    put(rule_line);
}

void table_output::entry(const listing_entry& e) {
    shown_name name;
    show_name(e, options_.charset, options_.mask_out, name);
    std::string line(name.text, name.bytes);
    if (name.columns < table_name_width) line.append(table_name_width - name.columns, ' ');
    char rest[line_size];
    int n = snprintf(rest, sizeof rest, "  %s  %7lu  %4u  %-8s %4d%%  %4u", e.type,
                     static_cast<unsigned long>(e.length), unsigned{e.blocks}, e.method,
                     int{e.sf}, unsigned{e.now});
    line.append(rest, static_cast<size_t>(n) < sizeof rest ? static_cast<size_t>(n) : sizeof rest - 1);
    if (e.check >= 0) {
        snprintf(rest, sizeof rest, "   %04X", static_cast<unsigned>(e.check & 0xFFFF));
        line += rest;
    }
    put(line + "\n");
}

void table_output::totals(archive_kind kind, const listing_summary& summary) {
    const int16_t blocks = static_cast<int16_t>(summary.blocks);
    const int16_t blocks_now = static_cast<int16_t>(summary.blocks_now);
    char line[line_size];
    put(rule_line);
    snprintf(line, sizeof line, "*total %5u           %7lu  %4d  %s", unsigned{summary.files},
             static_cast<unsigned long>(summary.length), int{blocks},
             kind_infos[kind].total_name);
    put(line);
    if (summary.version > 0) {
        snprintf(line, sizeof line, "%3u ", static_cast<unsigned>(summary.version));
    } else if (summary.version < 0) {
        const unsigned v = static_cast<unsigned>(-int32_t{summary.version});
        snprintf(line, sizeof line, "%2u.%u", v / 10, v % 10);
    } else {
        snprintf(line, sizeof line, "    ");
    }
    put(line);
    snprintf(line, sizeof line, " %4d%%  %4d", int{summary_saving_factor(summary)},
             int{blocks_now});
    put(line);
    if (summary.stub_blocks > 0) {
        snprintf(line, sizeof line, "+%d\n", int{summary.stub_blocks});
        put(line);
    } else {
        put("\n");
    }
}

void c64_output::header() {
    put("\n");
}

void c64_output::entry(const listing_entry& e) {
    shown_name name;
    show_name(e, options_.charset, options_.mask_out, name);
    char text[line_size];
    snprintf(text, sizeof text, "%-5u\"", unsigned{e.blocks});
    std::string line = text;
    line.append(name.text, name.bytes);
    line += '"';
    // A quoted name wider than its field widens it; nothing is cut.
    const size_t quoted = name.columns + 2;
    if (quoted < c64_name_width) line.append(c64_name_width - quoted, ' ');
    line += ' ';
    line += e.type;
    put(line + "\n");
}

void c64_output::totals(archive_kind, const listing_summary& summary) {
    char line[line_size];
    snprintf(line, sizeof line, "%u BLOCKS USED.\n", unsigned{summary.blocks});
    put(line);
}
