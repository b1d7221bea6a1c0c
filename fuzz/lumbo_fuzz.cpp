// Feeds arbitrary bytes through detection and the reader of the detected
// kind, in both listing styles; PC64 containers under every extension letter.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "cli/listing.h"
#include "detect/detect.h"

namespace {

const char* const pc64_names[] = {"x.p00", "x.s00", "x.u00", "x.r00", "x.d00", "x"};

FILE* open_input(const uint8_t* data, size_t size) {
    if (size == 0) return tmpfile();
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

void list_once(const uint8_t* data, size_t size, const char* name) {
    FILE* f = open_input(data, size);
    if (!f) return;
    const archive_kind kind = detect_kind(f, name);
    if (kind != KIND_UNKNOWN) {
        listing_summary summary{};
        print_header();
        list_directory(f, kind, summary, print_entry);
        print_totals(kind, summary);
    }
    fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    for (int style : {1, 0}) {
        full_listing = style;
        for (const char* name : pc64_names) {
            list_once(data, size, name);
            // Only a PC64 container's kind depends on its name.
            if (size < 8 || data[0] != 'C' || data[6] != 'e') break;
        }
    }
    return 0;
}
