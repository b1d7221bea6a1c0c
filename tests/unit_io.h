// In-process runs of detection and the readers: an input over a stdio
// stream's bytes, and a whole listing into memory.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "io/input.h"
#include "listing/output.h"
#include "listing/sink.h"

// An input over the bytes of `f` from its current position on (written
// data is flushed first).
std::unique_ptr<input> input_of(FILE* f);

// Lists n bytes under `name` in process, through detection and the reader,
// into memory with the terminal masks on, and returns the status. With a
// read map, marks there every byte the listing read.
int list_in_memory(const uint8_t* data, size_t n, const char* name, listing_style style,
                   uint8_t* read_map = nullptr, bool show_all = false);

// What each stream of a memory sink received; the sink forgets it.
struct captured_streams {
    std::string out, err;
};
captured_streams take(memory_sink& sink);
