#pragma once

#include "config/app_settings.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "dialogs/dialog_base.h"
#include "dialogs/help_contexts.h"

#include <QRect>

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <optional>
#include <string>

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

namespace kavio {
class TAutostartEntry;
}

namespace kavio::qt {

class TShortCutEdit;

// What the preferences dialog shows on the main window while it is open, and what it asks of it.
struct TPreferenceHost {
    // Paints the main window with the scheme a "Scheme=" setting of `name` stands for (a file
    // of the scheme folder; "" for the one of the desktop's light or dark look).
    std::function<void(const std::string& name)> ApplyScheme;
    // Shows the main window at opacity `alpha` (30..255) while an opacity bar is pointed at or
    // has the focus; nullopt ends that, and the window's own translucency rules apply again.
    std::function<void(std::optional<int> alpha)> PreviewOpacity;
    // The main window's bounds on the screen, for "現在サイズを記録".
    std::function<QRect()> WindowRect;
    // The main window is in its own maximised state (its bounds are then not worth recording).
    bool WindowMaximized = false;
    // Moves the personal folder to `folder` (code-page path ending with "/") and makes it the
    // one in use, settings file included; throws with the user's message when it cannot, with
    // the old folder still in use.
    std::function<void(const std::string& folder)> MovePersonalFolder;
    // The system's hotkey service for the dialog's own component, which is never enabled and
    // only asks whether a combination is free; null for the desktop's own.
    std::unique_ptr<HotkeyService> Hotkeys;
    // Where the sound tab's test button plays; null for the desktop's sound library.
    std::unique_ptr<SoundOutput> Sounds;
    // For each hotkey item (by name), the command line that does the same; shown where the
    // desktop gives no hotkeys, to be bound in the desktop's own keyboard settings.
    std::vector<std::pair<std::string, QString>> HotkeyCommandLines;
    // No notification area could take the icon: the window shows a task-bar button meanwhile.
    bool NoNotificationArea = false;
    // The entry that starts Kavio at log-on; null where no autostart folder can be named (the
    // check box is then disabled).
    std::shared_ptr<const TAutostartEntry> Autostart;
};

// "設定": the general settings of the settings file, the personal folder, the colour scheme,
// the global hotkeys and the event sounds, on five tabs. Reads the settings file (SettingsFile)
// when it is made; only OK writes it, and only the keys it shows (the window state the program
// writes at shut-down is left alone). The scheme and the opacity are shown on the main window
// while they are chosen; the caller re-applies the stored scheme whatever the result.
class TKavioPrefererenceDialog : public TKavioDialogBase {
    Q_OBJECT
public:
    // The scheme list's first row: no scheme chosen, the desktop's look decides.
    static inline const QString kFollowDesktop = QStringLiteral("デスクトップに合わせる");

    TKavioPrefererenceDialog(TPreferenceHost host, const TAppSettings& settings, QWidget* owner = nullptr);
    ~TKavioPrefererenceDialog() override;

    // The settings as the controls show them; keys the dialog does not show keep the values read.
    TAppSettings EditedSettings() const;
    TGlobalHotkey& Hotkeys() const { return *m_hotkeys; }
    TPlaySound& Sounds() const { return *m_sounds; }
    // The scheme files listed, parallel to the rows of the scheme list.
    const std::vector<std::string>& SchemeFiles() const { return m_schemeFiles; }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildBasicTab();
    QWidget* BuildLookTab();
    QWidget* BuildHotkeyTab();
    QWidget* BuildSoundTab();
    QWidget* BuildApiTab();
    void LoadControls();
    void BrowsePersonalDir();
    void ShowMaximumRect();
    void TaskBarOrTrayClicked(QCheckBox* clicked);
    void UpdateApiControls();
    void HotkeyRowSelected();
    void HotkeyEdited();
    QString HotkeyRowText(int row) const;
    void SoundRowSelected();
    void SoundPathEdited();
    QString SoundRowText(int row) const;
    void BrowseSound();
    void PlayTestSound();
    void UpdateOpacityPreview();
    // The folder the PersonalDir field names, as a code-page path ending with "/"; throws for
    // a text that names none.
    std::string EnteredPersonalDir() const;

    TPreferenceHost m_host;
    TAppSettings m_loaded;
    TRect m_maxRect;
    std::unique_ptr<TGlobalHotkey> m_hotkeys;
    std::unique_ptr<TPlaySound> m_sounds;
    std::vector<std::string> m_schemeFiles;
    bool m_filling = false;
    bool m_previewing = false;

public:
    QTabWidget* Pages = nullptr;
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
