// GEOS Convert files made by hand: known by their signature under any
// name, one entry with the directory entry's name, type and blocks, a VLIR
// file as long as its records' data (a wrapped count included), a
// sequential one as its data after the info block; a cut file is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

const size_t block = 254;

// A Convert file: the directory entry (type byte, name, structure, GEOS
// type, blocks) and signature, the info block, for VLIR the record block
// of (count, last) pairs, then `data`.
bytes convert_file(uint8_t type, const std::string& name, uint8_t structure, uint8_t geos_type,
                   uint16_t blocks, const std::vector<std::pair<uint8_t, uint8_t>>& pairs,
                   const bytes& data) {
    bytes f(block, 0);
    f[0] = type;
    for (size_t i = 0; i < 16; ++i) f[3 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0xA0;
    f[21] = structure;
    f[22] = geos_type;
    f[28] = static_cast<uint8_t>(blocks);
    f[29] = static_cast<uint8_t>(blocks >> 8);
    const std::string signature = structure == 1 ? "PRG formatted GEOS file V1.0"
                                                 : "SEQ formatted GEOS file V1.0";
    for (size_t i = 0; i < signature.size(); ++i) f[0x1E + i] = static_cast<uint8_t>(signature[i]);
    bytes info(block, 0);
    info[0] = 0x03;
    info[1] = 0x15;
    info[2] = 0xBF;
    f.insert(f.end(), info.begin(), info.end());
    if (structure == 1) {
        bytes records(block, 0);
        for (size_t k = 0; k < pairs.size(); ++k) {
            records[2 * k] = pairs[k].first;
            records[2 * k + 1] = pairs[k].second;
        }
        f.insert(f.end(), records.begin(), records.end());
    }
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

bytes cut(bytes data, size_t n) {
    data.resize(n);
    return data;
}

TEST(GeosConvert, ListsItsOneFile) {
    const struct {
        const char* what;
        const char* file_name;
        bytes data;
        const char* line;  // the entry line up to its blocks
        const char* keys;  // the entry's GEOS keys in JSON
        int status;
    } cases[] = {
        {"VLIR: two records, the last block cut", "app.cvt",
         convert_file(0x83, "Editor", 1, 6, 5, {{2, 47}, {1, 101}}, bytes(2 * block + 100, 0xEA)),
         "Editor            USR      400     5", "\"geos\": \"application\", \"vlir\": true", 0},
        {"absent records count nothing", "gaps.cvt",
         convert_file(0x83, "Gaps", 1, 7, 4, {{0, 0xFF}, {1, 11}, {0, 0xFF}, {1, 21}},
                      bytes(block + 20, 1)),
         "Gaps              USR       30     4", "\"geos\": \"application data\", \"vlir\": true", 0},
        {"a record's count of 300 blocks stored as 44", "long.cvt",
         convert_file(0x83, "Long", 1, 6, 303, {{44, 255}}, bytes(300 * block, 2)),
         "Long              USR    76200   303", "\"geos\": \"application\", \"vlir\": true", 0},
        {"sequential: the data after the info block, any name", "font.bin",
         convert_file(0x82, "Font", 0, 8, 3, {}, bytes(300, 3)),
         "Font              PRG      300     3", "\"geos\": \"font\", \"vlir\": false", 0},
        {"an unclosed, locked entry as stored", "odd.prg",
         convert_file(0x41, "Odd", 0, 1, 2, {}, bytes(10, 4)),
         "Odd               SEQ       10     2", "\"closed\": false, \"locked\": true, \"geos\": \"BASIC\"", 0},
        {"records past the file's end: cut", "cut.cvt",
         convert_file(0x83, "Cut", 1, 6, 5, {{2, 47}, {1, 101}}, bytes(block + 10, 0)),
         "Cut               USR        0     5", "\"vlir\": true", 2},
        {"no record block: cut", "short.cvt",
         cut(convert_file(0x83, "Short", 1, 6, 5, {}, bytes(block, 0)), 2 * block + 10), "", "", 2},
    };
    const std::string dir = scratch_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir + "/" + c.file_name, c.data);
        const run_result r = run_lumbo({c.file_name}, dir);
        EXPECT_NE(r.out.find(std::string(c.line)), std::string::npos) << r.out;
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.status == 0 ? "" : "lumbo: Unexpected end of file\n");
        EXPECT_NE(r.out.find("   CVT "), std::string::npos) << r.out;
        const run_result j = run_lumbo({"--json", c.file_name}, dir);
        EXPECT_NE(j.out.find(c.keys), std::string::npos) << j.out;
        EXPECT_NE(j.out.find("\"format\": \"cvt\", \"kind\": \"CVT\""), std::string::npos) << j.out;
    }
}

// Without the signature's whole text the file is no Convert file.
TEST(GeosConvert, SignatureDecides) {
    const std::string dir = scratch_dir();
    bytes data = convert_file(0x83, "Editor", 1, 6, 5, {{2, 47}, {1, 101}}, bytes(600, 0));
    data[0x1E + 27] = '1';  // "V1.1"
    write_file(dir + "/x.cvt", data);
    const run_result r = run_lumbo({"x.cvt"}, dir);
    EXPECT_EQ(r.err, "lumbo: Not a known Commodore archive\n");
    EXPECT_EQ(r.status, 3);
}

}  // namespace
