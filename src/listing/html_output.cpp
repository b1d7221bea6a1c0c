// A listing as a section of the HTML page: its name, its messages, the
// table of the default style's columns and the C64 screen. A disk's screen
// starts at its header line and a T64's at its tape name; any other
// listing's at a header line of its own: a cartridge's name or the
// listing's file name, and its kind.
#include "listing/html_output.h"

#include <cstring>

#include "listing/c64_screen_html.h"
#include "listing/html_page.h"
#include "listing/problems.h"
#include "listing/shown_name.h"

namespace {

const uint8_t shifted_blank = 0xA0;
const char column_heads[] =
    "<th>Name</th><th>Type</th><th class=\"n\">Length</th><th class=\"n\">Blks</th>"
    "<th>Method</th><th class=\"n\">SF</th><th class=\"n\">Now</th><th>Check</th>";
// With the digests, the data's CRC32 as the last column.
const char hash_head[] = "<th>CRC32</th>";
const int column_count = 8;
// More entries than a listing's count can tell are left off its screen.
const size_t most_screen_entries = 65535;

std::string cell(const std::string& text) {
    return "<td>" + html_text(text) + "</td>";
}

std::string hex4(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

// A byte of a file's or a cartridge's name as the C64 would show its ASCII
// character: letters as capitals, the characters PETSCII shares with ASCII
// as they are, every other as '?'.
uint8_t petscii_of_ascii(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
    if (c >= 0x20 && c <= 0x5D) return c;
    return '?';
}

}  // namespace

void html_output::put(const std::string& text) {
    sink_.write(sink_out, text.data(), text.size());
}

void html_output::begin_file(const char* name) {
    name_ = name;
    table_open_ = false;
    has_table_ = false;
    has_header_ = false;
    dir_ = c64_directory{};
    entries_.clear();
    summary_ = listing_summary{};
    kind_ = KIND_UNKNOWN;
    put("<section class=\"listing\">\n<h2>" + html_text("Archive: " + name_) + "</h2>\n");
}

void html_output::disk_header(const disk_header_facts& facts) {
    has_header_ = true;
    memcpy(dir_.header_name, facts.raw_name, disk_header_name_size);
    dir_.header_name_length = disk_header_name_size;
    const uint8_t tail[] = {facts.id[0], facts.id[1], facts.id_gap, facts.dos_type[0],
                            facts.dos_type[1]};
    memcpy(dir_.header_tail, tail, sizeof tail);
    dir_.header_tail_length = sizeof tail;
    dir_.has_blocks_free = facts.has_blocks_free;
    dir_.blocks_free = facts.blocks_free;
}

// A tape's header line is its name in quotes, padded as a disk's, and no
// more, as the C64-style listing shows it.
void html_output::archive_header(const listing_summary& summary) {
    if (!summary.tape_name.present) return;
    has_header_ = true;
    const tape_name_facts& tape = summary.tape_name;
    size_t n = tape.name_length < tape_name_size ? tape.name_length : tape_name_size;
    while (n > 0 && tape.raw_name[n - 1] == ' ') --n;
    memset(dir_.header_name, shifted_blank, sizeof dir_.header_name);
    memcpy(dir_.header_name, tape.raw_name, n);
    dir_.header_name_length = n > c64_entry_name_size ? n : c64_entry_name_size;
    dir_.header_tail_length = 0;
}

void html_output::header() {
    has_table_ = true;
    table_open_ = true;
    put(std::string("<div class=\"pair\">\n<table class=\"entries\"><thead><tr>") + column_heads +
        (options_.hash ? hash_head : "") + "</tr></thead>\n<tbody>\n");
}

void html_output::entry(const listing_entry& e) {
    shown_name name;
    show_name(e, options_.charset, true, name);
    std::string type = e.type;
    if (e.disk && !e.disk->closed) type = "*" + type;
    if (e.disk && e.disk->locked) type += '<';
    std::string row = "<tr class=\"e\">" + cell(std::string(name.text, name.bytes)) + cell(type) +
                      cell(std::to_string(e.length)) + cell(std::to_string(e.blocks)) +
                      cell(e.method) + cell(std::to_string(e.sf) + "%") +
                      cell(std::to_string(e.now)) +
                      cell(e.check >= 0 ? hex4(static_cast<unsigned>(e.check & 0xFFFF)) : "") +
                      (options_.hash ? cell(e.digests ? e.digests->crc32 : "") : "") + "</tr>\n";
    put(row);
    if (entries_.size() == most_screen_entries) return;
    // A disk's name field holds its own padding; any other name is cut of
    // the blanks that pad it.
    size_t stored = e.raw_length;
    while (!e.disk && stored > 0 &&
           (e.raw_name[stored - 1] == ' ' || e.raw_name[stored - 1] == shifted_blank)) {
        --stored;
    }
    c64_directory_entry d{};
    d.name_length = stored < c64_entry_name_size ? stored : c64_entry_name_size;
    // A host file's name is ASCII, shown as the C64 shows typed text.
    for (size_t i = 0; i < d.name_length; ++i) {
        d.name[i] = e.host_name ? petscii_of_ascii(e.raw_name[i]) : e.raw_name[i];
    }
    strncpy(d.type, e.type, sizeof d.type - 1);
    d.blocks = e.blocks;
    d.closed = !e.disk || e.disk->closed;
    d.locked = e.disk && e.disk->locked;
    entries_.push_back(d);
}

void html_output::message(const char* prefix, const char* text, size_t length) {
    note(message_line(options_, name_, prefix, text, length));
}

void html_output::show_problem(const check_problem& p) {
    note(problem_line(options_, name_, p));
}

void html_output::note(const std::string& line) {
    sink_.write(sink_err, line.data(), line.size());
    const std::string shown = line.substr(0, line.size() - 1);  // its line end cut
    if (table_open_) {
        const int columns = column_count + (options_.hash ? 1 : 0);
        put("<tr class=\"m\"><td class=\"msg\" colspan=\"" + std::to_string(columns) + "\">" +
            html_text(shown) + "</td></tr>\n");
    } else {
        put("<p class=\"msg\">" + html_text(shown) + "</p>\n");
    }
}

void html_output::totals(archive_kind kind, const listing_summary& summary) {
    summary_ = summary;
    kind_ = kind;
    if (!table_open_) return;
    char version[32];
    summary_version_text(summary, version, sizeof version);
    std::string kind_text = kind_infos[kind].total_name;
    kind_text.erase(0, kind_text.find_first_not_of(' '));
    if (version[0] != '\0') kind_text += std::string(" ") + version;
    std::string now = std::to_string(static_cast<int16_t>(summary.blocks_now));
    if (summary.stub_blocks > 0) now += "+" + std::to_string(summary.stub_blocks);
    put("</tbody>\n<tfoot><tr>" + cell("*total " + std::to_string(summary.files)) + cell("") +
        cell(std::to_string(summary.length)) +
        cell(std::to_string(static_cast<int16_t>(summary.blocks))) + cell(kind_text) +
        cell(std::to_string(summary_saving_factor(summary)) + "%") + cell(now) + cell("") +
        (options_.hash ? cell("") : "") + "</tr></tfoot></table>\n");
    table_open_ = false;
}

void html_output::close_table() {
    if (!table_open_) return;
    put("</tbody></table>\n");
    table_open_ = false;
}

// A listing of no disk header: the cartridge's name or the last part of the
// listing's name, padded as a disk's, then its kind as the totals line
// names it.
void html_output::own_header_line(archive_kind kind) {
    const uint8_t* name = reinterpret_cast<const uint8_t*>(name_.c_str());
    size_t n = name_.size();
    if (summary_.cartridge.present) {
        name = summary_.cartridge.name;
        n = summary_.cartridge.name_length;
    } else {
        const size_t last = name_.find_last_of("/:");
        if (last != std::string::npos) {
            name += last + 1;
            n -= last + 1;
        }
    }
    if (n > c64_header_name_capacity) n = c64_header_name_capacity;
    memset(dir_.header_name, shifted_blank, sizeof dir_.header_name);
    for (size_t i = 0; i < n; ++i) dir_.header_name[i] = petscii_of_ascii(name[i]);
    dir_.header_name_length = n > c64_entry_name_size ? n : c64_entry_name_size;
    const char* tail = kind < KIND_UNKNOWN ? kind_infos[kind].total_name : "";
    while (*tail == ' ') ++tail;
    dir_.header_tail_length = strnlen(tail, c64_header_tail_capacity);
    memcpy(dir_.header_tail, tail, dir_.header_tail_length);
}

// The screen in the set its listing leaves it in, and in the other for the
// page's switch.
void html_output::write_screen() {
    if (!has_header_) own_header_line(kind_);
    dir_.entries = entries_.data();
    dir_.entry_count = entries_.size();
    c64_screen screen;
    list_c64_directory(screen, dir_);
    const bool lower = options_.charset == CHARSET_LOWER || screen.lower_case();
    put("<div class=\"screen\"><div class=\"norm\">");
    write_c64_screen_html(screen, lower, sink_);
    put("</div><div class=\"alt\">");
    write_c64_screen_html(screen, !lower, sink_);
    put("</div></div>\n");
}

void html_output::end_file(archive_kind kind, int) {
    if (kind_ == KIND_UNKNOWN) kind_ = kind;
    close_table();
    if (has_table_) {
        write_screen();
        put("</div>\n");
    }
    put("</section>\n");
}

void html_output::open_failed(const char* name, const char* prefix, const char* text, int) {
    name_ = name;
    put("<section class=\"listing\">\n");
    message(prefix, text);
    put("</section>\n");
}
