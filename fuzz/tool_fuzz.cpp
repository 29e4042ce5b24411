// Tool entries and their argument expansion on arbitrary texts.
// - A tool line splits into title, program and template; the entry written back as a line (and
//   as a menu hint) splits into the same entry.
// - The expansion against a context of arbitrary texts either throws the list error before
//   anything is written (no page or no book selected) or gives a trimmed text; "$TEXT" (also
//   when a page or book path brought it in) writes exactly one "mem*.tmp" file holding the page
//   text byte for byte, whose path is in the result; no other file appears.
// - The launch's command line is the program, then one blank and the arguments if any.
#include "fuzz_support.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/split_token.h"
#include "tools/tool_context_port.h"
#include "tools/tool_entry.h"
#include "tools/tool_expansion.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace kavio;

namespace {

class TextContext : public ToolContextPort {
public:
    std::optional<std::string> page;
    std::optional<std::string> book;
    std::string text;
    std::string selection;
    std::string token;
    int line = 0;
    int port = 0;
    std::string textFolder;

    std::optional<std::string> SelectedPagePath() const override { return page; }
    std::optional<std::string> SelectedBookPath() const override { return book; }
    std::string PageText() const override { return text; }
    std::string SelectedText() const override { return selection; }
    std::string TokenAtCaret() const override { return token; }
    int CaretLine() const override { return line; }
    int ApiPort() const override { return port; }
    std::string TextFileFolder() const override { return textFolder; }
};

std::vector<std::filesystem::path> FilesIn(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReplaceAll(std::string& text, std::string_view word, std::string_view value)
{
    for (size_t pos = FindSingleByte(text, word); pos != std::string::npos;
         pos = FindSingleByte(text, word, pos + value.size()))
        text.replace(pos, word.size(), value);
}

// `kept` is `full`, or `full` without a last byte that is a lead byte.
bool SameOrLostLeadByte(const std::string& full, const std::string& kept)
{
    return full == kept || (full.size() == kept.size() + 1 && full.starts_with(kept) &&
                            cp932::IsLeadByte(static_cast<unsigned char>(full.back())));
}

void CheckEntry(const std::string& line)
{
    const TToolEntry entry = TToolEntry::FromLine(line);
    // The line written reads back as the same entry, but for a lone lead byte at the end of the
    // title or program that the line cannot hold; from then on it is the same line.
    const TToolEntry read = TToolEntry::FromLine(entry.ToLine());
    KAVIO_FUZZ_CHECK(SameOrLostLeadByte(entry.Title, read.Title));
    KAVIO_FUZZ_CHECK(SameOrLostLeadByte(entry.Program, read.Program));
    KAVIO_FUZZ_CHECK(read.Arguments == entry.Arguments);
    KAVIO_FUZZ_CHECK(read.ToLine() == entry.ToLine());
    KAVIO_FUZZ_CHECK(TToolEntry::FromHint(entry.Hint(), read.Title) == read);
}

void CheckExpansion(const TToolEntry& entry, const TextContext& context)
{
    const std::string& folder = context.textFolder;
    // Whether "$TEXT" is there once the paths are in: only then is a file written.
    std::string withPaths = entry.Arguments;
    if (context.page)
        ReplaceAll(withPaths, "$PAGE", *context.page);
    if (context.book)
        ReplaceAll(withPaths, "$BOOK", *context.book);
    const bool wantsFile = FindSingleByte(withPaths, "$TEXT") != std::string::npos;

    TToolLaunch launch;
    try {
        launch = PrepareToolLaunch(entry, context);
    } catch (const EListError&) {
        KAVIO_FUZZ_CHECK(!context.page || !context.book);
        KAVIO_FUZZ_CHECK(FilesIn(folder).empty());
        return;
    }
    KAVIO_FUZZ_CHECK(context.page && context.book);
    const std::string& args = launch.Arguments;
    KAVIO_FUZZ_CHECK(args.empty() || (static_cast<unsigned char>(args.front()) > 32 &&
                                      static_cast<unsigned char>(args.back()) > 32));
    KAVIO_FUZZ_CHECK(launch.Program == entry.Program);
    KAVIO_FUZZ_CHECK(launch.CommandLine() == (args.empty() ? entry.Program : entry.Program + " " + args));
    if (!launch.Directives.Contains(TToolDirective::tdWait))
        KAVIO_FUZZ_CHECK(launch.Mode() == TToolRunMode::Detached && !launch.ReloadPage() && !launch.ReloadBook());

    const auto files = FilesIn(folder);
    KAVIO_FUZZ_CHECK(files.size() == (wantsFile ? 1u : 0u));
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        KAVIO_FUZZ_CHECK(name.starts_with("mem") && name.ends_with(".tmp"));
        KAVIO_FUZZ_CHECK(ReadBytes(file) == context.text);
        std::filesystem::remove(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    TextContext context;
    if (provider.ConsumeIntegralInRange<int>(0, 15) != 0)
        context.page = provider.ConsumeRandomLengthString(256);
    if (provider.ConsumeIntegralInRange<int>(0, 15) != 0)
        context.book = provider.ConsumeRandomLengthString(256);
    context.text = provider.ConsumeRandomLengthString(4096);
    context.selection = provider.ConsumeRandomLengthString(256);
    context.token = provider.ConsumeRandomLengthString(64);
    context.line = provider.ConsumeIntegral<int>();
    context.port = provider.ConsumeIntegral<int>();
    const std::string line = provider.ConsumeRemainingBytesAsString();

    static const std::string folder = [] {
        const std::string path = fuzz::ScratchDir() + "data/";
        std::filesystem::create_directories(path);
        return path;
    }();
    context.textFolder = folder;

    CheckEntry(line);
    CheckExpansion(TToolEntry::FromLine(line), context);
    return 0;
}
