// Failed reads and entries, the same for every reader.
#include "formats/reader_helpers.h"

#include <cstring>

#include "formats/names.h"
#include "listing/messages.h"
#include "listing/status.h"

void report_io_failure(const input& in, listing_output& out) {
    // A short read with no error behind it is the end of the input; errno
    // may hold a stale value then (from the ".sda" retry, say), so it is not
    // used.
    tell_read_failure(out, input_error(in));
}

namespace {

// The stored name up to its first zero byte, at most entry_name_capacity
// bytes of it, and its cleaned form.
size_t cut_name(const uint8_t* raw, size_t raw_length, uint8_t* stored, char* name) {
    size_t n = raw_length < entry_name_capacity ? raw_length : entry_name_capacity;
    if (n > 0) memcpy(stored, raw, n);
    const void* zero = memchr(stored, 0, n);
    if (zero) n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - stored);
    memcpy(name, stored, n);
    name[n] = '\0';
    clean_name(name);
    return n;
}

}  // namespace

void emit_entry(listing_output& out, listing_entry e) {
    uint8_t stored[entry_name_capacity];
    char name[entry_name_capacity + 1];
    const size_t n = cut_name(e.raw_name, e.raw_length, stored, name);
    e.name = name;
    e.raw_name = stored;
    e.raw_length = n;
    out.entry(e);
}

bool hash_span(input& in, input_offset offset, uint64_t length, data_hash& hash) {
    seek_to(in, offset);
    while (length > 0) {
        size_t count = 0;
        const uint8_t* bytes = bytes_at_hand(in, count);
        if (count == 0) return false;
        const size_t take = count < length ? count : static_cast<size_t>(length);
        note_examined(in, read_position(in), take);
        hash.update(bytes, take);
        skip_bytes(in, take);
        length -= take;
    }
    return true;
}

void tell_no_digests(listing_output& out, const uint8_t* raw_name, size_t raw_length,
                     const char* why) {
    uint8_t stored[entry_name_capacity];
    char name[entry_name_capacity + 1];
    cut_name(raw_name, raw_length, stored, name);
    tell(out, "No hashes for \"%s\": %s", name, why);
}

void digest_span(input& in, input_offset offset, uint64_t length, listing_output& out,
                 listing_entry& e, data_digests& digests, const uint8_t* prefix,
                 size_t prefix_length) {
    if (!out.wants_data()) return;
    const input_offset position = read_position(in);
    data_hash hash;
    hash.update(prefix, prefix_length);
    const bool whole = hash_span(in, offset, length, hash);
    seek_to(in, position);
    if (whole) {
        hash.finish(digests);
        e.digests = &digests;
    } else {
        tell_no_digests(out, e.raw_name, e.raw_length,
                        input_error(in) ? "the data cannot be read" : "the data are cut short");
    }
}
