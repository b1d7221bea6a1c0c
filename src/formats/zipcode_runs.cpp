// Zipcode's run-length records, shared by the four-pack and the file-pack.
#include "formats/zipcode_runs.h"

#include <cstdio>
#include <cstring>

bool zipcode_expand_runs(const uint8_t* packed, size_t length, uint8_t marker, uint8_t* out,
                         size_t size) {
    size_t made = 0;
    size_t i = 0;
    while (i < length) {
        if (packed[i] == marker) {
            if (length - i < 3) return false;
            const size_t count = packed[i + 1];
            if (count > size - made) return false;
            memset(out + made, packed[i + 2], count);
            made += count;
            i += 3;
        } else {
            if (made == size) return false;
            out[made++] = packed[i++];
        }
    }
    return made == size;
}

zipcode_body zipcode_read_body(const uint8_t* data, size_t n, size_t& at, uint8_t head,
                               uint8_t* block, size_t size) {
    const uint8_t packed_head = 2;  // length, marker
    switch (head & zipcode_packing_bits) {
        case 0x00:
            if (n - at < size) return ZIPCODE_BODY_CUT;
            memcpy(block, data + at, size);
            at += size;
            return ZIPCODE_BODY_READ;
        case 0x40:
            if (n - at < 1) return ZIPCODE_BODY_CUT;
            memset(block, data[at], size);
            at += 1;
            return ZIPCODE_BODY_READ;
        case 0x80: {
            if (n - at < packed_head) return ZIPCODE_BODY_CUT;
            const size_t length = data[at];
            const uint8_t marker = data[at + 1];
            if (n - at - packed_head < length) return ZIPCODE_BODY_CUT;
            if (!zipcode_expand_runs(data + at + packed_head, length, marker, block, size)) {
                return ZIPCODE_BODY_DAMAGED;
            }
            at += packed_head + length;
            return ZIPCODE_BODY_READ;
        }
        default:
            return ZIPCODE_BODY_DAMAGED;
    }
}

std::string zipcode_fault_at(const char* what, size_t offset) {
    char text[64];
    snprintf(text, sizeof text, "%s at offset %zu", what, offset);
    return text;
}

std::string zipcode_cut_short(size_t offset) { return zipcode_fault_at("cut short", offset); }

std::string zipcode_damaged_record(size_t offset) {
    return zipcode_fault_at("damaged record", offset);
}
