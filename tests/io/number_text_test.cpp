// The number-text reader over its parameters: blanks (none, around, anywhere, and which
// characters), decimal separators, whole text or leading number, length limit and values
// beyond the doubles; and the program's named rules on the texts where they differ.

#include <cfloat>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "dormal/io/number_text.h"

namespace dormal {
namespace {

constexpr double kUntouched = 777;

TEST(NumberText, EveryParameterOnItsTexts) {
    const NumberTextRule strict{};
    const NumberTextRule around{NumberBlanks::Around, " \t", ".", true, 0, false};
    const NumberTextRule anywhere{NumberBlanks::Anywhere, " ", ".", true, 0, false};
    const NumberTextRule comma{NumberBlanks::None, " ", ",", true, 0, false};
    const NumberTextRule both{NumberBlanks::None, " ", ".,", true, 0, false};
    const NumberTextRule leading{NumberBlanks::None, " ", ".", false, 0, false};
    const NumberTextRule short4{NumberBlanks::None, " ", ".", true, 4, false};
    const NumberTextRule leading4{NumberBlanks::None, " ", ".", false, 4, false};
    const NumberTextRule noRange{NumberBlanks::None, " ", ".", true, 0, true};
    struct Case {
        const char* name;
        const NumberTextRule& rule;
        std::string text;
        bool ok;
        double value; // kUntouched: the value is left as it was
    } const cases[] = {
        {"strict", strict, "-12.5", true, -12.5},
        {"strict", strict, "+3e2", true, 300.0},
        {"strict", strict, " 1", false, kUntouched},
        {"strict", strict, "1,5", false, kUntouched},
        {"strict", strict, "1e-400", true, 0.0},
        {"strict", strict, "1e400", false, kUntouched},
        {"strict", strict, "+-5", false, kUntouched},
        {"strict", strict, "-+5", false, kUntouched},
        {"strict", strict, "", false, kUntouched},
        {"strict", strict, "inf", false, kUntouched},
        {"strict", strict, std::string(300, '1') + "e-290", true, 1.1111111111111111e9},
        {"around", around, " \t7.25\t ", true, 7.25},
        {"around", around, "7 25", false, kUntouched},
        {"around", around, "\n7", false, kUntouched},
        {"around", around, " \t ", false, kUntouched},
        {"anywhere", anywhere, " 4 850 123.457 ", true, 4850123.457},
        {"anywhere", anywhere, "4\t850", false, kUntouched},
        {"comma", comma, "1,5", true, 1.5},
        {"comma", comma, "1.5", false, kUntouched},
        {"both", both, "1,5", true, 1.5},
        {"both", both, "1.5", true, 1.5},
        {"both", both, "1,5.2", false, kUntouched},
        {"leading", leading, "45.1234x", true, 45.1234},
        {"leading", leading, "abc", false, 0.0},
        {"leading", leading, "", false, 0.0},
        {"leading", leading, "1e400", true, DBL_MAX},
        {"short4", short4, "1.25", true, 1.25},
        {"short4", short4, "1.255", false, kUntouched},
        {"leading4", leading4, "1.255", true, 1.25},
        {"noRange", noRange, "1e-400", false, kUntouched},
        {"noRange", noRange, "-1e400", false, kUntouched},
        {"noRange", noRange, "1.7976931348623157e308", true, DBL_MAX},
        {"noRange", noRange, "2.5", true, 2.5},
    };
    for (const auto& c : cases) {
        double v = kUntouched;
        EXPECT_EQ(readNumberText(c.text, c.rule, v), c.ok) << c.name << " '" << c.text << "'";
        EXPECT_EQ(v, c.value) << c.name << " '" << c.text << "'";
    }
}

// The program's rules where they part: a GIS cell takes any white space around and refuses
// what the doubles cannot hold; one sign at most everywhere ("+-5" was read as -5 in GIS cells).
TEST(NumberText, ProgramRulesWhereTheyDiffer) {
    struct Case {
        std::string text;
        int data, cell, gis, typed; // 1 read, 0 refused
    } const cases[] = {
        {"12.5", 1, 1, 1, 1},
        {" 12,5\t", 0, 1, 1, 1},
        {"\r\n12.5\v", 0, 0, 1, 0},
        {"1 2.5", 0, 0, 0, 1},
        {"1e-400", 1, 1, 0, 1},
        {"+-5", 0, 0, 0, 0},
        {"+5", 1, 1, 1, 1},
        {std::string(129, '1'), 1, 0, 1, 1},
        {std::string(257, '1'), 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(readNumberText(c.text, kDataFieldNumber, v), c.data == 1) << "data '" << c.text << "'";
        EXPECT_EQ(readNumberText(c.text, kCellTextNumber, v), c.cell == 1) << "cell '" << c.text << "'";
        EXPECT_EQ(readNumberText(c.text, kGisCellNumber, v), c.gis == 1) << "gis '" << c.text << "'";
        EXPECT_EQ(readNumberText(c.text, kTypedStrictNumber, v), c.typed == 1) << "typed '" << c.text << "'";
    }
}

} // namespace
} // namespace dormal
