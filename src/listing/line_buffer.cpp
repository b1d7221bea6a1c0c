// Texts, numbers and hex digits written straight into one line.
#include "listing/line_buffer.h"

namespace {

// The most decimal digits of a 64-bit number.
const size_t most_digits = 20;

// Writes the digits of `value` to end at `end`; returns where they start.
char* decimal_digits(uint64_t value, char* end) {
    char* at = end;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return at;
}

}  // namespace

void line_buffer::hand_on() {
    if (size_ == 0) return;
    write_out(text_, size_);
    size_ = 0;
}

void line_buffer::write_out(const char* text, size_t n) {
    if (string_) {
        string_->append(text, n);
    } else {
        sink_->write(stream_, text, n);
    }
}

void line_buffer::fill_beyond(char c, size_t n) {
    while (n > 0) {
        if (size_ == capacity) hand_on();
        const size_t room = capacity - size_;
        const size_t part = n < room ? n : room;
        memset(text_ + size_, c, part);
        size_ += part;
        n -= part;
    }
}

void line_buffer::put_unsigned(uint64_t value, size_t width, bool zeros) {
    char digits[most_digits];
    const char* start = decimal_digits(value, digits + most_digits);
    const size_t n = static_cast<size_t>(digits + most_digits - start);
    if (width > n) fill(zeros ? '0' : ' ', width - n);
    put(start, n);
}

void line_buffer::put_signed(int64_t value, size_t width) {
    char digits[most_digits + 1];
    const uint64_t magnitude =
        value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    char* start = decimal_digits(magnitude, digits + sizeof digits);
    if (value < 0) *--start = '-';
    const size_t n = static_cast<size_t>(digits + sizeof digits - start);
    if (width > n) fill(' ', width - n);
    put(start, n);
}

void line_buffer::put_unsigned_left(uint64_t value, size_t width) {
    char digits[most_digits];
    const char* start = decimal_digits(value, digits + most_digits);
    const size_t n = static_cast<size_t>(digits + most_digits - start);
    put(start, n);
    if (width > n) fill(' ', width - n);
}

void line_buffer::put_left(const char* text, size_t width) {
    const size_t n = strlen(text);
    put(text, n);
    if (width > n) fill(' ', width - n);
}

void line_buffer::put_hex(uint32_t value, size_t digits, bool upper) {
    const char* const set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[8];
    if (digits > sizeof text) digits = sizeof text;
    for (size_t i = digits; i-- > 0;) {
        text[i] = set[value & 0x0F];
        value >>= 4;
    }
    put(text, digits);
}

void line_buffer::put_hex_bytes(const uint8_t* bytes, size_t n) {
    static const char set[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        if (capacity - size_ < 2) hand_on();
        text_[size_++] = set[bytes[i] >> 4];
        text_[size_++] = set[bytes[i] & 0x0F];
    }
}
