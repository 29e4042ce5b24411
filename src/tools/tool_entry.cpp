#include "tools/tool_entry.h"

#include "base/codepage.h"
#include "base/split_token.h"

#include <string_view>

namespace kavio {

namespace {

// `text` without a last byte that is a lead byte standing alone. Written before the TAB or the
// "|", such a byte would take the delimiter for its second byte, and the fields on both sides
// would read back as one.
std::string_view WithoutLoneLeadByte(std::string_view text)
{
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += cp932::CharLength(text, i))
        last = i;
    if (!text.empty() && last == text.size() - 1 && cp932::IsLeadByte(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

TToolEntry TToolEntry::FromLine(std::string line)
{
    if (FindSingleByte(line, '\t') == std::string::npos)
        return TToolEntry{line, {}, {}};
    std::string title = SplitToken(line, '\t');
    return FromHint(std::move(line), std::move(title));
}

TToolEntry TToolEntry::FromHint(std::string hint, std::string title)
{
    TToolEntry entry;
    entry.Title = std::move(title);
    if (FindSingleByte(hint, '|') == std::string::npos) {
        entry.Program = hint;
        entry.Arguments = std::move(hint);
        return entry;
    }
    entry.Program = SplitToken(hint, '|');
    entry.Arguments = std::move(hint);
    return entry;
}

std::string TToolEntry::ToLine() const
{
    return std::string(WithoutLoneLeadByte(Title)) + '\t' + Hint();
}

std::string TToolEntry::Hint() const
{
    return std::string(WithoutLoneLeadByte(Program)) + '|' + Arguments;
}

std::string ToolCommandLine(const std::string& program, const std::string& arguments)
{
    return arguments.empty() ? program : program + ' ' + arguments;
}

}  // namespace kavio
