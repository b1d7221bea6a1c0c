// Wrappers whose members expand past what lumbo holds: the input becomes a
// gzip, tar, zip or nested gzip whose member is its body repeated up to
// 24 MiB, a tar header that declares a huge or sparse member, or a zip of
// many members (wrap_input.h tells how), listed as the reader target lists
// raw bytes, in the style and with the checks and digests its name byte
// chooses. Run with a larger -max_len: a wrapper body may be big itself.
#include <cstdint>
#include <string>
#include <vector>

#include "reader_input.h"
#include "wrap_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name;
    const std::vector<uint8_t> file = wrap_fuzz_file(data, size, name);
    if (file.empty()) return 0;
    fuzz_list_with(file.data(), file.size(), name.c_str(), wrap_fuzz_options(data[1]));
    return 0;
}
