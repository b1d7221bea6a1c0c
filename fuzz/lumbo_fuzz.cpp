// Feeds arbitrary bytes through detection and the reader of the detected
// kind, in every output style; PC64 containers under every extension letter;
// bytes of no Commodore kind through the wrappers that libarchive reads.
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "detect/detect.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "wrap/wrapped.h"

namespace {

const char* const pc64_names[] = {"x.p00", "x.s00", "x.u00", "x.r00", "x.d00", "x"};

void list_once(const uint8_t* data, size_t size, const char* name, listing_style style) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data, size);
    memory_sink sink;
    std::unique_ptr<listing_output> out =
        make_output(output_options{style, CHARSET_UPPER, true, true}, sink);
    int status = 3;
    const archive_kind kind = probe_kind(*in, name);
    if (kind == KIND_UNKNOWN && list_wrapped_file(*in, name, true, *out, status)) return;
    out->begin_file(name);
    if (kind == KIND_UNKNOWN) {
        tell_unknown_kind(*out);
    } else {
        listing_summary summary{};
        out->header();
        status = list_directory(*in, kind, summary, *out);
        out->totals(kind, summary);
    }
    out->end_file(kind, status, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
        for (const char* name : pc64_names) {
            list_once(data, size, name, style);
            // Only a PC64 container's kind depends on its name.
            if (size < 8 || data[0] != 'C' || data[6] != 'e') break;
        }
    }
    return 0;
}
