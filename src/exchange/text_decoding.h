#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the bytes of a file brought in from elsewhere become text: the encoding is told from the
// content, line ends become LF.
namespace kavio {

enum class TTextEncoding {
    Utf8,     // valid UTF-8 without a byte-order mark (plain ASCII included)
    Utf8Bom,  // UTF-8 after the mark EF BB BF
    Utf16Le,  // after the mark FF FE
    Utf16Be,  // after the mark FE FF
    Cp932,    // anything else
};

struct TDecodedText {
    std::string Text;  // UTF-8 without the byte-order mark, every line ended by LF
    TTextEncoding Encoding = TTextEncoding::Utf8;
    // A NUL byte (or NUL character): a binary file, not text. Text is left empty then.
    bool Binary = false;
    // Bytes that are no character of the encoding taken: in Cp932 each becomes its code page
    // placeholder (cp932::IsPlaceholder), in UTF-16 a broken surrogate becomes U+FFFD.
    size_t UndefinedBytes = 0;
};

// Without a byte-order mark, valid UTF-8 is taken as UTF-8 and anything else as CP932: the two
// rarely agree on text that is not plain ASCII.
TDecodedText DecodeText(std::string_view bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// CR LF and a lone CR become LF.
std::string NormaliseLineEnds(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);

// A title made of one line of text: line breaks and tabs become blanks, runs of blanks one, and
// blanks at both ends go.
std::string OneLine(std::string_view text);

// Names ordered as a person counts: "2" before "10", otherwise by bytes.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace kavio
