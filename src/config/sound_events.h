#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// The events the main window plays a sound for. Each has one entry here: its key (the event's
// name, by which it is played and under which its wave file is kept in [Sounds]) and its
// caption in the preferences.
namespace kavio {

// In their fixed order: the order of the settings section and of the preferences' list.
enum class TSoundEventId {
    NewPage,
    Washing,
    DeletePage,
    TurnOver,
    Movement,
    SetTitle,
    SetPriority,
    NewBook,
    ChangeBook,
    DeleteBook,
    ShowTreeMode,
    Shade,
    UnShade,
    Hotkey,
    Restore,
    Maximize,
    Hide,
};

struct TSoundEventEntry {
    TSoundEventId Id;
    std::string_view Key;
    std::string_view Caption;  // UTF-8
};

inline constexpr TSoundEventEntry kSoundEvents[] = {
    {TSoundEventId::NewPage, "OnNewPage", "新規ページ作成"},
    {TSoundEventId::Washing, "OnWashing", "テキスト取り込み"},
    {TSoundEventId::DeletePage, "OnDeletePage", "ページ削除"},
    {TSoundEventId::TurnOver, "OnTurnOver", "ページめくり"},
    {TSoundEventId::Movement, "OnMovement", "ページの移動"},
    {TSoundEventId::SetTitle, "OnSetTitle", "ページタイトル設定"},
    {TSoundEventId::SetPriority, "OnSetPriority", "重要度設定"},
    {TSoundEventId::NewBook, "OnNewBook", "新規ブック作成"},
    {TSoundEventId::ChangeBook, "OnChangeBook", "ブックの変更"},
    {TSoundEventId::DeleteBook, "OnDeleteBook", "ブックの削除"},
    {TSoundEventId::ShowTreeMode, "OnShowTreeMode", "リストの表示非表示"},
    {TSoundEventId::Shade, "OnShade", "折りたたみ"},
    {TSoundEventId::UnShade, "OnUnShade", "折りたたみ解除"},
    {TSoundEventId::Hotkey, "OnHotkey", "ホットキー操作実行"},
    {TSoundEventId::Restore, "OnRestore", "元に戻す"},
    {TSoundEventId::Maximize, "OnMaximize", "最大化"},
    {TSoundEventId::Hide, "OnHide", "隠す"},
};

constexpr const TSoundEventEntry& SoundEventEntry(TSoundEventId id)
{
    return kSoundEvents[static_cast<size_t>(id)];
}

// Every entry sits at the place of its id.
static_assert([] {
    for (size_t i = 0; i < std::size(kSoundEvents); ++i)
        if (static_cast<size_t>(kSoundEvents[i].Id) != i)
            return false;
    return true;
}());

}  // namespace kavio
