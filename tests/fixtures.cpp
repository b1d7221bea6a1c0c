#include "fixtures.h"

#include <cstdio>

const std::string listing_rule =
    "================  ====  ======  ====  ========  ====  ====  =====\n";
const std::string listing_header =
    "\nName              Type  Length  Blks  Method     SF   Now   Check\n" + listing_rule;

std::string stored_totals(unsigned files, unsigned length, unsigned blocks,
                          const std::string& method) {
    char buffer[100];
    snprintf(buffer, sizeof buffer, "*total %5u           %7u  %4u  %s    0%%  %4u\n", files,
             length, blocks, method.c_str(), blocks);
    return buffer;
}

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
        out.push_back(r.entry_type);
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

namespace {

unsigned ark_data_blocks(const ark_file& f) {
    return f.length == 0 ? 1 : static_cast<unsigned>((f.length + 253) / 254);
}

bool ark_is_rel(const ark_file& f) { return (f.type & 7) == 4; }

}  // namespace

unsigned ark_blocks(const ark_file& f) {
    const unsigned data = ark_data_blocks(f);
    // A side sector lists up to 120 data blocks.
    return ark_is_rel(f) ? data + (data + 119) / 120 : data;
}

unsigned ark_stored_blocks(const ark_file& f) {
    return ark_data_blocks(f) + (ark_is_rel(f) ? 1 : 0);
}

bytes make_ark(const std::vector<ark_file>& files) {
    bytes out{static_cast<uint8_t>(files.size())};
    for (const ark_file& f : files) {
        out.push_back(f.type);
        // The last block's last-byte position: its bytes plus one.
        out.push_back(static_cast<uint8_t>(f.length - (ark_data_blocks(f) - 1) * 254 + 1));
        const std::string name = f.name.substr(0, 16);
        put_text(out, name);
        out.resize(out.size() + 16 - name.size(), f.pad);
        out.push_back(ark_is_rel(f) ? 10 : 0);  // a REL file's record length
        out.resize(out.size() + 8, 0);
        put_le(out, ark_blocks(f), 2);
    }
    out.resize((out.size() + 253) / 254 * 254, 0);
    uint8_t seed = 1;
    for (const ark_file& f : files) {
        const size_t start = out.size();
        for (size_t i = 0; i < f.length; ++i) out.push_back(static_cast<uint8_t>(i * 7 + seed));
        out.resize(start + ark_stored_blocks(f) * 254, 0);
        ++seed;
    }
    // The archive ends with the last file's last byte, or with a REL file's
    // whole side sector.
    if (!files.empty() && !ark_is_rel(files.back())) {
        const ark_file& last = files.back();
        out.resize(out.size() - ark_stored_blocks(last) * 254 + last.length);
    }
    return out;
}
