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
    kept_name kept;
    keep_name(raw_name, raw_length, kept);
    tell(out, "No hashes for \"%s\": %s", kept.name, why);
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
