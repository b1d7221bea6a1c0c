// JSON Lines: entry objects and one summary object per file.
#include "listing/json_output.h"

#include <cstdio>
#include <cstring>

#include "listing/shown_name.h"
#include "listing/utf8.h"

namespace {

std::string hex_of(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

std::string number(long long value) {
    return std::to_string(value);
}

// The keys of a cartridge image's header, each with its leading comma;
// nulls for other kinds.
std::string cartridge_keys(const cartridge_facts& c) {
    if (!c.present) {
        return ", \"cartridge_name\": null, \"hardware_type\": null, \"hardware\": null, "
               "\"exrom\": null, \"game\": null";
    }
    const char* name = reinterpret_cast<const char*>(c.name);
    return ", \"cartridge_name\": " + json_string(name, c.name_length) +
           ", \"hardware_type\": " + number(c.hardware_type) + ", \"hardware\": " +
           (c.hardware ? json_string(c.hardware) : std::string("null")) +
           ", \"exrom\": " + number(c.exrom) + ", \"game\": " + number(c.game);
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// A text of a disk's header shown as a name is: its cleaned form, or its
// stored bytes through the character set.
std::string header_text(const char* cleaned, const uint8_t* raw, size_t n, name_charset charset) {
    listing_entry e{};
    e.name = cleaned;
    e.raw_name = raw;
    e.raw_length = n;
    shown_name shown;
    show_name(e, charset, false, shown);
    return json_string(shown.text, shown.bytes);
}

// The ID, the DOS type and the format byte: bytes of a fixed number, bit 7
// cleared and nothing cut, a zero byte too.
std::string header_bytes(const uint8_t* raw, size_t n, name_charset charset) {
    char cleared[2] = {};
    if (n > sizeof cleared) n = sizeof cleared;
    for (size_t i = 0; i < n; ++i) cleared[i] = static_cast<char>(raw[i] & 0x7F);
    if (charset == CHARSET_ASCII) return json_string(cleared, n);
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        const char one[2] = {cleared[i] ? cleared[i] : '?', '\0'};
        const std::string shown = header_text(one, raw + i, 1, charset);
        text += shown.substr(1, shown.size() - 2);
    }
    return "\"" + text + "\"";
}

// What a disk entry tells beyond the columns; nulls for other kinds.
std::string entry_disk_keys(const listing_entry& e) {
    if (!e.disk) return ", \"closed\": null, \"locked\": null, \"geos\": null, \"vlir\": null";
    const disk_entry_facts& d = *e.disk;
    return ", \"closed\": " + flag(d.closed) + ", \"locked\": " + flag(d.locked) +
           ", \"geos\": " + (d.geos ? json_string(d.geos) : std::string("null")) +
           ", \"vlir\": " + (d.geos ? flag(d.vlir) : std::string("null"));
}

// The digests of an entry's data; nulls when there are none.
std::string entry_digest_keys(const listing_entry& e) {
    if (!e.digests) return ", \"crc32\": null, \"md5\": null, \"sha1\": null";
    const data_digests& d = *e.digests;
    return std::string(", \"crc32\": \"") + d.crc32 + "\", \"md5\": \"" + d.md5 +
           "\", \"sha1\": \"" + d.sha1 + "\"";
}

}  // namespace

std::string json_string(const char* text, size_t n) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::string s = "\"";
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", unsigned{c});
            s += escape;
            ++i;
        } else if (c < 0x80) {
            s += static_cast<char>(c);
            ++i;
        } else if (uint32_t cp = 0; const size_t length = utf8_length(p + i, n - i, cp)) {
            if (is_c1(cp)) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
                s += escape;
            } else {
                s.append(text + i, length);
            }
            i += length;
        } else {
            s += "\xEF\xBF\xBD";
            i += broken_sequence_length(p + i, n - i);
        }
    }
    return s + "\"";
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
    std::string line = "{\"archive\": " + archive_ + ", \"entry\": " + number(++entries_) +
                       ", \"name\": " + json_string(name.text, name.bytes) +
                       ", \"raw_name\": \"" + hex_of(e.raw_name, e.raw_length) +
                       "\", \"type\": " + json_string(e.type) +
                       ", \"length\": " + number(e.length) + ", \"blocks\": " + number(e.blocks) +
                       ", \"method\": " + json_string(e.method) + ", \"sf\": " + number(e.sf) +
                       ", \"now\": " + number(e.now) + ", \"check\": " +
                       (e.check >= 0 ? number(e.check & 0xFFFF) : std::string("null")) +
                       entry_disk_keys(e);
    if (e.tape) {
        line += ", \"start\": " + number(e.tape->start) + ", \"end\": " + number(e.tape->end) +
                ", \"offset\": " + number(e.tape->offset);
    } else {
        line += ", \"start\": null, \"end\": null, \"offset\": null";
    }
    line += entry_digest_keys(e) + origin_ + "}\n";
    sink_.write(sink_out, line.data(), line.size());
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
    std::string line = "{\"archive\": " + archive_;
    if (known) {
        const kind_info& info = kind_infos[kind];
        const char* padded = info.total_name;
        while (*padded == ' ') ++padded;
        char version[16];
        summary_version_text(summary_, version, sizeof version);
        line += ", \"format\": " + json_string(info.format) + ", \"kind\": " +
                json_string(padded) + ", \"version\": " +
                (version[0] ? json_string(version) : std::string("null"));
    } else {
        line += ", \"format\": null, \"kind\": null, \"version\": null";
        summary_ = listing_summary{};
    }
    line += ", \"files\": " + number(summary_.files) +
            ", \"blocks\": " + number(static_cast<int16_t>(summary_.blocks)) +
            ", \"length\": " + number(summary_.length) +
            ", \"sf\": " + number(summary_saving_factor(summary_)) +
            ", \"now\": " + number(static_cast<int16_t>(summary_.blocks_now)) +
            ", \"stub_blocks\": " + number(summary_.stub_blocks) +
            ", \"status\": " + number(status) + ", \"messages\": [";
    for (size_t i = 0; i < messages_.size(); ++i) {
        if (i) line += ", ";
        line += json_string(messages_[i].data(), messages_[i].size());
    }
    line += "]" + disk_keys();
    const tape_summary_facts* tape = summary_.tape;
    line += std::string(", \"machine\": ") +
            (tape && tape->machine ? json_string(tape->machine) : std::string("null")) +
            ", \"video\": " + (tape && tape->video ? json_string(tape->video) : std::string("null"));
    line += cartridge_keys(summary_.cartridge);
    line += origin_ + "}\n";
    sink_.write(sink_out, line.data(), line.size());
}

void json_output::disk_header(const disk_header_facts& facts) {
    has_disk_ = true;
    disk_ = facts;
}

void json_output::sector_error(uint8_t track, uint8_t sector, uint8_t error) {
    if (!sector_errors_.empty()) sector_errors_ += ", ";
    sector_errors_ += "{\"track\": " + number(track) + ", \"sector\": " + number(sector) +
                      ", \"error\": " + (error ? number(error) : std::string("null")) + "}";
}

std::string json_output::disk_keys() const {
    if (!has_disk_) {
        return ", \"disk_name\": null, \"disk_raw_name\": null, \"disk_id\": null, "
               "\"dos_type\": null, \"format_byte\": null, \"blocks_free\": null, "
               "\"sector_errors\": null";
    }
    return ", \"disk_name\": " +
           header_text(disk_.name, disk_.raw_name, disk_.name_length, options_.charset) +
           ", \"disk_raw_name\": \"" + hex_of(disk_.raw_name, disk_header_name_size) +
           "\", \"disk_id\": " + header_bytes(disk_.id, sizeof disk_.id, options_.charset) +
           ", \"dos_type\": " + header_bytes(disk_.dos_type, sizeof disk_.dos_type, options_.charset) +
           ", \"format_byte\": " + header_bytes(&disk_.format_byte, 1, options_.charset) +
           ", \"blocks_free\": " +
           (disk_.has_blocks_free ? number(disk_.blocks_free) : std::string("null")) +
           ", \"sector_errors\": [" + sector_errors_ + "]";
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
