// The README and the man page describe every JSON key lumbo prints, every
// format name it gives, every kind with an example of it, and every option
// once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "detect/detect.h"
#include "io/input.h"
#include "listing/kind.h"
#include "support.h"
#include "unit_io.h"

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
    // The check value is the table's column, in hexadecimal.
    EXPECT_NE(readme.find("the number the table's Check column shows in hexadecimal"),
              std::string::npos);
}

// The part of `text` from the line `heading` to the next line that begins
// with `next`, its lines joined by single spaces.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
    const size_t start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) return std::string();
    const size_t end = text.find("\n" + next, start + heading.size() + 2);
    std::string joined;
    for (char c : text.substr(start, end == std::string::npos ? std::string::npos : end - start)) {
        if (c == '\n') c = ' ';
        if (c != ' ' || joined.empty() || joined.back() != ' ') joined += c;
    }
    return joined;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every kind's row has its row in the README's table of formats and its
// place in the man page's FORMATS, by the row's name, and an example: a
// file of examples/ that is of the kind, or whose listings are.
TEST(Docs, EveryKindIsDescribedAndShown) {
    const std::string readme = text_of(fs::path(LUMBO_SOURCE_ROOT) / "README.md");
    const std::string formats = section(readme, "## Formats", "## ");
    const std::string man = lower(section(man_page(), ".SH FORMATS", ".SH "));
    ASSERT_FALSE(formats.empty());
    ASSERT_FALSE(man.empty());
    std::set<std::string> rows;
    for (size_t at = formats.find(" | "); at != std::string::npos; at = formats.find(" | ", at + 1)) {
        rows.insert(formats.substr(at + 3, formats.find(" | ", at + 3) - at - 3));
    }

    std::set<int> shown;
    std::set<std::string> shown_formats;
    const std::regex format_key("\"format\": \"([a-z0-9-]+)\"");
    for (const auto& e : fs::directory_iterator(fs::path(LUMBO_SOURCE_ROOT) / "examples")) {
        const bytes data = read_file(e.path().string());
        input in;
        input_from_memory(in, data.data(), data.size());
        shown.insert(probe_kind(in, e.path().string().c_str()));
        const run_result r = run_lumbo({"--json", e.path().string()}, scratch_dir());
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), format_key), end; it != end; ++it) {
            shown_formats.insert((*it)[1]);
        }
    }
    for (int k = 0; k < KIND_UNKNOWN; ++k) {
        const kind_info& row = kind_infos[k];
        const std::string name = row.name;
        bool in_table = false;
        for (const std::string& cell : rows) in_table = in_table || cell.find(name) != std::string::npos;
        EXPECT_TRUE(in_table) << "README's formats lack a row naming " << name;
        EXPECT_NE(man.find(lower(name)), std::string::npos) << "man page's FORMATS lack " << name;
        EXPECT_TRUE(shown.count(k) || shown_formats.count(row.format))
            << "examples/ holds no file of the kind " << row.format;
    }
}

// Each option stands once in --help and once among the man page's items.
TEST(Docs, EveryOptionOnceInHelpAndManPage) {
    const std::string help = run_lumbo({"--help"}, scratch_dir()).out;
    const std::string options = help.substr(help.find("\nOptions:\n"));
    const std::string man = man_page();
    const std::string man_options = man.substr(man.find(".SH OPTIONS"), man.find(".SH JSON") - man.find(".SH OPTIONS"));
    std::map<std::string, int> in_help;
    std::map<std::string, int> in_man;
    const std::regex help_item("\n  (--[a-z-]+)");
    for (std::sregex_iterator it(options.begin(), options.end(), help_item), end; it != end; ++it) {
        ++in_help[(*it)[1]];
    }
    const std::regex man_item("\n\\.TP\n\\.B[IR]* (--[a-z-]+)");
    for (std::sregex_iterator it(man_options.begin(), man_options.end(), man_item), end; it != end;
         ++it) {
        ++in_man[(*it)[1]];
    }
    ASSERT_GE(in_help.size(), 8u);
    for (const auto& [option, count] : in_help) {
        EXPECT_EQ(count, 1) << option << " in --help";
        EXPECT_EQ(in_man[option], 1) << option << " in the man page";
    }
    for (const auto& [option, count] : in_man) {
        EXPECT_EQ(in_help.count(option), 1u) << option << " in the man page only";
    }
}

}  // namespace
