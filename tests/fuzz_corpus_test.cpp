// The fuzzers' corpora and findings, replayed: every input of the reader
// target in every style under every PC64 name (and the Zipcode names), every input of the driver
// target through the whole driver, and every patched disk image of the
// disk target. Each must end with one of lumbo's own statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "cli/driver.h"
#include "detect/detect.h"
#include "disk_patches.h"
#include "driver_input.h"
#include "reader_input.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "unit_io.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> corpus(const char* target) {
    std::vector<fs::path> files;
    const fs::path folder = fs::path(LUMBO_TEST_DATA) / "fuzz" / target;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    return files;
}

TEST(FuzzCorpus, ReaderInputs) {
    const std::vector<fs::path> files = corpus("lumbo_fuzz");
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        std::vector<const char*> names(std::begin(fuzz_pc64_names), std::end(fuzz_pc64_names));
        if (fuzz_may_be_zipcode(data.data(), data.size())) {
            names.insert(names.end(), std::begin(fuzz_zipcode_names), std::end(fuzz_zipcode_names));
        }
        for (const char* name : names) {
            for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
                const int status = fuzz_list_once(data.data(), data.size(), name, style);
                ASSERT_TRUE(status == 0 || status == 2 || status == 3) << path << " " << name;
            }
        }
    }
}

TEST(FuzzCorpus, DriverInputs) {
    const std::vector<fs::path> files = corpus("driver_fuzz");
    ASSERT_FALSE(files.empty());
    const std::string dir = scratch_dir();
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        if (data.size() < 2) continue;
        const std::string file = dir + "/" + driver_input_name(data[1]);
        write_file(file, bytes(data.begin() + 2, data.end()));
        std::vector<std::string> args = driver_input_args(data[0], file);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        descriptor_sink sink(null, null, true);
        const int status =
            run_command_line(static_cast<int>(args.size()), argv.data(), sink, true, true);
        EXPECT_TRUE(status >= 0 && status <= 3) << path << ": " << status;
        fs::remove(file);
    }
    close(null);
}

TEST(FuzzCorpus, DiskInputs) {
    const std::vector<fs::path> files = corpus("disk_fuzz");
    ASSERT_FALSE(files.empty());
    const std::vector<std::vector<uint8_t>> images =
        disk_fuzz_images((fs::path(LUMBO_TEST_DATA) / ".." / ".." / "examples").string());
    ASSERT_EQ(images.size(), 11u);
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        const std::vector<uint8_t> image = disk_fuzz_image(images, data.data(), data.size());
        if (image.empty()) continue;
        const int status = list_in_memory(image.data(), image.size(), "x", STYLE_TABLE);
        EXPECT_TRUE(status == 0 || status == 2 || status == 3) << path << ": " << status;
        // With everything: the BAM, the error bytes and the unclosed files.
        for (listing_style style : {STYLE_JSON, STYLE_C64}) {
            const int all = list_in_memory(image.data(), image.size(), "x", style, nullptr, true);
            EXPECT_TRUE(all == 0 || all == 2 || all == 3) << path << ": " << all;
        }
    }
}

}  // namespace
