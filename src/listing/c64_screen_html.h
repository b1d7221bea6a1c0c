// A finished C64 screen as HTML and as plain text: each cell's character
// through the PETSCII mapping of the chosen case set, reverse video and
// the colours as CSS classes.
#pragma once

#include <cstddef>
#include <string>

#include "listing/c64_screen.h"
#include "listing/sink.h"

// The style sheet of the classes the HTML uses: "c64" for the screen (its
// blue background and light blue border), "c0" to "c15" for a run's colour
// and "r" for reverse video.
std::string c64_screen_css();

// Writes the screen as one <pre class="c64"> element to the sink's
// standard output, at least `min_rows` rows (from the first kept row on),
// one text line each with its trailing blanks cut. Every character is
// escaped for HTML text and attribute values alike.
void write_c64_screen_html(const c64_screen& screen, bool lower_case, text_sink& sink,
                           size_t min_rows = c64_visible_rows);

// One row's characters as UTF-8, its trailing blanks cut.
std::string c64_row_text(const c64_screen& screen, size_t row, bool lower_case);
