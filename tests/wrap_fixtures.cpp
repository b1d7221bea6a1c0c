#include "wrap_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures.h"
#include "zipcode_fixtures.h"

namespace {

la_ssize_t append(archive*, void* data, const void* buffer, size_t n) {
    bytes& out = *static_cast<bytes*>(data);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    out.insert(out.end(), p, p + n);
    return static_cast<la_ssize_t>(n);
}

uint32_t crc32_of(const bytes& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

}  // namespace

const char* packing_ending(packing how) {
    switch (how) {
        case packing::zip: return ".zip";
        case packing::seven_zip: return ".7z";
        case packing::tar: return ".tar";
        case packing::tar_gz: return ".tar.gz";
        case packing::gz: return ".gz";
        case packing::bz2: return ".bz2";
        case packing::xz: return ".xz";
        case packing::zst: return ".zst";
    }
    return "";
}

void PrintTo(packing how, std::ostream* os) { *os << packing_ending(how); }

bytes pack(packing how, const std::vector<packed_file>& files, const char* options) {
    bytes out;
    archive* a = archive_write_new();
    switch (how) {
        case packing::zip: archive_write_set_format_zip(a); break;
        case packing::seven_zip: archive_write_set_format_7zip(a); break;
        case packing::tar: archive_write_set_format_pax_restricted(a); break;
        case packing::tar_gz:
            archive_write_set_format_pax_restricted(a);
            archive_write_add_filter_gzip(a);
            break;
        case packing::gz:
        case packing::bz2:
        case packing::xz:
        case packing::zst:
            archive_write_set_format_raw(a);
            if (how == packing::gz) archive_write_add_filter_gzip(a);
            if (how == packing::bz2) archive_write_add_filter_bzip2(a);
            if (how == packing::xz) archive_write_add_filter_xz(a);
            if (how == packing::zst) archive_write_add_filter_zstd(a);
            break;
    }
    if (options) {
        EXPECT_EQ(archive_write_set_options(a, options), ARCHIVE_OK) << archive_error_string(a);
        archive_write_set_passphrase(a, "lumbo");
    }
    archive_write_set_bytes_in_last_block(a, 1);
    EXPECT_EQ(archive_write_open2(a, &out, nullptr, append, nullptr, nullptr), ARCHIVE_OK)
        << archive_error_string(a);
    for (const packed_file& f : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, f.name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(f.data.size()));
        archive_entry_set_mtime(e, 790560000, 0);
        EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
        const la_ssize_t written = archive_write_data(a, f.data.data(), f.data.size());
        EXPECT_EQ(written, static_cast<la_ssize_t>(f.data.size())) << archive_error_string(a);
        archive_entry_free(e);
    }
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
    archive_write_free(a);
    return out;
}

bytes stored_zip(const std::vector<stored_member>& members, std::vector<size_t>* data_ends) {
    bytes out, central;
    for (const stored_member& m : members) {
        const uint32_t crc = crc32_of(m.data);
        const uint32_t size = static_cast<uint32_t>(m.data.size());
        const uint32_t claimed =
            m.claimed_size < 0 ? size : static_cast<uint32_t>(m.claimed_size);
        const uint32_t offset = static_cast<uint32_t>(out.size());
        put_le(out, 0x04034B50, 4);
        const uint32_t flags = m.length_after ? 0x0008 : 0;
        put_le(out, 10, 2);  // version needed
        put_le(out, flags, 2);
        put_le(out, 0, 2);   // stored
        put_le(out, 0, 4);   // time and date
        put_le(out, m.length_after ? 0 : crc, 4);
        put_le(out, m.length_after ? 0 : size, 4);
        put_le(out, m.length_after ? 0 : claimed, 4);
        put_le(out, static_cast<uint32_t>(m.name.size()), 2);
        put_le(out, 0, 2);
        put_text(out, m.name);
        out.insert(out.end(), m.data.begin(), m.data.end());
        if (m.length_after) {
            put_le(out, 0x08074B50, 4);
            put_le(out, crc, 4);
            put_le(out, size, 4);
            put_le(out, claimed, 4);
        }
        if (data_ends) data_ends->push_back(out.size());

        put_le(central, 0x02014B50, 4);
        put_le(central, 20, 2);  // made by
        put_le(central, 10, 2);
        put_le(central, flags, 2);
        put_le(central, 0, 2);
        put_le(central, 0, 4);
        put_le(central, crc, 4);
        put_le(central, size, 4);
        put_le(central, claimed, 4);
        put_le(central, static_cast<uint32_t>(m.name.size()), 2);
        put_le(central, 0, 2);  // extra
        put_le(central, 0, 2);  // comment
        put_le(central, 0, 2);  // disk
        put_le(central, 0, 2);  // internal attributes
        put_le(central, 0, 4);  // external attributes
        put_le(central, offset, 4);
        put_text(central, m.name);
    }
    const uint32_t central_at = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put_le(out, 0x06054B50, 4);
    put_le(out, 0, 2);
    put_le(out, 0, 2);
    put_le(out, static_cast<uint32_t>(members.size()), 2);
    put_le(out, static_cast<uint32_t>(members.size()), 2);
    put_le(out, static_cast<uint32_t>(central.size()), 4);
    put_le(out, central_at, 4);
    put_le(out, 0, 2);
    return out;
}

bytes overlapping_zip(const std::string& name, const bytes& data, int count) {
    std::vector<size_t> ends;
    bytes out = stored_zip({{"0" + name, data}}, &ends);
    // The central directory's one entry and its end record.
    const size_t entry_at = ends[0];
    const bytes entry(out.begin() + static_cast<long>(entry_at), out.end() - 22);
    out.resize(entry_at);
    bytes central;
    for (int i = 0; i < count; ++i) {
        bytes copy = entry;
        // The name's first byte, after the 46 bytes of the entry's fixed part.
        copy[46] = static_cast<uint8_t>('0' + i % 10);
        central.insert(central.end(), copy.begin(), copy.end());
    }
    out.insert(out.end(), central.begin(), central.end());
    put_le(out, 0x06054B50, 4);
    put_le(out, 0, 2);
    put_le(out, 0, 2);
    put_le(out, static_cast<uint32_t>(count), 2);
    put_le(out, static_cast<uint32_t>(count), 2);
    put_le(out, static_cast<uint32_t>(central.size()), 4);
    put_le(out, static_cast<uint32_t>(entry_at), 4);
    put_le(out, 0, 2);
    return out;
}

std::string without_archive_lines(const std::string& listing) {
    std::istringstream in(listing);
    std::string kept, line;
    while (std::getline(in, line)) {
        if (line.rfind("Archive: ", 0) != 0) kept += line + "\n";
    }
    return kept;
}

bytes small_d64() {
    bytes d = d64_with_one_file("ONE FILE", 3);
    d[d64_offset(1, 0)] = 1;
    d[d64_offset(1, 0) + 1] = 10;
    d[d64_offset(1, 10)] = 1;
    d[d64_offset(1, 10) + 1] = 20;
    d[d64_offset(1, 20) + 1] = 100;
    return d;
}

bytes small_t64() {
    return make_t64({{"FIRST", 1, 0x0801, 0x1000}, {"SECOND", 0, 0x1000, 0x114F}});
}

namespace {

// Runs of at least four copies become (marker, count, value).
bytes runs_of(const uint8_t* sector) {
    return zipcode_runs(sector, 256);
}

}  // namespace

std::vector<bytes> zipcode_pack(const bytes& d64, const char id[2]) {
    const int first_track[] = {1, 9, 17, 26, 36};
    std::vector<bytes> parts(4);
    for (int p = 0; p < 4; ++p) {
        bytes& out = parts[p];
        put_le(out, p == 0 ? 0x03FE : 0x0400, 2);
        if (p == 0) put_text(out, std::string(id, 2));
        for (int t = first_track[p]; t < first_track[p + 1]; ++t) {
            const int n = d64_sectors_on(t);
            // The sectors in the order the packer reads them: every other one.
            for (int k = 0; k < n; ++k) {
                const int s = k % 2 == 0 ? k / 2 : (n + 1) / 2 + k / 2;
                const uint8_t* sector = d64.data() + d64_offset(t, s);
                bool same = true;
                for (int i = 1; i < 256; ++i) same = same && sector[i] == sector[0];
                const bytes runs = runs_of(sector);
                if (same) {
                    out.push_back(static_cast<uint8_t>(0x40 | t));
                    out.push_back(static_cast<uint8_t>(s));
                    out.push_back(sector[0]);
                } else if (!runs.empty()) {
                    out.push_back(static_cast<uint8_t>(0x80 | t));
                    out.push_back(static_cast<uint8_t>(s));
                    out.insert(out.end(), runs.begin(), runs.end());
                } else {
                    out.push_back(static_cast<uint8_t>(t));
                    out.push_back(static_cast<uint8_t>(s));
                    out.insert(out.end(), sector, sector + 256);
                }
            }
        }
    }
    return parts;
}
