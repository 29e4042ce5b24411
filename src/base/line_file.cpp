/*
 * Splits file bytes into lines and joins lines back with CR LF, and reads or atomically replaces
 * whole files as lines through fs::ReadFile and fs::WriteFileAtomic.
 */
#include "base/line_file.h"

#include "base/file_system.h"

#include <cstring>

namespace kavio {

Lines SplitLines(std::string_view bytes)
{
    Lines lines;
    size_t start = 0;
    const size_t n = bytes.size();
    // Empty input makes no lines, and a final line end adds no empty line after it: "a\n" gives
    // just "a", "\n\n" two empty lines.
    while (start < n) {
        const char* base = bytes.data() + start;
        size_t len = n - start;
        // memchr for both CR and LF: find the nearer of the two.
        const void* lf = std::memchr(base, '\n', len);
        // CR is searched only before the first LF, so the nearer end wins; in "a\r\nb" the CR ends
        // "a", the LF after it is skipped and "b" is a last line without an end.
        const void* cr = std::memchr(base, '\r', lf ? static_cast<const char*>(lf) - base : len);
        const char* end = cr ? static_cast<const char*>(cr) : lf ? static_cast<const char*>(lf) : nullptr;
        if (!end) {
            lines.emplace_back(base, len);
            break;
        }
        lines.emplace_back(base, end - base);
        start = static_cast<size_t>(end - bytes.data()) + 1;
        if (*end == '\r' && start < n && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

std::string JoinLines(const Lines& lines)
{
    std::string bytes;
    AppendLines(bytes, lines);
    return bytes;
}

void AppendLines(std::string& out, const Lines& lines)
{
    // One reservation covers every line plus its two end bytes.
    size_t total = out.size();
    for (const auto& line : lines)
        total += line.size() + 2;
    out.reserve(total);
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
}

Lines ReadLines(const std::string& path, uint64_t limit)
{
    return SplitLines(fs::ReadFile(path, limit));
}

void WriteLines(const std::string& path, const Lines& lines)
{
    fs::WriteFileAtomic(path, JoinLines(lines));
}

}  // namespace kavio
