// Texts from files as the page writes them, and the policy's hash sources.
#include <gtest/gtest.h>

#include <string>

#include "listing/html_page.h"

namespace {

TEST(HtmlText, EveryTextFromAFileIsEscapedAndValid) {
    const struct {
        const char* what;
        std::string text;
        std::string html;
    } cases[] = {
        {"markup", "<script>alert('1')</script>", "&lt;script&gt;alert(&#39;1&#39;)&lt;/script&gt;"},
        {"an attribute's quote and a reference", "\"><img src=x>&amp;", "&quot;&gt;&lt;img src=x&gt;&amp;amp;"},
        {"controls but tab and line end", std::string("a\x01\x1B[2J\tb\nc\x7F", 11), "a??[2J\tb\nc?"},
        {"a C1 control as UTF-8", "x\xC2\x9By", "x?y"},
        {"well-formed UTF-8 kept", "\xE2\x99\xA5\xF0\x9F\xAD\xB0", "\xE2\x99\xA5\xF0\x9F\xAD\xB0"},
        {"a broken sequence and a stray byte", "a\xE2\x99" "b\xFF", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {"noncharacters", "\xEF\xB7\x90\xEF\xBF\xBE\xF4\x8F\xBF\xBF", "???"},
        {"a zero byte", std::string("a\0b", 3), "a?b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(html_text(c.text), c.html);
    }
}

// The SHA-256 of "abc" from FIPS 180-2, in base64.
TEST(HtmlText, PolicySourcesAreTheBase64OfTheSha256) {
    EXPECT_EQ(csp_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    const std::string head = html_page_head();
    EXPECT_NE(head.find("default-src 'none'; script-src 'sha256-"), std::string::npos);
    EXPECT_EQ(head.find("unsafe"), std::string::npos);
}

}  // namespace
