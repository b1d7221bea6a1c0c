#include "fixtures.h"

#include <cstdio>

const std::string listing_rule =
    "================  ====  ======  ====  ========  ====  ====  =====\n";
const std::string listing_header =
    "\nName              Type  Length  Blks  Method     SF   Now   Check\n" + listing_rule;

std::string stored_line(const std::string& name, const char* type, unsigned length,
                        unsigned blocks) {
    char buffer[100];
    snprintf(buffer, sizeof buffer, "%-16s  %s  %7u  %4u  Stored      0%%  %4u\n", name.c_str(),
             type, length, blocks, blocks);
    return buffer;
}

int d64_sectors_on(int track) {
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
}

size_t d64_offset(int track, int sector) {
    size_t before = 0;
    for (int t = 1; t < track; ++t) before += static_cast<size_t>(d64_sectors_on(t));
    return (before + static_cast<size_t>(sector)) * 256;
}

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

bytes d64_with_one_file(const std::string& name, uint16_t blocks) {
    bytes d(d64_offset(36, 0), 0);
    d[d64_offset(18, 0)] = 18;
    d[d64_offset(18, 0) + 1] = 1;
    d[d64_offset(18, 0) + 2] = 0x41;
    d[d64_offset(18, 1) + 1] = 0xFF;
    const size_t entry = d64_offset(18, 1) + 2;
    d[entry] = 0x82;
    d[entry + 1] = 1;
    d[entry + 2] = 0;
    for (size_t i = 0; i < 16; ++i) d[entry + 3 + i] = i < name.size() ? name[i] : 0xA0;
    d[entry + 28] = static_cast<uint8_t>(blocks);
    d[entry + 29] = static_cast<uint8_t>(blocks >> 8);
    return d;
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
