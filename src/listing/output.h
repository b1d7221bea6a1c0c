// A listing writes to an output: the table, the C64 style, JSON Lines, or a
// line per entry (TSV, CSV).
// Each style is one implementation of these few calls. For one file the
// calls come in this order: begin_file (or begin_member), then header when
// the kind is known, entry once per directory entry, totals, and end_file;
// message may come at any point in between. open_failed stands for all of
// them for a file that could not be opened.
#pragma once

#include <cstdarg>
#include <cstring>
#include <memory>

#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/sink.h"

enum listing_style { STYLE_TABLE, STYLE_C64, STYLE_JSON, STYLE_TSV, STYLE_CSV, STYLE_HTML };

class entry_match;

// How names are shown: bit 7 cleared (the classic way), or through the
// PETSCII to Unicode mapping of one of the two C64 character sets.
enum name_charset { CHARSET_ASCII, CHARSET_UPPER, CHARSET_LOWER };

struct output_options {
    listing_style style;
    name_charset charset;
    bool mask_out;  // standard output is a terminal: control bytes become '?'
    bool mask_err;  // the same for standard error
    // Also what the classic listing leaves out: a disk's unclosed files, its
    // header and blocks free, the art after its names.
    bool show_all = false;
    // Messages name their file: "lumbo: FILE: message".
    bool name_files = false;
    // Only the entries that pass it are shown (null: every entry); shared
    // by the outputs of a run.
    std::shared_ptr<const entry_match> match = nullptr;
    // The read-only checks run, and tell their problems.
    bool check = false;
    // Every entry's data is read and shown by its CRC32, MD5 and SHA-1.
    bool hash = false;
};

struct check_problem;

// The fixed program name, the prefix of every message of lumbo's own.
extern const char* const progname;

class listing_output {
public:
    virtual ~listing_output() = default;
    // `name` is the name the file was opened under.
    virtual void begin_file(const char* name) = 0;
    // The same for a file taken out of a wrapper (a zip, a tar, a gzip
    // stream ...): `name` is "WRAPPER:MEMBER", `member` is null for the one
    // stream of a compressed file, whose name is the wrapper's own.
    virtual void begin_member(const char* name, const char* /*wrapper*/,
                              const char* /*member*/) {
        begin_file(name);
    }
    virtual void header() = 0;
    virtual void entry(const listing_entry& e) = 0;
    // One line on standard error: "prefix: text". A null prefix stands for
    // the program's name. The text may hold any byte, a zero byte too (a
    // byte from a file shown in a message).
    virtual void message(const char* prefix, const char* text, size_t length) = 0;
    void message(const char* prefix, const char* text) { message(prefix, text, strlen(text)); }
    virtual void totals(archive_kind kind, const listing_summary& summary) = 0;
    // `kind` is KIND_UNKNOWN for a file of no known kind.
    virtual void end_file(archive_kind kind, int status) = 0;
    virtual void open_failed(const char* name, const char* prefix, const char* text,
                             int status) = 0;

    // Disk images only. The header of the disk, once it is read and before
    // the disk's entries; only when the output takes it, for the BAM is read
    // for it. Then every sector the listing read whose error byte tells a
    // drive error (`error` is the drive's number, 0 for a byte of no known
    // error), before the totals.
    virtual bool takes_disk_header() const { return false; }
    virtual void disk_header(const disk_header_facts& /*facts*/) {}
    virtual void sector_error(uint8_t /*track*/, uint8_t /*sector*/, uint8_t /*error*/) {}
    // Tape images and cartridges. Their header, once it is read and before
    // their entries: the summary holds what it tells (a T64's tape name, a
    // TAP's machine and video standard, a cartridge's facts).
    virtual void archive_header(const listing_summary& /*summary*/) {}
    // Whether a reader is to hand over the entries the classic listing
    // leaves out (a disk's unclosed files).
    virtual bool shows_all() const { return false; }

    // With a filter: the entries it left out since the last one shown, told
    // before the next entry shown, so that an entry keeps its number in its
    // file; and before end_file, how many entries of the file it passed.
    virtual void entries_left_out(unsigned /*count*/) {}
    virtual void matched_entries(unsigned /*count*/) {}
    // Whether anything of a listing was shown: a filter shows only the
    // files that hold an entry that passes.
    virtual bool showed_any() const { return true; }
    // Whether a reader is to run the read-only checks, and the problems and
    // notes they found: each is counted, then shown.
    virtual bool checks() const { return false; }
    void problem(const check_problem& p);
    unsigned problems() const { return problems_; }

    // Whether a reader is to read every entry's data and hand over its
    // digests; nothing beyond the directory is read otherwise.
    virtual bool wants_data() const { return false; }

    // For listings made apart and written later (a zip's members listed
    // side by side): an output of the same style and options writing to
    // `to`, and the sink this one writes to; null where the output has
    // none (then the listings are made in order).
    virtual std::unique_ptr<listing_output> same_style(text_sink& /*to*/) const {
        return nullptr;
    }
    virtual text_sink* sink() { return nullptr; }

protected:
    virtual void show_problem(const check_problem& /*p*/) {}

private:
    unsigned problems_ = 0;  // notes left out
};

std::unique_ptr<listing_output> make_output(const output_options& options, text_sink& sink);

// What a style writes once a run, before the first listing and after the
// last: the HTML page's head and end; nothing for the other styles.
void begin_run_output(const output_options& options, text_sink& sink);
void end_run_output(const output_options& options, text_sink& sink);

// A message of lumbo's own, formatted like printf.
void tell(listing_output& out, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
