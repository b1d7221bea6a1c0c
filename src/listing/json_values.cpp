// JSON's values: strings, numbers, flags, and the values of an entry's keys.
#include "listing/json_values.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "io/data_hash.h"
#include "listing/shown_name.h"
#include "listing/utf8.h"

const char* const entry_keys[entry_key_count] = {
    "archive", "entry", "name",   "raw_name", "type",  "length", "blocks",
    "method",  "sf",    "now",    "check",    "closed", "locked", "geos",
    "vlir",    "start", "end",    "offset",   "sys",     "crc32",  "md5",    "sha1",
    "wrapper", "member",
};

void append_json_string(std::string& s, const char* text, size_t n) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    s += '"';
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", unsigned{c});
            s += escape;
            ++i;
        } else if (c < 0x80) {
            s += static_cast<char>(c);
            ++i;
        } else if (uint32_t cp = 0; const size_t length = utf8_length(p + i, n - i, cp)) {
            if (is_c1(cp)) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(cp));
                s += escape;
            } else {
                s.append(text + i, length);
            }
            i += length;
        } else {
            s += "\xEF\xBF\xBD";
            i += broken_sequence_length(p + i, n - i);
        }
    }
    s += '"';
}

std::string json_string(const char* text, size_t n) {
    std::string s;
    append_json_string(s, text, n);
    return s;
}

std::string json_string(const char* text) {
    return json_string(text, strlen(text));
}

std::string json_number(long long value) {
    return std::to_string(value);
}

std::string json_flag(bool value) {
    return value ? "true" : "false";
}

std::string hex_of(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

void json_origin::of_file(const char* name) {
    archive = json_string(name);
    wrapper = "null";
    member = "null";
}

void json_origin::of_member(const char* name, const char* wrapper_name, const char* member_name) {
    archive = json_string(name);
    wrapper = json_string(wrapper_name);
    member = member_name ? json_string(member_name) : std::string("null");
}

namespace {

void append_number(std::string& to, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    to.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace

void entry_values(const listing_entry& e, const json_origin& origin, unsigned number,
                  name_charset charset, entry_value_list& values) {
    // Each value's text is written over the last entry's, keeping its room.
    for (std::string& value : values) value.clear();
    shown_name name;
    show_name(e, charset, false, name);
    const disk_entry_facts* d = e.disk;
    const tape_entry_facts* t = e.tape;
    const char* const null = "null";
    values[0] = origin.archive;
    append_number(values[1], number);
    append_json_string(values[2], name.text, name.bytes);
    values[3] += '"';
    values[3] += hex_of(e.raw_name, e.raw_length);
    values[3] += '"';
    append_json_string(values[4], e.type, strlen(e.type));
    append_number(values[5], e.length);
    append_number(values[6], e.blocks);
    append_json_string(values[7], e.method, strlen(e.method));
    append_number(values[8], e.sf);
    append_number(values[9], e.now);
    if (e.check >= 0) {
        append_number(values[10], e.check & 0xFFFF);
    } else {
        values[10] = null;
    }
    values[11] = d ? json_flag(d->closed) : null;
    values[12] = d ? json_flag(d->locked) : null;
    if (d && d->geos) {
        append_json_string(values[13], d->geos, strlen(d->geos));
        values[14] = json_flag(d->vlir);
    } else {
        values[13] = null;
        values[14] = null;
    }
    for (size_t k = 15; k < 18; ++k) values[k] = null;
    if (t) {
        values[15].clear();
        values[16].clear();
        values[17].clear();
        append_number(values[15], t->start);
        append_number(values[16], t->end);
        append_number(values[17], t->offset);
    } else if (const program_entry_facts* p = e.program) {
        values[15].clear();
        values[16].clear();
        append_number(values[15], p->start);
        append_number(values[16], p->end);
    }
    values[18] = null;
    if (e.program && e.program->has_sys) {
        values[18].clear();
        append_number(values[18], e.program->sys);
    }
    const data_digests* h = e.digests;
    const char* const digests[3] = {h ? h->crc32 : nullptr, h ? h->md5 : nullptr, h ? h->sha1 : nullptr};
    for (size_t k = 0; k < 3; ++k) {
        if (digests[k]) {
            values[19 + k] += '"';
            values[19 + k] += digests[k];
            values[19 + k] += '"';
        } else {
            values[19 + k] = null;
        }
    }
    values[22] = origin.wrapper;
    values[23] = origin.member;
}

namespace {

void append_utf8(std::string& to, uint32_t cp) {
    if (cp < 0x80) {
        to += static_cast<char>(cp);
    } else if (cp < 0x800) {
        to += static_cast<char>(0xC0 | cp >> 6);
        to += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        to += static_cast<char>(0xE0 | cp >> 12);
        to += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string json_value_text(const std::string& value) {
    if (value == "null") return std::string();
    if (value.size() < 2 || value.front() != '"') return value;
    std::string text;
    const size_t end = value.size() - 1;
    for (size_t i = 1; i < end; ++i) {
        if (value[i] != '\\' || i + 1 >= end) {
            text += value[i];
            continue;
        }
        const char escaped = value[++i];
        if (escaped == 'u' && i + 4 < end) {
            uint32_t cp = 0;
            bool valid = true;
            for (size_t k = 1; k <= 4; ++k) {
                const int digit = hex_digit(value[i + k]);
                valid = valid && digit >= 0;
                cp = cp << 4 | static_cast<uint32_t>(digit < 0 ? 0 : digit);
            }
            if (valid) {
                append_utf8(text, cp);
                i += 4;
                continue;
            }
        }
        text += escaped;
    }
    return text;
}
