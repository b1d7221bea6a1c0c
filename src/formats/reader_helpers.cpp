// Failed reads and entries, the same for every reader.
#include "formats/reader_helpers.h"

#include <cstring>

#include "formats/names.h"

void report_io_failure(const input& in, listing_output& out) {
    // A short read with no error behind it is the end of the input; errno
    // may hold a stale value then (from the ".sda" retry, say), so it is not
    // used.
    report_failure(in.error, out);
}

void report_failure(int error, listing_output& out) {
    out.message(nullptr, error != 0 ? strerror(error) : "Unexpected end of file");
}

void emit_entry(listing_output& out, const void* raw, size_t n, const char* type,
                uint32_t length, uint16_t blocks, const char* method, int16_t sf,
                uint16_t now, int32_t check) {
    uint8_t stored[entry_name_capacity];
    if (n > entry_name_capacity) n = entry_name_capacity;
    memcpy(stored, raw, n);
    const void* zero = memchr(stored, 0, n);
    if (zero) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - stored);
    char name[entry_name_capacity + 1];
    memcpy(name, stored, n);
    name[n] = '\0';
    listing_entry e{clean_name(name), stored, n, type, length, blocks, method, sf, now, check,
                    nullptr};
    out.entry(e);
}
