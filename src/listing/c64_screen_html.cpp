// HTML of a C64 screen, a row at a time from a buffer of fixed size.
#include "listing/c64_screen_html.h"

#include <cstdio>
#include <cstring>

#include "listing/petscii.h"

namespace {

// The C64's colours as commonly measured from the VIC-II's output.
const char* const palette[16] = {
    "#000000", "#ffffff", "#68372b", "#70a4b2", "#6f3d86", "#588d43", "#352879", "#b8c76f",
    "#6f4f25", "#433900", "#9a6759", "#444444", "#6c6c6c", "#9ad284", "#6c5eb5", "#959595",
};

bool is_blank(const c64_cell& c) {
    return c.glyph == ' ' && !c.reverse;
}

// The columns up to the last that is not blank.
int used_columns(const c64_screen& screen, size_t row) {
    int n = c64_columns;
    while (n > 0 && is_blank(screen.cell(row, n - 1))) --n;
    return n;
}

// A run's class: its colour, and reverse video.
int style_of(const c64_cell& c) {
    return c.reverse ? 16 + c.colour : c.colour;
}

// Appends the cell's character, escaped; returns the bytes written.
size_t put_glyph(const c64_cell& c, bool lower_case, char* out) {
    const uint32_t cp = petscii_code_point(c.glyph, lower_case);
    const char* entity = nullptr;
    switch (cp) {
    case '&': entity = "&amp;"; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '"': entity = "&quot;"; break;
    case '\'': entity = "&#39;"; break;
    default: break;
    }
    if (!entity) return put_utf8(cp, out);
    const size_t n = strlen(entity);
    memcpy(out, entity, n);
    return n;
}

const char span_end[] = "</span>";
// The longest a cell can take: the end of one span, the start of the next
// and an escaped character.
const size_t cell_room = sizeof span_end + sizeof "<span class=\"c15 r\">" + sizeof "&quot;";

}  // namespace

std::string c64_screen_css() {
    std::string css = ".c64{display:inline-block;margin:0;padding:1em 2em;line-height:1;"
                      "background:";
    css += palette[c64_background];
    css += ";border:2em solid ";
    css += palette[c64_border];
    css += ";color:";
    css += palette[c64_start_colour];
    css += "}\n";
    for (int i = 0; i < 16; ++i) {
        css += ".c64 .c" + std::to_string(i) + "{color:" + palette[i] + "}\n";
        css += ".c64 .r.c" + std::to_string(i) + "{background:" + palette[i] +
               ";color:" + palette[c64_background] + "}\n";
    }
    return css;
}

void write_c64_screen_html(const c64_screen& screen, bool lower_case, text_sink& sink,
                           size_t min_rows) {
    // The parser drops a line end right after the start tag: so a blank
    // first row stays one.
    const char start[] = "<pre class=\"c64\">\n";
    sink.write(sink_out, start, sizeof start - 1);
    size_t end = screen.rows();
    if (end - screen.first_row() < min_rows) end = screen.first_row() + min_rows;
    char buffer[c64_columns * cell_room + 2];
    for (size_t row = screen.first_row(); row < end; ++row) {
        size_t n = 0;
        int open = -1;  // the class of the open span
        const int columns = used_columns(screen, row);
        for (int col = 0; col <= columns; ++col) {
            const c64_cell& c = screen.cell(row, col);
            // A blank shows no colour, so it joins any run not in reverse
            // video; past the last column the open span ends.
            int style = -1;
            if (col < columns) style = is_blank(c) ? (open >= 16 ? -1 : open) : style_of(c);
            if (style != open) {
                if (open >= 0) {
                    memcpy(buffer + n, span_end, sizeof span_end - 1);
                    n += sizeof span_end - 1;
                }
                if (style >= 0) {
                    n += static_cast<size_t>(snprintf(buffer + n, sizeof buffer - n,
                                                      "<span class=\"c%d%s\">", c.colour,
                                                      c.reverse ? " r" : ""));
                }
                open = style;
            }
            if (col < columns) n += put_glyph(c, lower_case, buffer + n);
        }
        if (row + 1 < end) buffer[n++] = '\n';
        sink.write(sink_out, buffer, n);
    }
    const char finish[] = "</pre>";
    sink.write(sink_out, finish, sizeof finish - 1);
}

std::string c64_row_text(const c64_screen& screen, size_t row, bool lower_case) {
    std::string text;
    const int columns = used_columns(screen, row);
    for (int col = 0; col < columns; ++col) {
        char utf8[4];
        text.append(utf8, put_utf8(petscii_code_point(screen.cell(row, col).glyph, lower_case), utf8));
    }
    return text;
}
