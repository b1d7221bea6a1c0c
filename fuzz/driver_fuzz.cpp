// The whole driver on one file: the first byte chooses the options (style,
// JSON, Unicode, "--", the file twice, --recursive, workers), the second
// the file's name, the rest is the file. Output goes to /dev/null through
// the terminal masks, as on a terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "driver_input.h"
#include "listing/sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const std::string folder = [] {
        char pattern[] = "/tmp/lumbo-driver-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    static const int null = open("/dev/null", O_WRONLY);
    const uint8_t flags = data[0];
    const std::string path = folder + "/" + driver_input_name(data[1]);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data + 2, 1, size - 2, f);
    fclose(f);

    std::vector<std::string> args = driver_input_args(flags, path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    descriptor_sink sink(null, null, true);
    run_command_line(static_cast<int>(args.size()), argv.data(), sink, true, true);
    return 0;
}
