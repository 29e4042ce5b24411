#include "base/codepage.h"
#include "base/error.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace kavio;

TEST(CodePage, RoundTripsJapaneseText)
{
    // "保留" and "済" as the page file stores them, and the two characters whose second byte
    // is "\" and "|".
    const std::string bytes = "\x95\xDB\x97\xAF \x8D\xCF \x83\x5C\x83\x7C abc~\\";
    const std::string utf8 = cp932::ToUtf8(bytes);
    EXPECT_EQ(utf8, "保留 済 ソポ abc~\\");
    cp932::EncodeResult back = cp932::FromUtf8(utf8);
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(back.bytes, bytes);
    EXPECT_EQ("名称未設定"_sj, "\x96\xBC\x8F\xCC\x96\xA2\x90\xDD\x92\xE8");
}

// Catches undefined bytes that a later save would turn into "?": each decodes to a placeholder
// of its own and encodes back to the same byte, without disturbing its neighbours.
TEST(CodePage, UndefinedBytesSurviveARoundTrip)
{
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    // 0x80, 0xA0 and 0xFD..0xFF are undefined single bytes; 0x81 before a space is a broken
    // pair; a lead byte at the very end is cut off; a NUL is a character like any other.
    const Case cases[] = {
        {"a\xFF" "b", "a\uF7FF" "b"},
        {"\xFD\xFE\xFF", "\uF7FD\uF7FE\uF7FF"},
        {"\x81 x", "\uF781 x"},
        {"ab\x82", "ab\uF782"},
        {"x\x81", "x\uF781"},
        {"\x80\xA0\x95\xDB", "\uF780\uF7A0保"},
        {std::string("a\0\x81", 3), std::string("a\0\uF781", 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::ToUtf8(c.bytes), c.utf8);
        const cp932::EncodeResult back = cp932::FromUtf8(c.utf8);
        EXPECT_TRUE(back.ok());
        EXPECT_EQ(back.bytes, c.bytes);
    }
    EXPECT_FALSE(cp932::IsValid("ab\x82"));
    EXPECT_TRUE(cp932::IsValid("\x82\xA0"));
}

// Catches a character decoded differently from iconv by the table that learns each character
// once (a wrong entry would turn a character into another in every text that holds it): every
// single byte and every pair, alone and between other characters, decode as iconv decodes them
// alone, and what iconv refuses round-trips through its placeholders.
TEST(CodePage, EveryCharacterDecodesAsIconvDecodesIt)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    auto iconvAlone = [cd](const std::string& bytes, std::string& utf8) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* in = const_cast<char*>(bytes.data());
        size_t left = bytes.size();
        char* out = buffer;
        size_t room = sizeof buffer;
        if (iconv(cd, &in, &left, &out, &room) == static_cast<size_t>(-1) || left != 0)
            return false;
        utf8.assign(buffer, out);
        return true;
    };
    int decoded = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = -1; trail <= 0xFF; ++trail) {
            std::string bytes(1, static_cast<char>(lead));
            if (trail >= 0)
                bytes += static_cast<char>(trail);
            std::string expected;
            const std::string utf8 = cp932::ToUtf8(bytes);
            if (iconvAlone(bytes, expected)) {
                ++decoded;
                ASSERT_EQ(utf8, expected) << std::hex << lead << " " << trail;
                // Among other text: ASCII before, a double-byte character after.
                ASSERT_EQ(cp932::ToUtf8("a" + bytes + "\x95\xDB"), "a" + expected + "保") << std::hex << lead << " " << trail;
            } else {
                const cp932::EncodeResult back = cp932::FromUtf8(utf8);
                ASSERT_TRUE(back.ok()) << std::hex << lead << " " << trail;
                ASSERT_EQ(back.bytes, bytes) << std::hex << lead << " " << trail;
            }
        }
    }
    iconv_close(cd);
    EXPECT_GT(decoded, 7000);  // the code page's characters were all looked at
}

TEST(CodePage, EncodingReportsWhatDoesNotFit)
{
    cp932::EncodeResult r = cp932::FromUtf8("a😀b€c");
    EXPECT_EQ(r.bytes, "a?b?c");
    ASSERT_EQ(r.unencodable.size(), 2u);
    EXPECT_EQ(r.unencodable[0], U'😀');
    EXPECT_EQ(r.unencodable[1], U'€');
    EXPECT_THROW(cp932::FromUtf8Strict("😀"), EKavioError);
    // Invalid UTF-8 is reported as well, never passed through.
    EXPECT_FALSE(cp932::FromUtf8("a\xC3").ok());
}

// Catches characters lost without a word: the system's encoder skips the tag characters
// U+E0000..U+E007F (as in the flag of England) as if they were not there.
TEST(CodePage, TagCharactersAreReportedNotDropped)
{
    cp932::EncodeResult r = cp932::FromUtf8("a\U000E0067\U000E007Fあ\U000E0001");
    EXPECT_EQ(r.bytes, "a??\x82\xA0?");
    EXPECT_EQ(r.unencodable, (std::vector<char32_t>{0xE0067, 0xE007F, 0xE0001}));
    // The first of the neighbours that are no tag characters encodes as before.
    EXPECT_EQ(cp932::FromUtf8("\U000E0080").bytes, "?");
}

TEST(CodePage, LeadBytes)
{
    for (int c = 0; c < 256; ++c) {
        bool expected = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(cp932::IsLeadByte(static_cast<unsigned char>(c)), expected) << c;
    }
}
