// The code page codec on arbitrary bytes, both ways.
// - Bytes to UTF-8 never fails and gives valid UTF-8; every byte the code page does not define
//   becomes its placeholder U+F700 + byte, and IsValid is true exactly when there is none.
// - Back to bytes gives the bytes read, byte for byte, except where the code page has two codes
//   for one character (the NEC and IBM extension rows): there the character's one code is
//   written, which reads as the same character. (Where a placeholder's lead byte stands
//   before such a character, it may pair with the new code's first byte: that is left as is.)
// - Arbitrary (also invalid) UTF-8 to bytes: every character comes out as its code or as "?"
//   listed as unencodable, and whatever was encoded reads back as the text it came from.
#include "fuzz_support.h"

#include "base/codepage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <string_view>
#include <vector>

using namespace kavio;

namespace {

// Decodes UTF-8 strictly (shortest forms, no surrogates, at most U+10FFFF); false when invalid.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& out)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len;
        char32_t cp;
        if (c < 0x80) {
            len = 1, cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > text.size())
            return false;
        for (size_t k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

size_t Utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The bytes decoded and encoded again: equal to `bytes` but for double-byte characters that
// were written with the character's other code; each such pair reads as the same character.
void CheckBytesRoundTrip(std::string_view bytes)
{
    const std::string utf8 = cp932::ToUtf8(bytes);
    std::vector<char32_t> chars;
    KAVIO_FUZZ_CHECK(DecodeUtf8(utf8, chars));

    bool placeholders = false;
    for (char32_t c : chars)
        placeholders = placeholders || cp932::IsPlaceholder(c);
    KAVIO_FUZZ_CHECK(cp932::IsValid(bytes) == !placeholders);

    const cp932::EncodeResult back = cp932::FromUtf8(utf8);
    KAVIO_FUZZ_CHECK(back.ok());
    KAVIO_FUZZ_CHECK(back.bytes.size() == bytes.size());
    // Where a character took its other code, the text is compared character by character, not
    // whole: a placeholder's lead byte before it may pair with that code's first byte.
    // Character by character, as the decoder took them: a placeholder stands for one byte, any
    // other character for the bytes its code takes.
    size_t at = 0;
    size_t from = 0;
    for (char32_t c : chars) {
        const std::string_view text = std::string_view(utf8).substr(from, Utf8Length(c));
        from += text.size();
        if (cp932::IsPlaceholder(c)) {
            KAVIO_FUZZ_CHECK(static_cast<unsigned char>(bytes[at]) == c - cp932::kPlaceholderBase);
            KAVIO_FUZZ_CHECK(back.bytes[at] == bytes[at]);
            ++at;
            continue;
        }
        const size_t len = cp932::FromUtf8(text).bytes.size();
        KAVIO_FUZZ_CHECK(len == 1 || len == 2);
        const std::string_view read = bytes.substr(at, len);
        const std::string_view written = std::string_view(back.bytes).substr(at, len);
        if (read != written) {
            // Only a double-byte character, and only into the code the character is written as.
            KAVIO_FUZZ_CHECK(len == 2 && cp932::IsValid(read));
            KAVIO_FUZZ_CHECK(cp932::ToUtf8(read) == cp932::ToUtf8(written));
            KAVIO_FUZZ_CHECK(cp932::FromUtf8(cp932::ToUtf8(written)).bytes == written);
        }
        at += len;
    }
    KAVIO_FUZZ_CHECK(at == bytes.size());
}

// Arbitrary UTF-8 to bytes. Invalid UTF-8 is reported as unencodable. Valid text is encoded
// character by character: a placeholder as its byte; any other character as a code that reads
// back as one character and is written as itself again (the code page's own character for a few
// compatibility characters such as U+2225), or as "?" listed as unencodable, in order.
void CheckTextRoundTrip(std::string_view utf8)
{
    const cp932::EncodeResult encoded = cp932::FromUtf8(utf8);
    std::vector<char32_t> chars;
    if (!DecodeUtf8(utf8, chars)) {
        KAVIO_FUZZ_CHECK(!encoded.ok());
        return;
    }
    std::string joined;
    std::vector<char32_t> unencodable;
    for (size_t i = 0, pos = 0; i < chars.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[pos]);
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const cp932::EncodeResult one = cp932::FromUtf8(utf8.substr(pos, len));
        pos += len;
        joined += one.bytes;
        if (cp932::IsPlaceholder(chars[i])) {
            KAVIO_FUZZ_CHECK(one.ok() && one.bytes == std::string(1, char(chars[i] - cp932::kPlaceholderBase)));
            continue;
        }
        if (!one.ok()) {
            KAVIO_FUZZ_CHECK(one.bytes == "?" && one.unencodable.size() == 1 && one.unencodable[0] == chars[i]);
            unencodable.push_back(chars[i]);
            continue;
        }
        KAVIO_FUZZ_CHECK(!one.bytes.empty() && one.bytes.size() <= 2);
        std::vector<char32_t> back;
        KAVIO_FUZZ_CHECK(DecodeUtf8(cp932::ToUtf8(one.bytes), back));
        KAVIO_FUZZ_CHECK(back.size() == 1 && !cp932::IsPlaceholder(back[0]));
        KAVIO_FUZZ_CHECK(back[0] == chars[i] || cp932::FromUtf8(cp932::ToUtf8(one.bytes)).bytes == one.bytes);
    }
    KAVIO_FUZZ_CHECK(joined == encoded.bytes);
    KAVIO_FUZZ_CHECK(unencodable == encoded.unencodable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckBytesRoundTrip(bytes);
    CheckTextRoundTrip(bytes);
    return 0;
}
