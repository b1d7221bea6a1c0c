// Name clean-up and CBM type letters.
#include <gtest/gtest.h>

#include "formats/names.h"

namespace {

TEST(CleanName, Table) {
    const std::pair<std::string, std::string> cases[] = {
        {"HELLO" + std::string(11, '\xA0'), "HELLO"},
        {"\xC8\xC5\xCC\xCC\xCF", "HELLO"},           // bit 7 cleared everywhere
        {"A B\x8D", "A B"},                           // 0x8D is a CR once cleared
        {"A\tB\r\t  ", "A\tB"},                       // inner blanks stay
        {"  LEAD", "  LEAD"},
        {std::string(16, '\xA0'), " "},               // blanks only keep one
        {" ", " "},
        {"", ""},
        {"END\x01", "END\x01"},                       // other controls stay
        {"X\x0B\x0C\x0A", "X"},
        {"A\xA0" "B", "A B"},
    };
    for (const auto& [stored, shown] : cases) {
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%s", stored.c_str());
        EXPECT_EQ(std::string(clean_name(buffer)), shown) << stored;
    }
}

TEST(TypeLetterName, Table) {
    const std::pair<uint8_t, const char*> cases[] = {
        {' ', "   "}, {'D', "DEL"}, {'P', "PRG"}, {'R', "REL"}, {'S', "SEQ"},
        {'U', "USR"}, {'p', "???"}, {0xD0, "???"}, {'L', "???"}, {0, "???"},
    };
    for (const auto& [letter, name] : cases) {
        EXPECT_STREQ(type_letter_name(letter), name) << int{letter};
    }
}

}  // namespace
