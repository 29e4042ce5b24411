// The INI reader and writer on arbitrary bytes. An image read from a file, written with
// UpdateFile and read again must be the same image: the same sections in the same order with
// the same lines, entries and raw lines alike. A string-list section (the [Tools] section, say)
// written with WriteStrings holds exactly what the reading rules leave of its lines, and reads
// back the same after the file is written. The typed readers take any value without failing
// except as documented (ReadColor's conversion error).
#include "fuzz_support.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/line_file.h"
#include "config/ini_file.h"
#include "config/path_macros.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace kavio;

namespace {

void WriteBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    KAVIO_FUZZ_CHECK(out.good());
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string Trim(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// "[" first and "]" last, the "]" a character of its own (not a lead byte's second half).
bool OpensSection(std::string_view line)
{
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    size_t i = 0;
    while (i + 1 < line.size())
        i += cp932::CharLength(line, i);
    return i == line.size() - 1;
}

// What the reading rules leave of one line given to WriteStrings, as ReadStrings returns it;
// false when the line cannot be held.
bool ExpectedStringListLine(const std::string& given, bool markEmpty, std::string& held)
{
    static const std::string kEmptyMark = "%空行%"_sj;
    if (given.empty() && markEmpty) {
        held.clear();
        return true;
    }
    if (given.find_first_of("\r\n") != std::string::npos)
        return false;
    std::string line = Trim(given);
    if (line.empty() || line.front() == ';' || OpensSection(line))
        return false;
    const size_t eq = line.find('=');
    if (eq != std::string::npos)
        line = Trim(std::string_view(line).substr(0, eq)) + "=" + Trim(std::string_view(line).substr(eq + 1));
    held = line == kEmptyMark ? std::string() : line;
    return true;
}

// Every typed reader on every entry of the image: none may fail but ReadColor, and that only
// with its conversion error.
void ReadEveryEntryTyped(const TMemIniFileEx& ini)
{
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& name : ini.ReadSection(section)) {
            if (name.empty())
                continue;
            KAVIO_FUZZ_CHECK(ini.ValueExists(section, name));
            (void)ini.ReadInteger(section, name, 7);
            (void)ini.ReadBool(section, name, true);
            (void)ini.ReadRect(section, name, TRect{1, 2, 3, 4});
            TFontSpec font;
            KAVIO_FUZZ_CHECK(ini.ReadFont(section, name, font));
            (void)ini.ReadPath(section, name, "x");
            try {
                (void)ini.ReadColor(section, name, clNone);
            } catch (const EConvertError&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Folders for the path macros, so that ReadPath expands into real texts.
    PathMacroFolders folders;
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i] = "/home/u/folder" + std::to_string(i);
    SetPathMacroFolders(folders);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const bool markEmpty = provider.ConsumeBool();
    // The lines of a string list, as the tool settings dialog hands them over.
    const std::string listBytes = provider.ConsumeRandomLengthString(4096);
    const std::string fileBytes = provider.ConsumeRemainingBytesAsString();

    const std::string& dir = fuzz::ScratchDir();
    const std::string inPath = dir + "in.ini";
    WriteBytes(inPath, fileBytes);

    TMemIniFileEx ini(inPath);
    ReadEveryEntryTyped(ini);
    const Lines readImage = ini.ToLines();

    // Read, written, read again: the same image, and writing that gives the same bytes.
    TMemIniFileEx(inPath).UpdateFile();
    const std::string written = ReadBytes(inPath);
    const TMemIniFileEx again(inPath);
    KAVIO_FUZZ_CHECK(again.ToLines() == readImage);
    KAVIO_FUZZ_CHECK(again.ReadSections() == ini.ReadSections());
    for (const std::string& section : ini.ReadSections())
        KAVIO_FUZZ_CHECK(again.ReadSectionValues(section) == ini.ReadSectionValues(section));
    again.UpdateFile();
    KAVIO_FUZZ_CHECK(ReadBytes(inPath) == written);
    KAVIO_FUZZ_CHECK(written == JoinLines(readImage));

    // A string list: what ReadStrings gives is what the reading rules leave of the lines given,
    // and the file written reads back as the same image with the same list.
    std::vector<std::string> list;
    for (size_t start = 0; start <= listBytes.size();) {
        size_t end = listBytes.find('\x1F', start);
        if (end == std::string::npos)
            end = listBytes.size();
        list.push_back(listBytes.substr(start, end - start));
        start = end + 1;
    }
    const std::string section = list.size() % 2 ? "Tools" : "tools";
    ini.WriteStrings(section, list, markEmpty);
    std::vector<std::string> expected;
    for (const std::string& line : list) {
        std::string held;
        if (ExpectedStringListLine(line, markEmpty, held))
            expected.push_back(held);
    }
    std::vector<std::string> listRead;
    const bool hasList = ini.ReadStrings("TOOLS", listRead);
    KAVIO_FUZZ_CHECK(hasList == !expected.empty());
    if (hasList)
        KAVIO_FUZZ_CHECK(listRead == expected);
    // The sections before it are untouched, and the list section is the last.
    KAVIO_FUZZ_CHECK(ini.ReadSections().back() == section);

    const Lines listImage = ini.ToLines();
    ini.UpdateFile();
    KAVIO_FUZZ_CHECK(ReadBytes(inPath) == JoinLines(listImage));
    const TMemIniFileEx listAgain(inPath);
    KAVIO_FUZZ_CHECK(listAgain.ToLines() == listImage);
    std::vector<std::string> listReadAgain;
    KAVIO_FUZZ_CHECK(listAgain.ReadStrings("Tools", listReadAgain) == hasList);
    if (hasList)
        KAVIO_FUZZ_CHECK(listReadAgain == listRead);
    return 0;
}
