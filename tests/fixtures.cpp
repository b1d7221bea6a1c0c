#include "fixtures.h"

bytes make_t64(const std::vector<t64_record>& records, uint8_t minor, uint8_t major,
               int count, const std::string& signature) {
    bytes out(64, 0);
    std::copy(signature.begin(), signature.end(), out.begin());
    out[32] = minor;
    out[33] = major;
    const uint16_t n = static_cast<uint16_t>(count < 0 ? records.size() : count);
    out[34] = static_cast<uint8_t>(n);
    out[35] = static_cast<uint8_t>(n >> 8);
    put_text(out, "");
    for (const t64_record& r : records) {
        out.push_back(1);
        out.push_back(r.file_type);
        put_le(out, r.start, 2);
        put_le(out, r.end, 2);
        out.resize(out.size() + 10, 0);
        std::string name = r.name.substr(0, 16);
        put_text(out, name);
        out.resize(out.size() + 16 - name.size(), r.pad);
    }
    return out;
}

bytes make_pc64(const std::string& name, uint8_t record_size, size_t total_size) {
    bytes out;
    put_text(out, std::string("C64File", 7));
    out.push_back(0);
    put_text(out, name.substr(0, 16));
    out.resize(24, 0);
    out.push_back(0);
    out.push_back(record_size);
    out.resize(total_size < 26 ? 26 : total_size, 0x55);
    return out;
}
