// TSV and CSV: a line per entry of JSON's entry values.
#include "listing/row_output.h"

#include <cstring>

#include "listing/problems.h"
#include "listing/shown_name.h"

namespace {

const char* line_end(listing_style style) {
    return style == STYLE_CSV ? "\r\n" : "\n";
}

void append_field(std::string& line, listing_style style, const std::string& text) {
    if (style == STYLE_CSV) {
        append_csv_field(line, text);
    } else {
        append_tsv_field(line, text);
    }
}

}  // namespace

void append_tsv_field(std::string& line, const std::string& text) {
    for (const char c : text) {
        switch (c) {
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\\': line += "\\\\"; break;
            default: line += c;
        }
    }
}

void append_csv_field(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

std::string row_heads(listing_style style) {
    if (style != STYLE_TSV && style != STYLE_CSV) return std::string();
    std::string line;
    for (size_t k = 0; k < entry_key_count; ++k) {
        if (k > 0) line += style == STYLE_CSV ? ',' : '\t';
        append_field(line, style, entry_keys[k]);
    }
    return line + line_end(style);
}

void row_output::begin_file(const char* name) {
    name_ = name;
    origin_.of_file(name);
    entries_ = 0;
}

void row_output::begin_member(const char* name, const char* wrapper, const char* member) {
    begin_file(name);
    origin_.of_member(name, wrapper, member);
}

void row_output::entry(const listing_entry& e) {
    entry_values(e, origin_, ++entries_, options_.charset, values_);
    std::string line;
    for (size_t k = 0; k < entry_key_count; ++k) {
        if (k > 0) line += options_.style == STYLE_CSV ? ',' : '\t';
        append_field(line, options_.style, json_value_text(values_[k]));
    }
    line += line_end(options_.style);
    sink_.write(sink_out, line.data(), line.size());
}

void row_output::message(const char* prefix, const char* text, size_t length) {
    const std::string line = message_line(options_, name_, prefix, text, length);
    sink_.write(sink_err, line.data(), line.size());
}

void row_output::show_problem(const check_problem& p) {
    const std::string line = problem_line(options_, name_, p);
    sink_.write(sink_err, line.data(), line.size());
}

void row_output::open_failed(const char* name, const char* prefix, const char* text, int) {
    name_ = name;
    message(prefix, text, strlen(text));
}
