// Texts, numbers and hex digits written straight into one line.
#include "listing/line_buffer.h"

namespace {

// The most decimal digits of a 64-bit number.
const size_t most_digits = 20;

// The pairs of digits from 00 to 99, two at a time halving the divisions.
const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the digits of `value` to end at `end`; returns where they start.
char* decimal_digits(uint64_t value, char* end) {
    char* at = end;
    while (value >= 100) {
        const char* pair = digit_pairs + 2 * (value % 100);
        value /= 100;
        *--at = pair[1];
        *--at = pair[0];
    }
    if (value >= 10) {
        const char* pair = digit_pairs + 2 * value;
        *--at = pair[1];
        *--at = pair[0];
    } else {
        *--at = static_cast<char>('0' + value);
    }
    return at;
}

// How many decimal digits `value` has.
size_t digit_count(uint64_t value) {
    size_t n = 1;
    for (uint64_t bound = 10; value >= bound; bound *= 10) {
        ++n;
        if (n == most_digits) break;
    }
    return n;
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
    // Straight into the line when it has room for the field.
    const size_t n = digit_count(value);
    const size_t pad = width > n ? width - n : 0;
    if (pad + n <= capacity - size_) {
        fill(zeros ? '0' : ' ', pad);
        decimal_digits(value, text_ + size_ + n);
        size_ += n;
        return;
    }
    char digits[most_digits];
    const char* start = decimal_digits(value, digits + most_digits);
    if (pad > 0) fill(zeros ? '0' : ' ', pad);
    put(start, n);
}

void line_buffer::put_signed(int64_t value, size_t width) {
    const uint64_t magnitude =
        value < 0 ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    const size_t n = digit_count(magnitude) + (value < 0 ? 1 : 0);
    const size_t pad = width > n ? width - n : 0;
    if (pad + n <= capacity - size_) {
        fill(' ', pad);
        char* start = decimal_digits(magnitude, text_ + size_ + n);
        if (value < 0) start[-1] = '-';
        size_ += n;
        return;
    }
    char digits[most_digits + 1];
    char* start = decimal_digits(magnitude, digits + sizeof digits);
    if (value < 0) *--start = '-';
    if (pad > 0) fill(' ', pad);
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
    char* at = capacity - size_ >= digits ? text_ + size_ : text;
    for (size_t i = digits; i-- > 0;) {
        at[i] = set[value & 0x0F];
        value >>= 4;
    }
    if (at == text) {
        put(text, digits);
    } else {
        size_ += digits;
    }
}

void line_buffer::put_hex_bytes(const uint8_t* bytes, size_t n) {
    static const char set[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        if (capacity - size_ < 2) hand_on();
        text_[size_++] = set[bytes[i] >> 4];
        text_[size_++] = set[bytes[i] & 0x0F];
    }
}
