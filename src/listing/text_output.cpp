// The full table and the C64 disk directory style.
#include "listing/text_output.h"

#include <cstdio>
#include <cstring>

#include "listing/shown_name.h"

namespace {

const char rule_line[] =
    "================  ====  ======  ====  ========  ====  ====  =====\n";

const size_t table_name_width = 16;
// A type of more characters than these (a marked one: "*PRG<") takes the
// extra ones from the length's field, so the columns stay where they are.
const size_t table_type_width = 3;
const int table_length_width = 7;
// Width of the quoted name column in the C64 style.
const size_t c64_name_width = 18;

// Room for every fixed-format part of a line; names are added apart.
const size_t line_size = 160;

// The disk's name as an entry's name is shown; returns its columns.
size_t append_disk_name(std::string& line, const disk_header_facts& facts, name_charset charset,
                        bool mask) {
    listing_entry e{};
    e.name = facts.name;
    e.raw_name = facts.raw_name;
    e.raw_length = facts.name_length;
    shown_name shown;
    show_name(e, charset, mask, shown);
    line.append(shown.text, shown.bytes);
    return shown.columns;
}

// The ID or the DOS type: each byte shown as a name's character, a zero
// byte as '?'.
void append_disk_bytes(std::string& line, const uint8_t* raw, size_t n, name_charset charset,
                       bool mask) {
    for (size_t i = 0; i < n; ++i) {
        const char cleared[2] = {raw[i] & 0x7F ? static_cast<char>(raw[i] & 0x7F) : '?', '\0'};
        listing_entry e{};
        e.name = cleared;
        e.raw_name = raw + i;
        e.raw_length = 1;
        shown_name shown;
        show_name(e, charset, mask, shown);
        line.append(shown.text, shown.bytes);
    }
}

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

void text_output::end_file(archive_kind, int) {
    sink_.separate();
}

void text_output::open_failed(const char* name, const char* prefix, const char* text, int) {
    name_ = name;
    message(prefix, text);
    put("\n");
}

std::string text_output::shown_type(const listing_entry& e) const {
    if (!options_.show_all || !e.disk) return e.type;
    std::string type = e.disk->closed ? "" : "*";
    type += e.type;
    if (e.disk->locked) type += '<';
    return type;
}

void table_output::begin_file(const char* name) {
    header_pending_ = false;
    text_output::begin_file(name);
}

void table_output::header() {
    if (options_.show_all) {
        header_pending_ = true;
        return;
    }
    put_header();
}

void table_output::put_header() {
    header_pending_ = false;
    put("\nName              Type  Length  Blks  Method     SF   Now   Check\n");
    put(rule_line);
}

void table_output::disk_header(const disk_header_facts& facts) {
    std::string line = "Disk: \"";
    append_disk_name(line, facts, options_.charset, options_.mask_out);
    line += "\" ";
    append_disk_bytes(line, facts.id, sizeof facts.id, options_.charset, options_.mask_out);
    line += ' ';
    append_disk_bytes(line, facts.dos_type, sizeof facts.dos_type, options_.charset,
                      options_.mask_out);
    if (facts.has_blocks_free) line += ", " + std::to_string(facts.blocks_free) + " blocks free";
    put(line + "\n");
    if (header_pending_) put_header();
}

void table_output::entry(const listing_entry& e) {
    if (header_pending_) put_header();
    shown_name name;
    show_name(e, options_.charset, options_.mask_out, name);
    std::string line(name.text, name.bytes);
    if (name.columns < table_name_width) line.append(table_name_width - name.columns, ' ');
    const std::string type = shown_type(e);
    const int length_width =
        type.size() > table_type_width
            ? table_length_width - static_cast<int>(type.size() - table_type_width)
            : table_length_width;
    char rest[line_size];
    int n = snprintf(rest, sizeof rest, "  %s  %*lu  %4u  %-8s %4d%%  %4u", type.c_str(),
                     length_width, static_cast<unsigned long>(e.length), unsigned{e.blocks},
                     e.method, int{e.sf}, unsigned{e.now});
    line.append(rest, static_cast<size_t>(n) < sizeof rest ? static_cast<size_t>(n) : sizeof rest - 1);
    if (e.check >= 0) {
        snprintf(rest, sizeof rest, "   %04X", static_cast<unsigned>(e.check & 0xFFFF));
        line += rest;
    }
    put(line + "\n");
}

void table_output::totals(archive_kind kind, const listing_summary& summary) {
    if (header_pending_) put_header();
    const totals_line_counts shown = totals_line_of(summary, keeps_wrapped_totals(kind));
    char line[line_size];
    put(rule_line);
    snprintf(line, sizeof line, "*total %5lld           %7lld  %4lld  %s", shown.files, shown.length,
             shown.blocks, kind_infos[kind].total_name);
    put(line);
    format_version_text(summary.version, VERSION_COLUMN, line, sizeof line);
    put(line);
    snprintf(line, sizeof line, " %4d%%  %4lld", int{summary_saving_factor(summary)},
             shown.blocks_now);
    put(line);
    if (summary.stub_blocks > 0) {
        snprintf(line, sizeof line, "+%d\n", int{summary.stub_blocks});
        put(line);
    } else {
        put("\n");
    }
}

void c64_output::begin_file(const char* name) {
    has_blocks_free_ = false;
    text_output::begin_file(name);
}

void c64_output::header() {
    put("\n");
}

// The drive's header line: the name padded to 16 in quotes, then the five
// bytes of the ID, the byte after it and the DOS type, as the drive copies
// them.
void c64_output::disk_header(const disk_header_facts& facts) {
    std::string line = "0 \"";
    const size_t columns = append_disk_name(line, facts, options_.charset, options_.mask_out);
    if (columns < disk_header_name_size) line.append(disk_header_name_size - columns, ' ');
    line += "\" ";
    append_disk_bytes(line, facts.id, sizeof facts.id, options_.charset, options_.mask_out);
    append_disk_bytes(line, &facts.id_gap, 1, options_.charset, options_.mask_out);
    append_disk_bytes(line, facts.dos_type, sizeof facts.dos_type, options_.charset,
                      options_.mask_out);
    put(line + "\n");
    has_blocks_free_ = facts.has_blocks_free;
    blocks_free_ = facts.blocks_free;
}

void c64_output::entry(const listing_entry& e) {
    shown_name name;
    show_name(e, options_.charset, options_.mask_out, name);
    char text[line_size];
    snprintf(text, sizeof text, "%-5u\"", unsigned{e.blocks});
    std::string line = text;
    line.append(name.text, name.bytes);
    line += '"';
    size_t quoted = name.columns + 2;
    // With show_all the name field's art follows the closing quote, as the
    // drive lists it.
    if (options_.show_all && e.disk && e.disk->raw_art_length > 0) {
        listing_entry art{};
        art.name = e.disk->art;
        art.raw_name = e.disk->raw_art;
        art.raw_length = e.disk->raw_art_length;
        show_name(art, options_.charset, options_.mask_out, name);
        line.append(name.text, name.bytes);
        quoted += name.columns;
    }
    // A quoted name wider than its field widens it; nothing is cut.
    if (quoted < c64_name_width) line.append(c64_name_width - quoted, ' ');
    // The drive puts an unclosed file's "*" where the blank stands.
    const std::string type = shown_type(e);
    if (type[0] != '*') line += ' ';
    line += type;
    put(line + "\n");
}

void c64_output::totals(archive_kind, const listing_summary& summary) {
    char line[line_size];
    snprintf(line, sizeof line, "%u BLOCKS USED.\n", unsigned{summary.blocks});
    put(line);
    if (options_.show_all && has_blocks_free_) {
        snprintf(line, sizeof line, "%lu BLOCKS FREE.\n", static_cast<unsigned long>(blocks_free_));
        put(line);
    }
}
