#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// The commands a system-wide hotkey can run. Each has one entry here: its key (the hotkey
// item's name, under which its combination is kept in [Hotkeys]) and its caption in the
// preferences. The number of a command is the item's tag.
namespace kavio {

enum class THotkeyCommand {
    CameWindow = 1,
    JumpMouse,
    MakeNewPage,
    WindowShowHide,
    PasteNewLine,
};

struct THotkeyCommandEntry {
    THotkeyCommand Command;
    std::string_view Key;
    std::string_view Caption;  // UTF-8
};

// In their fixed order: the order of the settings section and of the preferences' list.
inline constexpr THotkeyCommandEntry kHotkeyCommands[] = {
    {THotkeyCommand::CameWindow, "DoCameWindow", "フォームを取り寄せる"},
    {THotkeyCommand::JumpMouse, "DoJumpMouse", "フォーム上にマウス移動"},
    {THotkeyCommand::MakeNewPage, "DoMakeNewPage", "新規ページにコピー"},
    {THotkeyCommand::WindowShowHide, "DoWindowShowHide", "ウィンドウ表示/非表示"},
    {THotkeyCommand::PasteNewLine, "DoPasteNewLine", "新しい行に貼り付け"},
};

constexpr const THotkeyCommandEntry& HotkeyCommandEntry(THotkeyCommand command)
{
    return kHotkeyCommands[static_cast<size_t>(command) - 1];
}

// The command of an item's tag; false for a tag that names none.
constexpr bool HotkeyCommandOfTag(int tag, THotkeyCommand& command)
{
    if (tag < 1 || tag > static_cast<int>(std::size(kHotkeyCommands)))
        return false;
    command = static_cast<THotkeyCommand>(tag);
    return true;
}

static_assert([] {
    for (size_t i = 0; i < std::size(kHotkeyCommands); ++i)
        if (static_cast<size_t>(kHotkeyCommands[i].Command) != i + 1)
            return false;
    return true;
}());

}  // namespace kavio
