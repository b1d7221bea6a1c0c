// Names and other texts as they reach the outputs.
#include "listing/shown_name.h"

#include <cstring>

#include "listing/output.h"
#include "listing/petscii.h"
#include "listing/utf8.h"

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The length of the stored name as the cleaned name takes it, trailing
// blanks cut (bit 7 cleared first; a name of blanks keeps its first
// character), but not ended by a byte 0x80: the cleaned name stops there,
// where bit 7 cleared leaves a zero byte.
size_t stored_name_length(const uint8_t* raw, size_t n) {
    size_t kept = n > 0 ? 1 : 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = raw[i] & 0x7F;
        if (c != 0x20 && (c < 0x09 || c > 0x0D)) kept = i + 1;
    }
    return kept;
}

// A host file's name: its bytes masked as any host text is, a column for
// each UTF-8 character and for each byte of none.
void show_host_name(const listing_entry& e, bool mask, shown_name& out) {
    std::string masked;
    append_masked(masked, e.name, mask);
    const size_t n = masked.size() < shown_name_capacity ? masked.size() : shown_name_capacity - 1;
    memcpy(out.text, masked.data(), n);
    out.bytes = n;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(out.text);
    for (size_t i = 0; i < n; ++out.columns) {
        uint32_t cp = 0;
        const size_t length = p[i] < 0x80 ? 1 : utf8_length(p + i, n - i, cp);
        i += length > 0 ? length : 1;
    }
}

}  // namespace

void show_name(const listing_entry& e, name_charset charset, bool mask, shown_name& out) {
    size_t n = strlen(e.name);
    out.bytes = 0;
    out.columns = 0;
    if (e.host_name) {
        show_host_name(e, mask, out);
        out.text[out.bytes] = '\0';
        return;
    }
    if (charset == CHARSET_ASCII) {
        if (n > shown_name_capacity - 1) n = shown_name_capacity - 1;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(e.name[i]);
            out.text[i] = mask && is_control(c) ? '?' : static_cast<char>(c);
        }
        out.bytes = n;
        out.columns = n;
    } else {
        // The cleaned name's characters are the first bytes of the stored
        // name; those bytes, bit 7 and all, choose the characters. A byte
        // 0x80 is a control code like any other, not the name's end.
        if (n < e.raw_length && e.raw_name[n] == 0x80) {
            n = stored_name_length(e.raw_name, e.raw_length);
        }
        if (n > e.raw_length) n = e.raw_length;
        const bool lower = charset == CHARSET_LOWER;
        for (size_t i = 0; i < n && out.bytes + 4 < shown_name_capacity; ++i) {
            out.bytes += put_utf8(petscii_code_point(e.raw_name[i], lower), out.text + out.bytes);
            ++out.columns;
        }
    }
    out.text[out.bytes] = '\0';
}

void append_masked(std::string& to, const char* text, size_t length, bool mask) {
    if (!mask) {
        to.append(text, length);
        return;
    }
    // C1 codes are masked whether they come as one byte or as UTF-8; the
    // bytes of any other character pass whole, so none is cut in two.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        uint32_t cp = 0;
        const size_t n = p[i] < 0x80 ? 0 : utf8_length(p + i, length - i, cp);
        if (n > 0) {
            if (is_c1(cp)) {
                to += '?';
            } else {
                to.append(text + i, n);
            }
            i += n;
        } else {
            to += is_control(p[i]) || is_c1(p[i]) ? '?' : text[i];
            ++i;
        }
    }
}

void show_name(const char* cleaned, const uint8_t* raw, size_t raw_length, name_charset charset,
               bool mask, shown_name& out) {
    listing_entry e{};
    e.name = cleaned;
    e.raw_name = raw;
    e.raw_length = raw_length;
    show_name(e, charset, mask, out);
}

void append_masked(std::string& to, const char* text, bool mask) {
    append_masked(to, text, strlen(text), mask);
}

std::string message_line(const char* prefix, const char* text, size_t length, bool mask) {
    std::string line;
    append_masked(line, prefix ? prefix : progname, mask);
    line += ": ";
    append_masked(line, text, length, mask);
    line += '\n';
    return line;
}

std::string message_line(const output_options& options, const std::string& file,
                         const char* prefix, const char* text, size_t length) {
    const std::string named = prefix ? std::string(prefix) : file;
    // A message that names its file already (a wrapper's member that cannot
    // be read) is not named twice.
    const std::string head = named + ": ";
    const bool names_itself = !prefix && length >= head.size() && head.compare(0, head.size(), text, head.size()) == 0;
    if (!options.name_files || named.empty() || names_itself) {
        return message_line(prefix, text, length, options.mask_err);
    }
    return message_line((std::string(progname) + ": " + named).c_str(), text, length,
                        options.mask_err);
}
