// The options that ask for more than a listing work through each other: the
// digests through a name filter and into the one-line-per-entry styles.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

const std::string examples = std::string(LUMBO_SOURCE_ROOT) + "/examples";

std::vector<std::string> all_of(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

TEST(OptionMix, DigestsPassThroughFiltersAndRows) {
    const std::regex sha1_json("\"sha1\": \"([0-9a-f]{40})\"");
    const std::regex sha1_tsv("\t([0-9a-f]{40})\t");
    for (const char* file : {"tape.t64", "disk.d64", "c64.lha"}) {
        SCOPED_TRACE(file);
        const std::string path = examples + "/" + file;
        const run_result json = run_lumbo({"--json", "--hash", path}, scratch_dir());
        const std::vector<std::string> digests = all_of(json.out, sha1_json);
        ASSERT_FALSE(digests.empty()) << json.out;
        EXPECT_EQ(all_of(run_lumbo({"--json", "--hash", "--match=*", path}, scratch_dir()).out, sha1_json),
                  digests);
        EXPECT_EQ(all_of(run_lumbo({"--tsv", "--hash", path}, scratch_dir()).out, sha1_tsv), digests);
        EXPECT_EQ(all_of(run_lumbo({"--csv", "--hash", path}, scratch_dir()).out,
                         std::regex(",([0-9a-f]{40}),")),
                  digests);
    }
}

}  // namespace
