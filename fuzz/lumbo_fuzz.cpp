// Feeds arbitrary bytes through detection and the reader of the detected
// kind, in every output style, with every entry's data hashed, and once
// with the style, checks, digests and names the input's last byte chooses;
// PC64 containers under every extension letter;
// bytes of no kind by their content as a loose program file;
// bytes that begin as a Zipcode part under the packings' names; bytes of no
// Commodore kind through the wrappers that libarchive reads.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<const char*> names = fuzz_reader_names(data, size);
    const output_options chosen = fuzz_reader_choice(data, size);
    for (const char* name : names) {
        for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
            fuzz_list_once(data, size, name, style);
        }
        // Every entry's data read and hashed, in the table.
        fuzz_list_once(data, size, name, STYLE_TABLE, true);
        fuzz_list_with(data, size, name, chosen);
    }
    return 0;
}
