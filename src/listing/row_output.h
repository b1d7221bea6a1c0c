// One line per entry for spreadsheets and line tools: TSV (tab-separated,
// with the escapes of PostgreSQL's text format and of jq's @tsv) and CSV
// (RFC 4180). The columns are JSON's entry keys in JSON's order and hold
// the same values; every line names its file. Files give no line but their
// entries'; messages go to standard error as always.
#pragma once

#include <string>

#include "listing/json_values.h"
#include "listing/output.h"

class row_output : public listing_output {
public:
    row_output(const output_options& options, text_sink& sink)
        : options_(options), sink_(sink) {}
    void begin_file(const char* name) override;
    void begin_member(const char* name, const char* wrapper, const char* member) override;
    void header() override {}
    void entry(const listing_entry& e) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void totals(archive_kind, const listing_summary&) override {}
    void end_file(archive_kind, int) override {}
    void open_failed(const char* name, const char* prefix, const char* text, int status) override;
    bool shows_all() const override { return options_.show_all; }
    bool wants_data() const override { return options_.hash; }
    bool checks() const override { return options_.check; }
    void entries_left_out(unsigned count) override { entries_ += count; }

protected:
    // Problems go to standard error: a line holds an entry, not its file.
    void show_problem(const check_problem& p) override;

private:
    const output_options options_;
    text_sink& sink_;
    std::string name_;  // for the messages that name it
    json_origin origin_;
    unsigned entries_ = 0;
    entry_value_list values_;
};

// The line of column heads that begins the output of a run in `style`
// (STYLE_TSV or STYLE_CSV); empty for the other styles.
std::string row_heads(listing_style style);

// One value as a TSV field: tab, line feed, carriage return and backslash
// escaped as \t, \n, \r and \\.
void append_tsv_field(std::string& line, const std::string& text);
// One value as a CSV field: quoted, its quotes doubled, when it holds a
// comma, a quote or a line end.
void append_csv_field(std::string& line, const std::string& text);
