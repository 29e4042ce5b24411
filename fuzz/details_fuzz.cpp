// The page and book readers on arbitrary bytes.
// - The whole-file reader (LoadFromFile) and the header-only reader (LoadHeader) agree on every
//   file: the kind, the header and the colon lines; both refuse the same unterminated headers.
// - Both agree with the file's lines taken at once (SplitLines): a file that begins with the
//   marker has its lines up to "[EOH]" as header and colon lines, and the rest as body; any
//   other file is all body.
// - TFileHead gives the same lines as SplitLines, up to a limit that cuts off exactly the lines
//   that do not end within it, and Rest() gives every byte after the lines taken.
// - A page or book read and written back reads back with the same meaning, and from then on
//   every write gives the same bytes.
#include "fuzz_support.h"

#include "base/error.h"
#include "base/file_head.h"
#include "base/line_file.h"
#include "storage/book_details.h"
#include "storage/page_details.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <fstream>
#include <string>
#include <string_view>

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

// The lines of `bytes` with the offset just past each line's text (where its line end starts,
// or the end of the file for a last line without one).
struct LineAt {
    std::string text;
    size_t end;
    bool ended;  // a CR or LF follows
};

std::vector<LineAt> LinesWithOffsets(std::string_view bytes)
{
    std::vector<LineAt> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(bytes.substr(start)), bytes.size(), false});
            break;
        }
        lines.push_back({std::string(bytes.substr(start, end - start)), end, true});
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

// TFileHead against the lines of the bytes: with `limit`, a line comes out only when its line
// end lies before the limit (a last line without one: when the file ends within it); the first
// line refused ends the lines. After `take` lines, Rest() is every byte after them.
void CheckFileHead(const std::string& path, std::string_view bytes, size_t limit, size_t take)
{
    const std::vector<LineAt> expected = LinesWithOffsets(bytes);
    KAVIO_FUZZ_CHECK(SplitLines(bytes).size() == expected.size());
    TFileHead head(path, limit);
    KAVIO_FUZZ_CHECK(!head.Missing());
    std::string line;
    size_t taken = 0;
    size_t restFrom = 0;
    for (; taken < take; ++taken) {
        const bool fits = taken < expected.size() &&
                          (expected[taken].ended ? expected[taken].end < limit : expected[taken].end <= limit);
        const bool got = head.NextLine(line);
        KAVIO_FUZZ_CHECK(got == fits);
        if (!got) {
            KAVIO_FUZZ_CHECK(head.LimitReached() == (taken < expected.size()));
            return;
        }
        KAVIO_FUZZ_CHECK(line == expected[taken].text);
        restFrom = expected[taken].end;
        if (restFrom < bytes.size())
            restFrom += bytes.compare(restFrom, 2, "\r\n") == 0 ? 2 : 1;
    }
    KAVIO_FUZZ_CHECK(head.Rest() == bytes.substr(restFrom));
}

// What either reader must make of the bytes, from the lines taken at once.
struct Expected {
    TFileKind kind = fkMissing;
    bool closed = true;  // a headed file's header ends with "[EOH]"
    Lines header, colon, body;
};

Expected Model(std::string_view bytes, std::string_view marker)
{
    Expected e;
    Lines lines = SplitLines(bytes);
    if (!bytes.starts_with(marker)) {
        e.kind = fkPlain;
        e.body = std::move(lines);
        return e;
    }
    size_t i = 0;
    for (; i < lines.size() && lines[i] != "[EOH]"; ++i) {
        if (!lines[i].empty() && lines[i][0] == ':')
            e.colon.push_back(lines[i].substr(1));
        else
            e.header.push_back(lines[i]);
    }
    if (i == lines.size()) {
        e.closed = false;
        return e;
    }
    e.kind = fkHeaded;
    e.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
    return e;
}

template <class Details>
void CheckReaders(const std::string& path, std::string_view bytes)
{
    Details whole;
    const Expected expected = Model(bytes, whole.Marker());
    bool wholeRefused = false;
    try {
        whole.LoadFromFile(path);
    } catch (const EFileFormatError&) {
        wholeRefused = true;
    }
    Details head;
    const bool headClosed = head.LoadHeader(path);

    KAVIO_FUZZ_CHECK(wholeRefused == !expected.closed);
    KAVIO_FUZZ_CHECK(headClosed == expected.closed);
    if (!expected.closed) {
        // Refused: nothing the image could write, and the header reader saw every line.
        KAVIO_FUZZ_CHECK(whole.Kind == fkMissing && head.Kind == fkMissing);
        KAVIO_FUZZ_CHECK(whole.Header.empty() && whole.Body.empty() && whole.ColonLines.empty());
        KAVIO_FUZZ_CHECK(head.Header == expected.header && head.ColonLines == expected.colon);
        return;
    }
    KAVIO_FUZZ_CHECK(whole.Kind == expected.kind && head.Kind == expected.kind);
    KAVIO_FUZZ_CHECK(whole.Header == expected.header && head.Header == expected.header);
    KAVIO_FUZZ_CHECK(whole.ColonLines == expected.colon && head.ColonLines == expected.colon);
    KAVIO_FUZZ_CHECK(whole.Body == expected.body && head.Body.empty());
    KAVIO_FUZZ_CHECK(whole.FileName == path && head.FileName == path);
}

// A page read and written back: the same kind, body, colon lines, row marks and header keys;
// the header may lose only repeated marker lines and an empty RowMarks entry. A second write
// gives the bytes of the first.
void CheckPageRewrite(const std::string& path, const std::string& copyPath)
{
    TPageDetails first;
    try {
        first.LoadFromFile(path);
    } catch (const EFileFormatError&) {
        return;
    }
    first.SaveToFile(copyPath);
    const std::string written = ReadBytes(copyPath);
    TPageDetails second(copyPath);
    KAVIO_FUZZ_CHECK(second.Kind == first.Kind);
    KAVIO_FUZZ_CHECK(second.Body == first.Body);
    KAVIO_FUZZ_CHECK(second.ColonLines == first.ColonLines);
    KAVIO_FUZZ_CHECK(second.RowMarks == first.RowMarks);
    for (const char* key : {"Title", "Priority", "RowMarks"})
        KAVIO_FUZZ_CHECK(GetKeyValue(second.Header, key) == GetKeyValue(first.Header, key));
    for (const std::string& line : first.Header) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            KAVIO_FUZZ_CHECK(GetKeyValue(second.Header, line.substr(0, eq)) ==
                             GetKeyValue(first.Header, line.substr(0, eq)));
    }
    second.SaveToFile(copyPath);
    KAVIO_FUZZ_CHECK(ReadBytes(copyPath) == written);
}

// A headed book read and written back: the same header, colon lines and page names.
void CheckBookRewrite(const std::string& path, const std::string& copyPath)
{
    TBookDetails first;
    try {
        first.LoadFromFile(path);
    } catch (const EFileFormatError&) {
        return;
    }
    if (first.Kind != fkHeaded)
        return;
    first.SaveToFile(copyPath);
    const std::string written = ReadBytes(copyPath);
    TBookDetails second(copyPath);
    KAVIO_FUZZ_CHECK(second.Kind == fkHeaded);
    KAVIO_FUZZ_CHECK(second.Header == first.Header);
    KAVIO_FUZZ_CHECK(second.ColonLines == first.ColonLines);
    KAVIO_FUZZ_CHECK(second.Body == first.Body);
    second.SaveToFile(copyPath);
    KAVIO_FUZZ_CHECK(ReadBytes(copyPath) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const size_t limit = provider.ConsumeIntegralInRange<size_t>(0, 1 << 16);
    const size_t take = provider.ConsumeIntegralInRange<size_t>(0, 64);
    // Most inputs are pages or books: the bytes after the choices, behind a marker line picked
    // by the first byte of the file, so the fuzzer need not find the marker itself.
    const uint8_t form = provider.ConsumeIntegral<uint8_t>();
    std::string bytes = provider.ConsumeRemainingBytesAsString();
    if (form % 4 == 1)
        bytes = std::string(kPageMarker) + "\r\n" + bytes;
    else if (form % 4 == 2)
        bytes = std::string(kBookMarker) + "\r\n" + bytes;

    const std::string& dir = fuzz::ScratchDir();
    const std::string path = dir + "in.memo";
    const std::string copyPath = dir + "copy.memo";
    WriteBytes(path, bytes);

    CheckFileHead(path, bytes, limit, take);
    CheckFileHead(path, bytes, kMaxHeaderBytes, take);
    CheckReaders<TPageDetails>(path, bytes);
    CheckReaders<TBookDetails>(path, bytes);
    CheckPageRewrite(path, copyPath);
    CheckBookRewrite(path, copyPath);
    return 0;
}
