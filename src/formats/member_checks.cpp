// Members unpacked only to check them: nothing is kept of the data but its
// CRC or checksum. An LHA member's packed data are read from the input as
// liblhasa asks for them; an ARC member's blocks (at most 255 of 254 bytes)
// are read whole.
#include "formats/member_checks.h"

#include <vector>

#include "formats/arc_unpack.h"
#include "formats/cbm.h"
#include "listing/problems.h"

namespace {

struct packed_span {
    input* in;
    uint64_t at;
    uint64_t left;
};

size_t read_packed(uint8_t* buffer, size_t n, void* ctx) {
    packed_span& s = *static_cast<packed_span*>(ctx);
    if (n > s.left) n = static_cast<size_t>(s.left);
    seek_to(*s.in, s.at);
    const size_t got = read_some(*s.in, buffer, n);
    s.at += got;
    s.left -= got;
    return got;
}

bool discard(const uint8_t*, size_t, void*) {
    return true;
}

void tell_crc(const kept_name& name, uint16_t found, uint16_t stated, listing_output& out) {
    check_problem p(CHECK_CRC);
    p.entry.name = name.name;
    p.entry.raw = name.raw;
    p.entry.raw_length = name.raw_length;
    p.count = found;
    p.expected = stated;
    out.problem(p);
}

}  // namespace

void check_lha_member(input& in, uint64_t data, uint64_t packed, const lha_packed_member& m,
                      const kept_name& name, listing_output& out) {
    packed_span span{&in, data, packed};
    lha_unpacked result{};
    const int status = lha_unpack_from(read_packed, &span, m, discard, nullptr, result);
    if (status == LHA_CRC_FAILED || status == LHA_DATA_SHORT) tell_crc(name, result.crc, m.crc, out);
}

void check_arc_member(input& in, uint64_t position, uint16_t blocks, const kept_name& name,
                      listing_output& out) {
    std::vector<uint8_t> member(size_t{blocks} * cbm_block_bytes);
    seek_to(in, position);
    member.resize(read_some(in, member.data(), member.size()));
    arc_header h;
    if (!arc_read_header(member.data(), member.size(), h)) return;
    arc_unpacked result{};
    const int status =
        arc_unpack(member.data() + h.size, member.size() - h.size, h, discard, nullptr, result);
    if (status == ARC_FORM_UNKNOWN || status == ARC_SINK_STOPPED) return;
    if (status != ARC_UNPACKED || !arc_check_matches(result)) {
        tell_crc(name, result.check, result.stated_check, out);
    }
}
