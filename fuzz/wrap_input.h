// How a wrapper fuzz input reads, shared by the fuzz target and the test
// that replays its corpus. The file it makes may expand far past its own
// size and past lumbo's bounds on a member:
//   1  the wrapping (taken modulo wrap_fuzz_wrappings):
//        0 none: the body is the file (a zip, gzip or tar of the examples)
//        1 gzip of the member   2 tar.gz of the member   3 zip of the member
//        4 a tar header of its own that declares `size` times 4 KiB, or
//          with bit 7 of the name byte a GNU sparse member of that logical
//          size, followed by the body alone
//        5 a zip of `size` empty members (at most wrap_fuzz_most_members)
//          and then the body as the member
//        6 gzip of a gzip of the member
//        7 Zipcode sets as members: the body framed as zipcode_input.h
//          tells, each part a member under every packing's name, in a tar
//          (a zip when the name byte's bit 0 is set)
//   1  the member's name (or the file's, for no wrapping), bits 0-2; and
//      how the file is listed (wrap_fuzz_options): bit 3 the checks run,
//      bit 4 every entry's data hashed, bit 5 a line per entry (TSV, or CSV
//      with bit 6), bit 6 JSON rather than the table
//   4  `size`, little-endian: the member's length (at most
//      wrap_fuzz_longest_member), the body repeated to fill it
//   .. the body
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/bytes.h"
#include "zipcode_input.h"

const unsigned wrap_fuzz_wrappings = 8;
// Past the 16 MiB a member may take, yet quick to make.
const uint32_t wrap_fuzz_longest_member = 24u << 20;
const uint32_t wrap_fuzz_most_members = 30000;

inline const char* wrap_fuzz_member_name(uint8_t choice) {
    static const char* const names[] = {"x.d64", "x.t64", "x.lnx", "x.prg", "1!x", "x.gz",
                                        "x.zip", "x.tap"};
    return names[choice % (sizeof names / sizeof names[0])];
}

inline output_options wrap_fuzz_options(uint8_t choice) {
    const listing_style style = choice & 0x20 ? (choice & 0x40 ? STYLE_CSV : STYLE_TSV)
                                              : (choice & 0x40 ? STYLE_JSON : STYLE_TABLE);
    output_options options{style, CHARSET_UPPER, true, true};
    options.check = (choice & 0x08) != 0;
    options.hash = (choice & 0x10) != 0;
    return options;
}

// The body repeated to `size` bytes (zeros for an empty body).
inline std::vector<uint8_t> wrap_fuzz_member(const uint8_t* body, size_t n, uint32_t size) {
    std::vector<uint8_t> member(size, 0);
    if (n > 0) {
        for (size_t at = 0; at < size; at += n) memcpy(&member[at], body, n < size - at ? n : size - at);
    }
    return member;
}

struct wrap_fuzz_entry {
    std::string name;
    const std::vector<uint8_t>* data;  // null: an empty member
};

// The entries written by libarchive in one format and filter; empty when it
// fails. The room is the most the file can need, so a full buffer is no
// concern: an incompressible member is stored near its own size.
inline std::vector<uint8_t> wrap_fuzz_write(const char* format, bool gzip,
                                            const std::vector<wrap_fuzz_entry>& entries,
                                            size_t payload) {
    std::vector<uint8_t> out(payload + payload / 8 + 256 * entries.size() + 65536);
    size_t used = 0;
    struct archive* a = archive_write_new();
    bool ok = archive_write_set_format_by_name(a, format) == ARCHIVE_OK;
    if (ok && gzip) {
        ok = archive_write_add_filter_gzip(a) == ARCHIVE_OK;
        archive_write_set_filter_option(a, "gzip", "compression-level", "1");
    }
    archive_write_set_format_option(a, "zip", "compression-level", "1");
    archive_write_set_bytes_in_last_block(a, 1);
    ok = ok && archive_write_open_memory(a, out.data(), out.size(), &used) == ARCHIVE_OK;
    for (const wrap_fuzz_entry& e : entries) {
        if (!ok) break;
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, e.data ? static_cast<la_int64_t>(e.data->size()) : 0);
        ok = archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && e.data && !e.data->empty()) {
            ok = archive_write_data(a, e.data->data(), e.data->size()) ==
                 static_cast<la_ssize_t>(e.data->size());
        }
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    if (!ok) return {};
    out.resize(used);
    return out;
}

// An octal tar field of `width` bytes, or base-256 when the value needs more.
inline void wrap_fuzz_tar_number(uint8_t* field, size_t width, uint64_t value) {
    const uint64_t octal_limit = width >= 12 ? 077777777777ull : 07777777ull;
    if (value <= octal_limit) {
        snprintf(reinterpret_cast<char*>(field), width, "%0*llo", static_cast<int>(width - 1),
                 static_cast<unsigned long long>(value));
        return;
    }
    memset(field, 0, width);
    field[0] = 0x80;
    for (size_t i = width; i-- > 1 && value > 0; value >>= 8) field[i] = static_cast<uint8_t>(value);
}

// One tar header that declares `declared` bytes (a sparse member's logical
// size, the body its one stretch of data at the end), then the body.
inline std::vector<uint8_t> wrap_fuzz_tar_lie(const char* name, bool sparse, uint64_t declared,
                                              const uint8_t* body, size_t n) {
    std::vector<uint8_t> out(512, 0);
    uint8_t* h = out.data();
    memcpy(h, name, strlen(name));
    wrap_fuzz_tar_number(h + 100, 8, 0644);
    wrap_fuzz_tar_number(h + 108, 8, 0);
    wrap_fuzz_tar_number(h + 116, 8, 0);
    wrap_fuzz_tar_number(h + 124, 12, sparse ? n : declared);
    wrap_fuzz_tar_number(h + 136, 12, 0);
    if (sparse) {
        h[156] = 'S';
        memcpy(h + 257, "ustar  ", 8);  // the old GNU magic
        wrap_fuzz_tar_number(h + 386, 12, declared > n ? declared - n : 0);
        wrap_fuzz_tar_number(h + 398, 12, n);
        wrap_fuzz_tar_number(h + 483, 12, declared);
    } else {
        h[156] = '0';
        memcpy(h + 257, "ustar", 6);
        memcpy(h + 263, "00", 2);
    }
    memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (size_t i = 0; i < 512; ++i) sum += h[i];
    snprintf(reinterpret_cast<char*>(h + 148), 8, "%06o", sum);
    out.insert(out.end(), body, body + n);
    // The sparse member is whole, its data padded to a block and the
    // archive closed: only its logical size is out of bounds.
    if (sparse) out.resize((out.size() + 511) / 512 * 512 + 1024, 0);
    return out;
}

// The file the input makes, and its name in `name`; empty when the input is
// too short or libarchive cannot write it.
inline std::vector<uint8_t> wrap_fuzz_file(const uint8_t* data, size_t size, std::string& name) {
    if (size < 6) return {};
    const unsigned wrapping = data[0] % wrap_fuzz_wrappings;
    const char* member_name = wrap_fuzz_member_name(data[1]);
    const uint32_t count = le32(data + 2);
    const uint8_t* body = data + 6;
    const size_t n = size - 6;
    if (wrapping == 0) {
        name = member_name;
        return std::vector<uint8_t>(body, body + n);
    }
    if (wrapping == 4) {
        name = "x.tar";
        return wrap_fuzz_tar_lie(member_name, (data[1] & 0x80) != 0, uint64_t{count} * 4096, body, n);
    }
    if (wrapping == 7) {
        const bool upper = n > 0 && (body[0] & 0x08);
        std::vector<std::vector<uint8_t>> parts;
        for (const zipcode_fuzz_part& part : zipcode_fuzz_parts(body, n)) {
            parts.emplace_back(part.data, part.data + part.size);
        }
        std::vector<wrap_fuzz_entry> entries;
        size_t payload = 0;
        for (size_t k = 0; k < parts.size(); ++k) {
            for (const std::string& part_name : zipcode_fuzz_names(k, upper)) {
                entries.push_back({part_name, &parts[k]});
                payload += parts[k].size();
            }
        }
        name = data[1] & 1 ? "x.zip" : "x.tar";
        return wrap_fuzz_write(data[1] & 1 ? "zip" : "ustar", false, entries, payload);
    }
    const std::vector<uint8_t> member =
        wrapping == 5 ? std::vector<uint8_t>(body, body + n)
                      : wrap_fuzz_member(body, n, count % (wrap_fuzz_longest_member + 1));
    std::vector<wrap_fuzz_entry> entries;
    if (wrapping == 5) {
        for (uint32_t i = 0; i < count % (wrap_fuzz_most_members + 1); ++i) {
            entries.push_back({"m" + std::to_string(i), nullptr});
        }
    }
    entries.push_back({member_name, &member});
    switch (wrapping) {
        case 1:
            name = std::string(member_name) + ".gz";
            return wrap_fuzz_write("raw", true, entries, member.size());
        case 2:
            name = "x.tar.gz";
            return wrap_fuzz_write("ustar", true, entries, member.size());
        case 6: {
            name = std::string(member_name) + ".gz.gz";
            const std::vector<uint8_t> inner = wrap_fuzz_write("raw", true, entries, member.size());
            if (inner.empty()) return {};
            return wrap_fuzz_write("raw", true, {{std::string(member_name) + ".gz", &inner}},
                                   inner.size());
        }
        default:
            name = "x.zip";
            return wrap_fuzz_write("zip", false, entries, member.size());
    }
}
