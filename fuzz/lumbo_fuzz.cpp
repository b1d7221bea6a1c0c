// Feeds arbitrary bytes through detection and the reader of the detected
// kind, in every output style and with every entry's data hashed; PC64
// containers under every extension letter;
// bytes of no kind by their content as a loose program file;
// bytes that begin as a Zipcode part under the packings' names; bytes of no
// Commodore kind through the wrappers that libarchive reads.
#include <cstdint>
#include <initializer_list>

#include "reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
        for (const char* name : fuzz_pc64_names) {
            fuzz_list_once(data, size, name, style);
            // Only a PC64 container's kind depends on its name.
            if (size < 8 || data[0] != 'C' || data[6] != 'e') break;
        }
        if (fuzz_may_be_loose(data, size)) fuzz_list_once(data, size, fuzz_loose_name, style);
        if (!fuzz_may_be_zipcode(data, size)) continue;
        for (const char* name : fuzz_zipcode_names) fuzz_list_once(data, size, name, style);
    }
    // Every entry's data read and hashed, in the table.
    for (const char* name : fuzz_pc64_names) fuzz_list_once(data, size, name, STYLE_TABLE, true);
    return 0;
}
