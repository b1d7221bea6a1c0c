// Zipcode's run-length records, shared by the four-pack and the file-pack.
#include "formats/zipcode_runs.h"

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
