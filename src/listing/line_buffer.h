// One output line built in a fixed buffer: texts, decimal numbers in padded
// fields and hex digits are written straight in, without printf and without
// the heap, and the line goes to its sink in one write. A line longer than
// the buffer (a long path, a long member name) goes out in pieces, each
// handed on as the buffer fills, so nothing is ever cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "listing/sink.h"

class line_buffer {
public:
    // Handed to stream `stream` of `sink`.
    line_buffer(text_sink& sink, int stream) : sink_(&sink), stream_(stream) {}
    // Appended to `to`.
    explicit line_buffer(std::string& to) : string_(&to) {}
    line_buffer(const line_buffer&) = delete;
    line_buffer& operator=(const line_buffer&) = delete;
    ~line_buffer() { hand_on(); }

    void put(char c) {
        if (size_ == capacity) hand_on();
        text_[size_++] = c;
    }
    void put(const char* text, size_t n) {
        if (n > capacity - size_) {
            hand_on();
            if (n > capacity) {
                write_out(text, n);
                return;
            }
        }
        memcpy(text_ + size_, text, n);
        size_ += n;
    }
    void put(const char* text) { put(text, strlen(text)); }
    void put(const std::string& text) { put(text.data(), text.size()); }
    // `n` copies of `c`.
    void fill(char c, size_t n) {
        if (n > capacity - size_) {
            fill_beyond(c, n);
            return;
        }
        if (n <= 16 && capacity - size_ >= 16) {
            // One store of sixteen, which what follows overwrites, rather
            // than a call for a few blanks.
            char blanks[16];
            for (char& b : blanks) b = c;
            memcpy(text_ + size_, blanks, 16);
        } else {
            for (size_t i = 0; i < n; ++i) text_[size_ + i] = c;
        }
        size_ += n;
    }
    // A number as printf's %u or %d shows it, right-aligned in `width`
    // columns with blanks (with `zeros`, with zeros as "%0*u" does).
    void put_unsigned(uint64_t value, size_t width = 0, bool zeros = false);
    void put_signed(int64_t value, size_t width = 0);
    // Left-aligned in `width` columns, as "%-*u" shows it.
    void put_unsigned_left(uint64_t value, size_t width);
    // A text left-aligned in `width` columns, as "%-*s" shows it.
    void put_left(const char* text, size_t width);
    // `digits` hex digits of `value`, upper or lower case, leading zeros kept.
    void put_hex(uint32_t value, size_t digits, bool upper);
    // Each byte as two lower-case hex digits.
    void put_hex_bytes(const uint8_t* bytes, size_t n);
    // Everything held goes to the sink or the string now.
    void hand_on();

private:
    static const size_t capacity = 2048;
    void write_out(const char* text, size_t n);
    void fill_beyond(char c, size_t n);
    text_sink* sink_ = nullptr;
    int stream_ = sink_out;
    std::string* string_ = nullptr;
    size_t size_ = 0;
    char text_[capacity];
};
