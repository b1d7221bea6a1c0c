// JSON Lines for scripts: one object per entry, then one summary object per
// file. Messages still go to standard error, and into the summary.
#pragma once

#include <string>
#include <vector>

#include "listing/line_buffer.h"
#include "listing/output.h"

class json_output : public listing_output {
public:
    json_output(const output_options& options, text_sink& sink)
        : options_(options), sink_(sink) {}
    void begin_file(const char* name) override;
    void begin_member(const char* name, const char* wrapper, const char* member) override;
    void header() override {}
    void entry(const listing_entry& e) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
    void end_file(archive_kind kind, int status) override;
    void open_failed(const char* name, const char* prefix, const char* text,
                     int status) override;
    bool takes_disk_header() const override { return true; }
    void disk_header(const disk_header_facts& facts) override;
    void sector_error(uint8_t track, uint8_t sector, uint8_t error) override;
    bool shows_all() const override { return options_.show_all; }
    std::unique_ptr<listing_output> same_style(text_sink& to) const override {
        return make_output(options_, to);
    }
    text_sink* sink() override { return &sink_; }

private:
    void summary_line(archive_kind kind, int status);
    void put_disk_keys(line_buffer& line) const;
    const output_options options_;
    text_sink& sink_;
    std::string name_;     // as given, for the messages that name it
    std::string archive_;  // already a JSON string, quotes included
    std::string origin_;   // the wrapper and member keys, null for a file of its own
    unsigned entries_ = 0;
    listing_summary summary_{};
    std::vector<std::string> messages_;
    bool has_disk_ = false;
    disk_header_facts disk_{};
    std::string sector_errors_;  // the objects of the list, comma-separated
};

// `text` as a JSON string, quotes included: valid UTF-8 whatever the bytes
// (bytes that are no UTF-8 character become U+FFFD as Unicode recommends),
// controls escaped as \u00XX.
std::string json_string(const char* text, size_t n);
std::string json_string(const char* text);
// The same written into a line, and without the quotes (`append_json_text`).
void append_json_string(line_buffer& line, const char* text, size_t n);
void append_json_string(line_buffer& line, const char* text);
void append_json_text(line_buffer& line, const char* text, size_t n);
