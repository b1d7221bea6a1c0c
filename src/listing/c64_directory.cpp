// The lines of a directory as the 1541 builds them. An entry's line
// holds, after its number (the blocks), blanks that line the quotes up
// under one another (three after one digit, none after four), the quoted
// name with the closing quote in place of the name field's first shifted
// blank and the field's rest behind it, then a blank or the "*" of an
// unclosed file, the type and a blank or the "<" of a locked one, filled
// with blanks to 27 characters. The header line is the name field in
// reverse video between quotes, then the ID and the DOS type.
#include "listing/c64_directory.h"

#include <cstring>

#include "listing/c64_basic_list.h"

namespace {

const uint8_t shifted_blank = 0xA0;
const uint8_t rvs_on = 0x12;
const size_t entry_text_size = 27;
const size_t type_size = 3;
const uint32_t largest_line_number = 0xFFFF;

// Each line's link as the drive sends it; LOAD links the lines anew.
void begin_line(std::vector<uint8_t>& program, uint32_t number) {
    if (number > largest_line_number) number = largest_line_number;
    program.push_back(0x01);
    program.push_back(0x01);
    program.push_back(static_cast<uint8_t>(number & 0xFF));
    program.push_back(static_cast<uint8_t>(number >> 8));
}

uint8_t unshifted_blank(uint8_t b) {
    return b == shifted_blank ? ' ' : b;
}

void header_line(const c64_directory& dir, std::vector<uint8_t>& program) {
    begin_line(program, 0);
    program.push_back(rvs_on);
    program.push_back('"');
    const size_t name = dir.header_name_length < c64_header_name_capacity
                            ? dir.header_name_length
                            : c64_header_name_capacity;
    for (size_t i = 0; i < name; ++i) program.push_back(unshifted_blank(dir.header_name[i]));
    program.push_back('"');
    const size_t tail = dir.header_tail_length < c64_header_tail_capacity
                            ? dir.header_tail_length
                            : c64_header_tail_capacity;
    // A header of no tail (a tape's name) ends at its quote.
    if (tail > 0) program.push_back(' ');
    for (size_t i = 0; i < tail; ++i) program.push_back(unshifted_blank(dir.header_tail[i]));
    program.push_back(0);
}

void entry_line(const c64_directory_entry& e, std::vector<uint8_t>& program) {
    begin_line(program, e.blocks);
    const size_t start = program.size();
    for (uint32_t limit = 10; limit <= 1000; limit *= 10) {
        if (e.blocks < limit) program.push_back(' ');
    }
    program.push_back('"');
    const size_t stored = e.name_length < c64_entry_name_size ? e.name_length : c64_entry_name_size;
    bool quote_closed = false;
    for (size_t i = 0; i < c64_entry_name_size; ++i) {
        const uint8_t b = i < stored ? e.name[i] : shifted_blank;
        if (b == shifted_blank && !quote_closed) {
            program.push_back('"');
            quote_closed = true;
        } else {
            program.push_back(unshifted_blank(b));
        }
    }
    program.push_back(quote_closed ? ' ' : '"');
    program.push_back(e.closed ? ' ' : '*');
    const size_t type = strnlen(e.type, sizeof e.type);
    for (size_t i = 0; i < type_size; ++i) {
        program.push_back(i < type ? static_cast<uint8_t>(e.type[i]) : ' ');
    }
    program.push_back(e.locked ? '<' : ' ');
    while (program.size() - start < entry_text_size) program.push_back(' ');
    program.push_back(0);
}

}  // namespace

void c64_directory_program(const c64_directory& dir, std::vector<uint8_t>& program) {
    program.clear();
    header_line(dir, program);
    for (size_t i = 0; i < dir.entry_count; ++i) entry_line(dir.entries[i], program);
    if (dir.has_blocks_free) {
        begin_line(program, dir.blocks_free);
        const char free_text[] = "BLOCKS FREE.";
        program.insert(program.end(), free_text, free_text + sizeof free_text);
    }
    program.push_back(0);
    program.push_back(0);
}

void list_c64_directory(c64_screen& screen, const c64_directory& dir) {
    std::vector<uint8_t> program;
    c64_directory_program(dir, program);
    basic_list_program(screen, program.data(), program.size());
}
