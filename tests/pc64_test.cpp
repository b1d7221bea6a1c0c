// PC64 containers end to end: the length from the file size, the type from
// the name's extension and the record size byte.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "support.h"

namespace {

class Pc64 : public testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    std::string dir;
};

TEST_F(Pc64, LengthAndBlocksFromTheFileSize) {
    const std::tuple<size_t, unsigned, unsigned> cases[] = {
        {32, 6, 1}, {279, 253, 1}, {280, 254, 2}, {26 + 508, 508, 3},
    };
    for (const auto& [size, length, blocks] : cases) {
        write_file(dir + "/x.p00", make_pc64("PROGRAM", 0, size));
        const run_result r = run_lumbo({"x.p00"}, dir);
        char expected[200];
        snprintf(expected, sizeof expected,
                 "PROGRAM           PRG  %7u  %4u  Stored      0%%  %4u\n"
                 "================  ====  ======  ====  ========  ====  ====  =====\n"
                 "*total     1           %7u  %4u   P00        0%%  %4u\n",
                 length, blocks, blocks, length, blocks, blocks);
        EXPECT_NE(r.out.find(expected), std::string::npos) << size << "\n" << r.out;
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Pc64, TypeByExtensionAndRecordSize) {
    struct {
        const char* file;
        uint8_t record_size;
        const char* type;
        const char* kind;
    } cases[] = {
        {"a.p00", 0, "PRG", " P00"}, {"a.p00", 1, "PRG", " P00"}, {"a.S01", 0, "SEQ", " S00"},
        {"a.u00", 0, "USR", " U00"}, {"a.r00", 0, "REL", " R00"}, {"a.D00", 0, "DEL", " D00"},
        {"noext", 0, "???", "P00?"}, {"noext", 1, "REL", "P00?"}, {"a.x00", 9, "REL", "P00?"},
    };
    for (const auto& c : cases) {
        write_file(dir + "/" + c.file, make_pc64("NAME", c.record_size, 100));
        const run_result r = run_lumbo({c.file}, dir);
        EXPECT_NE(r.out.find(std::string("\nNAME              ") + c.type), std::string::npos)
            << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("     1  ") + c.kind), std::string::npos) << r.out;
    }
    // Standard input has no name: its kind comes from the record size only.
    write_file(dir + "/rel", make_pc64("NAME", 1, 100));
    for (input_mode mode : {input_mode::redirect, input_mode::pipe}) {
        const run_result r = run_lumbo({"-"}, dir, mode, dir + "/rel");
        EXPECT_NE(r.out.find("\nNAME              REL       74"), std::string::npos) << r.out;
    }
}

TEST_F(Pc64, NamesPaddedAndFull) {
    write_file(dir + "/a.p00", make_pc64("SHIFTED\xA0\xA0\xA0", 0, 40));
    EXPECT_NE(run_lumbo({"a.p00"}, dir).out.find("\nSHIFTED           PRG"), std::string::npos);
    write_file(dir + "/a.p00", make_pc64("IN\xA0SIDE", 0, 40));
    EXPECT_NE(run_lumbo({"a.p00"}, dir).out.find("\nIN SIDE           PRG"), std::string::npos);
    write_file(dir + "/a.p00", make_pc64("SIXTEEN LETTERS!", 0, 40));
    EXPECT_NE(run_lumbo({"-d", "a.p00"}, dir).out.find("1    \"SIXTEEN LETTERS!\" PRG\n"),
              std::string::npos);
}

}  // namespace
