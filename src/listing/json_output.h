// JSON Lines for scripts: one object per entry, then one summary object per
// file. Messages still go to standard error, and into the summary.
#pragma once

#include <string>
#include <vector>

#include "listing/json_values.h"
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
    void entries_left_out(unsigned count) override { entries_ += count; }
    void matched_entries(unsigned count) override { matched_ = count; }
    bool checks() const override { return options_.check; }
    bool wants_data() const override { return options_.hash; }

protected:
    void show_problem(const check_problem& p) override;

private:
    void summary_line(archive_kind kind, int status);
    std::string disk_keys() const;
    const output_options options_;
    text_sink& sink_;
    std::string name_;     // as given, for the messages that name it
    json_origin origin_;
    unsigned entries_ = 0;
    long long matched_ = -1;  // the entries a filter passed; -1 without one
    entry_value_list values_;
    std::string line_;  // an entry's, its room kept from one entry to the next
    listing_summary summary_{};
    std::vector<std::string> messages_;
    bool has_disk_ = false;
    disk_header_facts disk_{};
    std::string sector_errors_;  // the objects of the list, comma-separated
    std::string problems_;       // the same for the checks' problems
};
