#pragma once

#include "config/editor_settings.h"
#include "config/paths.h"
#include "dialogs/dialog_base.h"
#include "dialogs/help_contexts.h"

#include <QStringList>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace kavio {
class TMemIniFileEx;
}

namespace kavio::qt {

class TColorBox;
class TEditorExMain;

// "エディタの設定": every editor setting of the memo pad on five tabs, shown at once on a
// preview pad below them. Works on the preview only: OK writes the five editor sections of the
// settings file (paths.SettingsFile), and the caller loads them onto the memo pad. Editor settings can
// be written to an exported file (".edt") and read back from one.
class TKavioEditorSettingDialog : public TKavioDialogBase {
    Q_OBJECT
public:
    // Reads the settings file of `paths`; a file that cannot be read throws before anything is
    // shown. Exported settings and word lists are looked for in the personal folder first.
    explicit TKavioEditorSettingDialog(TPaths paths, QWidget* owner = nullptr);

    TEditorExMain* ViewEditor() const { return m_view; }
    // The reserved words as the word list holds them, one per non-empty line.
    QStringList ReserveWords() const;
    // The settings as the controls hold them, the reserved words of the word list included.
    TEditorSettings Settings() const;

    // Writes [Kavio Editor Preference] Ver=1.5 and the five editor sections to `path`, replacing
    // whatever the file held. Throws when it cannot be written.
    void ExportTo(const std::string& path) const;
    // Reads the editor settings of `path` into the preview and the controls. A file that cannot
    // be read, holds no editor settings or holds a value that cannot be read throws with the
    // user's message, and nothing is changed.
    void ImportFrom(const std::string& path);
    // The font the font button would set: the preview's font, with plain text, selection and
    // search hits drawn in its style.
    void SetPreviewFont(const QFont& font);

    // Writes the settings file; a failure is shown and the dialog stays open.
    void accept() override;

    // The preview's six sample lines, as they are for the given comment start and quotation.
    static QStringList SampleLines(const QString& commenter, const QString& quotation);

    static constexpr int kHelpOfTab[] = {help::kEditorAction, help::kEditorMarks, help::kEditorTokens,
                                         help::kEditorWordWrap, help::kEditorReserve};

private:
    QWidget* BuildActionTab();
    QWidget* BuildMarksTab();
    QWidget* BuildTokensTab();
    QWidget* BuildWordWrapTab();
    QWidget* BuildReserveTab();
    // Shows `settings` in the controls and on the preview (creation and import).
    void ShowSettings(const TEditorSettings& settings);
    // Sets every control from the settings, with the updating guard set.
    void ControlsFromSettings();
    // Copies every control into the settings and shows them on the preview (the guard off).
    void UpdatePreview();
    void ShowSampleText();
    void MarkRowSelected();
    void MarkEdited();
    void TokenRowSelected();
    void TokenEdited();
    void UpdateWrapGroups();
    void ChooseFont();
    void ExportAsked();
    void ImportAsked();
    void LoadReserveAsked();
    void SaveReserveAsked();

    TEditorExMain* m_view = nullptr;
    TPaths m_paths;
    // What the dialog edits; the word list holds the reserved words.
    TEditorSettings m_settings;
    bool m_updating = false;

public:
    QTabWidget* Pages = nullptr;
    // "動作(&P)"
    QCheckBox* EditorAutoIndent = nullptr;
    QCheckBox* EditorFreeCaret = nullptr;
    QCheckBox* EditorLockScroll = nullptr;
    QCheckBox* EditorSelMove = nullptr;
    QCheckBox* EditorSoftTab = nullptr;
    QComboBox* EditorTabWidth = nullptr;
    QSpinBox* EditorCharacterSpan = nullptr;
    QSpinBox* EditorLineSpan = nullptr;
    QCheckBox* EditorShowLineNumber = nullptr;
    QCheckBox* EditorShowRuler = nullptr;
    QPushButton* EditorFontName = nullptr;
    // "マーク(&M)"
    QListWidget* EditorMarksList = nullptr;
    QCheckBox* EditorVisibleMark = nullptr;
    TColorBox* EditorColorMark = nullptr;
    // "語句（&T）"
    QListWidget* EditorTokensList = nullptr;
    TColorBox* EditorTokenBkColor = nullptr;
    TColorBox* EditorTokenTextColor = nullptr;
    QCheckBox* EditorTokenBold = nullptr;
    QCheckBox* EditorTokenItalic = nullptr;
    QCheckBox* EditorTokenUnderline = nullptr;
    QLineEdit* EditorCommenter = nullptr;
    QLineEdit* EditorQuotation = nullptr;
    // "ワードラップ(&W)"
    QCheckBox* EditorWordWrapEnabled = nullptr;
    QGroupBox* WrapGroup1 = nullptr;
    QCheckBox* EditorEnableEnglishWordWrap = nullptr;
    QSpinBox* EditorWrapByte = nullptr;
    QCheckBox* EditorViewFormat = nullptr;
    QGroupBox* WrapGroup2 = nullptr;
    QLineEdit* EditorFollowStr = nullptr;
    QLineEdit* EditorLeadStr = nullptr;
    QLineEdit* EditorPunctionStr = nullptr;
    // "予約語(&R)"
    QPlainTextEdit* EditorReserveStrings = nullptr;
    QPushButton* LoadReserveList = nullptr;
    QPushButton* SaveReserveList = nullptr;
    // Beside the tabs.
    QPushButton* SaveEditorData = nullptr;
    QPushButton* LoadEditorData = nullptr;
    QPushButton* HelpButton = nullptr;
};

}  // namespace kavio::qt
