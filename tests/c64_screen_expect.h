// Screens written out by hand: per row its glyphs (PETSCII codes), its
// colours (one hex digit a cell, a blank for "not checked") and its
// reverse video ('R' a reversed cell, '.' not); cells past a row's text are
// blank, and past the colours' or reverses' strings unchecked or plain.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/c64_screen.h"

struct expected_row {
    std::string glyphs;
    std::string colours = "";
    std::string reverse = "";
};

inline std::string trimmed(std::string s, char blank) {
    while (!s.empty() && s.back() == blank) s.pop_back();
    return s;
}

// Checks the rows from `first` on and that no row follows them.
inline void expect_screen(const c64_screen& s, const std::vector<expected_row>& rows,
                          size_t first = 0) {
    EXPECT_EQ(s.rows(), first + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const expected_row& want = rows[i];
        std::string glyphs, colours, reverse;
        for (int c = 0; c < c64_columns; ++c) {
            const c64_cell& cell = s.cell(first + i, c);
            glyphs += static_cast<char>(cell.glyph);
            reverse += cell.reverse ? 'R' : '.';
            const bool checked = static_cast<size_t>(c) < want.colours.size() && want.colours[c] != ' ';
            colours += checked ? "0123456789abcdef"[cell.colour & 15] : ' ';
        }
        EXPECT_EQ(trimmed(glyphs, ' '), trimmed(want.glyphs, ' ')) << "row " << first + i;
        EXPECT_EQ(trimmed(colours, ' '), trimmed(want.colours, ' ')) << "row " << first + i;
        EXPECT_EQ(trimmed(reverse, '.'), trimmed(want.reverse, '.')) << "row " << first + i;
    }
}
