// An xz stream's first block header, and a 7z archive's start header and
// the packing of its header.
//
// xz stream                          7z archive
//   0  6  FD "7zXZ" 00                 0  6  "7z" BC AF 27 1C
//   6  2  flags   8 4  CRC             6  2  version   8 4  CRC
//  12     block header: its size       12  8  next header's offset (from 32)
//         (byte + 1) * 4, flags (low   20  8  its size   28 4  its CRC
//         2 bits: filters - 1; 40, 80:   the next header: 01 a plain header,
//         sizes follow as numbers),      17 a packed one: its streams' pack
//         then per filter its id, the    info (06 ...) and unpack info (07
//         size of its properties and     0B folders, each its coders, then
//         them; LZMA2's (21) one byte    0C each coder's unpack sizes)
//         gives the dictionary
//
// Numbers: xz's in 7-bit groups, least significant first, the top bit set
// in all but the last; 7z's with as many bytes after the first as the
// first has leading 1 bits, those bytes least significant first.
#include "wrap/decoder_memory.h"

#include <cstring>

#include "io/bytes.h"

namespace {

const uint8_t xz_magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0};
const size_t xz_stream_header = 12;
const size_t xz_most_block_header = 1024;
const uint64_t xz_lzma2 = 0x21;
const uint8_t xz_largest_dictionary = 40;

const uint8_t sevenzip_magic[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
const size_t sevenzip_start_header = 32;
// More than any packed header's streams info: a packed header that needs
// more does not read.
const size_t sevenzip_most_packing = 16384;
const uint8_t id_end = 0x00, id_header = 0x01, id_pack_info = 0x06, id_unpack_info = 0x07,
              id_size = 0x09, id_crc = 0x0A, id_folder = 0x0B, id_unpack_size = 0x0C,
              id_encoded_header = 0x17;

// Bytes read one at a time, failing past their end.
struct cursor {
    const uint8_t* p;
    size_t left;
    bool ok = true;

    uint8_t byte() {
        if (left == 0) {
            ok = false;
            return 0;
        }
        --left;
        return *p++;
    }
    void skip(uint64_t n) {
        if (n > left) {
            ok = false;
            left = 0;
            return;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    uint64_t xz_number() {
        uint64_t v = 0;
        for (int shift = 0; shift < 63; shift += 7) {
            const uint8_t b = byte();
            v |= uint64_t{b & 0x7Fu} << shift;
            if ((b & 0x80) == 0) return v;
        }
        ok = false;
        return 0;
    }
    uint64_t sevenzip_number() {
        const uint8_t first = byte();
        int extra = 0;
        while (extra < 8 && (first & (0x80 >> extra))) ++extra;
        uint64_t v = 0;
        for (int k = 0; k < extra; ++k) v |= uint64_t{byte()} << (8 * k);
        // The first byte's bits below its leading 1 bits are the top ones.
        if (extra < 8) v |= uint64_t{first & (0x7Fu >> extra)} << (8 * extra);
        return v;
    }
};

// A 7z property's digests: whether all are there, else a bit for each,
// then four bytes for each one that is.
void skip_digests(cursor& c, uint64_t count) {
    uint64_t defined = count;
    if (c.byte() == 0) {
        defined = 0;
        for (uint64_t k = 0; k < count && c.ok; k += 8) {
            const uint8_t bits = c.byte();
            for (uint64_t b = 0; b < 8 && k + b < count; ++b) defined += (bits >> (7 - b)) & 1;
        }
    }
    c.skip(defined * 4);
}

// The unpack info of a packed header: the sum over its folders of the
// largest unpack size of each, or UINT64_MAX for what does not read.
uint64_t unpacked_size(cursor& c) {
    if (c.byte() != id_folder) return UINT64_MAX;
    const uint64_t folders = c.sevenzip_number();
    if (!c.ok || folders > c.left || c.byte() != 0) return UINT64_MAX;
    uint64_t outputs[64];
    uint64_t folder_outputs[64];
    if (folders > sizeof outputs / sizeof outputs[0]) return UINT64_MAX;
    for (uint64_t f = 0; f < folders && c.ok; ++f) {
        const uint64_t coders = c.sevenzip_number();
        if (coders > c.left) return UINT64_MAX;
        uint64_t in_total = 0, out_total = 0;
        for (uint64_t k = 0; k < coders && c.ok; ++k) {
            const uint8_t flags = c.byte();
            if (flags & 0x80) return UINT64_MAX;  // alternative methods: never written
            c.skip(flags & 0x0F);
            uint64_t ins = 1, outs = 1;
            if (flags & 0x10) {
                ins = c.sevenzip_number();
                outs = c.sevenzip_number();
            }
            if (ins > c.left || outs > c.left) return UINT64_MAX;
            in_total += ins;
            out_total += outs;
            if (flags & 0x20) c.skip(c.sevenzip_number());
        }
        if (out_total == 0 || out_total > 64 || in_total + 1 < out_total) return UINT64_MAX;
        for (uint64_t k = 0; k + 1 < out_total && c.ok; ++k) {
            c.sevenzip_number();
            c.sevenzip_number();
        }
        const uint64_t packed = in_total - (out_total - 1);
        if (packed > 1) {
            for (uint64_t k = 0; k < packed && c.ok; ++k) c.sevenzip_number();
        }
        folder_outputs[f] = out_total;
    }
    if (!c.ok || c.byte() != id_unpack_size) return UINT64_MAX;
    uint64_t total = 0;
    for (uint64_t f = 0; f < folders && c.ok; ++f) {
        outputs[f] = 0;
        for (uint64_t k = 0; k < folder_outputs[f] && c.ok; ++k) {
            const uint64_t size = c.sevenzip_number();
            if (size > outputs[f]) outputs[f] = size;
        }
        if (outputs[f] > UINT64_MAX - total) return UINT64_MAX;
        total += outputs[f];
    }
    return c.ok ? total : UINT64_MAX;
}

// The streams info of a packed header, up to its unpack info.
uint64_t packed_header_size(cursor& c) {
    for (;;) {
        const uint8_t id = c.byte();
        if (!c.ok || id == id_end) return UINT64_MAX;
        if (id == id_unpack_info) return unpacked_size(c);
        if (id != id_pack_info) return UINT64_MAX;
        c.sevenzip_number();  // the pack position
        const uint64_t streams = c.sevenzip_number();
        if (streams > c.left) return UINT64_MAX;
        for (;;) {
            const uint8_t property = c.byte();
            if (!c.ok) return UINT64_MAX;
            if (property == id_end) break;
            if (property == id_size) {
                for (uint64_t k = 0; k < streams && c.ok; ++k) c.sevenzip_number();
            } else if (property == id_crc) {
                skip_digests(c, streams);
            } else {
                return UINT64_MAX;
            }
        }
    }
}

}  // namespace

bool read_xz_dictionary(input& in, uint64_t& bytes) {
    uint8_t start[xz_stream_header + 1];
    if (!read_at(in, 0, start, sizeof start) || memcmp(start, xz_magic, sizeof xz_magic) != 0) {
        return false;
    }
    const size_t size = (size_t{start[xz_stream_header]} + 1) * 4;
    if (start[xz_stream_header] == 0 || size > xz_most_block_header) return false;
    uint8_t header[xz_most_block_header];
    if (!read_at(in, xz_stream_header, header, size)) return false;
    cursor c{header + 1, size - 1};
    const uint8_t flags = c.byte();
    if (flags & 0x40) c.xz_number();
    if (flags & 0x80) c.xz_number();
    const unsigned filters = (flags & 0x03) + 1u;
    for (unsigned k = 0; k < filters && c.ok; ++k) {
        const uint64_t id = c.xz_number();
        const uint64_t properties = c.xz_number();
        if (id == xz_lzma2 && properties == 1) {
            const uint8_t code = c.byte();
            if (!c.ok || code > xz_largest_dictionary) return false;
            bytes = code == xz_largest_dictionary
                        ? UINT32_MAX
                        : uint64_t{2u | (code & 1u)} << (code / 2 + 11);
            return true;
        }
        c.skip(properties);
    }
    return false;
}

bool read_7z_header_size(input& in, uint64_t& bytes) {
    uint8_t start[sevenzip_start_header];
    if (!read_at(in, 0, start, sizeof start) ||
        memcmp(start, sevenzip_magic, sizeof sevenzip_magic) != 0) {
        return false;
    }
    const uint64_t offset = le64(start + 12);
    const uint64_t size = le64(start + 20);
    bytes = UINT64_MAX;
    if (size == 0) {
        bytes = 0;
        return true;
    }
    if (offset > UINT64_MAX - sevenzip_start_header) return true;
    uint8_t first = 0;
    if (!read_at(in, sevenzip_start_header + offset, &first, 1)) return true;
    if (first == id_header) {
        bytes = size;
        return true;
    }
    if (first != id_encoded_header) return true;
    const size_t n = static_cast<size_t>(size < sevenzip_most_packing ? size : sevenzip_most_packing);
    uint8_t packing[sevenzip_most_packing];
    if (!read_at(in, sevenzip_start_header + offset, packing, n)) return true;
    cursor c{packing + 1, n - 1};
    bytes = packed_header_size(c);
    return true;
}
