// The screen editor's print routine. It follows the C64 KERNAL's: a
// logical line is one row or two (80 characters), a character printed past
// its end links the row below or starts the next line, and a line leaving
// the top scrolls off whole. While a program prints, the editor inserts no
// rows when a line grows (that happens only while keys are typed), so the
// row below is taken over as it is. INST, which makes room in a full line,
// does insert one and pushes the bottom row off.
#include "listing/c64_screen.h"

namespace {

const int last_row = c64_visible_rows - 1;
const int row_end = c64_columns - 1;
const int line_end = 2 * c64_columns - 1;
const uint8_t blank = 0x20;

// The colour codes in the order of the colours they choose.
const uint8_t colour_codes[16] = {0x90, 0x05, 0x1C, 0x9F, 0x9C, 0x1E, 0x1F, 0x9E,
                                  0x81, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B};

c64_row blank_row() {
    c64_row row;
    for (c64_cell& c : row.cells) c = {blank, false, c64_background};
    row.continued = false;
    return row;
}

bool is_blank(const c64_cell& c) {
    return c.glyph == blank && !c.reverse;
}

}  // namespace

c64_screen::c64_screen() : rows_(c64_visible_rows, blank_row()) {}

// A visible row's place in `rows_`; a row past either edge stands for the
// edge's.
size_t c64_screen::place(int visible_row) const {
    if (visible_row < 0) visible_row = 0;
    if (visible_row > last_row) visible_row = last_row;
    return top_ + static_cast<size_t>(visible_row);
}

c64_row& c64_screen::line(int visible_row) {
    return rows_[place(visible_row)];
}

const c64_row& c64_screen::line(int visible_row) const {
    return rows_[place(visible_row)];
}

// The cell of the cursor's logical line at `column_in_line` (0-79).
c64_cell& c64_screen::at(int column_in_line) {
    return line(pnt_row_ + column_in_line / c64_columns).cells[column_in_line % c64_columns];
}

void c64_screen::clear_row(int visible_row) {
    line(visible_row) = blank_row();
}

size_t c64_screen::rows() const {
    int used = tblx_ > last_row ? c64_visible_rows : tblx_ + 1;
    for (int r = last_row; r >= used; --r) {
        const c64_cell* cells = line(r).cells;
        bool empty = true;
        for (int c = 0; c < c64_columns && empty; ++c) empty = is_blank(cells[c]);
        if (!empty) {
            used = r + 1;
            break;
        }
    }
    return top_row() + static_cast<size_t>(used);
}

const c64_cell& c64_screen::cell(size_t row, int column) const {
    static const c64_cell outside = {blank, false, c64_background};
    if (row < dropped_ || row - dropped_ >= rows_.size() || column < 0 || column >= c64_columns) {
        return outside;
    }
    return rows_[row - dropped_].cells[column];
}

void c64_screen::print(const char* text) {
    while (*text) print(static_cast<uint8_t>(*text++));
}

void c64_screen::print(uint8_t c) {
    if (c == 0x0D || c == 0x8D) {
        carriage_return();
    } else if (c < 0x80) {
        // Inside the insert count control codes show as they do in quotes,
        // and DEL deletes even in quotes.
        if (c >= 0x20) {
            if (c == '"') quote_ = !quote_;
            put(c, reverse_);
        } else if (insert_ > 0) {
            put(static_cast<uint8_t>(c + 0x40), true);
        } else if (c == 0x14) {
            delete_char();
        } else if (quote_) {
            put(static_cast<uint8_t>(c + 0x40), true);
        } else {
            control(c);
        }
    } else if (c >= 0xA0) {
        put(c, reverse_);
    } else if (quote_) {
        put(static_cast<uint8_t>(c + 0x40), true);
    } else if (c == 0x94) {
        insert_char();
    } else if (insert_ > 0) {
        put(static_cast<uint8_t>(c + 0x40), true);
    } else {
        shifted_control(c);
    }
    // Quote mode does not outlast a byte printed inside the insert count.
    if (insert_ > 0) quote_ = false;
}

void c64_screen::put(uint8_t glyph, bool reverse) {
    if (insert_ > 0) --insert_;
    at(pntr_) = {glyph, reverse, colour_};
    wrap_after_put();
}

void c64_screen::control(uint8_t code) {
    switch (code) {
    case 0x12: reverse_ = true; break;
    case 0x13: home(); break;
    case 0x1D: cursor_right(); break;
    case 0x11: cursor_down(); break;
    case 0x0E: lower_case_ = true; break;
    case 0x08: case_locked_ = true; break;
    case 0x09: case_locked_ = false; break;
    default: set_colour(code);
    }
}

void c64_screen::shifted_control(uint8_t code) {
    switch (code) {
    case 0x91: cursor_up(); break;
    case 0x92: reverse_ = false; break;
    case 0x9D: cursor_left(); break;
    case 0x93: clear_visible(); break;
    case 0x8E: lower_case_ = false; break;
    default: set_colour(code);
    }
}

void c64_screen::set_colour(uint8_t code) {
    for (uint8_t i = 0; i < 16; ++i) {
        if (colour_codes[i] == code) colour_ = i;
    }
}

// Finds where the cursor's row's logical line starts and ends; the column
// counts from the line's start.
void c64_screen::set_up_line() {
    int x = tblx_ > last_row ? last_row : tblx_;
    while (x > 0 && line(x).continued) {
        pntr_ += c64_columns;
        --x;
    }
    pnt_row_ = x;
    lnmx_ = x < last_row && line(x + 1).continued ? line_end : row_end;
    if (pntr_ > lnmx_) pntr_ = lnmx_;
}

// Down to the first row of the next logical line, scrolling at the bottom.
void c64_screen::next_line() {
    int x = tblx_;
    for (int step = 0; step < 2 * c64_visible_rows; ++step) {
        ++x;
        if (x > last_row) {
            scroll_up();
            x = tblx_;
        }
        if (!line(x).continued) break;
    }
    tblx_ = x;
    set_up_line();
}

// The top logical line leaves the visible rows for the record; the row
// the cursor stands on stays where it is on the glass.
void c64_screen::scroll_up() {
    int passes = 0;
    do {
        --tblx_;
        rows_.push_back(blank_row());
        ++top_;
        if (rows_.size() > c64_kept_rows) {
            rows_.pop_front();
            --top_;
            ++dropped_;
        }
        ++passes;
    } while (line(0).continued && passes < c64_visible_rows);
    ++tblx_;
}

// After a character: on to the next column, past the line's end either
// into a second row or, after 80, to the next line.
void c64_screen::wrap_after_put() {
    down_if_row_end();
    ++pntr_;
    if (pntr_ <= lnmx_) return;
    if (lnmx_ >= line_end) {
        --tblx_;
        next_line();
        pntr_ = 0;
        return;
    }
    if (tblx_ > last_row) {
        scroll_up();
        --tblx_;
    }
    link_row(tblx_);
}

// Makes `visible_row` the second row of the line above it.
void c64_screen::link_row(int visible_row) {
    line(visible_row).continued = true;
    if (visible_row < last_row) line(visible_row + 1).continued = false;
    lnmx_ = line_end;
    int start = visible_row;
    while (start > 0 && line(start).continued) --start;
    pnt_row_ = start;
}

// To the last column of the line above; false on the top row, where the
// cursor goes to the row's start and nothing more is done.
bool c64_screen::back_a_line() {
    if (tblx_ <= 0) {
        pntr_ = 0;
        return false;
    }
    --tblx_;
    set_up_line();
    pntr_ = lnmx_;
    return true;
}

void c64_screen::down_if_row_end() {
    if ((pntr_ == row_end || pntr_ == line_end) && tblx_ <= last_row) ++tblx_;
}

void c64_screen::up_if_row_start() {
    if (pntr_ == 0 || pntr_ == c64_columns) --tblx_;
}

void c64_screen::carriage_return() {
    insert_ = 0;
    reverse_ = false;
    quote_ = false;
    pntr_ = 0;
    next_line();
}

void c64_screen::cursor_right() {
    const int from = pntr_;
    down_if_row_end();
    pntr_ = from + 1;
    if (from < lnmx_) return;
    --tblx_;
    next_line();
    pntr_ = 0;
}

// Into the line's second row, or to the same column of the next line.
void c64_screen::cursor_down() {
    ++tblx_;
    if (pntr_ + c64_columns <= lnmx_) {
        pntr_ += c64_columns;
        return;
    }
    --tblx_;
    pntr_ %= c64_columns;
    next_line();
}

void c64_screen::cursor_up() {
    if (tblx_ <= 0) return;
    --tblx_;
    if (pntr_ >= c64_columns) {
        pntr_ -= c64_columns;
        return;
    }
    set_up_line();
}

void c64_screen::cursor_left() {
    if (pntr_ == 0) {
        back_a_line();
        return;
    }
    up_if_row_start();
    --pntr_;
}

// The character left of the cursor goes, the rest of the logical line
// moves up; at a line's start the last column of the line above is blanked.
void c64_screen::delete_char() {
    if (pntr_ == 0) {
        if (back_a_line()) at(pntr_) = {blank, false, colour_};
        return;
    }
    up_if_row_start();
    --pntr_;
    for (int y = pntr_; y < lnmx_; ++y) at(y) = at(y + 1);
    at(lnmx_) = {blank, false, colour_};
}

// A blank opens at the cursor; a full line first takes a second row, and
// one of 80 characters takes nothing. The next control codes printed show
// as in quotes, one for each INST.
void c64_screen::insert_char() {
    if (!is_blank(at(lnmx_)) || lnmx_ == pntr_) {
        if (lnmx_ >= line_end) return;
        open_row_below();
    }
    for (int y = lnmx_; y > pntr_; --y) at(y) = at(y - 1);
    at(pntr_) = {blank, false, colour_};
    ++insert_;
}

// A new second row for the cursor's line: the rows below move down and the
// bottom one is lost, or at the bottom the screen scrolls up.
void c64_screen::open_row_below() {
    int x = tblx_;
    do {
        ++x;
    } while (x <= last_row && line(x).continued);
    if (x > last_row) {
        const int before = tblx_;
        scroll_up();
        x -= before - tblx_ + 1;
        --tblx_;
        link_row(x);
        return;
    }
    for (int r = last_row; r > x; --r) line(r) = line(r - 1);
    clear_row(x);
    link_row(x);
}

void c64_screen::clear_visible() {
    for (int r = 0; r < c64_visible_rows; ++r) clear_row(r);
    home();
}

void c64_screen::home() {
    tblx_ = 0;
    pntr_ = 0;
    set_up_line();
}
