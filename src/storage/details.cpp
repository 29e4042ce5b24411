/*
 * Reads and edits "key=value" header lines and the headed file image: a marker, header lines, ':'
 * lines, "[EOH]", then the body. ReadImage reads a whole file, and LoadHeader reads only its
 * header. Kind stays fkMissing until a header is complete, so an image read in part is never
 * written. WriteHeaded puts the parts back together with CRLF line ends.
 */
#include "storage/details.h"

#include "base/codepage.h"
#include "base/file_system.h"
#include "base/file_head.h"

#include <charconv>

namespace kavio {
namespace {

constexpr std::string_view kEndOfHeader = "[EOH]";

}  // namespace

std::string HeaderNotClosedMessage(const std::string& path)
{
    return "ヘッダーの終わり ([EOH]) がないため、ファイルを読み込めません: " + cp932::ToUtf8(path);
}

// Returns the index of the first line whose text before its first '=' equals key, ignoring case;
// lines without '=' are skipped, and -1 means no match.
int FindKey(const Lines& lines, std::string_view key)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t eq = line.find('=');
        if (eq != std::string::npos && cp932::EqualsIgnoreCase(std::string_view(line).substr(0, eq), key))
            return static_cast<int>(i);
    }
    return -1;
}

std::string GetKeyValue(const Lines& lines, std::string_view key)
{
    const int i = FindKey(lines, key);
    if (i < 0)
        return {};
    const std::string& line = lines[static_cast<size_t>(i)];
    // The value is everything after the first '=', so "Title=a=b" gives "a=b".
    return line.substr(line.find('=') + 1);
}

void SetKeyValue(Lines& lines, std::string_view key, const std::string& value)
{
    // An empty value means the key is removed, so a stored key never has an empty value.
    if (value.empty()) {
        // Every entry goes: a later one left behind would be the first entry from now on.
        for (int i = FindKey(lines, key); i >= 0; i = FindKey(lines, key))
            lines.erase(lines.begin() + i);
        return;
    }
    const int i = FindKey(lines, key);
    if (i >= 0) {
        std::string& line = lines[static_cast<size_t>(i)];
        // Only the text after '=' is rewritten, so the key keeps the spelling it was stored with.
        line.replace(line.find('=') + 1, std::string::npos, value);
    } else {
        lines.push_back(std::string(key) + "=" + value);
    }
}

// A leading '+' is dropped before from_chars, which would reject it. Any text that is not wholly
// an int32 gives fallback: "+12" gives 12, while "12x", "" and "3000000000" give fallback.
long ParseInteger(std::string_view text, long fallback)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return fallback;
    return value;
}

void TPBDetailsBase::LoadFromFile(const std::string& path)
{
    FileName = path;
}

void TPBDetailsBase::Save()
{
    // Only a file that already exists under a set name is rewritten.
    if (!FileName.empty() && fs::FileExists(FileName))
        SaveToFile(FileName);
}

void TPBDetailsBase::ReadHeader(Lines& lines)
{
    size_t end = 0;
    // Header lines are moved out of `lines` and then erased together with "[EOH]", which leaves
    // only the body behind.
    while (end < lines.size() && lines[end] != kEndOfHeader)
        ++end;
    for (size_t i = 0; i < end; ++i) {
        std::string& line = lines[i];
        if (!line.empty() && line[0] == ':')
            ColonLines.push_back(line.substr(1));
        else
            Header.push_back(std::move(line));
    }
    // With no terminator, everything is dropped before the throw, so no header text is taken for
    // body.
    if (end == lines.size()) {
        lines.clear();
        throw EFileFormatError(HeaderNotClosedMessage(FileName));
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(end) + 1);
}

void TPBDetailsBase::Clear()
{
    Header.clear();
    Body.clear();
    ColonLines.clear();
}

bool TPBDetailsBase::ReadHeaderLines(TFileHead& file)
{
    std::string line;
    // A file that does not start with the marker counts as plain, with no header lines.
    if (!file.StartsWith(Marker())) {
        Kind = fkPlain;
        return true;
    }
    while (file.NextLine(line)) {
        if (line == kEndOfHeader) {
            Kind = fkHeaded;
            return true;
        }
        // ':' lines are kept apart without their ':' so that WriteHeaded can put them back after
        // the header.
        if (!line.empty() && line[0] == ':')
            ColonLines.push_back(line.substr(1));
        else
            Header.push_back(std::move(line));
    }
    // The file ended, or the header ran past any real header's size, without "[EOH]".
    return false;
}

void TPBDetailsBase::ReadImage(const std::string& path)
{
    Clear();
    // Until the file has been read completely the image must not be writable.
    Kind = fkMissing;
    FileName = path;
    if (path.empty())
        return;
    TFileHead file(path, kMaxHeaderBytes, MaxFileSize());
    if (file.Missing())
        return;
    // The image is emptied again, so it stays unwritable before the error is thrown.
    if (!ReadHeaderLines(file)) {
        Clear();
        Kind = fkMissing;
        throw EFileFormatError(HeaderNotClosedMessage(path));
    }
    Body = SplitLines(file.Rest());
}

// Unlike ReadImage, a header without "[EOH]" gives false instead of an error, and the lines read
// so far stay in Header. The identity is taken before the header is read, so a plain file has one
// as well.
bool TPBDetailsBase::LoadHeader(const std::string& path, std::string* identity)
{
    Clear();
    Kind = fkMissing;
    FileName = path;
    if (identity)
        identity->clear();
    if (path.empty())
        return true;
    TFileHead file(path, kMaxHeaderBytes, MaxFileSize());
    if (file.Missing())
        return true;
    if (identity)
        *identity = file.Identity();
    if (ReadHeaderLines(file))
        return true;
    Kind = fkMissing;
    return false;
}

void TPBDetailsBase::WriteHeaded(const std::string& path, const Lines& header, const Lines& body,
                                 bool onlyIfChanged) const
{
    std::string bytes;
    AppendLines(bytes, header);
    // The ':' lines come from this object rather than from `header`, so they follow the header the
    // caller passes in.
    for (const std::string& colon : ColonLines) {
        bytes += ':';
        bytes += colon;
        bytes += "\r\n";
    }
    bytes += kEndOfHeader;
    bytes += "\r\n";
    AppendLines(bytes, body);
    // With onlyIfChanged, identical bytes leave the file as it is.
    if (onlyIfChanged)
        fs::WriteFileAtomicIfChanged(path, bytes);
    else
        fs::WriteFileAtomic(path, bytes);
}

}  // namespace kavio
