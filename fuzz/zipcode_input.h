// How a Zipcode fuzz input reads, shared by the fuzz target, the tool that
// writes its seeds and the test that replays its corpus:
//   1  the choice: bits 0-1 the file named (0 the four-pack's 1!x, 1 the
//      six-pack's 1!!x, 2 the file-pack's directory x!x, 3 its part a!x),
//      bit 2 JSON rather than the table (HTML with bit 7), bit 3 the
//      file-pack's letters in upper case, bit 4 everything shown, bit 5 the
//      checks run, bit 6 every entry's data hashed, bit 7 a line per entry
//      (TSV), or with bit 2 an HTML page
//   then up to zipcode_fuzz_most_parts parts, each
//   2  its length n, little-endian (cut to what is left)
//   n  its bytes
// Part k is written under the name of every packing's part k+1 at once: the
// four-pack's k!x, the six-pack's k!!x and the file-pack's (the directory
// x!x first, then a!x, b!x ...), so that one input can be any of the sets.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/list_file.h"
#include "io/bytes.h"
#include "listing/output.h"
#include "listing/sink.h"

// Six parts of a six-pack, and a file-pack's directory with a few parts.
const size_t zipcode_fuzz_most_parts = 8;

struct zipcode_fuzz_part {
    const uint8_t* data;
    size_t size;
};

inline std::vector<zipcode_fuzz_part> zipcode_fuzz_parts(const uint8_t* data, size_t size) {
    std::vector<zipcode_fuzz_part> parts;
    size_t at = 1;
    while (at + 2 <= size && parts.size() < zipcode_fuzz_most_parts) {
        size_t n = le16(data + at);
        at += 2;
        if (n > size - at) n = size - at;
        parts.push_back({data + at, n});
        at += n;
    }
    return parts;
}

// The names part k (from 0) is written under.
inline std::vector<std::string> zipcode_fuzz_names(size_t k, bool upper) {
    std::vector<std::string> names;
    if (k < 4) names.push_back(std::to_string(k + 1) + "!x");
    if (k < 6) names.push_back(std::to_string(k + 1) + "!!x");
    const char letter = k == 0 ? 'x' : static_cast<char>('a' + k - 1);
    names.push_back(std::string(1, upper ? static_cast<char>(letter - 'a' + 'A') : letter) + "!x");
    return names;
}

inline std::string zipcode_fuzz_named(uint8_t choice) {
    const bool upper = choice & 0x08;
    switch (choice & 0x03) {
        case 0: return "1!x";
        case 1: return "1!!x";
        case 2: return upper ? "X!x" : "x!x";
        default: return upper ? "A!x" : "a!x";
    }
}

// Writes the parts into `folder`, lists the chosen first part as a named
// file is listed, removes the parts again and returns the status.
inline int zipcode_fuzz_run(const uint8_t* data, size_t size, const std::string& folder) {
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    const bool upper = choice & 0x08;
    std::vector<std::string> written;
    const std::vector<zipcode_fuzz_part> parts = zipcode_fuzz_parts(data, size);
    for (size_t k = 0; k < parts.size(); ++k) {
        for (const std::string& name : zipcode_fuzz_names(k, upper)) {
            const std::string path = folder + "/" + name;
            FILE* f = fopen(path.c_str(), "wb");
            if (!f) continue;
            if (parts[k].size > 0) fwrite(parts[k].data, 1, parts[k].size, f);
            fclose(f);
            written.push_back(path);
        }
    }
    const std::string named = folder + "/" + zipcode_fuzz_named(choice);
    memory_sink sink;
    const listing_style style = choice & 0x80 ? (choice & 0x04 ? STYLE_HTML : STYLE_TSV)
                                              : (choice & 0x04 ? STYLE_JSON : STYLE_TABLE);
    output_options options{style, CHARSET_UPPER, true, true, (choice & 0x10) != 0};
    options.check = (choice & 0x20) != 0;
    options.hash = (choice & 0x40) != 0;
    begin_run_output(options, sink);
    run_state state{false, false, false, false, nullptr};
    int status;
    {
        std::unique_ptr<listing_output> out = make_output(options, sink);
        status = list_file(named.c_str(), *out, state);
    }
    end_run_output(options, sink);
    for (const std::string& path : written) unlink(path.c_str());
    return status;
}
