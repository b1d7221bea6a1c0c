// What the reader fuzz target does with one input, shared with the test
// that replays its corpus: detection and the reader of the detected kind,
// or, for bytes of no Commodore kind, a loose program file, the Zipcode sets
// and the wrappers that libarchive reads.
#pragma once

#include <cstdint>
#include <memory>

#include "detect/detect.h"
#include "listing/output.h"
#include "listing/sink.h"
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

// Lists the bytes under `name` into memory, terminal masks on, with every
// entry's data hashed when `hash` is set; the status.
inline int fuzz_list_once(const uint8_t* data, size_t size, const char* name,
                          listing_style style, bool hash = false) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data, size);
    memory_sink sink;
    output_options options{style, CHARSET_UPPER, true, true};
    options.hash = hash;
    std::unique_ptr<listing_output> out = make_output(options, sink);
    return list_input(*in, name, *out);
}
