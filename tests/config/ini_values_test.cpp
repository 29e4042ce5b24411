#include "config/ini_values.h"

#include <gtest/gtest.h>

using namespace kavio;

// Catches style names read with the wrong bit, in the wrong case or order, or written in an
// order other programs would not read.
TEST(IniValues, StyleSets)
{
    struct Case {
        std::string text;
        int bits;
        std::string written;
    };
    const Case cases[] = {
        {"[]", 0, "[]"},
        {"[fsBold,fsItalic]", 3, "[fsBold,fsItalic]"},
        {"[ fsstrikeout , FSBOLD ]", 9, "[fsBold,fsStrikeOut]"},
        {"[fsBold,fsShadow]", 1, "[fsBold]"},  // an unknown name is ignored
        {"bold", 0, "[]"},
        {"", 0, "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StyleBits(StringToStyles(c.text)), c.bits) << c.text;
        EXPECT_EQ(StylesToString(StylesOfBits(c.bits)), c.written) << c.text;
    }
}
