// Member names as each wrapper stores them, in the table and in JSON: zips
// written by Python's zipfile and by Info-ZIP's zip with names in UTF-8, in
// the old code page and in Latin-1 without the UTF-8 flag, a 7z and tars
// with UTF-8 names. Names without the flag read as code page 437, as the
// zip format has it, unless made on Unix by zip; bytes that are not UTF-8
// stay bytes in the table and are U+FFFD in JSON. Each case is skipped when its tool is missing.
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "support.h"

namespace {

bool have(const char* tool) {
    return run_shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// "spiel_ü€.d64" in UTF-8, the name most cases store.
const std::string utf8_name = "spiel_\xC3\xBC\xE2\x82\xAC.d64";

TEST(WrapNames, EachMemberListsUnderItsOwnName) {
    const std::string dir = scratch_dir();
    const bytes disk = d64_with_one_file("NAMED", 2);
    write_file(dir + "/" + utf8_name, disk);
    write_file(dir + "/latin1_\xFC.d64", disk);  // ü in Latin-1
    write_file(dir + "/cp437_\x81.d64", disk);   // ü in code page 437
    write_file(dir + "/disk.d64", disk);
    // Python writes the name it is given: UTF-8 with the flag when the name
    // needs it, code page 437 without it when that holds the name. The third
    // zip's member is named by bytes that are Latin-1, without the flag.
    const std::string python =
        "python3 -c \"import zipfile\n"
        "d = open('disk.d64', 'rb').read()\n"
        "zipfile.ZipFile('py-utf8.zip', 'w').writestr('spiel_\\u00fc\\u20ac.d64', d)\n"
        "zipfile.ZipFile('py-cp437.zip', 'w').writestr('cp437_\\u00fc.d64', d)\n"
        "zipfile.ZipFile('py-latin1.zip', 'w').writestr(b'latin1_\\xfc.d64'.decode('cp437'), d)\n\"";
    const struct {
        const char* tool;
        std::string command;
        const char* file;
        std::string member;  // as the table shows it
        std::string json;    // as JSON shows it
    } cases[] = {
        {"python3", python, "py-utf8.zip", utf8_name, utf8_name},
        {"python3", "true", "py-cp437.zip", "cp437_\xC3\xBC.d64", "cp437_\xC3\xBC.d64"},
        // 0xFC is "ⁿ" in code page 437.
        {"python3", "true", "py-latin1.zip", "latin1_\xE2\x81\xBF.d64", "latin1_\xE2\x81\xBF.d64"},
        // zip keeps the UTF-8 name in its Unicode path field.
        {"zip", "LC_ALL=C.UTF-8 zip -q iz-utf8.zip '" + utf8_name + "'", "iz-utf8.zip", utf8_name,
         utf8_name},
        // Made on Unix without the flag, the names are the bytes as they
        // came, which libarchive leaves as they are.
        {"zip", "LC_ALL=C zip -q iz-latin1.zip latin1_*.d64", "iz-latin1.zip", "latin1_\xFC.d64",
         "latin1_\xEF\xBF\xBD.d64"},
        {"zip", "LC_ALL=C zip -q iz-cp437.zip cp437_*.d64", "iz-cp437.zip", "cp437_\x81.d64",
         "cp437_\xEF\xBF\xBD.d64"},
        {"7z", "LC_ALL=C.UTF-8 7z a -bd -y names.7z '" + utf8_name + "' >/dev/null", "names.7z",
         utf8_name, utf8_name},
        {"tar", "tar cf names.tar '" + utf8_name + "'", "names.tar", utf8_name, utf8_name},
        {"tar", "LC_ALL=C.UTF-8 tar --format=pax -cf names-pax.tar '" + utf8_name + "'",
         "names-pax.tar", utf8_name, utf8_name},
        // A tar keeps a name's bytes, whatever they are.
        {"tar", "tar cf latin1.tar latin1_*.d64", "latin1.tar", "latin1_\xFC.d64",
         "latin1_\xEF\xBF\xBD.d64"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        if (!have(c.tool)) continue;
        SCOPED_TRACE(c.file);
        ASSERT_EQ(run_shell("cd '" + dir + "' && " + c.command), 0) << c.command;
        const run_result table = run_lumbo({c.file}, dir);
        EXPECT_EQ(table.status, 0) << table.err;
        EXPECT_EQ(table.out.rfind(std::string("Archive: ") + c.file + ":" + c.member + "\n", 0),
                  0u)
            << table.out;
        EXPECT_NE(table.out.find("\nNAMED "), std::string::npos) << table.out;
        const run_result json = run_lumbo({"--json", c.file}, dir);
        EXPECT_NE(json.out.find(std::string("{\"archive\": \"") + c.file + ":" + c.json +
                                "\", \"format\": \"d64\""),
                  std::string::npos)
            << json.out;
        EXPECT_NE(json.out.find("\"member\": \"" + c.json + "\""), std::string::npos) << json.out;
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "neither python3, zip, 7z nor tar is installed";
}

}  // namespace
