// What an import reads from other programs' files, and the names an export makes, on arbitrary
// bytes.
// - A text file's bytes decode to valid UTF-8 without a CR (or are called binary); valid UTF-8
//   without a mark comes through unchanged but for its line ends.
// - A note file either fails with EXmlError or gives valid UTF-8 text and a title of one line;
//   nothing else is thrown and nothing crashes, however deep or broken the markup.
// - Titles found in Markdown and wiki pages are one line of valid UTF-8; a marked line always
//   comes out as a checked task item, an unmarked one unchanged.
// - A file name made from any title is a single name: not empty, no "/" or NUL, not hidden,
//   within its length, valid UTF-8.
#include "fuzz_support.h"

#include "exchange/exporter.h"
#include "exchange/file_names.h"
#include "exchange/note_import.h"
#include "exchange/text_decoding.h"
#include "exchange/text_folder_import.h"
#include "exchange/xml_reader.h"
#include "exchange/zim_import.h"

#include <string>
#include <string_view>

using namespace kavio;

namespace {

void CheckOneLine(const std::string& text)
{
    KAVIO_FUZZ_CHECK(IsValidUtf8(text));
    KAVIO_FUZZ_CHECK(text.find('\n') == std::string::npos);
    KAVIO_FUZZ_CHECK(text.find('\r') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const TDecodedText decoded = DecodeText(bytes);
    if (!decoded.Binary) {
        KAVIO_FUZZ_CHECK(IsValidUtf8(decoded.Text));
        KAVIO_FUZZ_CHECK(decoded.Text.find('\r') == std::string::npos);
        if (decoded.Encoding == TTextEncoding::Utf8)
            KAVIO_FUZZ_CHECK(decoded.Text == NormaliseLineEnds(bytes));
        CheckOneLine(MarkdownTitle(decoded.Text));
        CheckOneLine(ZimHeading(ZimPageText(decoded.Text)));
        const size_t end = decoded.Text.find('\n');
        const std::string line = decoded.Text.substr(0, end);
        KAVIO_FUZZ_CHECK(MarkdownTaskLine(line, 0) == line);
        KAVIO_FUZZ_CHECK(MarkdownTaskLine(line, kMarkFinished).find("[x] ") != std::string::npos);
    }

    try {
        const TNote note = ParseNote(bytes);
        KAVIO_FUZZ_CHECK(IsValidUtf8(note.Text));
        CheckOneLine(note.Title);
        CheckOneLine(note.Notebook);
    } catch (const EXmlError&) {
    }

    const std::string name = SafeFileName(bytes, "x");
    KAVIO_FUZZ_CHECK(!name.empty());
    KAVIO_FUZZ_CHECK(name.find('/') == std::string::npos);
    KAVIO_FUZZ_CHECK(name.find('\0') == std::string::npos);
    KAVIO_FUZZ_CHECK(name[0] != '.');
    KAVIO_FUZZ_CHECK(name.size() <= kMaxStemBytes + 1);
    KAVIO_FUZZ_CHECK(IsValidUtf8(name));
    return 0;
}
