// The README and the man page describe every JSON key lumbo prints and every
// format name it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "listing/kind.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

std::string text_of(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The man page's text with its escapes for '-' undone.
std::string man_page() {
    std::string page = text_of(fs::path(LUMBO_SOURCE_ROOT) / "lumbo.1");
    std::string plain;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page.compare(i, 2, "\\-") == 0) {
            plain += '-';
            ++i;
        } else {
            plain += page[i];
        }
    }
    return plain;
}

TEST(Docs, EveryJsonKeyAndFormatIsDescribed) {
    const std::string readme = text_of(fs::path(LUMBO_SOURCE_ROOT) / "README.md");
    const std::string man = man_page();
    ASSERT_NE(readme.find("### JSON reference"), std::string::npos);
    ASSERT_NE(man.find(".SH JSON LINES"), std::string::npos);

    // The keys of every example's lines, and the formats named there.
    std::set<std::string> keys;
    const std::regex key("\"([a-z_]+)\": ");
    for (const auto& e : fs::directory_iterator(fs::path(LUMBO_SOURCE_ROOT) / "examples")) {
        const run_result r = run_lumbo({"--json", e.path().string()}, scratch_dir());
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), key), end; it != end; ++it) {
            keys.insert((*it)[1]);
        }
    }
    ASSERT_GE(keys.size(), 20u);
    for (const std::string& k : keys) {
        EXPECT_NE(readme.find("`" + k + "`"), std::string::npos) << "README lacks key " << k;
        EXPECT_NE(man.find(k), std::string::npos) << "man page lacks key " << k;
    }
    for (int k = 0; k < KIND_UNKNOWN; ++k) {
        const std::string format = kind_infos[k].format;
        EXPECT_NE(readme.find("`" + format + "`"), std::string::npos) << "README lacks " << format;
        EXPECT_NE(man.find(format), std::string::npos) << "man page lacks " << format;
    }
    // The check value is the table's column, in decimal.
    EXPECT_NE(readme.find("the number the table's Check column shows in hexadecimal"),
              std::string::npos);
}

}  // namespace
