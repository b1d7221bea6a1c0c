// JSON Lines: entry objects and one summary object per file.
#include "listing/json_output.h"

#include <cstring>

#include "listing/shown_name.h"
#include "listing/utf8.h"

namespace {

// A key and its number.
void put_number(line_buffer& line, const char* key, int64_t value) {
    line.put(key);
    line.put_signed(value);
}

// `text` as a JSON string or null.
void put_string_or_null(line_buffer& line, const char* text) {
    if (text) {
        append_json_string(line, text);
    } else {
        line.put("null");
    }
}

// The keys of a cartridge image's header, each with its leading comma;
// nulls for other kinds.
void put_cartridge_keys(line_buffer& line, const cartridge_facts& c) {
    if (!c.present) {
        line.put(", \"cartridge_name\": null, \"hardware_type\": null, \"hardware\": null, "
                 "\"exrom\": null, \"game\": null");
        return;
    }
    line.put(", \"cartridge_name\": ");
    append_json_string(line, reinterpret_cast<const char*>(c.name), c.name_length);
    put_number(line, ", \"hardware_type\": ", c.hardware_type);
    line.put(", \"hardware\": ");
    put_string_or_null(line, c.hardware);
    put_number(line, ", \"exrom\": ", c.exrom);
    put_number(line, ", \"game\": ", c.game);
}

// A text of a disk's header shown as a name is: its cleaned form, or its
// stored bytes through the character set; without its quotes.
void put_header_text(line_buffer& line, const char* cleaned, const uint8_t* raw, size_t n,
                     name_charset charset) {
    listing_entry e{};
    e.name = cleaned;
    e.raw_name = raw;
    e.raw_length = n;
    shown_name shown;
    show_name(e, charset, false, shown);
    append_json_text(line, shown.text, shown.bytes);
}

// The ID, the DOS type and the format byte: bytes of a fixed number, bit 7
// cleared and nothing cut, a zero byte too.
void put_header_bytes(line_buffer& line, const uint8_t* raw, size_t n, name_charset charset) {
    char cleared[2] = {};
    if (n > sizeof cleared) n = sizeof cleared;
    for (size_t i = 0; i < n; ++i) cleared[i] = static_cast<char>(raw[i] & 0x7F);
    if (charset == CHARSET_ASCII) {
        append_json_string(line, cleared, n);
        return;
    }
    line.put('"');
    for (size_t i = 0; i < n; ++i) {
        const char one[2] = {cleared[i] ? cleared[i] : '?', '\0'};
        put_header_text(line, one, raw + i, 1, charset);
    }
    line.put('"');
}

void put_flag(line_buffer& line, bool value) {
    line.put(value ? "true" : "false");
}

// What a disk entry tells beyond the columns; nulls for other kinds.
void put_entry_disk_keys(line_buffer& line, const listing_entry& e) {
    if (!e.disk) {
        line.put(", \"closed\": null, \"locked\": null, \"geos\": null, \"vlir\": null");
        return;
    }
    const disk_entry_facts& d = *e.disk;
    line.put(", \"closed\": ");
    put_flag(line, d.closed);
    line.put(", \"locked\": ");
    put_flag(line, d.locked);
    line.put(", \"geos\": ");
    if (d.geos) {
        append_json_string(line, d.geos);
    } else {
        line.put("null");
    }
    line.put(", \"vlir\": ");
    if (d.geos) {
        put_flag(line, d.vlir);
    } else {
        line.put("null");
    }
}

}  // namespace

void append_json_text(line_buffer& s, const char* text, size_t n) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            s.put('\\');
            s.put(static_cast<char>(c));
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            s.put("\\u00", 4);
            s.put_hex(c, 2, false);
            ++i;
        } else if (c < 0x80) {
            // A run of plain characters goes in whole.
            size_t end = i + 1;
            while (end < n && p[end] >= 0x20 && p[end] < 0x7F && p[end] != '"' && p[end] != '\\')
                ++end;
            s.put(text + i, end - i);
            i = end;
        } else if (uint32_t cp = 0; const size_t length = utf8_length(p + i, n - i, cp)) {
            if (is_c1(cp)) {
                s.put("\\u00", 4);
                s.put_hex(cp, 2, false);
            } else {
                s.put(text + i, length);
            }
            i += length;
        } else {
            s.put("\xEF\xBF\xBD", 3);
            i += broken_sequence_length(p + i, n - i);
        }
    }
}

void append_json_string(line_buffer& s, const char* text, size_t n) {
    s.put('"');
    append_json_text(s, text, n);
    s.put('"');
}

void append_json_string(line_buffer& s, const char* text) {
    append_json_string(s, text, strlen(text));
}

std::string json_string(const char* text, size_t n) {
    std::string s;
    {
        line_buffer line(s);
        append_json_string(line, text, n);
    }
    return s;
}

std::string json_string(const char* text) {
    return json_string(text, strlen(text));
}

void json_output::begin_file(const char* name) {
    name_ = name;
    archive_ = json_string(name);
    origin_ = ", \"wrapper\": null, \"member\": null";
    entries_ = 0;
    summary_ = listing_summary{};
    messages_.clear();
    has_disk_ = false;
    sector_errors_.clear();
}

void json_output::begin_member(const char* name, const char* wrapper, const char* member) {
    begin_file(name);
    origin_ = ", \"wrapper\": " + json_string(wrapper) +
              ", \"member\": " + (member ? json_string(member) : std::string("null"));
}

void json_output::entry(const listing_entry& e) {
    shown_name name;
    show_name(e, options_.charset, false, name);
    line_buffer line(sink_, sink_out);
    line.put("{\"archive\": ");
    line.put(archive_);
    put_number(line, ", \"entry\": ", ++entries_);
    line.put(", \"name\": ");
    append_json_string(line, name.text, name.bytes);
    line.put(", \"raw_name\": \"");
    line.put_hex_bytes(e.raw_name, e.raw_length);
    line.put("\", \"type\": ");
    append_json_string(line, e.type);
    put_number(line, ", \"length\": ", e.length);
    put_number(line, ", \"blocks\": ", e.blocks);
    line.put(", \"method\": ");
    append_json_string(line, e.method);
    put_number(line, ", \"sf\": ", e.sf);
    put_number(line, ", \"now\": ", e.now);
    line.put(", \"check\": ");
    if (e.check >= 0) {
        line.put_unsigned(static_cast<uint32_t>(e.check & 0xFFFF));
    } else {
        line.put("null");
    }
    put_entry_disk_keys(line, e);
    if (e.tape) {
        put_number(line, ", \"start\": ", e.tape->start);
        put_number(line, ", \"end\": ", e.tape->end);
        put_number(line, ", \"offset\": ", e.tape->offset);
    } else {
        line.put(", \"start\": null, \"end\": null, \"offset\": null");
    }
    line.put(origin_);
    line.put("}\n");
}

void json_output::message(const char* prefix, const char* text, size_t length) {
    std::string line;
    if (prefix) line = std::string(prefix) + ": ";
    line.append(text, length);
    messages_.push_back(line);
    const std::string shown = message_line(options_, name_, prefix, text, length);
    sink_.write(sink_err, shown.data(), shown.size());
}

void json_output::totals(archive_kind, const listing_summary& summary) {
    summary_ = summary;
}

void json_output::summary_line(archive_kind kind, int status) {
    const bool known = kind < KIND_UNKNOWN;
    line_buffer line(sink_, sink_out);
    line.put("{\"archive\": ");
    line.put(archive_);
    if (known) {
        const kind_info& info = kind_infos[kind];
        const char* padded = info.total_name;
        while (*padded == ' ') ++padded;
        char version[16];
        summary_version_text(summary_, version, sizeof version);
        line.put(", \"format\": ");
        append_json_string(line, info.format);
        line.put(", \"kind\": ");
        append_json_string(line, padded);
        line.put(", \"version\": ");
        put_string_or_null(line, version[0] ? version : nullptr);
    } else {
        line.put(", \"format\": null, \"kind\": null, \"version\": null");
        summary_ = listing_summary{};
    }
    put_number(line, ", \"files\": ", summary_.files);
    put_number(line, ", \"blocks\": ", static_cast<int16_t>(summary_.blocks));
    put_number(line, ", \"length\": ", summary_.length);
    put_number(line, ", \"sf\": ", summary_saving_factor(summary_));
    put_number(line, ", \"now\": ", static_cast<int16_t>(summary_.blocks_now));
    put_number(line, ", \"stub_blocks\": ", summary_.stub_blocks);
    put_number(line, ", \"status\": ", status);
    line.put(", \"messages\": [");
    for (size_t i = 0; i < messages_.size(); ++i) {
        if (i) line.put(", ");
        append_json_string(line, messages_[i].data(), messages_[i].size());
    }
    line.put(']');
    put_disk_keys(line);
    const tape_summary_facts* tape = summary_.tape;
    line.put(", \"machine\": ");
    put_string_or_null(line, tape ? tape->machine : nullptr);
    line.put(", \"video\": ");
    put_string_or_null(line, tape ? tape->video : nullptr);
    put_cartridge_keys(line, summary_.cartridge);
    line.put(origin_);
    line.put("}\n");
}

void json_output::disk_header(const disk_header_facts& facts) {
    has_disk_ = true;
    disk_ = facts;
}

void json_output::sector_error(uint8_t track, uint8_t sector, uint8_t error) {
    line_buffer line(sector_errors_);
    if (!sector_errors_.empty()) line.put(", ");
    line.put("{\"track\": ");
    line.put_unsigned(track);
    put_number(line, ", \"sector\": ", sector);
    line.put(", \"error\": ");
    if (error) {
        line.put_unsigned(error);
    } else {
        line.put("null");
    }
    line.put('}');
}

void json_output::put_disk_keys(line_buffer& line) const {
    if (!has_disk_) {
        line.put(", \"disk_name\": null, \"disk_raw_name\": null, \"disk_id\": null, "
                 "\"dos_type\": null, \"format_byte\": null, \"blocks_free\": null, "
                 "\"sector_errors\": null");
        return;
    }
    line.put(", \"disk_name\": \"");
    put_header_text(line, disk_.name, disk_.raw_name, disk_.name_length, options_.charset);
    line.put("\", \"disk_raw_name\": \"");
    line.put_hex_bytes(disk_.raw_name, disk_header_name_size);
    line.put("\", \"disk_id\": ");
    put_header_bytes(line, disk_.id, sizeof disk_.id, options_.charset);
    line.put(", \"dos_type\": ");
    put_header_bytes(line, disk_.dos_type, sizeof disk_.dos_type, options_.charset);
    line.put(", \"format_byte\": ");
    put_header_bytes(line, &disk_.format_byte, 1, options_.charset);
    line.put(", \"blocks_free\": ");
    if (disk_.has_blocks_free) {
        line.put_unsigned(disk_.blocks_free);
    } else {
        line.put("null");
    }
    line.put(", \"sector_errors\": [");
    line.put(sector_errors_);
    line.put(']');
}

void json_output::end_file(archive_kind kind, int status) {
    summary_line(kind, status);
}

void json_output::open_failed(const char* name, const char* prefix, const char* text,
                              int status) {
    begin_file(name);
    message(prefix, text);
    summary_line(KIND_UNKNOWN, status);
}
