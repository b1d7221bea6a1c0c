// Structure-aware fuzzing of the disk images: the input is a list of
// patches laid over a valid image of one drive (see disk_patches.h), so that
// directory chains, block links and GCR bits change where they matter while
// the image keeps its size and format byte, which plain byte strings rarely
// reach. Listed in the table, in JSON with everything, and once more with
// the options the input's last byte chooses (output_choice.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "detect/detect.h"
#include "disk_patches.h"
#include "io/input.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "output_choice.h"
#include "wrap/wrapped.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<uint8_t>> images = disk_fuzz_images(LUMBO_EXAMPLES);
    const std::vector<uint8_t> image = disk_fuzz_image(images, data, size);
    if (image.empty()) return 0;
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, image.data(), image.size());
    // The classic table, JSON with everything (the BAM, the error bytes and
    // the unclosed files), and the chosen options.
    const output_options styles[] = {{STYLE_TABLE, CHARSET_ASCII, true, true, false},
                                     {STYLE_JSON, CHARSET_ASCII, true, true, true},
                                     fuzz_output_choice(data[size - 1])};
    for (const output_options& options : styles) {
        memory_sink sink;
        begin_run_output(options, sink);
        {
            std::unique_ptr<listing_output> out = make_output(options, sink);
            seek_to(*in, 0);
            list_known_kind(*in, probe_kind(*in, "x"), "x", *out);
        }
        end_run_output(options, sink);
    }
    return 0;
}
