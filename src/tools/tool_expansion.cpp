/*
 * Expands a tool entry's argument template against the editor's current state and turns it into a
 * launch description. PrepareToolLaunch copies the entry's program and template, and
 * ExpandToolArguments rewrites the template in place: it substitutes macros in a fixed order,
 * strips directive words into a bit set, then trims the ends. TToolLaunch's accessors only read
 * that bit set afterwards to pick the run mode and the reloads, so #WAIT gates everything else.
 */
#include "tools/tool_expansion.h"

#include "base/error.h"
#include "base/file_system.h"
#include "base/split_token.h"
#include "config/file_naming.h"
#include "tools/tool_context_port.h"
#include "tools/tool_entry.h"

#include <optional>
#include <string_view>

namespace kavio {

namespace {

// Replaces every occurrence, left to right; text just inserted is not searched again.
void ReplaceAll(std::string& text, std::string_view word, std::string_view value)
{
    size_t pos = FindSingleByte(text, word);
    while (pos != std::string::npos) {
        text.replace(pos, word.size(), value);
        // Searching resumes just past the inserted value; for "a$Xb" with "$X" → "$X!", the next
        // search starts at index 4 and finds nothing.
        pos = FindSingleByte(text, word, pos + value.size());
    }
}

// Removes the first occurrence of a directive and reports whether there was one.
bool TakeDirective(std::string& text, std::string_view word)
{
    const size_t pos = FindSingleByte(text, word);
    if (pos == std::string::npos)
        return false;
    text.erase(pos, word.size());
    return true;
}

std::string RequireSelection(const std::optional<std::string>& path)
{
    // The lists report "no selection" as index -1, so the report names that index.
    if (!path)
        throw EListError(-1);
    return *path;
}

std::string WriteTextFile(const std::string& folder, const std::string& text)
{
    const std::string path = MakeRandomFileName(folder, "mem", ".tmp");
    fs::WriteFileAtomic(path, text);
    return path;
}

bool IsTrimmed(char c)
{
    // The cast keeps bytes of 128 and above (double-byte lead bytes) from reading as negative and
    // being trimmed.
    return static_cast<unsigned char>(c) <= 32;
}

void Trim(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsTrimmed(text[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    // An all-blank text leaves begin equal to end, so the result is empty.
    text = text.substr(begin, end - begin);
}

}  // namespace

void ExpandToolArguments(std::string& text, TToolDirectives& directives, const ToolContextPort& context)
{
    const std::string pagePath = RequireSelection(context.SelectedPagePath());
    ReplaceAll(text, "$PAGE", pagePath);
    const std::string bookPath = RequireSelection(context.SelectedBookPath());
    ReplaceAll(text, "$BOOK", bookPath);

    // Checked first because the argument to ReplaceAll would write a temporary file even when the
    // template has no "$TEXT".
    if (FindSingleByte(text, "$TEXT") != std::string::npos)
        ReplaceAll(text, "$TEXT", WriteTextFile(context.TextFileFolder(), context.PageText()));

    // "$SELTOK" must go before "$SEL", which is its prefix; the other order would leave the
    // selection followed by "TOK".
    ReplaceAll(text, "$SELTOK", context.TokenAtCaret());
    ReplaceAll(text, "$SEL", context.SelectedText());
    ReplaceAll(text, "$LINE", std::to_string(context.CaretLine()));
    ReplaceAll(text, "$PORT", std::to_string(context.ApiPort()));

    if (TakeDirective(text, "#WAIT"))
        directives.Add(TToolDirective::tdWait);
    if (TakeDirective(text, "#REDIR"))
        directives.Add(TToolDirective::tdRedir);
    if (TakeDirective(text, "#LOADP"))
        directives.Add(TToolDirective::tdLoadPage);
    if (TakeDirective(text, "#LOADB"))
        directives.Add(TToolDirective::tdLoadBook);

    Trim(text);
}

std::string TToolLaunch::CommandLine() const
{
    return ToolCommandLine(Program, Arguments);
}

TToolRunMode TToolLaunch::Mode() const
{
    // #REDIR alone still gives Detached; only #WAIT with #REDIR gives Capture.
    if (!Directives.Contains(TToolDirective::tdWait))
        return TToolRunMode::Detached;
    return Directives.Contains(TToolDirective::tdRedir) ? TToolRunMode::Capture : TToolRunMode::Wait;
}

bool TToolLaunch::ReloadPage() const
{
    return Directives.Contains(TToolDirective::tdWait) && Directives.Contains(TToolDirective::tdLoadPage);
}

bool TToolLaunch::ReloadBook() const
{
    return Directives.Contains(TToolDirective::tdWait) && Directives.Contains(TToolDirective::tdLoadBook);
}

TToolLaunch PrepareToolLaunch(const TToolEntry& entry, const ToolContextPort& context)
{
    // Directives start empty, so a launch carries only what its own template held.
    TToolLaunch launch{entry.Program, entry.Arguments, {}};
    ExpandToolArguments(launch.Arguments, launch.Directives, context);
    return launch;
}

}  // namespace kavio
