// NBZ images: a whole NIB image (formats/nib.cpp) compressed by a small
// LZ77 without a header of its own. Byte 0 is the marker; after it every
// byte but the marker is a literal, and the marker begins an item:
//   marker, 0        the marker byte itself
//   marker, L, D     a copy of L bytes from D bytes back (they may overlap
//                    the bytes the copy makes)
// L and D are numbers in groups of 7 bits, the most significant first, bit 7
// set on every group but the last. The stream is decoded in memory, at most
// to the size of the largest NIB, and listed as that NIB.
#include <cstdint>
#include <cstring>
#include <memory>

#include "formats/nib.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "listing/messages.h"
#include "listing/status.h"

const char nib_signature[nib_signature_size + 1] = "MNIB-1541-RAW";

namespace {

// Three groups already reach past the largest NIB.
const int number_groups = 4;
const uint8_t group_value = 0x7F;
const uint8_t group_follows = 0x80;

// The input's bytes in the runs bytes_at_hand gives, without a call per
// byte; the position passes the bytes taken when a run is done.
struct byte_feed {
    input& in;
    const uint8_t* at;
    size_t left;
    size_t taken;  // of the current run

    void settle() {
        note_examined(in, read_position(in), taken);
        skip_bytes(in, taken);
        taken = 0;
    }

    // The next byte, or -1 at the end or on an error.
    int next() {
        if (left == 0) {
            settle();
            at = bytes_at_hand(in, left);
            if (left == 0) return -1;
        }
        --left;
        ++taken;
        return *at++;
    }
};

// A number of 7-bit groups; -1 when the stream ends inside it or it runs
// past number_groups.
int64_t next_number(byte_feed& feed) {
    int64_t value = 0;
    for (int g = 0; g < number_groups; ++g) {
        const int b = feed.next();
        if (b < 0) return -1;
        value = value << 7 | (b & group_value);
        if (!(b & group_follows)) return value;
    }
    return -1;
}

}  // namespace

nbz_result nbz_decode(input& in, uint8_t* out, size_t limit, size_t& produced) {
    produced = 0;
    byte_feed feed{in, nullptr, 0, 0};
    const int marker = feed.next();
    if (marker < 0) {
        feed.settle();
        return input_error(in) != 0 ? NBZ_FAILED : NBZ_DAMAGED;
    }
    size_t n = 0;
    nbz_result result = NBZ_WHOLE;
    while (n < limit) {
        const int b = feed.next();
        if (b < 0) break;
        if (b != marker) {
            if (out) out[n] = static_cast<uint8_t>(b);
            ++n;
            continue;
        }
        const int64_t length = next_number(feed);
        if (length < 0) {
            result = NBZ_DAMAGED;
            break;
        }
        if (length == 0) {
            if (out) out[n] = static_cast<uint8_t>(marker);
            ++n;
            continue;
        }
        const int64_t distance = next_number(feed);
        if (distance <= 0 || static_cast<uint64_t>(distance) > n) {
            result = NBZ_DAMAGED;
            break;
        }
        const size_t room = limit - n;
        const size_t count = static_cast<uint64_t>(length) < room ? static_cast<size_t>(length) : room;
        const size_t from = n - static_cast<size_t>(distance);
        if (!out) {
            // Only measuring.
        } else if (static_cast<size_t>(distance) >= count) {
            memcpy(out + n, out + from, count);
        } else {
            // An overlapping copy repeats the bytes it has just made.
            for (size_t i = 0; i < count; ++i) out[n + i] = out[from + i];
        }
        n += count;
    }
    feed.settle();
    produced = n;
    if (input_error(in) != 0) return NBZ_FAILED;
    return result;
}

bool is_nbz(input& in) {
    const input_offset position = read_position(in);
    uint8_t head[nib_signature_size];
    size_t produced = 0;
    seek_to(in, 0);
    const bool nbz = nbz_decode(in, head, nib_signature_size, produced) == NBZ_WHOLE &&
                     produced == nib_signature_size &&
                     memcmp(head, nib_signature, nib_signature_size) == 0;
    seek_to(in, position);
    return nbz;
}

int read_nbz_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    // The stream is measured first, so that the image takes the memory it
    // needs rather than the largest NIB's; the second pass stops where the
    // first did.
    size_t produced = 0;
    seek_to(in, 0);
    const nbz_result decoded = nbz_decode(in, nullptr, nib_largest, produced);
    if (decoded == NBZ_FAILED) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    std::unique_ptr<uint8_t[]> nib(new uint8_t[produced > 0 ? produced : 1]);
    size_t again = 0;
    seek_to(in, 0);
    if (nbz_decode(in, nib.get(), produced, again) == NBZ_FAILED || again != produced) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    if (decoded == NBZ_DAMAGED) {
        tell_damaged_nbz(out);
        if (produced < nib_header_size) return STATUS_READ_FAILED;
    }
    // What was decoded before the damage is listed as far as it goes.
    std::unique_ptr<input> image(new input);
    input_from_memory(*image, nib.get(), produced);
    const int status = read_nib_dir(*image, kind, summary, out);
    return decoded == NBZ_DAMAGED && status == STATUS_LISTED ? STATUS_READ_FAILED : status;
}

verdict is_nbz_image(const probe_view& v, const kind_rule&) {
    return is_nbz(v.in) ? VERDICT_YES : VERDICT_NO;
}
