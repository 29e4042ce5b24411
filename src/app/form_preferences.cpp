// The two settings commands: the preferences dialog (with its previews on the window, the
// hotkeys off while it is open, and the move of the personal folder) and the editor settings
// dialog.

#include "app/kavio_form.h"

#include "app/command_line.h"
#include "config/personal_folder.h"
#include "controls/command_images.h"
#include "controls/editor_settings.h"
#include "controls/frame_controls.h"
#include "controls/gradient.h"
#include "controls/index_list_box.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "desktop/translucency.h"
#include "dialogs/editor_setting_dialog.h"
#include "dialogs/preference_dialog.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/personal_folder_move.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <exception>

namespace kavio::qt {

// The command lines that stand in for the hotkeys where the desktop gives none: the program by
// its bare name when that is the one found on the PATH, else by its full path.
std::vector<std::pair<std::string, QString>> TKavioForm::HotkeyCommandLines()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(self).fileName();
    QString program = QStandardPaths::findExecutable(name) == self ? name : self;
    if (program.contains(QLatin1Char(' ')))
        program = QLatin1Char('"') + program + QLatin1Char('"');
    std::vector<std::pair<std::string, QString>> lines;
    for (const TWindowCommandOption& option : kWindowCommandOptions)
        if (option.Hotkey)
            lines.emplace_back(std::string(HotkeyCommandEntry(*option.Hotkey).Key),
                               program + QLatin1Char(' ') + QString::fromLatin1(option.Option));
    return lines;
}

// The global hotkeys are off while the dialog is open, so that none fires into the window and
// the dialog's trials of a combination do not meet the window's own grabs; they come back in
// every case, as does the stored scheme over an unaccepted preview.
void TKavioForm::SettingsExecute()
{
    m_globalHotkey->SetEnabled(false);
    TPreferenceHost host;
    host.ApplyScheme = [this](const std::string& name) { Safely([&] { ApplyScheme(SchemePath(name)); }); };
    host.PreviewOpacity = [this](std::optional<int> alpha) { PreviewOpacity(alpha); };
    host.WindowRect = [this] { return geometry(); };
    host.WindowMaximized = m_sizeRec->FormState() == TFormState::mfMaximize;
    host.MovePersonalFolder = [this](const std::string& folder) { MovePersonalFolderTo(folder); };
    host.Autostart = m_autostart;
    host.HotkeyCommandLines = HotkeyCommandLines();
    host.NoNotificationArea = m_taskBarFallback;
    host.Paths = m_paths;
    std::exception_ptr failure;
    int result = QDialog::Rejected;
    try {
        result = ShowDialog<TKavioPrefererenceDialog>(0, {}, {}, std::move(host), m_settings, this);
    } catch (...) {
        failure = std::current_exception();
    }
    PreviewOpacity(std::nullopt);
    if (!failure && IsPositiveResult(result)) {
        update();
        Safely([this] {
            TMemIniFileEx ini(m_paths);
            ApplySettings(ini);
        });
    }
    Safely([this] { ApplyScheme(SchemePath()); });
    try {
        m_globalHotkey->SetEnabled(true);
    } catch (const EKavioError& e) {
        ShowErrorNotice(QString::fromStdString(e.what()), this, QStringLiteral("hotkeys"), help::kPreferencesHotkeys);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TKavioForm::EditorSettingsExecute()
{
    const int result = ShowDialog<TKavioEditorSettingDialog>(0, {}, {}, m_paths, this);
    if (!IsPositiveResult(result))
        return;
    TMemIniFileEx ini(m_paths);
    ApplyEditorSettings(LoadEditorSettings(ini), *MemoPad);
    MemoPad->SetTextColor(ToQColor(m_scheme.TextColor));
    update();
}

// The open book is written first, so that the copy carries its page order and page; after the
// move the library is read again from the new folder and the same book and page are opened.
void TKavioForm::MovePersonalFolderTo(const std::string& folder)
{
    SaveOpenBook();
    const std::string from = m_paths.PersonalDir;
    const TPersonalFolderMoveResult moved = MovePersonalFolder(
        from, folder, [&] { WritePersonalDirectoryEntry(m_paths.PersonalDirectoryKey, folder); },
        m_bookList->Trusted());
    m_paths.SetPersonalDir(folder);
    // Folders trusted inside the old personal folder are now inside the new one.
    Safely([&] { m_bookList->Trusted().MoveInside(from, folder); });
    const int book = cBookList->ItemIndex();
    m_activePage->Page = nullptr;
    // Opening the same book again is no change of book to be heard.
    m_playSound->SkipNext = true;
    m_bookList->Relocate(folder);
    ReportLoadProblems(m_bookList->LoadProblems());
    if (m_bookList->Count() > 0)
        cBookList->SetItemIndex(std::clamp(book, 0, m_bookList->Count() - 1));
    m_playSound->SkipNext = false;
    if (!moved.LeftBehind.empty()) {
        QStringList names;
        for (const std::string& name : moved.LeftBehind)
            names << QString::fromStdString(name);
        ShowErrorNotice(QStringLiteral("個人用フォルダを移動しましたが、元のフォルダから次のものを削除できませんでした。"
                                       "新しいフォルダにコピーしてあります。\n") +
                            names.join(QLatin1Char('\n')),
                        this);
    }
}

// While the preferences dialog shows an opacity, the window's own translucency rules only
// take note; ending the preview gives the window the opacity they say.
void TKavioForm::PreviewOpacity(std::optional<int> alpha)
{
    if (alpha)
        m_translucency->Preview(*alpha);
    else
        m_translucency->EndPreview();
}

}  // namespace kavio::qt
