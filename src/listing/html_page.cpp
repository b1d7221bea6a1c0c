// The page around the listings. Its script filters the tables' rows by
// name (from the search box or the address's "#q=NAME") and sorts a table
// by the column whose head is clicked; without it the page shows every
// listing whole. The case set's switch is a checkbox and CSS alone.
#include "listing/html_page.h"

#include <nettle/base64.h>
#include <nettle/sha2.h>

#include <cstdint>

#include "listing/c64_screen_html.h"
#include "listing/utf8.h"

namespace {

const char page_style[] =
    "body{margin:1em;font-family:sans-serif;background:#fff;color:#000}\n"
    "header{display:inline}\n"
    "#find{display:inline-block;margin-left:2em}\n"
    "h2{font-size:1em;font-family:monospace;margin:1.5em 0 .5em}\n"
    // A walk's page holds thousands of listings: those off the screen are
    // laid out only when they come into view.
    "section.listing{content-visibility:auto;contain-intrinsic-size:auto 520px}\n"
    ".pair{display:flex;flex-wrap:wrap;align-items:flex-start;gap:1.5em}\n"
    ".screen{order:-1}\n"
    ".c64{font-family:\"C64 Pro Mono\",\"C64 Pro\",\"C64 User Mono\",\"Commodore 64 Pixelized\","
    "\"Unifont\",\"Unifont Upper\",\"GNU Unifont\",monospace;font-size:16px;width:40ch}\n"
    ".alt{display:none}\n"
    "#case:checked~main .norm{display:none}\n"
    "#case:checked~main .alt{display:block}\n"
    "table.entries{border-collapse:collapse;font-family:monospace}\n"
    "table.entries th,table.entries td{padding:0 .6em;text-align:left;white-space:pre}\n"
    "table.entries .n,table.entries td:nth-child(3),table.entries td:nth-child(4),"
    "table.entries td:nth-child(6),table.entries td:nth-child(7){text-align:right}\n"
    "table.entries thead th{cursor:pointer;border-bottom:1px solid #000}\n"
    "table.entries tfoot td{border-top:1px solid #000}\n"
    ".msg{color:#a00;font-family:monospace;flex-basis:100%;margin:.3em 0}\n"
    "[hidden]{display:none!important}\n";

const char page_script[] =
    "(function () {\n"
    "  var q = document.getElementById('q');\n"
    "  var sections = document.querySelectorAll('section.listing');\n"
    "  function filter() {\n"
    "    var text = q.value.toLowerCase();\n"
    "    for (var i = 0; i < sections.length; i++) {\n"
    "      var rows = sections[i].querySelectorAll('tr.e');\n"
    "      var any = false;\n"
    "      for (var j = 0; j < rows.length; j++) {\n"
    "        var name = rows[j].cells[0].textContent.toLowerCase();\n"
    "        var shown = text === '' || name.indexOf(text) >= 0;\n"
    "        rows[j].hidden = !shown;\n"
    "        any = any || shown;\n"
    "      }\n"
    "      sections[i].hidden = text !== '' && !any;\n"
    "    }\n"
    "  }\n"
    "  function fromAddress() {\n"
    "    var h = location.hash;\n"
    "    if (h.indexOf('#q=') === 0) {\n"
    "      try { q.value = decodeURIComponent(h.slice(3)); } catch (e) { q.value = h.slice(3); }\n"
    "    }\n"
    "    filter();\n"
    "  }\n"
    "  function sortBy(th) {\n"
    "    var table = th.closest('table');\n"
    "    var column = th.cellIndex;\n"
    "    var numeric = th.classList.contains('n');\n"
    "    var down = th.getAttribute('aria-sort') === 'ascending';\n"
    "    var heads = table.tHead.rows[0].cells;\n"
    "    for (var i = 0; i < heads.length; i++) heads[i].removeAttribute('aria-sort');\n"
    "    th.setAttribute('aria-sort', down ? 'descending' : 'ascending');\n"
    "    var body = table.tBodies[0];\n"
    "    var rows = Array.prototype.slice.call(body.querySelectorAll('tr.e'));\n"
    "    function key(r) {\n"
    "      var t = r.cells[column].textContent;\n"
    "      return numeric ? (parseFloat(t) || 0) : t;\n"
    "    }\n"
    "    rows.sort(function (a, b) {\n"
    "      var x = key(a), y = key(b);\n"
    "      var c = x < y ? -1 : x > y ? 1 : 0;\n"
    "      return down ? -c : c;\n"
    "    });\n"
    "    rows.forEach(function (r) { body.appendChild(r); });\n"
    "  }\n"
    "  var heads = document.querySelectorAll('table.entries thead th');\n"
    "  for (var i = 0; i < heads.length; i++) {\n"
    "    heads[i].addEventListener('click', function () { sortBy(this); });\n"
    "  }\n"
    "  q.addEventListener('input', function () {\n"
    "    try { history.replaceState(null, '', '#q=' + encodeURIComponent(q.value)); } catch (e) {}\n"
    "    filter();\n"
    "  });\n"
    "  window.addEventListener('hashchange', fromAddress);\n"
    "  document.getElementById('find').hidden = false;\n"
    "  fromAddress();\n"
    "})();\n";

std::string style_text() {
    return page_style + c64_screen_css();
}

// A code point HTML text may not hold: the controls but for tab and line
// end (as the outputs mask them), and the noncharacters.
bool forbidden(uint32_t cp) {
    if (is_control_code(cp)) return cp != '\t' && cp != '\n';
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string csp_hash_source(const std::string& text) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof digest, digest);
    char encoded[BASE64_ENCODE_RAW_LENGTH(SHA256_DIGEST_SIZE)];
    base64_encode_raw(encoded, sizeof digest, digest);
    return "'sha256-" + std::string(encoded, sizeof encoded) + "'";
}

std::string html_text(const char* text, size_t n) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < n) {
        uint32_t cp = p[i];
        size_t length = p[i] < 0x80 ? 1 : utf8_length(p + i, n - i, cp);
        if (length == 0) {
            const size_t broken = broken_sequence_length(p + i, n - i);
            out += "\xEF\xBF\xBD";
            i += broken > 0 ? broken : 1;
            continue;
        }
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (forbidden(cp)) {
                out += '?';
            } else {
                out.append(text + i, length);
            }
        }
        i += length;
    }
    return out;
}

std::string html_text(const std::string& text) {
    return html_text(text.data(), text.size());
}

std::string html_page_head() {
    const std::string style = style_text();
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src " +
           csp_hash_source(page_script) + "; style-src " + csp_hash_source(style) +
           "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>lumbo</title>\n<style>" +
           style +
           "</style>\n</head>\n<body>\n"
           "<input type=\"checkbox\" id=\"case\">\n"
           "<header><label for=\"case\">the other character set</label>\n"
           "<div id=\"find\" hidden><label>names holding <input type=\"search\" id=\"q\">"
           "</label></div></header>\n<main>\n";
}

std::string html_page_end() {
    return std::string("</main>\n<script>") + page_script + "</script>\n</body>\n</html>\n";
}
