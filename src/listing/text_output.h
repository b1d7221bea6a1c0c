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
    void end_file(archive_kind kind, int status, bool last) override;
    void open_failed(const char* name, const char* prefix, const char* text, int status,
                     bool last) override;

protected:
    void put(const std::string& line) { sink_.write(sink_out, line.data(), line.size()); }
    void put(const char* text);
    const output_options options_;
    text_sink& sink_;
    std::string name_;  // the listing's, for the messages that name it
};

class table_output : public text_output {
public:
    using text_output::text_output;
    void header() override;
    void entry(const listing_entry& e) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
};

class c64_output : public text_output {
public:
    using text_output::text_output;
    void header() override;
    void entry(const listing_entry& e) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
};
