// The fuzzers' corpora and findings, replayed: every input of the reader
// target in every style under every PC64 name, every input of the driver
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
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"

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
        for (const char* name : {"x.p00", "x.s00", "x.u00", "x.r00", "x.d00", "x"}) {
            for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
                std::unique_ptr<input> in(new input);
                input_from_memory(*in, data.data(), data.size());
                memory_sink sink;
                std::unique_ptr<listing_output> out =
                    make_output(output_options{style, CHARSET_UPPER, true, true}, sink);
                out->begin_file(name);
                const archive_kind kind = detect_kind(*in, name, *out);
                int status = 3;
                if (kind != KIND_UNKNOWN) {
                    listing_summary summary{};
                    out->header();
                    status = list_directory(*in, kind, summary, *out);
                    out->totals(kind, summary);
                }
                out->end_file(kind, status, true);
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
    ASSERT_EQ(images.size(), 7u);
    for (const fs::path& path : files) {
        const bytes data = read_file(path.string());
        const std::vector<uint8_t> image = disk_fuzz_image(images, data.data(), data.size());
        if (image.empty()) continue;
        std::unique_ptr<input> in(new input);
        input_from_memory(*in, image.data(), image.size());
        memory_sink sink;
        std::unique_ptr<listing_output> out =
            make_output(output_options{STYLE_TABLE, CHARSET_ASCII, true, true}, sink);
        // A patch over the format byte may leave no disk to list.
        const archive_kind kind = detect_kind(*in, "x", *out);
        if (kind == KIND_UNKNOWN) continue;
        listing_summary summary{};
        const int status = list_directory(*in, kind, summary, *out);
        EXPECT_TRUE(status == 0 || status == 2 || status == 3) << path << ": " << status;
    }
}

}  // namespace
