#include "unit_io.h"

#include <unistd.h>

#include "detect/detect.h"
#include "listing/sink.h"

void callback_output::entry(const listing_entry& e) {
    if (fn_) fn_(e.name, e.type, e.length, e.blocks, e.method, e.sf, e.now, e.check);
}

void callback_output::message(const char* prefix, const char* text, size_t length) {
    const std::string line =
        std::string(prefix ? prefix : progname) + ": " + std::string(text, length) + "\n";
    fflush(stderr);
    if (write(STDERR_FILENO, line.data(), line.size()) < 0) return;
}

std::unique_ptr<input> input_of(FILE* f) {
    fflush(f);
    std::unique_ptr<input> in(new input);
    input_from_fd(*in, fileno(f));
    return in;
}

int list_in_memory(const uint8_t* data, size_t n, const char* name, listing_style style,
                   uint8_t* read_map, bool show_all) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data, n);
    in->read_map = read_map;
    memory_sink sink;
    std::unique_ptr<listing_output> out =
        make_output(output_options{style, CHARSET_UPPER, true, true, show_all}, sink);
    return list_kind(*in, probe_kind(*in, name), name, true, *out);
}
