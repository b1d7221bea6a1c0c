// The whole driver: the first byte chooses the options (style, JSON,
// Unicode, "--", the file twice, --recursive, workers), the second the
// file's name and how it comes in (named, in a walked folder, on standard
// input, or as a Zipcode part beside FIFOs), the rest is the file (see
// driver_input.h); or a catalogue built of the file, asked, built again,
// and the file's own bytes named as a catalogue. Output goes to /dev/null
// through the terminal masks, as on a terminal. A FIFO that is opened
// blocking hangs the run: a time-out. A file that is no catalogue of
// lumbo's, taken for one or changed, stops the run as a crash does.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "driver_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One folder for the process, emptied after each run, removed at exit.
    static char pattern[] = "/tmp/lumbo-driver-fuzz-XXXXXX";
    static const std::string folder = [] {
        if (!mkdtemp(pattern)) return std::string();
        atexit([] { rmdir(pattern); });
        return std::string(pattern);
    }();
    static const int null = open("/dev/null", O_WRONLY);
    if (folder.empty() || null < 0) return 0;
    if (driver_input_run(data, size, folder, null) == driver_foreign_catalogue_taken) abort();
    return 0;
}
