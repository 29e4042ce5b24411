/*
 * Turns the bytes of imported files into UTF-8 text with LF line ends. DecodeText picks the
 * encoding from a byte-order mark, then from whether the bytes are strict UTF-8, falling back to
 * CP932, and counts the bytes it could not map. Utf8SequenceAt is the one validator behind both
 * IsValidUtf8 and the marked UTF-8 path. AppendUtf8 encodes code points for the UTF-16 and
 * replacement paths, and each path that yields text ends in NormaliseLineEnds. OneLine and
 * NaturalLess are the title and name helpers the import code shares.
 */
#include "exchange/text_decoding.h"

#include "base/codepage.h"

namespace kavio {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceAt(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    size_t length;
    char32_t cp;
    // Lead bytes C0, C1 and F5..FF fall to the final else: C0 and C1 could only start overlong
    // two-byte forms, and F5 and above only code points past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, which also keeps byte() inside the
    // view.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong three- and four-byte forms and surrogates show only after decoding: E0 80 80 gives
    // 0, under 0x800, and ED A0 80 gives U+D800; both return 0.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

TDecodedText DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    TDecodedText decoded;
    decoded.Encoding = bigEndian ? TTextEncoding::Utf16Be : TTextEncoding::Utf16Le;
    std::string text;
    text.reserve(bytes.size());
    const auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // Starts at 2 to pass over the byte-order mark that chose this function.
    size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        // A NUL unit marks the file binary and returns with Text still empty, whatever was decoded
        // before it.
        if (c == 0) {
            decoded.Binary = true;
            return decoded;
        }
        // The bound makes sure both bytes of the next unit exist before it is read as a low
        // surrogate; D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A surrogate reaching here is unpaired; it becomes U+FFFD and counts as its two bytes.
        if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
            decoded.UndefinedBytes += 2;
        }
        AppendUtf8(text, c);
    }
    if (i < bytes.size()) {  // an odd last byte
        AppendUtf8(text, 0xFFFD);
        ++decoded.UndefinedBytes;
    }
    decoded.Text = NormaliseLineEnds(text);
    return decoded;
}

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // No range check: callers pass at most U+10FFFF, which fits the four-byte form.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string NormaliseLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        // Each CR gives one LF and swallows a directly following LF, so "a\r\r\nb" becomes
        // "a\n\nb".
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

TDecodedText DecodeText(std::string_view bytes)
{
    // The UTF-16 marks are tested before the NUL check because UTF-16 text of ASCII characters is
    // full of zero bytes.
    if (bytes.starts_with("\xFF\xFE"))
        return DecodeUtf16(bytes, false);
    if (bytes.starts_with("\xFE\xFF"))
        return DecodeUtf16(bytes, true);
    TDecodedText decoded;
    // On every other path any NUL byte marks the data binary, with Text left empty.
    if (bytes.find('\0') != std::string_view::npos) {
        decoded.Binary = true;
        return decoded;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        decoded.Encoding = TTextEncoding::Utf8Bom;
        // A mark promises UTF-8; a broken sequence after it is counted, not read as CP932.
        std::string text;
        text.reserve(bytes.size());
        for (size_t i = 0; i < bytes.size();) {
            const size_t length = Utf8SequenceAt(bytes, i);
            // Each invalid byte becomes its own U+FFFD and is counted once, and reading resumes at
            // the very next byte.
            if (length == 0) {
                AppendUtf8(text, 0xFFFD);
                ++decoded.UndefinedBytes;
                ++i;
                continue;
            }
            text.append(bytes.substr(i, length));
            i += length;
        }
        decoded.Text = NormaliseLineEnds(text);
        return decoded;
    }
    if (IsValidUtf8(bytes)) {
        decoded.Encoding = TTextEncoding::Utf8;
        decoded.Text = NormaliseLineEnds(bytes);
        return decoded;
    }
    decoded.Encoding = TTextEncoding::Cp932;
    decoded.Text = NormaliseLineEnds(cp932::ToUtf8(bytes));
    // Each placeholder is U+F780..U+F7FF, three bytes EF 9E 80..EF 9F BF in UTF-8.
    for (size_t i = 0; i + 2 < decoded.Text.size(); ++i) {
        // Only EF can start a placeholder's three bytes, and EF is never a continuation byte; EF
        // 9E 80 rebuilds as 0xF000 | 0x780 | 0 = U+F780, which cp932::IsPlaceholder then judges.
        if (decoded.Text[i] != '\xEF')
            continue;
        const auto b1 = static_cast<unsigned char>(decoded.Text[i + 1]);
        const auto b2 = static_cast<unsigned char>(decoded.Text[i + 2]);
        const char32_t c = 0xF000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        if (cp932::IsPlaceholder(c))
            ++decoded.UndefinedBytes;
    }
    return decoded;
}

std::string OneLine(std::string_view text)
{
    std::string out;
    // blank is set only once something was written, so leading blanks are dropped, and a blank is
    // written only before the next non-blank character, so trailing ones never are: "  a \t b "
    // gives "a b".
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

bool NaturalLess(std::string_view a, std::string_view b)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // A run of digits in each name is compared as a number: "file2" comes before "file10"
        // because the stripped lengths 1 and 2 differ.
        if (digit(a[i]) && digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie]))
                ++ie;
            while (je < b.size() && digit(b[je]))
                ++je;
            // Compare the numbers without their leading zeros: first by length, then digit by digit.
            size_t is = i, js = j;
            // The is + 1 < ie bound keeps the last digit, so "000" compares as "0".
            while (is + 1 < ie && a[is] == '0')
                ++is;
            while (js + 1 < je && b[js] == '0')
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js;
            const int order = a.substr(is, ie - is).compare(b.substr(js, je - js));
            if (order != 0)
                return order < 0;
            i = ie;
            j = je;
            continue;
        }
        // Other bytes compare as unsigned, so non-ASCII UTF-8 sorts after every ASCII character.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i >= a.size();  // the one that ended first
    // Equal as numbers ("07" and "7"): the bytes decide, so the order is total.
    return a < b;
}

}  // namespace kavio
