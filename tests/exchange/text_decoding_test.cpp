#include "exchange/text_decoding.h"

#include "base/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kavio;

// Catches a text taken in the wrong encoding, a byte-order mark left in the text, line ends left
// as CR, and bytes no encoding defines dropped or passed over without being counted.
TEST(TextDecoding, EncodingIsToldFromTheContent)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        TTextEncoding encoding;
        size_t undefined;
    };
    const Case cases[] = {
        {"ASCII, CR LF and a lone CR", "a\r\nb\rc", "a\nb\nc", TTextEncoding::Utf8, 0},
        {"UTF-8 with Japanese, accents and an emoji", "日本語 Café 😀\n", "日本語 Café 😀\n", TTextEncoding::Utf8, 0},
        {"UTF-8 after a byte-order mark", "\xEF\xBB\xBFHé\r\n", "Hé\n", TTextEncoding::Utf8Bom, 0},
        {"Shift_JIS", "日本語のメモ\r\n表示"_sj, "日本語のメモ\n表示", TTextEncoding::Cp932, 0},
        // "ソ" is 83 5C: the second byte is "\" in ASCII, and still part of the character.
        {"Shift_JIS with a second byte 5C", "ソース\r\n"_sj, "ソース\n", TTextEncoding::Cp932, 0},
        {"Shift_JIS with a byte it does not define", "abc\x80" "def", "abc\xEF\x9E\x80" "def",
         TTextEncoding::Cp932, 1},
        {"UTF-8 mark, then a broken byte", "\xEF\xBB\xBF" "a\xFF" "b", "a\xEF\xBF\xBD" "b", TTextEncoding::Utf8Bom, 1},
        {"UTF-16 LE with a surrogate pair", std::string("\xFF\xFE" "A\0\x3D\xD8\x00\xDE\r\0\n\0", 10), "A😀\n",
         TTextEncoding::Utf16Le, 0},
        {"UTF-16 BE", std::string("\xFE\xFF\0A\x30\x42", 6), "Aあ", TTextEncoding::Utf16Be, 0},
        {"UTF-16 LE with a lone surrogate and an odd byte", std::string("\xFF\xFE\x3D\xD8" "A\0" "x", 7),
         "\xEF\xBF\xBD" "A\xEF\xBF\xBD", TTextEncoding::Utf16Le, 3},
        {"empty", "", "", TTextEncoding::Utf8, 0},
    };
    for (const Case& c : cases) {
        const TDecodedText decoded = DecodeText(c.bytes);
        EXPECT_FALSE(decoded.Binary) << c.what;
        EXPECT_EQ(decoded.Text, c.text) << c.what;
        EXPECT_EQ(decoded.Encoding, c.encoding) << c.what;
        EXPECT_EQ(decoded.UndefinedBytes, c.undefined) << c.what;
    }
}

// Catches binary files (images, archives) read in as pages of garbage.
TEST(TextDecoding, ANulByteIsNoText)
{
    EXPECT_TRUE(DecodeText(std::string("PK\3\4\0\0", 6)).Binary);
    EXPECT_TRUE(DecodeText(std::string("\xFF\xFE" "a\0\0\0", 6)).Binary);
    EXPECT_FALSE(DecodeText("\xFF\xFE").Binary);
}

// Catches a validator that lets through what is no UTF-8: overlong forms, surrogates, code
// points above U+10FFFF, cut sequences.
TEST(TextDecoding, Utf8IsCheckedStrictly)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},           {"plain", true},      {"あ😀é", true},      {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false}, {"\xE3\x81", false},
        {"\x80", false},      {"\xF0\x9F\x98", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextDecoding, NamesAreOrderedAsAPersonCounts)
{
    std::vector<std::string> names{"note 10", "note 2", "a", "note 02", "Note", "note 1", "note"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    EXPECT_EQ(names, (std::vector<std::string>{"Note", "a", "note", "note 1", "note 02", "note 2", "note 10"}));
}

TEST(TextDecoding, OneLineFoldsBlanksAndLineBreaks)
{
    EXPECT_EQ(OneLine(" a\n\tb  c \r\n"), "a b c");
    EXPECT_EQ(OneLine("\n \n"), "");
    EXPECT_EQ(OneLine("日本\u3000語"), "日本\u3000語");  // a full-width blank is part of the title
}
