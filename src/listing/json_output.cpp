// JSON Lines: entry objects and one summary object per file.
#include "listing/json_output.h"

#include <cstdio>
#include <cstring>

#include "listing/problems.h"
#include "listing/shown_name.h"

namespace {

// The keys of a cartridge image's header, each with its leading comma;
// nulls for other kinds.
std::string cartridge_keys(const cartridge_facts& c) {
    if (!c.present) {
        return ", \"cartridge_name\": null, \"hardware_type\": null, \"hardware\": null, "
               "\"exrom\": null, \"game\": null";
    }
    const char* name = reinterpret_cast<const char*>(c.name);
    return ", \"cartridge_name\": " + json_string(name, c.name_length) +
           ", \"hardware_type\": " + json_number(c.hardware_type) + ", \"hardware\": " +
           (c.hardware ? json_string(c.hardware) : std::string("null")) +
           ", \"exrom\": " + json_number(c.exrom) + ", \"game\": " + json_number(c.game);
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

}  // namespace

void json_output::begin_file(const char* name) {
    name_ = name;
    origin_.of_file(name);
    entries_ = 0;
    matched_ = -1;
    summary_ = listing_summary{};
    messages_.clear();
    has_disk_ = false;
    sector_errors_.clear();
    problems_.clear();
}

void json_output::begin_member(const char* name, const char* wrapper, const char* member) {
    begin_file(name);
    origin_.of_member(name, wrapper, member);
}

void json_output::entry(const listing_entry& e) {
    entry_values(e, origin_, ++entries_, options_.charset, values_);
    std::string& line = line_;
    line = "{";
    for (size_t k = 0; k < entry_key_count; ++k) {
        if (k > 0) line += ", ";
        line += '"';
        line += entry_keys[k];
        line += "\": ";
        line += values_[k];
    }
    line += "}\n";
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
    std::string line = "{\"archive\": " + origin_.archive;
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
    // The true totals, which never wrap; the saving factor is the line's.
    const whole_totals& whole = summary_.whole;
    line += ", \"files\": " + json_number(static_cast<long long>(whole.files)) +
            ", \"blocks\": " + json_number(static_cast<long long>(whole.blocks)) +
            ", \"length\": " + json_number(static_cast<long long>(whole.length)) +
            ", \"sf\": " + json_number(summary_saving_factor(summary_)) +
            ", \"now\": " + json_number(static_cast<long long>(whole.blocks_now)) +
            ", \"stub_blocks\": " + json_number(summary_.stub_blocks) +
            ", \"status\": " + json_number(status) + ", \"messages\": [";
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
    const tape_name_facts& tape_name = summary_.tape_name;
    line += ", \"tape_name\": " +
            (tape_name.present ? header_text(tape_name.name, tape_name.raw_name,
                                             tape_name.name_length, options_.charset)
                               : std::string("null"));
    line += ", \"problems\": " + (options_.check ? "[" + problems_ + "]" : std::string("null"));
    line += ", \"matched\": " + (matched_ >= 0 ? json_number(matched_) : std::string("null"));
    line += ", \"wrapper\": " + origin_.wrapper + ", \"member\": " + origin_.member + "}\n";
    sink_.write(sink_out, line.data(), line.size());
}

void json_output::disk_header(const disk_header_facts& facts) {
    has_disk_ = true;
    disk_ = facts;
}

void json_output::sector_error(uint8_t track, uint8_t sector, uint8_t error) {
    if (!sector_errors_.empty()) sector_errors_ += ", ";
    sector_errors_ += "{\"track\": " + json_number(track) + ", \"sector\": " + json_number(sector) +
                      ", \"error\": " + (error ? json_number(error) : std::string("null")) + "}";
}

void json_output::show_problem(const check_problem& p) {
    const std::string line = problem_line(options_, name_, p);
    sink_.write(sink_err, line.data(), line.size());
    if (!problems_.empty()) problems_ += ", ";
    problems_ += "{\"check\": " + json_string(check_name_text(p.check));
    const problem_name* names[] = {&p.entry, &p.other};
    const char* name_keys[] = {"entry", "other"};
    for (size_t i = 0; i < 2; ++i) {
        if (!names[i]->name) continue;
        const std::string shown = shown_problem_name(*names[i], options_.charset);
        problems_ += ", \"" + std::string(name_keys[i]) + "\": " + json_string(shown.data(), shown.size());
    }
    const struct {
        const char* key;
        int64_t value;
    } facts[] = {{"track", p.track}, {"sector", p.sector}, {"bank", p.bank},
                 {"address", p.address}, {"count", p.count}, {"expected", p.expected},
                 {"offset", p.offset}};
    for (const auto& f : facts) {
        if (f.value >= 0) problems_ += ", \"" + std::string(f.key) + "\": " + json_number(f.value);
    }
    problems_ += "}";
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
           (disk_.has_blocks_free ? json_number(disk_.blocks_free) : std::string("null")) +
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
