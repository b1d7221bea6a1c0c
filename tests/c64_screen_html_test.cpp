// A C64 screen as HTML and as text.
#include <gtest/gtest.h>

#include <string>

#include "listing/c64_screen.h"
#include "listing/c64_screen_html.h"
#include "listing/sink.h"
#include "unit_io.h"

namespace {

TEST(C64ScreenHtml, RunsOfColourAndReverseWithEveryCharacterEscaped) {
    c64_screen s;
    s.print("<&>\"\"'");
    const uint8_t rest[] = {0x12, 0x1C, 'A', ' ', 0x92, ' ', 'B', 0x0E};
    for (uint8_t b : rest) s.print(b);
    memory_sink sink;
    write_c64_screen_html(s, false, sink, 2);
    EXPECT_EQ(take(sink).out,
              "<pre class=\"c64\">\n<span class=\"c14\">&lt;&amp;&gt;&quot;&quot;\xE2\x80\x99</span>"
              "<span class=\"c2 r\">A </span> <span class=\"c2\">B</span>\n</pre>");
    EXPECT_EQ(c64_row_text(s, 0, false), "<&>\"\"\xE2\x80\x99" "A  B");
    // The case set chooses the glyphs: a letter and a shifted letter.
    c64_screen t;
    t.print("A\xC1");
    EXPECT_EQ(c64_row_text(t, 0, false), "A\xE2\x99\xA0");
    EXPECT_EQ(c64_row_text(t, 0, true), "aA");
    const std::string css = c64_screen_css();
    EXPECT_NE(css.find(".c64 .r.c2{background:#68372b;color:#352879}"), std::string::npos);
    EXPECT_NE(css.find(".c64 .c14{color:#6c5eb5}"), std::string::npos);
}

}  // namespace
