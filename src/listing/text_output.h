// The two listings for the eye: the full table and the C64 disk directory
// style. They share the "Archive:" line, the messages and the separators.
#pragma once

#include <string>

#include "listing/output.h"

class text_output : public listing_output {
public:
    text_output(const output_options& options, text_sink& sink)
        : options_(options), sink_(sink) {}
    void begin_file(const char* name) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void end_file(archive_kind kind, int status) override;
    void open_failed(const char* name, const char* prefix, const char* text,
                     int status) override;
    bool takes_disk_header() const override { return options_.show_all; }
    bool shows_all() const override { return options_.show_all; }
    bool checks() const override { return options_.check; }

protected:
    void show_problem(const check_problem& p) override;
    void put(const std::string& line) { sink_.write(sink_out, line.data(), line.size()); }
    void put(const char* text);
    // The type column: with show_all, "*" before an unclosed disk file's
    // type and "<" after a locked one's.
    std::string shown_type(const listing_entry& e) const;
    const output_options options_;
    text_sink& sink_;
    std::string name_;  // the listing's, for the messages that name it
};

class table_output : public text_output {
public:
    using text_output::text_output;
    void begin_file(const char* name) override;
    void header() override;
    void entry(const listing_entry& e) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
    void disk_header(const disk_header_facts& facts) override;
    void archive_header(const listing_summary& summary) override;
    // Only the table shows digests; the C64 style reads no data for them.
    bool wants_data() const override { return options_.hash; }

private:
    // With show_all the column heads wait for a disk's, a tape's or a
    // cartridge's header line.
    void put_header();
    void put_rule();
    bool header_pending_ = false;
};

class c64_output : public text_output {
public:
    using text_output::text_output;
    void begin_file(const char* name) override;
    void header() override;
    void entry(const listing_entry& e) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
    void disk_header(const disk_header_facts& facts) override;
    void archive_header(const listing_summary& summary) override;

private:
    bool has_blocks_free_ = false;
    uint32_t blocks_free_ = 0;
};
