// The Zipcode sets as they lie on a disk: the input's parts (framed as
// zipcode_input.h tells) are written beside each other in a private folder
// under the names of the four-pack, the six-pack and the file-pack, and the
// first part is listed as a named file is, siblings read from the folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "zipcode_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char pattern[] = "/tmp/lumbo-zipcode-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) return 0;
    zipcode_fuzz_run(data, size, pattern);
    rmdir(pattern);
    return 0;
}
