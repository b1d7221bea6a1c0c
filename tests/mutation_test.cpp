// Every example and every fixture with each single byte replaced by 0x00,
// by 0xFF and by itself with bit 7 flipped, listed in process in both
// styles: no crash, no hang, and one of lumbo's own statuses.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "support.h"
#include "unit_io.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputs() {
    std::vector<fs::path> files;
    const fs::path data(LUMBO_TEST_DATA);
    // The fuzzers' corpora are replayed elsewhere; these are the fixtures.
    for (const fs::path& folder : {data / ".." / ".." / "examples", data}) {
        for (auto it = fs::recursive_directory_iterator(folder);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "fuzz") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && it->path().filename().string()[0] != '.') {
                files.push_back(it->path());
            }
        }
    }
    return files;
}

TEST(Mutation, EverySingleByteReplaced) {
    const std::vector<fs::path> files = inputs();
    ASSERT_GE(files.size(), 10u);
    ASSERT_LT(files.size(), 100u);
    for (const fs::path& path : files) {
        const bytes original = read_file(path.string());
        const std::string name = path.filename().string();
        // A byte the listing never reads cannot change it: only the bytes
        // that some style reads are replaced.
        bytes read_map(original.size(), 0);
        for (listing_style style : {STYLE_TABLE, STYLE_C64}) {
            list_in_memory(original.data(), original.size(), name.c_str(), style, read_map.data());
        }
        std::vector<size_t> positions;
        for (size_t i = 0; i < original.size(); ++i) {
            if (read_map[i]) positions.push_back(i);
        }
        std::atomic<size_t> next{0};
        std::atomic<size_t> bad_at{SIZE_MAX};
        std::atomic<int> bad_status{0};
        auto work = [&] {
            bytes copy = original;
            for (size_t k = next++; k < positions.size(); k = next++) {
                const size_t i = positions[k];
                const uint8_t was = original[i];
                for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(was ^ 0x80)}) {
                    if (value == was) continue;
                    copy[i] = value;
                    for (listing_style style : {STYLE_TABLE, STYLE_C64}) {
                        const int status = list_in_memory(copy.data(), copy.size(), name.c_str(), style);
                        if (status != 0 && status != 2 && status != 3) {
                            bad_at = i;
                            bad_status = status;
                        }
                    }
                }
                copy[i] = was;
            }
        };
        // ctest runs other tests beside this one: half the cores at most,
        // so that a small machine is not oversubscribed.
        const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
        for (std::thread& t : pool) t.join();
        EXPECT_EQ(bad_at.load(), SIZE_MAX) << name << ": status " << bad_status.load();
    }
}

}  // namespace
