// The C64's 40-column text screen as its print routine (the KERNAL's
// CHROUT to the screen) fills it: 25 visible rows whose top rows scroll off
// into a record that is kept, so a long listing can be shown whole, as it
// went past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

const int c64_columns = 40;
const int c64_visible_rows = 25;
// Rows kept in all, the visible ones among them; beyond these the oldest
// are dropped and counted.
const size_t c64_kept_rows = 16384;

// The C64's colours by number.
enum c64_colour : uint8_t {
    C64_BLACK, C64_WHITE, C64_RED, C64_CYAN, C64_PURPLE, C64_GREEN, C64_BLUE, C64_YELLOW,
    C64_ORANGE, C64_BROWN, C64_LIGHT_RED, C64_DARK_GREY, C64_GREY, C64_LIGHT_GREEN,
    C64_LIGHT_BLUE, C64_LIGHT_GREY
};
const uint8_t c64_background = C64_BLUE;
const uint8_t c64_border = C64_LIGHT_BLUE;
const uint8_t c64_start_colour = C64_LIGHT_BLUE;

// One character cell. `glyph` is a printable PETSCII code (0x20-0x7F,
// 0xA0-0xFF) that shows the cell's character in either case set; a control
// code shown in quote mode is kept as the code of the character it shows
// (code + 0x40). A cleared cell is a blank in the background colour.
struct c64_cell {
    uint8_t glyph;
    bool reverse;
    uint8_t colour;  // 0-15
    bool operator==(const c64_cell& o) const {
        return glyph == o.glyph && reverse == o.reverse && colour == o.colour;
    }
};

struct c64_row {
    c64_cell cells[c64_columns];
    // The second row of a logical line of 80 characters.
    bool continued;
};

class c64_screen {
public:
    c64_screen();

    // Prints one byte as CHROUT prints it to the screen. Any byte is
    // taken; each costs at most one scroll of the visible rows.
    void print(uint8_t byte);
    void print(const char* text);

    // Rows from the first listed on: those scrolled off and kept, then the
    // visible ones down to the last that holds a character or the cursor.
    // Row numbers count from the first row ever printed; rows before
    // first_row() were dropped.
    size_t first_row() const { return dropped_; }
    size_t rows() const;
    const c64_cell& cell(size_t row, int column) const;
    // The first visible row: the one HOME goes to.
    size_t top_row() const { return dropped_ + top_; }

    size_t cursor_row() const { return top_row() + static_cast<size_t>(tblx_); }
    int cursor_column() const { return pntr_ % c64_columns; }
    uint8_t colour() const { return colour_; }
    bool reverse() const { return reverse_; }
    bool quote_mode() const { return quote_; }
    int insert_count() const { return insert_; }
    bool lower_case() const { return lower_case_; }
    // Set by 0x08, cleared by 0x09: it only keeps the keyboard from
    // switching the case set; 0x0E and 0x8E switch it all the same.
    bool case_locked() const { return case_locked_; }

private:
    size_t place(int visible_row) const;
    c64_row& line(int visible_row);
    const c64_row& line(int visible_row) const;
    c64_cell& at(int column_in_line);
    void clear_row(int visible_row);

    void put(uint8_t glyph, bool reverse);
    void control(uint8_t code);
    void shifted_control(uint8_t code);
    void set_up_line();
    void next_line();
    void scroll_up();
    void wrap_after_put();
    bool back_a_line();
    void down_if_row_end();
    void up_if_row_start();
    void carriage_return();
    void cursor_right();
    void cursor_down();
    void cursor_up();
    void cursor_left();
    void delete_char();
    void insert_char();
    void open_row_below();
    void link_row(int visible_row);
    void clear_visible();
    void home();
    void set_colour(uint8_t code);

    // The visible rows are the last c64_visible_rows of `rows_`, from top_.
    std::deque<c64_row> rows_;
    size_t top_ = 0;
    size_t dropped_ = 0;

    // The editor's own state, as the KERNAL names it: the cursor's
    // physical row (0-24, 25 for a moment before a scroll), its column in
    // its logical line (0-79), that line's last column (39 or 79) and the
    // visible row where it starts.
    int tblx_ = 0;
    int pntr_ = 0;
    int lnmx_ = c64_columns - 1;
    int pnt_row_ = 0;
    uint8_t colour_ = c64_start_colour;
    bool reverse_ = false;
    bool quote_ = false;
    int insert_ = 0;
    bool lower_case_ = false;
    bool case_locked_ = false;
};
