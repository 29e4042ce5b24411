#include "config/ini_file.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "config/paths.h"
#include "config/path_macros.h"
#include "config/trusted_folders.h"

#include <utility>

namespace kavio {
namespace {

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    // A trailing byte 0..32 is never the second byte of a double-byte character.
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// "[" first and "]" last, where the "]" is a character of its own.
bool IsSectionLine(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    size_t i = 0;
    while (i + 1 < line.size())
        i += cp932::CharLength(line, i);
    return i == line.size() - 1;
}

// The line that reads back as a section called `name`. "[" name "]" does, except when the name
// ends in a lone lead byte: the "]" would be read as that character's second byte and the line
// would no longer open a section, so everything in the section would join the one before it.
// A blank between them is taken as the second byte instead and trimmed off again on reading.
std::string SectionLine(std::string_view name)
{
    std::string line;
    line.reserve(name.size() + 3);
    line.append(1, '[').append(name).append(1, ']');
    if (IsSectionLine(line))
        return line;
    line.insert(line.size() - 1, 1, ' ');
    return line;
}

std::string_view EntryName(std::string_view line, bool& isEntry)
{
    size_t eq = line.find('=');  // "=" (3D) is never the second byte of a character
    isEntry = eq != std::string_view::npos;
    return isEntry ? line.substr(0, eq) : std::string_view();
}

// An INI line cannot hold a line break: the text from the first one on is not stored, so a
// value never injects lines or sections into the file.
std::string_view OneLine(std::string_view text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

const std::string& EmptyLineMark()
{
    static const std::string mark = "%空行%"_sj;
    return mark;
}

}  // namespace

std::string DefaultIniFile;

namespace {

void CheckConfinement(const std::string& fileName, const std::string& folder)
{
    if (fileName.empty() || folder.empty())
        return;
    TTrustedFolders(folder).Check(fileName);
}

}  // namespace

TMemIniFileEx::TMemIniFileEx() : TMemIniFileEx(DefaultIniFile) {}

TMemIniFileEx::TMemIniFileEx(const TPaths& paths) : TMemIniFileEx(paths.SettingsFile, paths.PersonalDir) {}

TMemIniFileEx::TMemIniFileEx(std::string fileName) : TMemIniFileEx(std::move(fileName), std::string()) {}

TMemIniFileEx::TMemIniFileEx(std::string fileName, std::string confiningFolder)
    : m_fileName(std::move(fileName)), m_confiningFolder(std::move(confiningFolder))
{
    if (m_fileName.empty() || !fs::FileExists(m_fileName))
        return;
    CheckConfinement(m_fileName, m_confiningFolder);
    // Split in place rather than through SplitLines: one string per kept line, no copy of every
    // raw line first. Line ends as everywhere: CR LF, CR or LF.
    const std::string bytes = fs::ReadFile(m_fileName, kMaxIniFileSize);
    IniSection* current = nullptr;
    const size_t n = bytes.size();
    size_t start = 0;
    while (start < n) {
        size_t end = start;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        AddLine(std::string_view(bytes).substr(start, end - start), current);
        start = end + 1;
        if (end < n && bytes[end] == '\r' && start < n && bytes[start] == '\n')
            ++start;
    }
}

void TMemIniFileEx::Load(const Lines& lines)
{
    IniSection* current = nullptr;
    for (const std::string& raw : lines)
        AddLine(raw, current);
}

void TMemIniFileEx::AddLine(std::string_view raw, IniSection*& current)
{
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';')
        return;
    if (IsSectionLine(line)) {
        m_sections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
        current = &m_sections.back();
        return;
    }
    if (!current)
        return;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        current->lines.emplace_back(line);
        return;
    }
    std::string_view name = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (name.size() + value.size() + 1 == line.size()) {
        current->lines.emplace_back(line);
        return;
    }
    std::string entry;
    entry.reserve(name.size() + value.size() + 1);
    entry.append(name).append(1, '=').append(value);
    current->lines.push_back(std::move(entry));
}

Lines TMemIniFileEx::ToLines() const
{
    Lines lines;
    size_t count = 0;
    for (const IniSection& s : m_sections)
        count += s.lines.size() + 2;
    lines.reserve(count);
    for (const IniSection& s : m_sections) {
        lines.push_back(SectionLine(s.name));
        lines.insert(lines.end(), s.lines.begin(), s.lines.end());
        lines.emplace_back();
    }
    return lines;
}

void TMemIniFileEx::UpdateFile() const
{
    CheckConfinement(m_fileName, m_confiningFolder);
    // The bytes JoinLines(ToLines()) would give, without copying every line first.
    size_t total = 0;
    for (const IniSection& s : m_sections) {
        total += s.name.size() + 7;
        for (const std::string& line : s.lines)
            total += line.size() + 2;
    }
    std::string bytes;
    bytes.reserve(total);
    for (const IniSection& s : m_sections) {
        bytes.append(SectionLine(s.name)).append("\r\n");
        for (const std::string& line : s.lines)
            bytes.append(line).append("\r\n");
        bytes.append("\r\n");
    }
    // Never a file that the next start would refuse: an image read just under the cap grows by
    // the window state and the settings written with it. The file stays as it was, readable.
    if (bytes.size() > kMaxIniFileSize)
        throw EKavioError("ファイルが大きすぎるため書き込めません (" + fs::LimitText(kMaxIniFileSize) +
                          "): " + cp932::ToUtf8(m_fileName));
    fs::WriteFileAtomic(m_fileName, bytes);
}

const TMemIniFileEx::IniSection* TMemIniFileEx::Find(std::string_view section) const
{
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
        if (cp932::EqualsIgnoreCase(it->name, section))
            return &*it;
    return nullptr;
}

TMemIniFileEx::IniSection* TMemIniFileEx::Find(std::string_view section)
{
    return const_cast<IniSection*>(std::as_const(*this).Find(section));
}

long TMemIniFileEx::FindEntry(const IniSection& section, std::string_view name)
{
    for (long i = static_cast<long>(section.lines.size()) - 1; i >= 0; --i) {
        bool isEntry;
        std::string_view entryName = EntryName(section.lines[static_cast<size_t>(i)], isEntry);
        if (isEntry && cp932::EqualsIgnoreCase(entryName, name))
            return i;
    }
    return -1;
}

std::optional<std::string_view> TMemIniFileEx::Value(std::string_view section,
                                                     std::string_view name) const
{
    const IniSection* s = Find(section);
    if (!s)
        return std::nullopt;
    long i = FindEntry(*s, name);
    if (i < 0)
        return std::nullopt;
    std::string_view line = s->lines[static_cast<size_t>(i)];
    return line.substr(line.find('=') + 1);
}

std::string TMemIniFileEx::ReadString(std::string_view section, std::string_view name,
                                      const std::string& def) const
{
    auto value = Value(section, name);
    return value ? std::string(*value) : def;
}

namespace {

bool Quoted(std::string_view text)
{
    return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// Bytes 0..32 are single-byte in the code page: never the second byte of a character.
bool HasEdgeBlank(std::string_view text)
{
    return !text.empty() && (static_cast<unsigned char>(text.front()) <= 32 ||
                             static_cast<unsigned char>(text.back()) <= 32);
}

}  // namespace

std::string TMemIniFileEx::ReadQuotedString(std::string_view section, std::string_view name,
                                            const std::string& def) const
{
    auto value = Value(section, name);
    if (!value)
        return def;
    return Quoted(*value) ? std::string(value->substr(1, value->size() - 2)) : std::string(*value);
}

void TMemIniFileEx::WriteQuotedString(std::string_view section, std::string_view name,
                                      std::string_view value)
{
    const std::string_view line = OneLine(value);
    if (HasEdgeBlank(line) || Quoted(line))
        WriteString(section, name, '"' + std::string(line) + '"');
    else
        WriteString(section, name, line);
}

void TMemIniFileEx::WriteString(std::string_view section, std::string_view name,
                                std::string_view value)
{
    IniSection* s = Find(section);
    if (!s) {
        m_sections.push_back({std::string(OneLine(section)), {}});
        s = &m_sections.back();
    }
    name = OneLine(name);
    value = OneLine(value);
    std::string entry;
    entry.reserve(name.size() + value.size() + 1);
    entry.append(name).append(1, '=').append(value);
    long i = FindEntry(*s, name);
    if (i >= 0)
        s->lines[static_cast<size_t>(i)] = std::move(entry);
    else
        s->lines.push_back(std::move(entry));
}

int32_t TMemIniFileEx::ReadInteger(std::string_view section, std::string_view name, int32_t def) const
{
    auto value = Value(section, name);
    return value ? IniIntegerOr(*value, def) : def;
}

void TMemIniFileEx::WriteInteger(std::string_view section, std::string_view name, int32_t value)
{
    WriteString(section, name, IniIntegerText(value));
}

bool TMemIniFileEx::ReadBool(std::string_view section, std::string_view name, bool def) const
{
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TMemIniFileEx::WriteBool(std::string_view section, std::string_view name, bool value)
{
    WriteString(section, name, value ? "1" : "0");
}

bool TMemIniFileEx::ValueExists(std::string_view section, std::string_view name) const
{
    return Value(section, name).has_value();
}

bool TMemIniFileEx::SectionExists(std::string_view section) const
{
    const IniSection* s = Find(section);
    return s && !s->lines.empty();
}

std::vector<std::string> TMemIniFileEx::ReadSection(std::string_view section) const
{
    std::vector<std::string> names;
    if (const IniSection* s = Find(section)) {
        names.reserve(s->lines.size());
        for (const std::string& line : s->lines) {
            bool isEntry;
            names.emplace_back(EntryName(line, isEntry));
        }
    }
    return names;
}

std::vector<std::string> TMemIniFileEx::ReadSections() const
{
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const IniSection& s : m_sections)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> TMemIniFileEx::ReadSectionValues(std::string_view section) const
{
    const IniSection* s = Find(section);
    return s ? s->lines : std::vector<std::string>();
}

void TMemIniFileEx::EraseSection(std::string_view section)
{
    if (IniSection* s = Find(section))
        m_sections.erase(m_sections.begin() + (s - m_sections.data()));
}

void TMemIniFileEx::DeleteKey(std::string_view section, std::string_view name)
{
    IniSection* s = Find(section);
    if (!s)
        return;
    long i = FindEntry(*s, name);
    if (i >= 0)
        s->lines.erase(s->lines.begin() + i);
}

TRect TMemIniFileEx::ReadRect(std::string_view section, std::string_view name, const TRect& def) const
{
    return StringToRect(ReadString(section, name, std::string()), def);
}

void TMemIniFileEx::WriteRect(std::string_view section, std::string_view name, const TRect& rect)
{
    WriteString(section, name, RectToString(rect));
}

bool TMemIniFileEx::ReadFont(std::string_view section, std::string_view name, TFontSpec& font) const
{
    auto value = Value(section, name);
    if (!value)
        return false;
    font = StringToFont(*value);
    return true;
}

void TMemIniFileEx::WriteFont(std::string_view section, std::string_view name, const TFontSpec& font)
{
    WriteString(section, name, FontToString(font));
}

TColor TMemIniFileEx::ReadColor(std::string_view section, std::string_view name, TColor def) const
{
    auto value = Value(section, name);
    if (!value)
        return def;
    TColor color;
    if (!StringToColor(*value, color))
        throw EConvertError("'" + cp932::ToUtf8(*value) + "' は整数ではありません");
    return color;
}

void TMemIniFileEx::WriteColor(std::string_view section, std::string_view name, TColor color)
{
    WriteString(section, name, ColorToString(color));
}

std::string TMemIniFileEx::ReadPath(std::string_view section, std::string_view name,
                                    const std::string& def) const
{
    return ExpandPathMacros(ReadString(section, name, def));
}

void TMemIniFileEx::WritePath(std::string_view section, std::string_view name, const std::string& path)
{
    WriteString(section, name, FoldPathMacros(path));
}

void TMemIniFileEx::WriteStrings(std::string_view section, const std::vector<std::string>& lines,
                                 bool markEmpty)
{
    EraseSection(section);
    // The section goes through the reading rules as if the image were written and read back.
    Lines image = ToLines();
    image.reserve(image.size() + lines.size() + 2);
    image.push_back(SectionLine(section));
    for (const std::string& line : lines) {
        if (line.empty() && markEmpty) {
            image.push_back(EmptyLineMark());
            continue;
        }
        // A line that would open a section of its own, or that holds a line break, cannot be
        // held (";..." is dropped by the reading rules anyway).
        if (IsSectionLine(Trim(line)) || HasLineBreak(line))
            continue;
        image.push_back(line);
    }
    image.emplace_back();
    m_sections.clear();
    Load(image);
}

bool TMemIniFileEx::ReadStrings(std::string_view section, std::vector<std::string>& lines) const
{
    const IniSection* s = Find(section);
    if (!s || s->lines.empty())
        return false;
    lines.clear();
    lines.reserve(s->lines.size());
    for (const std::string& line : s->lines)
        lines.push_back(line == EmptyLineMark() ? std::string() : line);
    return true;
}

}  // namespace kavio
