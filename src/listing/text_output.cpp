// The full table and the C64 disk directory style.
#include "listing/text_output.h"

#include <cstring>

#include "listing/line_buffer.h"
#include "listing/shown_name.h"

namespace {

const char rule_line[] =
    "================  ====  ======  ====  ========  ====  ====  =====\n";

const size_t table_name_width = 16;
// A type of more characters than these (a marked one: "*PRG<") takes the
// extra ones from the length's field, so the columns stay where they are.
const size_t table_type_width = 3;
const size_t table_length_width = 7;
// Width of the quoted name column in the C64 style.
const size_t c64_name_width = 18;

// The disk's name as an entry's name is shown; returns its columns.
size_t append_disk_name(line_buffer& line, const disk_header_facts& facts, name_charset charset,
                        bool mask) {
    listing_entry e{};
    e.name = facts.name;
    e.raw_name = facts.raw_name;
    e.raw_length = facts.name_length;
    shown_name shown;
    show_name(e, charset, mask, shown);
    line.put(shown.text, shown.bytes);
    return shown.columns;
}

// The ID or the DOS type: each byte shown as a name's character, a zero
// byte as '?'.
void append_disk_bytes(line_buffer& line, const uint8_t* raw, size_t n, name_charset charset,
                       bool mask) {
    for (size_t i = 0; i < n; ++i) {
        const char cleared[2] = {raw[i] & 0x7F ? static_cast<char>(raw[i] & 0x7F) : '?', '\0'};
        listing_entry e{};
        e.name = cleared;
        e.raw_name = raw + i;
        e.raw_length = 1;
        shown_name shown;
        show_name(e, charset, mask, shown);
        line.put(shown.text, shown.bytes);
    }
}

}  // namespace

void text_output::put(const char* text) {
    sink_.write(sink_out, text, strlen(text));
}

void text_output::begin_file(const char* name) {
    name_ = name;
    line_buffer line(sink_, sink_out);
    line.put("Archive: ");
    append_masked(line, name, strlen(name), options_.mask_out);
    line.put('\n');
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

size_t text_output::type_width(const listing_entry& e) const {
    const size_t n = strlen(e.type);
    if (!options_.show_all || !e.disk) return n;
    return n + (e.disk->closed ? 0 : 1) + (e.disk->locked ? 1 : 0);
}

void text_output::put_type(line_buffer& line, const listing_entry& e) const {
    const bool marked = options_.show_all && e.disk;
    if (marked && !e.disk->closed) line.put('*');
    line.put(e.type);
    if (marked && e.disk->locked) line.put('<');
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
    {
        line_buffer line(sink_, sink_out);
        line.put("Disk: \"");
        append_disk_name(line, facts, options_.charset, options_.mask_out);
        line.put("\" ");
        append_disk_bytes(line, facts.id, sizeof facts.id, options_.charset, options_.mask_out);
        line.put(' ');
        append_disk_bytes(line, facts.dos_type, sizeof facts.dos_type, options_.charset,
                          options_.mask_out);
        if (facts.has_blocks_free) {
            line.put(", ");
            line.put_unsigned(facts.blocks_free);
            line.put(" blocks free");
        }
        line.put('\n');
    }
    if (header_pending_) put_header();
}

void table_output::entry(const listing_entry& e) {
    if (header_pending_) put_header();
    shown_name name;
    show_name(e, options_.charset, options_.mask_out, name);
    line_buffer line(sink_, sink_out);
    line.put(name.text, name.bytes);
    if (name.columns < table_name_width) line.fill(' ', table_name_width - name.columns);
    line.put("  ");
    put_type(line, e);
    line.put("  ");
    // A longer type takes its extra characters from the length's field; past
    // the field's width it stands as printf's negative width puts it, left.
    const size_t type = type_width(e);
    const size_t taken = type > table_type_width ? type - table_type_width : 0;
    if (taken <= table_length_width) {
        line.put_unsigned(e.length, table_length_width - taken);
    } else {
        line.put_unsigned_left(e.length, taken - table_length_width);
    }
    line.put("  ");
    line.put_unsigned(e.blocks, 4);
    line.put("  ");
    line.put_left(e.method, 8);
    line.put(' ');
    line.put_signed(e.sf, 4);
    line.put("%  ");
    line.put_unsigned(e.now, 4);
    if (e.check >= 0) {
        line.put("   ");
        line.put_hex(static_cast<uint32_t>(e.check & 0xFFFF), 4, true);
    }
    line.put('\n');
}

void table_output::totals(archive_kind kind, const listing_summary& summary) {
    if (header_pending_) put_header();
    const int16_t blocks = static_cast<int16_t>(summary.blocks);
    const int16_t blocks_now = static_cast<int16_t>(summary.blocks_now);
    put(rule_line);
    line_buffer line(sink_, sink_out);
    line.put("*total ");
    line.put_unsigned(summary.files, 5);
    line.put("           ");
    line.put_unsigned(summary.length, 7);
    line.put("  ");
    line.put_signed(blocks, 4);
    line.put("  ");
    line.put(kind_infos[kind].total_name);
    char version[16];
    format_version_text(summary.version, VERSION_COLUMN, version, sizeof version);
    line.put(version);
    line.put(' ');
    line.put_signed(summary_saving_factor(summary), 4);
    line.put("%  ");
    line.put_signed(blocks_now, 4);
    if (summary.stub_blocks > 0) {
        line.put('+');
        line.put_signed(summary.stub_blocks);
    }
    line.put('\n');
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
    line_buffer line(sink_, sink_out);
    line.put("0 \"");
    const size_t columns = append_disk_name(line, facts, options_.charset, options_.mask_out);
    if (columns < disk_header_name_size) line.fill(' ', disk_header_name_size - columns);
    line.put("\" ");
    append_disk_bytes(line, facts.id, sizeof facts.id, options_.charset, options_.mask_out);
    append_disk_bytes(line, &facts.id_gap, 1, options_.charset, options_.mask_out);
    append_disk_bytes(line, facts.dos_type, sizeof facts.dos_type, options_.charset,
                      options_.mask_out);
    line.put('\n');
    has_blocks_free_ = facts.has_blocks_free;
    blocks_free_ = facts.blocks_free;
}

void c64_output::entry(const listing_entry& e) {
    shown_name name;
    show_name(e, options_.charset, options_.mask_out, name);
    line_buffer line(sink_, sink_out);
    line.put_unsigned_left(e.blocks, 5);
    line.put('"');
    line.put(name.text, name.bytes);
    line.put('"');
    size_t quoted = name.columns + 2;
    // With show_all the name field's art follows the closing quote, as the
    // drive lists it.
    if (options_.show_all && e.disk && e.disk->raw_art_length > 0) {
        listing_entry art{};
        art.name = e.disk->art;
        art.raw_name = e.disk->raw_art;
        art.raw_length = e.disk->raw_art_length;
        show_name(art, options_.charset, options_.mask_out, name);
        line.put(name.text, name.bytes);
        quoted += name.columns;
    }
    // A quoted name wider than its field widens it; nothing is cut.
    if (quoted < c64_name_width) line.fill(' ', c64_name_width - quoted);
    // The drive puts an unclosed file's "*" where the blank stands.
    const bool unclosed = options_.show_all && e.disk && !e.disk->closed;
    if (!unclosed && e.type[0] != '*') line.put(' ');
    put_type(line, e);
    line.put('\n');
}

void c64_output::totals(archive_kind, const listing_summary& summary) {
    line_buffer line(sink_, sink_out);
    line.put_unsigned(summary.blocks);
    line.put(" BLOCKS USED.\n");
    if (options_.show_all && has_blocks_free_) {
        line.put_unsigned(blocks_free_);
        line.put(" BLOCKS FREE.\n");
    }
}
