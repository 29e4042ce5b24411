/*
 * Builds the settings dialog from five tab widgets, fills them from the settings file once when it
 * is made, and on OK checks and writes back in a fixed order. The constructor hands the host's
 * hotkey and sound services to their tabs, copies each tab's controls into the dialog's named
 * members, then loads. LoadControls keeps the full settings read in m_loaded. EditedSettings
 * copies that and lets the basic, look and API tabs overwrite their keys, while the hotkey and
 * sound tabs write their own sections straight into the file. accept runs the port check, the
 * folder move, the log-on entry and the file write, and stops at the first failure with the dialog
 * still open.
 */
#include "dialogs/preference_dialog.h"

#include "base/error.h"
#include "config/autostart_entry.h"
#include "config/ini_file.h"
#include "controls/frame_controls.h"
#include "dialogs/preference_api_tab.h"
#include "dialogs/preference_basic_tab.h"
#include "dialogs/preference_hotkey_tab.h"
#include "dialogs/preference_sound_tab.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kavio::qt {

TKavioPrefererenceDialog::TKavioPrefererenceDialog(TPreferenceHost host, const TAppSettings& /*settings*/,
                                                   QWidget* owner)
    : TKavioDialogBase(owner), m_host(std::move(host))
{
    setWindowTitle(QStringLiteral("設定"));
    setObjectName(QStringLiteral("KavioPrefererenceDialog"));
    // The scheme and opacity previews show on the main window: it stays in view.
    SetPlacement(TPlacement::BesideOwner);

    // The tab gets the member m_host, not the moved-from parameter, so it works on the same Paths
    // that accept updates after a move.
    m_basic = new TPreferenceBasicTab(m_host);
    m_look = new TPreferenceLookTab(m_host);
    // The hotkey and sound tabs edit components of their own; they are written to the file and
    // the main window reloads its own.
    m_hotkey = new TPreferenceHotkeyTab(m_host.Hotkeys ? std::move(m_host.Hotkeys) : MakeDesktopHotkeyService(),
                                        m_host.HotkeyCommandLines);
    // A sound output the host supplies is moved out of m_host, as the hotkey service is above,
    // which leaves that member null; without one, the desktop's sound output is made here.
    m_sound = new TPreferenceSoundTab(m_host.Sounds ? std::move(m_host.Sounds) : MakeDesktopSoundOutput());
    m_api = new TPreferenceApiTab;

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl"));
    Pages->addTab(m_basic, QStringLiteral("基本(&B)"));
    Pages->addTab(m_look, QStringLiteral("外観(&W)"));
    Pages->addTab(m_hotkey, QStringLiteral("ホットキー(&H)"));
    Pages->addTab(m_sound, QStringLiteral("サウンド(&S)"));
    Pages->addTab(m_api, QStringLiteral("A&PI"));
    // This must run before anything uses the dialog's control members, such as HotkeyList and
    // SoundList at the end of the constructor.
    NameControls();

    auto* buttons = OkCancelButtons(this);
    HelpButton = buttons->addButton(QStringLiteral("ヘルプ(&H)"), QDialogButtonBox::HelpRole);
    HelpButton->setObjectName(QStringLiteral("Help"));
    // One help context per tab, in tab order, indexed by Pages->currentIndex(): the array, the
    // addTab calls and the 5 in the check below must keep the same order and count.
    static constexpr int kHelpOfTab[] = {kHelpBasic, kHelpLook, kHelpHotkeys, kHelpSounds, kHelpApi};
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { ShowHelpContext(kHelpOfTab[Pages->currentIndex()], this); });
    // The Help button is disabled for a tab whose help context is negative and for an index
    // outside the five tabs, such as -1 when no tab is current.
    connect(Pages, &QTabWidget::currentChanged, this,
            [this](int tab) { HelpButton->setEnabled(tab >= 0 && tab < 5 && kHelpOfTab[tab] >= 0); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);

    Pages->setCurrentIndex(0);
    // The first addTab already made tab 0 current before the currentChanged connection existed, so
    // setting it again emits nothing and the button's state is set by hand.
    HelpButton->setEnabled(true);
    // The desktop's scheme first: the stored scheme comes back when its row is selected below,
    // so a stored scheme that is not listed shows as the desktop's while the dialog is open.
    if (m_host.ApplyScheme)
        m_host.ApplyScheme(std::string());
    LoadControls();
    // Making the first row current fills the caption and field of that row's item; until a row is
    // current they stay empty.
    HotkeyList->setCurrentRow(0);
    SoundList->setCurrentRow(0);
}

TKavioPrefererenceDialog::~TKavioPrefererenceDialog() = default;

void TKavioPrefererenceDialog::NameControls()
{
    PersonalDir = m_basic->PersonalDir;
    PersonalDirBrowse = m_basic->PersonalDirBrowse;
    HintShortCuts = m_basic->HintShortCuts;
    EndQuery = m_basic->EndQuery;
    ExitEscapeKey = m_basic->ExitEscapeKey;
    StartOnMinimize = m_basic->StartOnMinimize;
    StartAtLogOn = m_basic->StartAtLogOn;
    ScreenSnap = m_basic->ScreenSnap;
    MaxSizeShowCaption = m_basic->MaxSizeShowCaption;
    MaxSizeSetNowRect = m_basic->MaxSizeSetNowRect;
    NewPageTitleDefault = m_basic->NewPageTitleDefault;
    NewPageTitleFirstLine = m_basic->NewPageTitleFirstLine;
    DefaultTitle = m_basic->DefaultTitle;
    BookTitleJointer = m_basic->BookTitleJointer;
    SaveFormSize = m_basic->SaveFormSize;
    SaveShadeState = m_basic->SaveShadeState;
    SaveBookIndex = m_basic->SaveBookIndex;

    SchemeList = m_look->SchemeList;
    SchemeDirOpen = m_look->SchemeDirOpen;
    AlphaGroup = m_look->AlphaGroup;
    AlphaDepthValue = m_look->AlphaDepthValue;
    AlphaDepthValueSub = m_look->AlphaDepthValueSub;
    ShowInTaskBar = m_look->ShowInTaskBar;
    ShowInTaskTray = m_look->ShowInTaskTray;
    SplitterSize = m_look->SplitterSize;
    SplitterDesign = m_look->SplitterDesign;

    HotkeyList = m_hotkey->HotkeyList;
    HotkeyCaption = m_hotkey->HotkeyCaption;
    TestHotKey = m_hotkey->TestHotKey;
    DupeHotkey = m_hotkey->DupeHotkey;

    SoundList = m_sound->SoundList;
    SoundCaption = m_sound->SoundCaption;
    SoundPath = m_sound->SoundPath;
    SoundBrowse = m_sound->SoundBrowse;
    TestPlay = m_sound->TestPlay;

    AcceptAPI = m_api->AcceptAPI;
    APIPortNumber = m_api->APIPortNumber;
    AcceptOther = m_api->AcceptOther;
    LeaveIPAddress = m_api->LeaveIPAddress;
}

void TKavioPrefererenceDialog::LoadControls()
{
    // The file is read fresh from m_host.Paths. The primary screen's work area feeds the defaults,
    // and TScreenDefaults keeps its own WorkArea when there is no primary screen.
    const TMemIniFileEx ini(m_host.Paths);
    TScreenDefaults screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen.WorkArea = ToTRect(primary->availableGeometry());
    // m_loaded holds every key read, including keys no tab shows, so EditedSettings can start from
    // it.
    m_loaded = LoadAppSettings(ini, screen);
    m_basic->Load(m_loaded);
    m_look->Load(m_loaded);
    m_api->Load(m_loaded);
    // The dialog's hotkey component is off, so loading registers nothing and refuses nothing.
    m_hotkey->Load(ini);
    m_sound->Load(ini, m_loaded.EnabledSound);
}

TAppSettings TKavioPrefererenceDialog::EditedSettings() const
{
    // Starting from the copy keeps every key no tab stores; each Store overwrites only its own
    // tab's keys.
    TAppSettings s = m_loaded;
    m_basic->Store(s);
    m_look->Store(s);
    m_api->Store(s);
    return s;
}

TGlobalHotkey& TKavioPrefererenceDialog::Hotkeys() const
{
    return m_hotkey->Hotkeys();
}

TPlaySound& TKavioPrefererenceDialog::Sounds() const
{
    return m_sound->Sounds();
}

const std::vector<std::string>& TKavioPrefererenceDialog::SchemeFiles() const
{
    return m_look->SchemeFiles();
}

void TKavioPrefererenceDialog::FillSchemeList()
{
    m_look->FillSchemeList();
}

void TKavioPrefererenceDialog::accept()
{
    // Shows the message, brings the failing tab forward and puts the focus in the field to
    // correct.
    auto refuse = [this](const std::string& message, QWidget* tab, QWidget* field) {
        ShowErrorBox(QString::fromStdString(message), this);
        Pages->setCurrentWidget(tab);
        field->setFocus();
    };
    // Checked before the personal folder moves, so that a refusal leaves everything as it was.
    if (m_api->PortMissing()) {
        refuse("ポート番号を 1～65535 の数値で指定してください。", m_api, APIPortNumber);
        return;
    }
    try {
        // The entry is converted to the folder form before the comparison, so text naming the
        // folder in use moves nothing; text naming no folder throws into the handler below.
        const std::string folder = m_basic->EnteredPersonalDir();
        if (folder != m_host.Paths.PersonalDir) {
            if (!m_host.MovePersonalFolder)
                throw EKavioError("個人用フォルダを移動できません。");
            m_host.MovePersonalFolder(folder);
            // Paths follows the new folder before the settings file is opened further down, so the
            // file is written there; the field then shows the folder in its stored form.
            m_host.Paths.SetPersonalDir(folder);
            PersonalDir->setText(FromCp(m_host.Paths.PersonalDir));
        }
    } catch (const std::exception& e) {
        refuse(e.what(), m_basic, PersonalDir);
        return;
    }
    // The log-on entry is a file of its own; a failure to write it refuses OK with the entry as
    // it was.
    try {
        // Nothing is done without an entry; otherwise the entry is changed only when the check box
        // differs from its present state.
        if (m_host.Autostart && StartAtLogOn->isChecked() != m_host.Autostart->Enabled()) {
            if (StartAtLogOn->isChecked())
                m_host.Autostart->Enable();
            else
                m_host.Autostart->Disable();
        }
    } catch (const std::exception& e) {
        refuse(e.what(), m_basic, StartAtLogOn);
        return;
    }
    try {
        // The file is read again from the possibly moved Paths. The dialog's keys, the hotkey
        // section and the sound section go into it, and UpdateFile writes it at once.
        TMemIniFileEx ini(m_host.Paths);
        SavePreferenceKeys(ini, EditedSettings());
        m_hotkey->Save(ini);
        m_sound->Save(ini);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // A write failure only shows the message; no tab is chosen and the dialog stays open.
        ShowErrorBox(QString::fromUtf8(e.what()), this);
        return;
    }
    TKavioDialogBase::accept();
}

void TKavioPrefererenceDialog::done(int result)
{
    // Runs on every close, OK or not, so the main window's own translucency returns even if the
    // pointer or focus is still on an opacity bar.
    m_look->EndOpacityPreview();
    TKavioDialogBase::done(result);
}

}  // namespace kavio::qt
