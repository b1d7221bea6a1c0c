// What the reader fuzz target does with one input, shared with the test
// that replays its corpus: detection and the reader of the detected kind,
// or, for bytes of no Commodore kind, a loose program file, the Zipcode sets
// and the wrappers that libarchive reads; in the fixed styles and once with
// the options the input's last byte chooses.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "detect/detect.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "output_choice.h"
#include "wrap/wrapped.h"

// The names a PC64 container is tried under.
const char* const fuzz_pc64_names[] = {"x.p00", "x.s00", "x.u00", "x.r00", "x.d00", "x"};

// The names a Zipcode six-pack part, file-pack part and file-pack directory
// are tried under, for bytes that begin as one of them does.
const char* const fuzz_zipcode_names[] = {"1!!x", "a!x", "x!x"};

// The name a loose program file is tried under, for bytes that no content
// makes a known kind (under any other name they list as they do here).
const char fuzz_loose_name[] = "x.prg";

inline bool fuzz_may_be_loose(const uint8_t* data, size_t size) {
    input in;
    input_from_memory(in, data, size);
    return probe_kind(in, "x") == KIND_UNKNOWN;
}

inline bool fuzz_may_be_zipcode(const uint8_t* data, size_t size) {
    return size >= 2 && ((data[0] == 0xFF && data[1] == 0x03) || (data[0] == 0x01 && data[1] == 0x08));
}

// The names the bytes are listed under: the first PC64 name alone, or all
// of them for bytes that begin as a PC64 container (only its kind depends
// on its name); the loose program file's name for bytes of no kind by
// their content; the packings' names for bytes that begin as a Zipcode part.
inline std::vector<const char*> fuzz_reader_names(const uint8_t* data, size_t size) {
    const bool pc64 = size >= 8 && data[0] == 'C' && data[6] == 'e';
    std::vector<const char*> names(std::begin(fuzz_pc64_names),
                                   pc64 ? std::end(fuzz_pc64_names) : std::begin(fuzz_pc64_names) + 1);
    if (fuzz_may_be_loose(data, size)) names.push_back(fuzz_loose_name);
    if (fuzz_may_be_zipcode(data, size)) {
        names.insert(names.end(), std::begin(fuzz_zipcode_names), std::end(fuzz_zipcode_names));
    }
    return names;
}

// The options the input's last byte chooses (output_choice.h) for the one
// listing of each name in them.
inline output_options fuzz_reader_choice(const uint8_t* data, size_t size) {
    return fuzz_output_choice(size > 0 ? data[size - 1] : 0);
}

// Lists the bytes under `name` into memory with these options, as the one
// listing of a run (an HTML page's head and end around it); the status.
inline int fuzz_list_with(const uint8_t* data, size_t size, const char* name,
                          const output_options& options) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data, size);
    memory_sink sink;
    begin_run_output(options, sink);
    int status;
    {
        std::unique_ptr<listing_output> out = make_output(options, sink);
        status = list_input(*in, name, *out);
    }
    end_run_output(options, sink);
    return status;
}

// Lists the bytes under `name` into memory, terminal masks on, with every
// entry's data hashed when `hash` is set; the status.
inline int fuzz_list_once(const uint8_t* data, size_t size, const char* name,
                          listing_style style, bool hash = false) {
    output_options options{style, CHARSET_UPPER, true, true};
    options.hash = hash;
    return fuzz_list_with(data, size, name, options);
}
