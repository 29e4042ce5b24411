#include "api/api_protocol.h"

#include "base/split_token.h"
#include "base/wildcard.h"

#include <string.h>  // memrchr

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace kavio {

std::string ApiGreetingLine()
{
    return "Hello. This is \"" + std::string(kApiProductName) + "\" server...";
}

std::string ApiGoodbyeLine()
{
    return "Bye bye at \"" + std::string(kApiProductName) + "\". " + std::string(kApiMakerAddress);
}

bool AdmitClient(const std::string& address, const ApiAccess& access)
{
    if (address == "127.0.0.1")
        return true;
    if (!access.AcceptOther)
        return false;
    return WildcardMatch(address, access.LeaveIPAddress, WildcardCase::Sensitive);
}

// Both conversions run over pages of tens of megabytes: they work in the string they are given,
// which the caller usually hands over, so that no second page-sized buffer is needed, and they
// move the runs between line breaks whole.
std::string ToWireText(std::string text)
{
    // Shrinks: a CR LF becomes its CR, a lone LF becomes CR.
    size_t out = 0;
    for (size_t from = 0; from < text.size();) {
        const size_t lf = text.find('\n', from);
        const size_t runEnd = lf == std::string::npos ? text.size() : lf;
        const bool afterCr = lf != std::string::npos && lf > 0 && text[lf - 1] == '\r';
        if (out != from)
            std::memmove(text.data() + out, text.data() + from, runEnd - from);
        out += runEnd - from;
        if (lf == std::string::npos)
            break;
        if (!afterCr)
            text[out++] = '\r';  // after a CR, the CR stands for both
        from = lf + 1;
    }
    text.resize(out);
    return text;
}

std::string WireTextOfLines(const std::vector<std::string>& lines)
{
    size_t size = lines.size() + 2;
    for (const std::string& line : lines)
        size += line.size();
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line holds no LF: each CR LF between the lines becomes its CR.
        if (i > 0)
            text += '\r';
        text += lines[i];
    }
    return text;
}

std::string FromWireText(std::string text)
{
    // Grows: every CR takes a LF after it, so the runs move back from the end.
    const size_t breaks = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    if (breaks == 0)
        return text;
    size_t from = text.size();
    size_t out = from + breaks;
    text.resize(out);
    while (from > 0) {
        const void* cr = ::memrchr(text.data(), '\r', from);
        const size_t runStart = cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) + 1 : 0;
        const size_t run = from - runStart;
        out -= run;
        std::memmove(text.data() + out, text.data() + runStart, run);
        from = runStart;
        if (!cr)
            break;
        text[--out] = '\n';
        text[--out] = '\r';
        --from;
    }
    return text;
}

ApiRequest ParseRequestLine(std::string line)
{
    ApiRequest request;
    request.name = SplitToken(line, ' ');
    request.argument = std::move(line);
    return request;
}

long ReadApiInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    text.remove_prefix(i);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return 0;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<long>(value);
}

}  // namespace kavio
