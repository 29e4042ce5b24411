#pragma once

namespace kavio::qt::help {

// The numbers by which dialogs and message boxes open the help at a section. The help document
// has a section with the anchor "context-<number>" for each; kAllContexts lists every number in
// use, so that a number added here without a section is caught by the tests.
constexpr int kPreferencesBasic = 17;    // 設定: 基本
constexpr int kPreferencesLook = 19;     // 設定: 外観
constexpr int kPreferencesHotkeys = 27;  // 設定: ホットキー
constexpr int kPreferencesSounds = 29;   // 設定: サウンド
constexpr int kEditorAction = 31;        // エディタの設定: 動作
constexpr int kDeleteBook = 35;          // ブックの削除
constexpr int kEditorMarks = 59;         // エディタの設定: マーク
constexpr int kEditorTokens = 63;        // エディタの設定: 語句
constexpr int kEditorWordWrap = 69;      // エディタの設定: ワードラップ
constexpr int kEditorReserve = 76;       // エディタの設定: 予約語
constexpr int kToolList = 84;            // ツールの設定 (the tool list, tools and macros)
constexpr int kToolProperty = 85;        // ツール (one tool)
constexpr int kApi = 100;                // Kavio API (opened from the API's error boxes)

constexpr int kAllContexts[] = {kPreferencesBasic, kPreferencesLook, kPreferencesHotkeys, kPreferencesSounds, kEditorAction,
                                kDeleteBook,       kEditorMarks,     kEditorTokens,       kEditorWordWrap,
                                kEditorReserve,    kToolList,        kToolProperty,       kApi};

}  // namespace kavio::qt::help
