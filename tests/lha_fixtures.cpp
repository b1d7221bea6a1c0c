// LHA member headers written from their layouts.
#include "lha_fixtures.h"

namespace {

void put_common(bytes& h, const lha_member& m) {
    put_text(h, "-lh");
    h.push_back(static_cast<uint8_t>(m.method));
    h.push_back('-');
    put_le(h, m.packed, 4);
    put_le(h, m.unpacked, 4);
    put_le(h, 0, 4);  // time stamp
    h.push_back(0x20);
    h.push_back(m.level);
}

}  // namespace

bytes lha_header(const lha_member& m) {
    bytes h;
    h.push_back(static_cast<uint8_t>(22 + m.field.size()));
    h.push_back(0);  // the header checksum, below
    put_common(h, m);
    h.push_back(static_cast<uint8_t>(m.field.size()));
    put_text(h, m.field);
    put_le(h, m.check, 2);
    // The sum of the bytes that H counts, as archivers write it and lhasa
    // checks it.
    uint8_t sum = 0;
    for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
    h[1] = sum;
    return h;
}

std::vector<lha_extension> lha_named(const std::string& field) {
    return {{0, std::string(2, '\0')}, {1, field}};
}

bytes lha_extended_header(const lha_member& m, const std::vector<lha_extension>& extensions,
                          size_t padding) {
    const bool level3 = m.level == 3;
    const int field = level3 ? 4 : 2;  // the size fields' width
    bytes h;
    put_le(h, level3 ? 4 : 0, 2);  // level 3: the word size; level 2: the size, below
    put_common(h, m);
    put_le(h, m.check, 2);
    h.push_back('U');  // operating system
    if (level3) put_le(h, 0, 4);  // the size, below
    // Each size field tells the extended header behind it: type, data and
    // the next size field.
    for (const lha_extension& x : extensions) {
        put_le(h, static_cast<uint32_t>(1 + x.data.size() + field), field);
        h.push_back(x.type);
        put_text(h, x.data);
    }
    put_le(h, 0, field);
    h.insert(h.end(), padding, 0);
    const uint32_t size = static_cast<uint32_t>(h.size());
    for (int i = 0; i < field; ++i)
        h[(level3 ? 24 : 0) + i] = static_cast<uint8_t>(size >> (8 * i));
    return h;
}
