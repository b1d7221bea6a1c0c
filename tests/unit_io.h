// In-process runs of detection and the readers: an input over a stdio
// stream's bytes, and an output that hands each entry to a test's function
// and writes the messages to standard error as lumbo prints them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "io/input.h"
#include "listing/output.h"

using test_entry_fn = int (*)(const char* name, const char* type, uint32_t length,
                              uint16_t blocks, const char* method, int16_t sf,
                              uint16_t now, int32_t check);

class callback_output : public listing_output {
public:
    explicit callback_output(test_entry_fn fn = nullptr) : fn_(fn) {}
    void begin_file(const char*) override {}
    void header() override {}
    void entry(const listing_entry& e) override;
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override;
    void totals(archive_kind, const listing_summary&) override {}
    void end_file(archive_kind, int, bool) override {}
    void open_failed(const char*, const char*, const char*, int, bool) override {}

private:
    test_entry_fn fn_;
};

// An input over the bytes of `f` from its current position on (written
// data is flushed first).
std::unique_ptr<input> input_of(FILE* f);

// Lists n bytes under `name` in process, through detection and the reader,
// into memory with the terminal masks on, and returns the status. With a
// read map, marks there every byte the listing read.
int list_in_memory(const uint8_t* data, size_t n, const char* name, listing_style style,
                   uint8_t* read_map = nullptr, bool show_all = false);
