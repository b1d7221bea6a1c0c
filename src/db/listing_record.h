// One listing as the outputs receive it, kept whole: what a catalogue
// stores of a file and gives back to the same outputs later, so that a
// query prints what the listing printed.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/output.h"

// One entry's facts, its texts owned.
struct entry_record {
    std::string name;
    std::string raw_name;
    std::string type;
    std::string method;
    uint32_t length = 0;
    uint16_t blocks = 0;
    int16_t sf = 0;
    uint16_t now = 0;
    int32_t check = -1;
    bool has_tape = false;
    tape_entry_facts tape{};
    bool has_disk = false;
    bool closed = false, locked = false;
    bool has_geos = false;
    std::string geos;
    bool vlir = false;
    std::string art, raw_art;
    bool has_program = false;
    program_entry_facts program{};
    bool host_name = false;
    bool has_digests = false;
    data_digests digests{};
};

// The calls of one listing, from its begin_file (or begin_member, or the
// open_failed that stands for all of them) to its end_file.
struct listing_record {
    bool opened = true;  // false: the file could not be opened (open_failed)
    bool checked = false;  // the checks ran: its problems are a list, empty or not
    std::string name;    // the listing's name: "FILE", "WRAPPER:MEMBER"
    bool is_member = false;
    std::string wrapper;
    bool has_member = false;
    std::string member;
    bool header = false;
    bool header_before_disk = true;
    bool has_disk = false;
    disk_header_facts disk{};
    std::vector<std::array<uint8_t, 3>> sector_errors;  // track, sector, error (0: none known)
    std::vector<entry_record> entries;
    // Each as JSON keeps it: "prefix: text", or the text alone.
    std::vector<std::string> messages;
    // The checks' problems, each as its text after "check: ".
    std::vector<std::string> problems;
    bool has_totals = false;
    listing_summary summary{};  // its tape and hardware pointers are not kept: the texts below
    std::string machine, video, hardware;
    bool has_machine = false, has_video = false, has_hardware = false;
    std::string shown_machine, shown_video;
    // The header line of a tape or a cartridge, from the summary the reader
    // gave before its entries (its pointers not kept: the texts above).
    bool has_archive_header = false;
    listing_summary archive_summary{};
    archive_kind kind = KIND_UNKNOWN;
    int status = 0;
};

// An output that keeps every listing of one named file (a wrapper's
// members, an image's partitions: one record each). It takes every entry a
// reader hands over (a disk's unclosed files too) and the disk's header, so
// that a replay can give any output what it would have received; messages
// also go to standard error as the run's outputs write them.
class record_output : public listing_output {
public:
    record_output(const output_options& options, text_sink& sink) : options_(options), sink_(sink) {}
    void begin_file(const char* name) override;
    void begin_member(const char* name, const char* wrapper, const char* member) override;
    void header() override;
    void entry(const listing_entry& e) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void totals(archive_kind kind, const listing_summary& summary) override;
    void end_file(archive_kind kind, int status) override;
    void open_failed(const char* name, const char* prefix, const char* text, int status) override;
    bool takes_disk_header() const override { return true; }
    void disk_header(const disk_header_facts& facts) override;
    void sector_error(uint8_t track, uint8_t sector, uint8_t error) override;
    bool shows_all() const override { return true; }
    bool wants_data() const override { return options_.hash; }
    bool checks() const override { return options_.check; }
    void archive_header(const listing_summary& summary) override;

    std::vector<listing_record> records;

protected:
    // Told on standard error as the run's outputs tell them; the catalogue
    // keeps a listing's messages, not its problems' facts.
    void show_problem(const check_problem& p) override;

private:
    listing_record& current();
    const output_options options_;
    text_sink& sink_;
};

// Gives `out` the calls of `record` as the listing gave them to an output
// like it: without `show_all`, a disk's unclosed files are left out, and out
// of its totals, as the reader leaves them out for such an output. The
// messages go to `out` too (an output writes them to standard error).
void replay_record(const listing_record& record, bool show_all, listing_output& out);
