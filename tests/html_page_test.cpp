// The HTML page in a real browser: the examples' screens read back from
// Chromium's DOM are their C64-style listings, hand-made names that drive
// the screen give the cells written out here, a screenshot shows the C64's
// blue, the search of the page's address leaves the matching entries, a
// click sorts a table, crafted names run no script, and html5lib's strict
// parser takes the pages as valid HTML5.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "browser.h"
#include "disk_fixtures.h"
#include "lha_fixtures.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

std::string unescaped(const std::string& html) {
    std::string text;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            const size_t end = html.find('>', i);
            if (end == std::string::npos) break;
            i = end;
            continue;
        }
        if (html[i] == '&') {
            static const std::pair<const char*, const char*> entities[] = {
                {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},
                {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}};
            bool found = false;
            for (const auto& [entity, character] : entities) {
                if (html.compare(i, strlen(entity), entity) == 0) {
                    text += character;
                    i += strlen(entity) - 1;
                    found = true;
                    break;
                }
            }
            if (found) continue;
        }
        text += html[i];
    }
    return text;
}

std::string between(const std::string& s, const std::string& from, const std::string& to,
                    size_t at = 0) {
    const size_t start = s.find(from, at);
    if (start == std::string::npos) return "";
    const size_t end = s.find(to, start + from.size());
    return s.substr(start + from.size(), end == std::string::npos ? std::string::npos
                                                                   : end - start - from.size());
}

struct dom_section {
    std::string html;
    std::string title;
    bool hidden;
};

std::vector<dom_section> sections_of(const std::string& dom) {
    std::vector<dom_section> sections;
    const std::string open = "<section class=\"listing\"";
    for (size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1)) {
        const size_t tag_end = dom.find('>', at);
        const size_t end = dom.find("</section>", at);
        dom_section s;
        s.hidden = dom.substr(at, tag_end - at).find(" hidden") != std::string::npos;
        s.html = dom.substr(at, end - at);
        s.title = unescaped(between(s.html, "<h2>", "</h2>"));
        sections.push_back(s);
    }
    return sections;
}

// The inner HTML of the screen in its own case set.
std::string screen_html(const dom_section& s) {
    std::string pre = between(s.html, "<div class=\"norm\"><pre class=\"c64\">", "</pre>");
    // The serializer writes a line end after the tag for a text that
    // starts with one.
    if (!pre.empty() && pre[0] == '\n') pre.erase(0, 1);
    return pre;
}

std::vector<std::string> screen_rows(const dom_section& s) {
    std::vector<std::string> rows(1);
    for (char c : unescaped(screen_html(s))) {
        if (c == '\n') {
            rows.emplace_back();
        } else {
            rows.back() += c;
        }
    }
    return rows;
}

struct table_row {
    std::string name;
    std::string blocks;
    bool hidden;
};

std::vector<table_row> table_rows(const dom_section& s) {
    std::vector<table_row> rows;
    const std::string open = "<tr class=\"e\"";
    for (size_t at = s.html.find(open); at != std::string::npos; at = s.html.find(open, at + 1)) {
        const std::string row = s.html.substr(at, s.html.find("</tr>", at) - at);
        std::vector<std::string> cells;
        for (size_t c = row.find("<td"); c != std::string::npos; c = row.find("<td", c + 1)) {
            cells.push_back(unescaped(between(row, ">", "</td>", c)));
        }
        const bool hidden = row.substr(0, row.find('>')).find(" hidden") != std::string::npos;
        rows.push_back({cells.size() > 0 ? cells[0] : "", cells.size() > 3 ? cells[3] : "", hidden});
    }
    return rows;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> example_paths() {
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(fs::path(LUMBO_SOURCE_ROOT) / "examples")) {
        paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Whether a file's listings hold a name or disk name with a control code.
bool names_hold_control_codes(const std::string& path, const std::string& dir) {
    const run_result r = run_lumbo({"--json", path}, dir);
    const std::regex raw("\"(?:disk_)?raw_name\": \"([0-9a-f]*)\"");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), raw), end; it != end; ++it) {
        const std::string hex = (*it)[1];
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            const int b = std::stoi(hex.substr(i, 2), nullptr, 16);
            if ((b & 0x7F) < 0x20) return true;
        }
    }
    return false;
}

std::string make_page(const std::vector<std::string>& args, const std::string& dir,
                      const std::string& name) {
    std::vector<std::string> all = {"--html"};
    all.insert(all.end(), args.begin(), args.end());
    const run_result r = run_lumbo(all, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    write_file(dir + "/" + name, r.out);
    return dir + "/" + name;
}

class HtmlPage : public testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir();
        std::string why;
        if (!chromium_starts(dir, why)) GTEST_SKIP() << why;
    }
    std::string dir;
};

// The C64-style listing with --all, but for lumbo's own lines (the
// archive's name, the blocks used): the rows of each screen, after a
// header line of the screen's own for a listing of no disk header, then
// READY. and blank rows.
TEST_F(HtmlPage, ExamplesScreensAreTheirC64StyleListings) {
    std::vector<std::string> files;
    for (const std::string& path : example_paths()) {
        if (!names_hold_control_codes(path, dir)) files.push_back(path);
    }
    ASSERT_GT(files.size(), 20u);
    // --all lists a Zipcode set's later parts too, as the listing below does.
    std::vector<std::string> page_args = {"--all"};
    page_args.insert(page_args.end(), files.begin(), files.end());
    const std::string page = make_page(page_args, dir, "examples.html");
    std::vector<std::string> args = {"-d", "--all", "--unicode"};
    args.insert(args.end(), files.begin(), files.end());
    const run_result text = run_lumbo(args, dir);
    ASSERT_EQ(text.status, 0) << text.err;
    // Each listing's lines, its "Archive:" line first.
    std::vector<std::vector<std::string>> listings;
    std::istringstream in(text.out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Archive: ", 0) == 0) listings.push_back({line});
        const bool used = line.size() > 13 && line.compare(line.size() - 13, 13, " BLOCKS USED.") == 0;
        if (!line.empty() && !used && line.rfind("Archive: ", 0) != 0) listings.back().push_back(line);
    }

    const std::vector<dom_section> sections = sections_of(chromium_dom(dir, page));
    ASSERT_EQ(sections.size(), listings.size());
    for (size_t i = 0; i < listings.size(); ++i) {
        SCOPED_TRACE(listings[i][0]);
        std::vector<std::string> want(listings[i].begin() + 1, listings[i].end());
        // A loose file's name is its host file's: its letters are the
        // C64's capitals on the screen.
        const std::string& title = listings[i][0];
        const std::string extension = title.substr(title.size() - 4);
        if (extension == ".prg" || extension == ".seq" || extension == ".usr" || extension == ".rel") {
            for (std::string& line : want) {
                for (char& c : line) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            }
        }
        EXPECT_EQ(sections[i].title, listings[i][0]);
        const std::vector<std::string> rows = screen_rows(sections[i]);
        ASSERT_GE(rows.size(), 25u);
        size_t first = 0;
        if (!want.empty() && want[0].rfind("0 \"", 0) == 0) {
            // The drive sends the shifted blanks of the ID, its gap and the
            // DOS type as blanks; the listing shows them as stored.
            for (size_t gap = want[0].find("\xC2\xA0", want[0].rfind('"')); gap != std::string::npos;
                 gap = want[0].find("\xC2\xA0", gap)) {
                want[0].replace(gap, 2, " ");
            }
        } else {
            EXPECT_EQ(rows[0].rfind("0 \"", 0), 0u) << rows[0];
            first = 1;
        }
        ASSERT_GE(rows.size(), first + want.size() + 1);
        for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(rows[first + k], want[k]);
        EXPECT_EQ(rows[first + want.size()], "READY.");
        for (size_t k = first + want.size() + 1; k < rows.size(); ++k) EXPECT_EQ(rows[k], "");
    }
}

// One screen's cell as the page draws it: its character, its colour (-1
// for a blank outside every run) and reverse video.
struct page_cell {
    std::string glyph;
    int colour;
    bool reverse;
};

std::vector<std::vector<page_cell>> screen_cells(const dom_section& s) {
    const std::string html = screen_html(s);
    std::vector<std::vector<page_cell>> rows(1);
    int colour = -1;
    bool reverse = false;
    for (size_t i = 0; i < html.size();) {
        if (html.compare(i, 6, "<span ") == 0) {
            const std::string tag = html.substr(i, html.find('>', i) - i);
            const std::string classes = between(tag, "class=\"", "\"");
            colour = std::stoi(classes.substr(1));
            reverse = classes.find(" r") != std::string::npos;
            i += tag.size() + 1;
        } else if (html.compare(i, 7, "</span>") == 0) {
            colour = -1;
            reverse = false;
            i += 7;
        } else if (html[i] == '\n') {
            rows.emplace_back();
            ++i;
        } else {
            size_t n = 1;
            if (html[i] == '&') {
                n = html.find(';', i) - i + 1;
            } else {
                while (i + n < html.size() && (static_cast<unsigned char>(html[i + n]) & 0xC0) == 0x80) ++n;
            }
            rows.back().push_back({unescaped(html.substr(i, n)), colour, reverse});
            i += n;
        }
    }
    return rows;
}

// A row written out: its characters, its colours (a hex digit a cell, a
// blank unchecked) and its reverse video ('R' reversed, '.' not).
struct want_row {
    std::string text;
    std::string colours = "";
    std::string reverse = "";
};

void expect_cells(const dom_section& s, const std::vector<want_row>& want) {
    const std::vector<std::vector<page_cell>> rows = screen_cells(s);
    ASSERT_GE(rows.size(), want.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        std::string text, reverse;
        for (const page_cell& c : rows[r]) {
            text += c.glyph;
            reverse += c.reverse ? 'R' : '.';
        }
        while (!reverse.empty() && reverse.back() == '.') reverse.pop_back();
        if (r >= want.size()) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_EQ(text, want[r].text);
        EXPECT_EQ(reverse, want[r].reverse);
        // Past the row's last character no cell is drawn.
        for (size_t c = 0; c < want[r].colours.size() && c < rows[r].size(); ++c) {
            if (want[r].colours[c] == ' ') continue;
            EXPECT_EQ(rows[r][c].colour, std::stoi(want[r].colours.substr(c, 1), nullptr, 16))
                << "column " << c;
        }
    }
}

// A disk "TEST DISK", ID "ID", DOS type 2A and 600 blocks free, holding
// HELLO and a second file of the name given.
bytes test_disk(const std::string& second) {
    disk_fixture f(drive_1541);
    label_1541_disk(f, "TEST DISK", "ID", "2A");
    f.chain({{1, 0}}, 101);
    f.entry({18, 1}, 0, 0x82, {1, 0}, "HELLO", 1);
    f.entry({18, 1}, 1, 0x82, {1, 0}, second, 2);
    return f.data;
}

std::string blanks(size_t n) {
    return std::string(n, ' ');
}

struct screen_case {
    const char* what;
    std::string name;
    std::vector<want_row> rows;
};

TEST_F(HtmlPage, NamesThatDriveTheScreenGiveItsCells) {
    const want_row header = {"0 \"TEST DISK       \" ID 2A", std::string(26, 'e'),
                             ".." + std::string(24, 'R')};
    const want_row hello = {"1    \"HELLO\"" + blanks(12) + "PRG", std::string(27, 'e')};
    const want_row blocks_free = {"600 BLOCKS FREE."};
    const want_row ready = {"READY."};
    const std::vector<screen_case> cases = {
        {"a quote ends the quotes early: a shifted A lists as ATN",
         "AB\"\xC1",
         {header, hello, {"2    \"AB\"ATN\"" + blanks(13) + "PRG"}, blocks_free, ready}},
        {"colours act outside the quotes and stay for the next lines",
         "\"\x1CR\x05W",
         {header,
          hello,
          {"2    \"\"RW\"" + blanks(12) + "PRG", "eeeeeee2" + std::string(19, '1')},
          {"600 BLOCKS FREE.", std::string(16, '1')},
          {"READY.", "111111"}}},
        {"reverse video lasts to the line's end",
         "\"\x12X",
         {header,
          hello,
          {"2    \"\"X\"" + blanks(14) + "PRG  ", "", "......." + std::string(21, 'R')},
          blocks_free,
          ready}},
        {"cursor right passes over a column, cursor down over a row",
         "\"\x1DZ\x11Y",
         {header,
          hello,
          {"2    \"\" Z"},
          {blanks(9) + "Y\"" + blanks(12) + "PRG"},
          blocks_free,
          ready}},
        {"DEL after the shifted blank takes back the quote and a letter",
         "AB\xA0\x14\x14",
         {header, hello, {"2    \"A" + blanks(13) + "PRG"}, blocks_free, ready}},
        {"inside the quotes control codes are reversed characters",
         "\x13\x93\x05",
         {header,
          hello,
          {"2    \"S\xE2\x99\xA5" "E\"" + blanks(14) + "PRG", "", "......RRR"},
          blocks_free,
          ready}},
        {"HOME writes the rest over the header",
         "\"\x13Z",
         {{"Z\"" + blanks(14) + "PRG  ID 2A", "", std::string(21, '.') + "RRRRR"},
          {"600 BLOCKS FREE." + blanks(8) + "PRG"},
          {"READY.\""}}},
    };
    std::vector<std::string> files;
    for (size_t i = 0; i < cases.size(); ++i) {
        files.push_back("case" + std::to_string(i) + ".d64");
        write_file(dir + "/" + files.back(), test_disk(cases[i].name));
    }
    const std::string page = make_page(files, dir, "cases.html");
    const std::vector<dom_section> sections = sections_of(chromium_dom(dir, page));
    ASSERT_EQ(sections.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        expect_cells(sections[i], cases[i].rows);
    }
}

TEST_F(HtmlPage, ScreenshotShowsTheC64sBlueAndItsBorder) {
    const std::string page = make_page(example_paths(), dir, "examples.html");
    const std::string png = dir + "/examples.png";
    ASSERT_TRUE(chromium_screenshot(dir, page, png, 1024, 1400));
    rgb_image image;
    ASSERT_TRUE(decode_png(read_file(png), image));
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 1400);
    size_t blue = 0, light_blue = 0, white = 0;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        const uint8_t* p = &image.rgb[i];
        if (p[0] == 0x35 && p[1] == 0x28 && p[2] == 0x79) ++blue;
        if (p[0] == 0x6c && p[1] == 0x5e && p[2] == 0xb5) ++light_blue;
        if (p[0] == 0xff && p[1] == 0xff && p[2] == 0xff) ++white;
    }
    const size_t pixels = image.rgb.size() / 3;
    // The screens' blue, their border and text, and the page around them.
    EXPECT_GT(blue, pixels / 10);
    EXPECT_GT(light_blue, pixels / 20);
    EXPECT_GT(white, pixels / 10);
}

TEST_F(HtmlPage, SearchInTheAddressLeavesTheMatchingEntries) {
    const std::string page = make_page(example_paths(), dir, "examples.html");
    const std::vector<dom_section> sections = sections_of(chromium_dom(dir, page, "#q=gAmE"));
    ASSERT_GT(sections.size(), 20u);
    size_t shown = 0, hidden = 0;
    for (const dom_section& s : sections) {
        SCOPED_TRACE(s.title);
        bool any = false;
        for (const table_row& row : table_rows(s)) {
            const bool matches = lower(row.name).find("game") != std::string::npos;
            EXPECT_EQ(row.hidden, !matches) << row.name;
            any = any || matches;
        }
        EXPECT_EQ(s.hidden, !any);
        ++(s.hidden ? hidden : shown);
    }
    EXPECT_GT(shown, 3u);
    EXPECT_GT(hidden, 3u);
    // Without the search every entry shows.
    for (const dom_section& s : sections_of(chromium_dom(dir, page))) {
        EXPECT_FALSE(s.hidden) << s.title;
        for (const table_row& row : table_rows(s)) EXPECT_FALSE(row.hidden) << row.name;
    }
}

// Scripts off: a copy of the page whose policy admits no script.
TEST_F(HtmlPage, WithScriptsOffEveryListingShowsAndTheSearchBoxIsHidden) {
    const std::string page = make_page(example_paths(), dir, "examples.html");
    std::string html;
    for (uint8_t b : read_file(page)) html += static_cast<char>(b);
    const std::regex script_source("script-src '[^']*'");
    ASSERT_TRUE(std::regex_search(html, script_source));
    write_file(dir + "/off.html", std::regex_replace(html, script_source, "script-src 'none'"));
    const std::string dom = chromium_dom(dir, dir + "/off.html", "#q=gAmE");
    const std::vector<dom_section> sections = sections_of(dom);
    ASSERT_GT(sections.size(), 20u);
    for (const dom_section& s : sections) {
        EXPECT_FALSE(s.hidden) << s.title;
        for (const table_row& row : table_rows(s)) EXPECT_FALSE(row.hidden) << row.name;
    }
    EXPECT_NE(dom.find("<div id=\"find\" hidden"), std::string::npos);
    EXPECT_EQ(chromium_dom(dir, page).find("<div id=\"find\" hidden"), std::string::npos);
}

// Messages go to standard error as always, and onto the page in their
// listing's section.
TEST_F(HtmlPage, MessagesShowInTheirListings) {
    write_file(dir + "/damaged.t64", std::string("C64S tape image file\0\0\0", 24));
    const run_result r = run_lumbo({"--html", "damaged.t64", "missing.d64"}, dir);
    write_file(dir + "/page.html", r.out);
    std::vector<std::string> lines;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    const std::vector<dom_section> sections = sections_of(chromium_dom(dir, dir + "/page.html"));
    ASSERT_EQ(sections.size(), 2u);
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(unescaped(between(sections[i].html, "class=\"msg\">", "</")), lines[i]);
    }
}

// A copy of the page for the tests' own scripts: the policy taken out, and
// `head_script` first in the head, `body_script` last in the body.
std::string hooked_page(const std::string& page, const std::string& dir, const std::string& name,
                        const std::string& head_script, const std::string& body_script) {
    std::string html;
    for (uint8_t b : read_file(page)) html += static_cast<char>(b);
    const size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\"");
    EXPECT_NE(policy, std::string::npos);
    if (policy != std::string::npos) html.erase(policy, html.find('>', policy) + 1 - policy);
    html.insert(html.find("<head>") + 6, "<script>" + head_script + "</script>");
    html.insert(html.rfind("</body>"), "<script>" + body_script + "</script>");
    write_file(dir + "/" + name, html);
    return dir + "/" + name;
}

TEST_F(HtmlPage, ClickOnAColumnHeadSortsItsTable) {
    const std::string page = make_page({std::string(LUMBO_SOURCE_ROOT) + "/examples/disk.d64"}, dir, "disk.html");
    const std::string click = "document.querySelectorAll('table.entries thead th')[3].click();";
    const std::vector<dom_section> before = sections_of(chromium_dom(dir, page));
    const std::vector<dom_section> once =
        sections_of(chromium_dom(dir, hooked_page(page, dir, "once.html", "", click)));
    const std::vector<dom_section> twice =
        sections_of(chromium_dom(dir, hooked_page(page, dir, "twice.html", "", click + click)));
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(once.size(), 1u);
    ASSERT_EQ(twice.size(), 1u);
    std::vector<int> listed, up, down;
    for (const table_row& r : table_rows(before[0])) listed.push_back(std::stoi(r.blocks));
    for (const table_row& r : table_rows(once[0])) up.push_back(std::stoi(r.blocks));
    for (const table_row& r : table_rows(twice[0])) down.push_back(std::stoi(r.blocks));
    std::vector<int> sorted = listed;
    std::stable_sort(sorted.begin(), sorted.end());
    ASSERT_NE(listed, sorted);
    EXPECT_EQ(up, sorted);
    std::reverse(sorted.begin(), sorted.end());
    std::vector<int> descending = listed;
    std::stable_sort(descending.begin(), descending.end(), [](int a, int b) { return a > b; });
    EXPECT_EQ(down, descending);
}

// The switch is a checkbox that CSS alone obeys: it hides each screen in
// its own set and shows the other. --unicode=lower makes the lower/upper
// case set the screens' own.
TEST_F(HtmlPage, CaseSwitchShowsTheOtherCharacterSet) {
    const std::string disk = std::string(LUMBO_SOURCE_ROOT) + "/examples/disk.d64";
    const std::string page = make_page({disk}, dir, "upper.html");
    const std::string lower_page = make_page({"--unicode=lower", disk}, dir, "lower.html");
    const std::string shown =
        "document.documentElement.setAttribute('data-shown', "
        "getComputedStyle(document.querySelector('.norm')).display + ',' + "
        "getComputedStyle(document.querySelector('.alt')).display);";
    const std::string click = "document.getElementById('case').click();";
    EXPECT_NE(chromium_dom(dir, hooked_page(page, dir, "off.html", "", shown)).find("data-shown=\"block,none\""),
              std::string::npos);
    EXPECT_NE(chromium_dom(dir, hooked_page(page, dir, "on.html", "", click + shown)).find("data-shown=\"none,block\""),
              std::string::npos);

    const std::vector<dom_section> upper = sections_of(chromium_dom(dir, page));
    const std::vector<dom_section> lowered = sections_of(chromium_dom(dir, lower_page));
    ASSERT_EQ(upper.size(), 1u);
    ASSERT_EQ(lowered.size(), 1u);
    const std::vector<std::string> rows = screen_rows(upper[0]);
    EXPECT_EQ(rows[1], "1    \"HELLO\"            PRG");
    EXPECT_EQ(screen_rows(lowered[0])[1], "1    \"hello\"            prg");
    // The other set's screen: the letters of this one in the other case.
    dom_section other = upper[0];
    const size_t alt = other.html.find("<div class=\"alt\">");
    ASSERT_NE(alt, std::string::npos);
    other.html = "<div class=\"norm\">" + other.html.substr(alt + 17);
    const std::vector<std::string> other_rows = screen_rows(other);
    ASSERT_EQ(other_rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(other_rows[i], lower(rows[i]));

    // A name's case switch (0x0E outside the quotes) turns the whole screen.
    write_file(dir + "/switch.d64", test_disk("\"\x0E" "AB"));
    const std::vector<dom_section> switched =
        sections_of(chromium_dom(dir, make_page({"switch.d64"}, dir, "switch.html")));
    ASSERT_EQ(switched.size(), 1u);
    const std::vector<std::string> switched_rows = screen_rows(switched[0]);
    ASSERT_GE(switched_rows.size(), 3u);
    EXPECT_EQ(switched_rows[0], "0 \"test disk       \" id 2a");
    // The switch takes a byte of the line and no column.
    EXPECT_EQ(switched_rows[2], "2    \"\"ab\"" + std::string(13, ' ') + "prg");
}

const char crafted_file[] = "<script>alert(1)</script>.d64";
const char crafted_entry[] = "\"><img src=x onerror=alert(2)>";

// A file named as a script (in a folder "<script>alert(1)<") holding, as an
// LHA archive, one entry named as an element whose handler would run.
void write_crafted(const std::string& dir) {
    fs::create_directories(dir + "/<script>alert(1)<");
    bytes lha = lha_header({crafted_entry + std::string(1, '\0') + "P", '0', 4, 4, 0, 0});
    lha.insert(lha.end(), 4, 0xE5);
    lha.push_back(0);
    lha.insert(lha.end(), 86, 0);
    write_file(dir + "/" + crafted_file, lha);
}

// The crafted names show as text. The test's page records any call of
// alert; that it records one shows the record works.
TEST_F(HtmlPage, CraftedNamesRunNoScript) {
    const std::string file_name = crafted_file;
    const std::string entry_name = crafted_entry;
    write_crafted(dir);
    const std::string page = make_page({file_name}, dir, "crafted.html");

    const std::string record =
        "window.alert = function () { document.documentElement.setAttribute('data-ran', 'yes'); };";
    const std::string hooked = hooked_page(page, dir, "hooked.html", record, "");
    const std::string control = hooked_page(page, dir, "control.html", record, "alert(3);");
    EXPECT_NE(chromium_dom(dir, control).find("data-ran=\"yes\""), std::string::npos);
    for (const std::string& p : {page, hooked}) {
        SCOPED_TRACE(p);
        const std::string dom = chromium_dom(dir, p);
        EXPECT_EQ(dom.find("data-ran=\"yes\""), std::string::npos);
        EXPECT_EQ(dom.find("<img"), std::string::npos);
        const std::vector<dom_section> sections = sections_of(dom);
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].title, "Archive: " + file_name);
        const std::vector<table_row> rows = table_rows(sections[0]);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].name, entry_name);
    }
    // The policy: a script the page did not bring does not run, its own does.
    std::string html;
    for (uint8_t b : read_file(page)) html += static_cast<char>(b);
    html.insert(html.rfind("</body>"),
                "<script>document.documentElement.setAttribute('data-ran', 'yes');</script>");
    write_file(dir + "/foreign.html", html);
    const std::string dom = chromium_dom(dir, dir + "/foreign.html");
    EXPECT_EQ(dom.find("data-ran=\"yes\""), std::string::npos);
    EXPECT_NE(dom.find("<div id=\"find\">"), std::string::npos);
}

// html5lib's strict parser fails on any parse error of HTML5.
TEST(HtmlValid, PagesParseStrictlyAsHtml5) {
    const std::string python = python_with_html5lib();
    if (python.empty()) GTEST_SKIP() << "no Python with html5lib (Debian: python3-html5lib)";
    const std::string dir = scratch_dir();
    write_crafted(dir);
    write_file(dir + "/art.d64", test_disk("\"\x12\x1C" "A\x13\x93\x14" "B"));
    write_file(dir + "/damaged.t64", std::string("C64S tape image file\0\0\0", 24));
    std::vector<std::string> files = example_paths();
    files.push_back(crafted_file);
    files.push_back("art.d64");
    files.push_back("damaged.t64");
    files.push_back("missing.d64");
    // A file name of no UTF-8, with a control byte.
    write_file(dir + "/bad\xFF\x01name.t64", read_file(std::string(LUMBO_SOURCE_ROOT) + "/examples/tape.t64"));
    files.push_back("bad\xFF\x01name.t64");
    std::vector<std::string> args = {"--html", "--all"};
    args.insert(args.end(), files.begin(), files.end());
    const run_result r = run_lumbo(args, dir);
    ASSERT_NE(r.out.find("</html>"), std::string::npos);
    write_file(dir + "/page.html", r.out);
    const std::string check =
        "import html5lib, sys\n"
        "html5lib.HTMLParser(strict=True).parse(open(sys.argv[1], 'rb').read().decode('utf-8'))\n";
    write_file(dir + "/check.py", check);
    EXPECT_EQ(run_shell(python + " " + dir + "/check.py " + dir + "/page.html"), 0);
    // A page with a parse error fails the check.
    write_file(dir + "/broken.html", r.out.substr(0, r.out.find("<main>")) + "<p><b></p>\n");
    EXPECT_NE(run_shell(python + " " + dir + "/check.py " + dir + "/broken.html 2>/dev/null"), 0);
}

}  // namespace
