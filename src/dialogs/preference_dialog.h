#pragma once

#include "config/app_settings.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "dialogs/dialog_base.h"
#include "dialogs/help_contexts.h"
#include "dialogs/preference_host.h"
#include "dialogs/preference_look_tab.h"

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kavio::qt {

class TPreferenceApiTab;
class TPreferenceBasicTab;
class TPreferenceHotkeyTab;
class TPreferenceSoundTab;
class TShortCutEdit;

// "設定": the general settings of the settings file, the personal folder, the colour scheme,
// the global hotkeys and the event sounds, on five tabs, each a class of its own that loads its
// controls from the settings and stores them back. Reads the settings file (host.Paths) when
// it is made; only OK writes it, and only the keys it shows (the window state the program
// writes at shut-down is left alone). The scheme and the opacity are shown on the main window
// while they are chosen; the caller re-applies the stored scheme whatever the result.
class TKavioPrefererenceDialog : public TKavioDialogBase {
    Q_OBJECT
public:
    // The scheme list's first row: no scheme chosen, the desktop's look decides.
    static inline const QString kFollowDesktop = TPreferenceLookTab::kFollowDesktop;

    TKavioPrefererenceDialog(TPreferenceHost host, const TAppSettings& settings, QWidget* owner = nullptr);
    ~TKavioPrefererenceDialog() override;

    // The settings as the controls show them; keys the dialog does not show keep the values read.
    TAppSettings EditedSettings() const;
    TGlobalHotkey& Hotkeys() const;
    TPlaySound& Sounds() const;
    // The scheme files listed, parallel to the rows of the scheme list.
    const std::vector<std::string>& SchemeFiles() const;
    // Lists the scheme folder again and selects the scheme that was selected, if still there.
    void FillSchemeList();

    // 1. the personal folder is moved when it was changed; 2. the settings file is written.
    // Either failing is shown and the dialog stays open with everything the user entered.
    void accept() override;
    void done(int result) override;

    static constexpr int kHelpBasic = help::kPreferencesBasic;
    static constexpr int kHelpLook = help::kPreferencesLook;
    static constexpr int kHelpHotkeys = help::kPreferencesHotkeys;
    static constexpr int kHelpSounds = help::kPreferencesSounds;
    static constexpr int kHelpApi = help::kApi;

private:
    void LoadControls();
    // Makes the tabs' controls reachable by their names on the dialog.
    void NameControls();

    TPreferenceHost m_host;
    TAppSettings m_loaded;
    TPreferenceBasicTab* m_basic = nullptr;
    TPreferenceLookTab* m_look = nullptr;
    TPreferenceHotkeyTab* m_hotkey = nullptr;
    TPreferenceSoundTab* m_sound = nullptr;
    TPreferenceApiTab* m_api = nullptr;

public:
    QTabWidget* Pages = nullptr;
    // The tabs' controls, by the names the settings are known by.
    // "基本(&B)"
    QLineEdit* PersonalDir = nullptr;
    QToolButton* PersonalDirBrowse = nullptr;
    QCheckBox* HintShortCuts = nullptr;
    QCheckBox* EndQuery = nullptr;
    QCheckBox* ExitEscapeKey = nullptr;
    QCheckBox* StartOnMinimize = nullptr;
    QCheckBox* StartAtLogOn = nullptr;
    QCheckBox* ScreenSnap = nullptr;
    QLabel* MaxSizeShowCaption = nullptr;
    QPushButton* MaxSizeSetNowRect = nullptr;
    QRadioButton* NewPageTitleDefault = nullptr;
    QRadioButton* NewPageTitleFirstLine = nullptr;
    QLineEdit* DefaultTitle = nullptr;
    QLineEdit* BookTitleJointer = nullptr;
    QCheckBox* SaveFormSize = nullptr;
    QCheckBox* SaveShadeState = nullptr;
    QCheckBox* SaveBookIndex = nullptr;
    // "外観(&W)"
    QListWidget* SchemeList = nullptr;
    QPushButton* SchemeDirOpen = nullptr;
    QGroupBox* AlphaGroup = nullptr;
    QScrollBar* AlphaDepthValue = nullptr;
    QScrollBar* AlphaDepthValueSub = nullptr;
    QCheckBox* ShowInTaskBar = nullptr;
    QCheckBox* ShowInTaskTray = nullptr;
    QSpinBox* SplitterSize = nullptr;
    QCheckBox* SplitterDesign = nullptr;
    // "ホットキー(&H)"
    QListWidget* HotkeyList = nullptr;
    QLabel* HotkeyCaption = nullptr;
    TShortCutEdit* TestHotKey = nullptr;
    QLabel* DupeHotkey = nullptr;
    // "サウンド(&S)"
    QListWidget* SoundList = nullptr;
    QLabel* SoundCaption = nullptr;
    QLineEdit* SoundPath = nullptr;
    QToolButton* SoundBrowse = nullptr;
    QToolButton* TestPlay = nullptr;
    // "A&PI"
    QCheckBox* AcceptAPI = nullptr;
    QSpinBox* APIPortNumber = nullptr;
    QCheckBox* AcceptOther = nullptr;
    QLineEdit* LeaveIPAddress = nullptr;
    QPushButton* HelpButton = nullptr;
};

}  // namespace kavio::qt
