// Failed reads and entries, the same for every reader.
#include "formats/reader_helpers.h"

#include <cstring>

#include "formats/names.h"
#include "listing/messages.h"

void report_io_failure(const input& in, listing_output& out) {
    // A short read with no error behind it is the end of the input; errno
    // may hold a stale value then (from the ".sda" retry, say), so it is not
    // used.
    tell_read_failure(out, input_error(in));
}

void emit_entry(listing_output& out, listing_entry e) {
    uint8_t stored[entry_name_capacity];
    size_t n = e.raw_length < entry_name_capacity ? e.raw_length : entry_name_capacity;
    if (n > 0) memcpy(stored, e.raw_name, n);
    const void* zero = memchr(stored, 0, n);
    if (zero) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - stored);
    char name[entry_name_capacity + 1];
    memcpy(name, stored, n);
    name[n] = '\0';
    e.name = clean_name(name);
    e.raw_name = stored;
    e.raw_length = n;
    out.entry(e);
}
