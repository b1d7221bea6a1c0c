// Names from a file reach the terminal masked: a control byte becomes '?'.
// Into a pipe or a file the output stays byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include "fixtures.h"
#include "support.h"
#include "terminal.h"

namespace {

TEST(Terminal, ControlBytesInNamesAreMasked) {
    const std::string dir = scratch_dir();
    write_file(dir + "/n.t64", make_t64({{"ESC\x9B[2J", 1, 0x0801, 0x0901},
                                         {"BELL\x07\x87", 1, 0x0801, 0x0901},
                                         {"DEL\x7F\xFF", 1, 0x0801, 0x0901},
                                         {"PLAIN", 1, 0x0801, 0x0901}}));
    const std::string on_terminal = run_on_terminal(dir, {"n.t64"}, terminal_streams::out);
    EXPECT_NE(on_terminal.find("\nESC?[2J           PRG"), std::string::npos) << on_terminal;
    EXPECT_NE(on_terminal.find("\nBELL??            PRG"), std::string::npos);
    EXPECT_NE(on_terminal.find("\nDEL??             PRG"), std::string::npos);
    EXPECT_NE(on_terminal.find("\nPLAIN             PRG"), std::string::npos);
    EXPECT_EQ(on_terminal.find('\x1b'), std::string::npos);

    // Into a file: the bytes as they are, with bit 7 cleared.
    const run_result r = run_lumbo({"n.t64"}, dir);
    EXPECT_NE(r.out.find("\nESC\x1b[2J           PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nBELL\x07\x07            PRG"), std::string::npos);
    EXPECT_NE(r.out.find("\nDEL\x7f\x7f             PRG"), std::string::npos);
}

// The disk's name, ID and DOS type and a name's art that --all shows are
// masked the same way.
TEST(Terminal, DiskHeaderAndArtAreMasked) {
    const std::string dir = scratch_dir();
    bytes disk = d64_with_one_file("FILE\xA0\x9B[2J", 1);
    const size_t header = d64_offset(18, 0);
    const std::string name = "DISK\x1B]0;X\x07";
    for (size_t i = 0; i < 16; ++i) {
        disk[header + 0x90 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0xA0;
    }
    disk[header + 0xA2] = 0x1B;
    disk[header + 0xA2 + 1] = 'D';
    disk[d64_offset(1, 0)] = 0;
    disk[d64_offset(1, 0) + 1] = 10;
    write_file(dir + "/d.d64", disk);
    const std::string table = run_on_terminal(dir, {"--all", "d.d64"}, terminal_streams::out);
    EXPECT_NE(table.find("Disk: \"DISK?]0;X?\" ?D "), std::string::npos) << table;
    EXPECT_EQ(table.find('\x1b'), std::string::npos);
    const std::string c64 = run_on_terminal(dir, {"-d", "--all", "d.d64"}, terminal_streams::out);
    EXPECT_NE(c64.find("0 \"DISK?]0;X?      \" ?D"), std::string::npos) << c64;
    EXPECT_NE(c64.find("\"FILE\"?[2J"), std::string::npos) << c64;
    EXPECT_EQ(c64.find('\x1b'), std::string::npos);
}

// Bytes from the command line and from a file that reach a terminal in the
// "Archive:" line or in a message are masked the same way.
TEST(Terminal, ArchiveLineAndMessagesAreMasked) {
    const std::string dir = scratch_dir();
    const std::string title = "t\x1b]0;evil\x07.t64";
    write_file(dir + "/" + title, make_t64({{"PLAIN", 1, 0x0801, 0x0901}}));
    bytes disk = d64_with_one_file("FILE", 1);
    disk[d64_offset(18, 0) + 1] = 4;     // a header link no 1541 writes
    disk[d64_offset(18, 0) + 2] = 0x1B;  // the format byte
    write_file(dir + "/odd.d64", disk);

    const std::string on_terminal = run_on_terminal(dir, {title}, terminal_streams::out);
    EXPECT_NE(on_terminal.find("Archive: t?]0;evil?.t64\n"), std::string::npos) << on_terminal;
    const std::string message = run_on_terminal(dir, {"odd.d64"}, terminal_streams::both);
    EXPECT_NE(message.find("lumbo: Unsupported disk image format (?)\n"), std::string::npos)
        << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos);

    // C1 codes too: the 8-bit CSI as a byte and as UTF-8.
    const std::string c1 = "c\x9b" "2J\xC2\x9b" "2J\xE2\x82\xAC.t64";
    write_file(dir + "/" + c1, make_t64({{"PLAIN", 1, 0x0801, 0x0901}}));
    const std::string shown = run_on_terminal(dir, {c1}, terminal_streams::out);
    EXPECT_NE(shown.find("Archive: c?2J?2J\xE2\x82\xAC.t64\n"), std::string::npos) << shown;

    // Into files both stay byte for byte.
    run_result r = run_lumbo({title}, dir);
    EXPECT_EQ(r.out.rfind("Archive: " + title + "\n", 0), 0u);
    r = run_lumbo({"odd.d64"}, dir);
    EXPECT_EQ(r.err, "lumbo: Unsupported disk image format (\x1b)\n");
}

}  // namespace
