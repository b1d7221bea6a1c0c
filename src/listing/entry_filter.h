// An output that passes on only the entries a run's match lets through. A
// file's listing begins (its "Archive:" line, header, disk header) only at
// its first entry that passes; a file without one shows nothing but its
// messages. The table and the C64 style total the entries shown; JSON keeps
// the whole file's totals and adds how many entries passed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "listing/entry_match.h"
#include "listing/output.h"

class entry_filter : public listing_output {
public:
    entry_filter(const output_options& options, std::unique_ptr<listing_output> shown,
                 text_sink& sink)
        : options_(options), match_(*options.match), shown_(std::move(shown)), sink_(sink) {}
    void begin_file(const char* name) override;
    void begin_member(const char* name, const char* wrapper, const char* member) override;
    void header() override;
    void entry(const listing_entry& e) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
    void end_file(archive_kind kind, int status) override;
    void open_failed(const char* name, const char* prefix, const char* text, int status) override;
    bool takes_disk_header() const override { return shown_->takes_disk_header(); }
    void disk_header(const disk_header_facts& facts) override;
    void sector_error(uint8_t track, uint8_t sector, uint8_t error) override;
    bool shows_all() const override { return shown_->shows_all(); }
    bool showed_any() const override { return showed_any_; }
    bool wants_data() const override { return shown_->wants_data(); }
    bool checks() const override { return shown_->checks(); }
    void archive_header(const listing_summary& summary) override;

protected:
    // A problem of a file shown goes to its listing; one found before the
    // file is shown is told on standard error at once, as its names live
    // only during the call.
    void show_problem(const check_problem& p) override;

private:
    // What came for a file before its first entry that passes, in order.
    enum held_kind { HELD_HEADER, HELD_ARCHIVE_HEADER, HELD_DISK_HEADER, HELD_MESSAGE };
    struct held_message {
        bool has_prefix;
        std::string prefix;
        std::string text;
    };
    void begin(const char* name, bool member, const char* wrapper, const char* member_name);
    void show();
    void tell_aside(const char* prefix, const char* text, size_t length);
    const output_options options_;
    const entry_match& match_;
    std::unique_ptr<listing_output> shown_;
    text_sink& sink_;
    bool in_file_ = false;
    bool file_shown_ = false;
    bool showed_any_ = false;
    // The file's beginning, kept until it is shown.
    std::string name_, wrapper_, member_;
    bool is_member_ = false, has_member_ = false;
    std::vector<held_kind> held_;
    std::vector<held_message> messages_;
    disk_header_facts disk_{};
    listing_summary archive_{};
    unsigned left_out_ = 0;
    unsigned matched_ = 0;
    listing_summary passed_{};  // the totals of the entries shown
};
