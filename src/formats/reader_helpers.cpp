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

void keep_name(const uint8_t* raw, size_t raw_length, kept_name& kept) {
    size_t n = raw_length < entry_name_capacity ? raw_length : entry_name_capacity;
    if (n > 0) memcpy(kept.raw, raw, n);
    const void* zero = memchr(kept.raw, 0, n);
    if (zero) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - kept.raw);
    memcpy(kept.name, kept.raw, n);
    kept.name[n] = '\0';
    clean_name(kept.name);
    kept.raw_length = n;
}

void emit_entry(listing_output& out, listing_entry e) {
    kept_name kept;
    keep_name(e.raw_name, e.raw_length, kept);
    e.name = kept.name;
    e.raw_name = kept.raw;
    e.raw_length = kept.raw_length;
    out.entry(e);
}
