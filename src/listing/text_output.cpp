// The full table and the C64 disk directory style.
#include "listing/text_output.h"

#include <cstring>

#include "listing/line_buffer.h"
#include "listing/problems.h"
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

// A header's name (a disk's, a tape's) as an entry's name is shown: its
// cleaned form, or its stored bytes through the character set; returns its
// columns.
size_t append_header_name(line_buffer& line, const char* cleaned, const uint8_t* raw, size_t n,
                          name_charset charset, bool mask) {
    shown_name shown;
    show_name(cleaned, raw, n, charset, mask, shown);
    line.put(shown.text, shown.bytes);
    return shown.columns;
}

size_t append_disk_name(line_buffer& line, const disk_header_facts& facts, name_charset charset,
                        bool mask) {
    return append_header_name(line, facts.name, facts.raw_name, facts.name_length, charset, mask);
}

size_t append_tape_name(std::string& to, const tape_name_facts& facts, name_charset charset,
                        bool mask) {
    line_buffer line(to);
    return append_header_name(line, facts.name, facts.raw_name, facts.name_length, charset, mask);
}

// The header line of a tape image or a cartridge that the table shows with
// show_all; empty for a kind without one.
std::string archive_header_line(const listing_summary& s, name_charset charset, bool mask) {
    std::string line;
    if (s.tape_name.present) {
        line = "Tape: \"";
        append_tape_name(line, s.tape_name, charset, mask);
        line += '"';
    } else if (s.tape) {
        line = std::string("Tape: ") + s.tape->shown_machine + ", " + s.tape->shown_video +
               ", version " +
               std::to_string(s.version.form == format_version::NUMBER ? s.version.number : 0);
    } else if (s.cartridge.present) {
        const cartridge_facts& c = s.cartridge;
        line = "Cartridge: \"";
        append_masked(line, reinterpret_cast<const char*>(c.name), c.name_length, mask);
        line += "\", ";
        line += c.hardware ? c.hardware : "unknown hardware";
        line += " (" + std::to_string(c.hardware_type) + "), EXROM " + std::to_string(c.exrom) +
                ", GAME " + std::to_string(c.game);
    }
    return line;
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

void text_output::show_problem(const check_problem& p) {
    const std::string line = problem_line(options_, name_, p);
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
    put("\nName              Type  Length  Blks  Method     SF   Now   Check");
    put(options_.hash ? "  CRC32\n" : "\n");
    put_rule();
}

// The rule under the heads and above the totals, over the CRC32 column too
// with --hash.
void table_output::put_rule() {
    put(std::string(rule_line, sizeof rule_line - 2));
    put(options_.hash ? "  ========\n" : "\n");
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
        if (facts.sectors_with_errors > 0) {
            line.put(", ");
            line.put_unsigned(facts.sectors_with_errors);
            line.put(" sectors with errors");
        }
        line.put('\n');
    }
    if (header_pending_) put_header();
}

void table_output::archive_header(const listing_summary& summary) {
    if (!options_.show_all) return;
    const std::string line = archive_header_line(summary, options_.charset, options_.mask_out);
    if (!line.empty()) put(line + "\n");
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
    } else if (e.digests) {
        line.put("       ");
    }
    // The last column: the data's CRC32, only with the digests.
    if (e.digests) {
        line.put("  ");
        line.put(e.digests->crc32);
    }
    line.put('\n');
}

void table_output::totals(archive_kind kind, const listing_summary& summary) {
    if (header_pending_) put_header();
    const totals_line_counts shown = totals_line_of(summary, keeps_wrapped_totals(kind));
    put_rule();
    line_buffer line(sink_, sink_out);
    line.put("*total ");
    line.put_signed(shown.files, 5);
    line.put("           ");
    line.put_signed(shown.length, 7);
    line.put("  ");
    line.put_signed(shown.blocks, 4);
    line.put("  ");
    line.put(kind_infos[kind].total_name);
    char version[16];
    format_version_text(summary.version, VERSION_COLUMN, version, sizeof version);
    line.put(version);
    line.put(' ');
    line.put_signed(summary_saving_factor(summary), 4);
    line.put("%  ");
    line.put_signed(shown.blocks_now, 4);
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

// A T64's name heads its directory as a disk's does, padded to a disk
// name's width; no ID follows it.
void c64_output::archive_header(const listing_summary& summary) {
    if (!options_.show_all || !summary.tape_name.present) return;
    std::string line = "0 \"";
    const size_t columns =
        append_tape_name(line, summary.tape_name, options_.charset, options_.mask_out);
    if (columns < disk_header_name_size) line.append(disk_header_name_size - columns, ' ');
    put(line + "\"\n");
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
