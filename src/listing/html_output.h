// The HTML page: each listing a section holding the C64 screen that
// LOAD"$",8 and LIST make of it beside the full table. The table's rows go
// out as the entries come; the screen, which a later name may draw over,
// once the listing ends. The page's head and end are written once a run
// (html_page.h).
#pragma once

#include <string>
#include <vector>

#include "listing/c64_directory.h"
#include "listing/output.h"

class html_output : public listing_output {
public:
    html_output(const output_options& options, text_sink& sink)
        : options_(options), sink_(sink) {}
    void begin_file(const char* name) override;
    void header() override;
    void entry(const listing_entry& e) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
    void end_file(archive_kind kind, int status) override;
    void open_failed(const char* name, const char* prefix, const char* text,
                     int status) override;
    // The screen shows the disk's header and every file the drive lists.
    bool takes_disk_header() const override { return true; }
    void disk_header(const disk_header_facts& facts) override;
    bool shows_all() const override { return true; }
    // A tape's name heads its screen as a disk's header does.
    void archive_header(const listing_summary& summary) override;
    bool checks() const override { return options_.check; }

protected:
    void show_problem(const check_problem& p) override;

private:
    void put(const std::string& text);
    // A line of standard error, also on the page where the listing stands.
    void note(const std::string& line);
    void close_table();
    void own_header_line(archive_kind kind);
    void write_screen();
    const output_options options_;
    text_sink& sink_;
    std::string name_;  // the listing's, for the messages that name it
    bool table_open_ = false;
    bool has_table_ = false;
    bool has_header_ = false;  // a disk's or a tape's
    c64_directory dir_{};
    std::vector<c64_directory_entry> entries_;
    listing_summary summary_{};
    archive_kind kind_ = KIND_UNKNOWN;
};
