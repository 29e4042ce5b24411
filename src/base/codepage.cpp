#include "base/codepage.h"

#include "base/error.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace kavio::cp932 {
namespace {

bool IsAscii(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// One converter per direction and thread; iconv_open is far too slow to call per string.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw EKavioError(std::string("文字コード変換を準備できません: ") + from + " → " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at an invalid or unconvertible sequence,
    // leaving `in`/`left` at it.
    bool Run(const char*& in, size_t& left, std::string& out)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t rc = iconv(m_cd, const_cast<char**>(&in), &left, &dst, &room);
            out.append(buffer, dst - buffer);
            if (rc != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            return false;  // EILSEQ or EINVAL (truncated sequence at the end)
        }
        return true;
    }

private:
    iconv_t m_cd;
};

Converter& Decoder()
{
    thread_local Converter decoder("UTF-8", "CP932");
    return decoder;
}

Converter& Encoder()
{
    thread_local Converter encoder("CP932", "UTF-8");
    return encoder;
}

// Length of the UTF-8 sequence at in[0] and its code point; an invalid byte counts as one
// byte of U+FFFD.
size_t DecodeUtf8(const char* in, size_t left, char32_t& cp)
{
    auto c = static_cast<unsigned char>(in[0]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || len > left) {
        cp = 0xFFFD;
        return 1;
    }
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < len; ++i) {
        auto t = static_cast<unsigned char>(in[i]);
        if ((t & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    return len;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// glibc's encoders skip the tag characters U+E0000..U+E007F (F3 A0 80 80 .. F3 A0 81 BF) without
// an error, as if they were not there. The offset of the next one in [in, in + left), or left.
size_t FindTagCharacter(const char* in, size_t left)
{
    for (size_t at = 0; at + 4 <= left;) {
        const void* found = std::memchr(in + at, '\xF3', left - at);
        if (!found)
            break;
        at = static_cast<size_t>(static_cast<const char*>(found) - in);
        if (at + 4 <= left && in[at + 1] == '\xA0' && (in[at + 2] == '\x80' || in[at + 2] == '\x81') &&
            (static_cast<unsigned char>(in[at + 3]) & 0xC0) == 0x80)
            return at;
        ++at;
    }
    return left;
}

}  // namespace

namespace {

// What each character of the code page decodes to, learnt from iconv the first time it is met,
// so that a large text is decoded at the speed of a table lookup: a megabyte of memo text holds
// a few thousand different characters. Indexed by lead byte << 8 | trail byte for a double-byte
// character, by the byte for a single one. An entry holds the UTF-8 bytes and their count in
// its top byte; 0 is "not met yet", kUndecodable what iconv does not decode on its own (the
// caller then decodes the whole text the slow way, placeholders and all). Entries are written
// from several threads at once only with the same value.
constexpr uint32_t kUndecodable = 0xFFFFFFFFu;
std::atomic<uint32_t> g_decoded[65536];

bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

uint32_t DecodedEntry(const char* character, size_t size, size_t key)
{
    uint32_t entry = g_decoded[key].load(std::memory_order_relaxed);
    if (entry != 0)
        return entry;
    std::string utf8;
    const char* in = character;
    size_t left = size;
    entry = kUndecodable;
    if (Decoder().Run(in, left, utf8) && left == 0 && !utf8.empty() && utf8.size() <= 3) {
        entry = static_cast<uint32_t>(utf8.size()) << 24;
        for (size_t i = 0; i < utf8.size(); ++i)
            entry |= static_cast<uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * i);
    }
    g_decoded[key].store(entry, std::memory_order_relaxed);
    return entry;
}

// The text decoded through the table; false at a byte or pair iconv does not decode on its own.
bool DecodeByTable(std::string_view bytes, std::string& out)
{
    const size_t size = bytes.size();
    for (size_t i = 0; i < size;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            size_t end = i + 1;
            while (end < size && static_cast<unsigned char>(bytes[end]) < 0x80)
                ++end;
            out.append(bytes.data() + i, end - i);
            i = end;
            continue;
        }
        const bool pair = IsLeadByte(c);
        if (pair && i + 1 >= size)
            return false;
        const size_t key = pair ? (size_t(c) << 8) | static_cast<unsigned char>(bytes[i + 1]) : c;
        const uint32_t entry = DecodedEntry(bytes.data() + i, pair ? 2 : 1, key);
        if (entry == kUndecodable)
            return false;
        const char utf8[3] = {static_cast<char>(entry & 0xFF), static_cast<char>((entry >> 8) & 0xFF),
                              static_cast<char>((entry >> 16) & 0xFF)};
        out.append(utf8, entry >> 24);
        i += pair ? 2 : 1;
    }
    return true;
}

}  // namespace

std::string ToUtf8(std::string_view bytes)
{
    if (IsAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    if (DecodeByTable(bytes, out))
        return out;
    out.clear();
    out.reserve(bytes.size() * 3 / 2);
    const char* in = bytes.data();
    size_t left = bytes.size();
    while (!Decoder().Run(in, left, out)) {
        // One undefined byte; what follows is decoded on its own.
        AppendUtf8(out, kPlaceholderBase + static_cast<unsigned char>(*in));
        ++in;
        --left;
    }
    return out;
}

EncodeResult FromUtf8(std::string_view utf8)
{
    EncodeResult result;
    if (IsAscii(utf8)) {
        result.bytes = std::string(utf8);
        return result;
    }
    result.bytes.reserve(utf8.size());
    const char* in = utf8.data();
    size_t left = utf8.size();
    while (left > 0) {
        // The text up to the next tag character goes through the encoder; the tag character,
        // which the code page cannot hold either, is reported like any other.
        const size_t run = FindTagCharacter(in, left);
        const char* runIn = in;
        size_t runLeft = run;
        while (!Encoder().Run(runIn, runLeft, result.bytes)) {
            char32_t cp = 0;
            size_t len = DecodeUtf8(runIn, runLeft, cp);
            if (IsPlaceholder(cp)) {
                result.bytes += static_cast<char>(cp - kPlaceholderBase);
            } else {
                result.unencodable.push_back(cp);
                result.bytes += '?';
            }
            runIn += len;
            runLeft -= len;
        }
        in += run;
        left -= run;
        if (left == 0)
            break;
        char32_t tag = 0;
        const size_t len = DecodeUtf8(in, left, tag);
        result.unencodable.push_back(tag);
        result.bytes += '?';
        in += len;
        left -= len;
    }
    return result;
}

std::string FromUtf8Strict(std::string_view utf8)
{
    EncodeResult result = FromUtf8(utf8);
    if (!result.ok()) {
        std::string ch;
        AppendUtf8(ch, result.unencodable.front());
        throw EKavioError("文字「" + ch + "」はシフトJISで保存できません。");
    }
    return std::move(result.bytes);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < a.size();) {
        const size_t len = CharLength(a, i);
        if (len == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
        } else if (upper(a[i]) != upper(b[i])) {
            return false;
        }
        i += len;
    }
    return true;
}

bool IsValid(std::string_view bytes)
{
    if (IsAscii(bytes))
        return true;
    std::string out;
    const char* in = bytes.data();
    size_t left = bytes.size();
    return Decoder().Run(in, left, out);
}

}  // namespace kavio::cp932

namespace kavio {

std::string operator""_sj(const char* text, size_t length)
{
    return cp932::FromUtf8Strict(std::string_view(text, length));
}

}  // namespace kavio
