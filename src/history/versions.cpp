#include "history/versions.h"

#include <array>
#include <utility>

namespace kavio::history {
namespace {

constexpr std::array<std::pair<TVersionReason, std::string_view>, 7> kReasonNames = {{
    {TVersionReason::Rest, "rest"},
    {TVersionReason::ReplaceAll, "replace-all"},
    {TVersionReason::Tool, "tool"},
    {TVersionReason::Api, "api"},
    {TVersionReason::Reload, "reload"},
    {TVersionReason::Conflict, "conflict"},
    {TVersionReason::Restore, "restore"},
}};

}  // namespace

std::string_view ReasonName(TVersionReason reason)
{
    for (const auto& [value, name] : kReasonNames) {
        if (value == reason)
            return name;
    }
    return "rest";
}

TVersionReason ReasonFromName(std::string_view name)
{
    for (const auto& [value, known] : kReasonNames) {
        if (known == name)
            return value;
    }
    return TVersionReason::Rest;
}

std::string ChangeSummary(uint64_t added, uint64_t removed)
{
    if (added == 0 && removed == 0)
        return "\xC2\xB1" "0";
    std::string text;
    if (added > 0)
        text += "+" + std::to_string(added);
    if (removed > 0)
        text += (text.empty() ? "" : " ") + std::string("\xE2\x88\x92") + std::to_string(removed);
    return text;
}

}  // namespace kavio::history
