// Start-up and shut-down of the main window. The order matters: the lists exist before their
// events are connected, the library is read before a book is opened, and the open book is
// written after everything else when the window closes.

#include "app/kavio_form.h"

#include "app/command_table.h"

#include "api/api_server.h"
#include "app/api_adapter.h"
#include "app/tool_controller.h"
#include "app/first_frame.h"
#include "app/outside_changes.h"
#include "app/unsaved_text.h"
#include "config/autostart_entry.h"
#include "base/codepage.h"
#include "base/file_system.h"
#include "base/startup_log.h"
#include "base/trace.h"
#include "config/color_scheme.h"
#include "config/path_macros.h"
#include "config/personal_folder.h"
#include "controls/editor_settings.h"
#include "controls/frame_controls.h"
#include "controls/gradient.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/app_icon.h"
#include "desktop/desktop_appearance.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "desktop/translucency.h"
#include "desktop/tray_icon.h"
#include "dialogs/help_contexts.h"
#include "dialogs/message_boxes.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_data.h"
#include "storage/book_list.h"
#include "storage/notebook.h"
#include "storage/page_list.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include <algorithm>
#include <set>

namespace kavio::qt {
namespace {

// The window as the changes from elsewhere show themselves in it.
class TFormOutsideView : public OutsideChangesView {
public:
    explicit TFormOutsideView(TKavioForm& form) : m_form(form) {}

    void Safely(const std::function<void()>& fn) override { m_form.Safely(fn); }
    bool Destroyed() const override { return m_form.Destroyed(); }
    std::string PadText() const override { return m_form.MemoPad->TextCp(); }
    void KeepPadPlace(const std::function<void()>& reread) override
    {
        TEditorExMain& pad = *m_form.MemoPad;
        int line = 0;
        int index = 0;
        pad.getCursorPosition(&line, &index);
        const int first = pad.firstVisibleLine();
        reread();
        pad.setFirstVisibleLine(first);
        const int lines = std::max(1, pad.lines());
        line = std::min(line, lines - 1);
        pad.setCursorPosition(line, std::min(index, pad.lineLength(line)));
    }
    void RepaintPageList() override { m_form.cPageList->viewport()->update(); }
    int SelectedPage() const override { return m_form.SelectedPage(); }
    void SelectPage(int index) override { m_form.cPageList->SetItemIndex(index); }
    void SelectBook(int index) override { m_form.cBookList->SetItemIndex(index); }
    void OpenSelectedBook() override { m_form.cBookListChangeIndex(); }
    void ShowBook(TBookData& book) override { m_form.LoadBookInPageList(book); }
    void SetReloadingLibrary(bool reloading) override { m_form.SetReloadingLibrary(reloading); }
    void ShowHint(const QString& text) override { m_form.HintLabel->setText(text); }
    void ShowError(const QString& message) override { ShowErrorBox(message, &m_form); }
    TPlaySound& Sounds() override { return m_form.PlaySound(); }

private:
    TKavioForm& m_form;
};

}  // namespace

TKavioForm::TKavioForm(std::unique_ptr<SoundOutput> sound, QWidget* parent,
                       std::unique_ptr<HotkeyService> hotkeys)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_playSound = std::make_unique<TPlaySound>(sound ? std::move(sound) : MakeDesktopSoundOutput());
    AddMainWindowSoundEvents(*m_playSound);
    setWindowTitle(QStringLiteral("Kavio"));
    m_firstFrame = new TFirstFrame(*this);
    BuildWidgets();
    m_commands = std::make_unique<TCommandTable>(*this, [this](const std::function<void()>& fn) { Safely(fn); });
    AddTitleButtons();
    BindCommands();
    CreatePresence(std::move(hotkeys));
    m_api = std::make_unique<TApiAdapter>(*this);
    m_tools = std::make_unique<TToolController>(*this);
    m_apiServer = new TApiServer(*m_api, this);
    // A port that cannot be opened does not hold the window up either (it is found at start).
    connect(m_apiServer, &TApiServer::listenFailed, this, [this](const QString& message) {
        m_firstFrame->Defer([this, message] { ShowErrorNotice(message, this, QStringLiteral("api-port"), help::kApi); });
    });
    // A request that fails is shown here too, in a box that holds nothing up: the API goes on
    // serving, and a client failing again and again makes one box, not many.
    connect(m_apiServer, &TApiServer::requestFailed, this, [this](const QString& message) {
        ShowErrorNotice(QStringLiteral("API: ") + message, this, QStringLiteral("api"));
    });
}

TKavioForm::~TKavioForm()
{
    if (m_created && !m_destroyed)
        FormDestroy();
    // The active page refers to the memo pad: the notebook goes before the widgets.
    m_activePage = nullptr;
    m_pageList = nullptr;
    m_bookList = nullptr;
    m_notebook.reset();
}

ApiHost& TKavioForm::Api() const
{
    return *m_api;
}

bool TKavioForm::FormCreate(const SystemEnvironment& env)
{
    // 1. The personal folder; when it cannot be made nothing below runs and nothing is written.
    try {
        m_paths = InitPersonalDirectory(env);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromStdString(e.what()), this);
        return false;
    }
    // 2.-4. The desktop's light or dark look is asked for now; its answer comes in while the
    // start goes on and, when no scheme was chosen, repaints the window in the scheme of that look.
    m_appearance = new TDesktopAppearance(SessionBusWhereThereIsOne(), this);
    connect(m_appearance, &TDesktopAppearance::changed, this, [this] {
        if (m_settings.Scheme.empty() && m_initialized)
            Safely([this] { ApplyScheme(SchemePath()); });
    });
    HintLabel->clear();
    SetListState(0);
    m_trayIcon->SetTipHelp(QStringLiteral("Kavio"));
    m_trayIcon->SetIcon(AppIcon());

    // 5. The library and the open book's page list. A library that cannot be read ends the
    // program before anything could overwrite it.
    try {
        // The folders this machine trusts besides the personal folder: a list kept here, never
        // in the personal folder.
        TTrustedFolders trusted;
        try {
            trusted.Load(m_paths.TrustedFoldersFile(), m_paths.PersonalDirectoryKey);
        } catch (const std::exception& e) {
            // Nothing is trusted but the personal folder; the books elsewhere say so.
            ReportLoadProblems({{m_paths.TrustedFoldersFile(), e.what()}});
        }
        m_notebook = std::make_unique<TNotebook>(m_paths.PersonalDir, std::move(trusted), *MemoPad, *this);
        m_bookList = &m_notebook->Books();
        m_pageList = &m_notebook->Pages();
        m_activePage = &m_notebook->ActivePage();
        // The page titles of the books, kept on this machine: a start reads one file for them.
        if (const std::string cache = XdgCacheHome(env); !cache.empty())
            m_pageList->SetTitleCacheFolder(cache + "/kavio/titles");
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromStdString(e.what()), this);
        return false;
    }
    m_unsaved = new TUnsavedText(*this);
    m_created = true;
    StartupStep("library-read");
    ReportLoadProblems(m_bookList->LoadProblems());
    RemoveStaleTempFiles();

    // 6.-7. The list reactions, then the book list written and its control filled; no book
    // is open yet.
    ConnectListEvents();
    m_outside = new TOutsideChanges(*m_notebook, *m_unsaved, std::make_unique<TFormOutsideView>(*this), this);
    try {
        m_autostart = std::make_shared<const TAutostartEntry>(env);
    } catch (const EKavioError&) {
        // No home folder: the preferences offer no log-on start.
    }
    Safely([this] {
        m_bookList->OnChange(*m_bookList);
        m_bookList->OnChangeCount(*m_bookList);
    });

    // 9.-10. Window state, then the settings, scheme and editor settings from the same file.
    // Each step that fails is reported and the rest still run, so the window is fully set up.
    // A settings file that cannot be read (or is far too large) is named with the other files
    // that could not be read, once the window is up, instead of in a box that holds the start;
    // the defaults apply, and no writer of settings can replace the file meanwhile.
    std::unique_ptr<TMemIniFileEx> ini;
    try {
        ini = std::make_unique<TMemIniFileEx>(m_paths);
    } catch (const std::exception& e) {
        ReportLoadProblems({{m_paths.SettingsFile, e.what()}});
        ini = std::make_unique<TMemIniFileEx>(std::string());
    }
    Safely([&] { ReadWindowState(*ini); });
    StartupStep("window-state-and-book");
    Safely([&] { ApplySettings(*ini); });
    Safely([&] { ApplyScheme(SchemePath()); });
    Safely([&] {
        ApplyEditorSettings(LoadEditorSettings(*ini), *MemoPad);
        MemoPad->SetTextColor(ToQColor(m_scheme.TextColor));
    });
    Safely([&] { BuildToolsMenu(*ini); });

    // 11.-13.
    Translucency().SetActive(QApplication::applicationState() == Qt::ApplicationActive);
    Safely([this] {
        if (m_pageList->OnChange)
            m_pageList->OnChange(*m_pageList);
    });
    UpdateClipListHeight();

    // 14.-16. A skip asked for while the book was opened must not swallow the first sound.
    TraceTime("初期化処理完了"_sj);
    TraceSeparator();
    m_playSound->SkipNext = false;
    m_initialized = true;
    ReportLoadProblems({});
    m_unsaved->ReportRecovered();
    return true;
}

// Text that could not be written is asked about on every way of closing; the exit command's
// own question comes only when there is none.
bool TKavioForm::FormCloseQuery()
{
    bool close = true;
    if (m_unsaved && m_unsaved->Pending() && !m_shuttingDown)
        close = m_unsaved->MayQuit();
    else if (m_settings.ExitRequested && m_settings.AppCloseQuery && !m_shuttingDown)
        close = ConfirmYesNo(QStringLiteral("Kavioを終了しますか？"), this);
    m_settings.ExitRequested = false;
    return close;
}

void TKavioForm::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4 where it takes that key, its window menu) is the
    // user's exit command and asks as that does.
    if (event->spontaneous() && !m_shuttingDown)
        m_settings.ExitRequested = true;
    if (!m_destroyed && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormDestroy();
    event->accept();
    emit shutDown();
}

void TKavioForm::ShutDownNow()
{
    m_shuttingDown = true;
    close();
    // A window that never got shown (or is hidden) is closed all the same.
    if (!m_destroyed) {
        FormDestroy();
        emit shutDown();
    }
}

// Problems are collected while the library and books are read and shown together, in a box
// that leaves the window and the API working; at start-up once the window is up.
void TKavioForm::ReportLoadProblems(const std::vector<TLoadProblem>& problems)
{
    for (const TLoadProblem& problem : problems) {
        const QString file = FromCp(problem.FileName);
        const QString message = QString::fromStdString(problem.Message).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Most messages name their file already.
        m_pendingProblems.append(QStringLiteral("・") +
                                 (message.contains(file) ? message : file + QStringLiteral(": ") + message));
    }
    if (m_pendingProblems.isEmpty() || m_problemsQueued)
        return;
    m_problemsQueued = true;
    m_firstFrame->Defer([this] {
        m_problemsQueued = false;
        // Start-up shows them when it is done (the window is then up).
        if (m_pendingProblems.isEmpty() || m_destroyed || !m_initialized)
            return;
        const QString text = QStringLiteral("次のファイルを読み込めませんでした。書き換えずにそのまま残してあります。\n\n") +
                             m_pendingProblems.join(QLatin1Char('\n'));
        m_pendingProblems.clear();
        ShowErrorNotice(text, this);
    });
}

void TKavioForm::FormDestroy()
{
    if (m_destroyed || !m_created)
        return;
    // Text not written yet is written now, or into a recovery file (no one may be there to ask).
    Safely([this] { m_unsaved->AtShutDown(); });
    m_destroyed = true;
    m_clock->stop();
    TraceSeparator();
    TraceTime("終了処理"_sj);
    // Each step is reported on its own; the open book is written in any case, and last.
    Safely([this] { m_apiServer->Close(); });
    Safely([this] {
        TMemIniFileEx ini(m_paths);
        WriteWindowState(ini);
        ini.UpdateFile();
    });
    Safely([this] { RemoveToolTempFiles(); });
    Safely([this] {
        if (m_pageList->Book())
            m_pageList->Save();
    });
    // Nothing may write after this point: the lists stay only for the widgets still painting.
    m_pageList->OnBookChanging = nullptr;
    m_pageList->OnBookChanged = nullptr;
    m_pageList->OnChange = nullptr;
    m_pageList->OnChangeCount = nullptr;
    m_bookList->OnChange = nullptr;
    m_bookList->OnChangeCount = nullptr;
    m_activePage->Page = nullptr;
}

// What a run killed in the middle of a write left: Kavio's own temporary files in the personal
// folder, the program-data folder and the books' own folders.
void TKavioForm::RemoveStaleTempFiles()
{
    std::set<std::string> folders{m_paths.PersonalDir, m_paths.ProgramDataDir};
    for (int i = 0; i < m_bookList->Count(); ++i)
        if (m_bookList->Books(i).Refusal.empty())
            folders.insert(GetBookDirectory(m_bookList->Books(i), m_bookList->PersonalFolder()));
    for (const std::string& folder : folders)
        fs::RemoveStaleTempFiles(folder);
}

// The text files the tools leave for "$TEXT": "mem*.tmp" in the program-data folder.
void TKavioForm::RemoveToolTempFiles()
{
    for (const std::string& name : fs::ListFiles(m_paths.ProgramDataDir, "mem*.tmp"))
        fs::RemoveFile(m_paths.ProgramDataDir + name);
}

void TKavioForm::Safely(const std::function<void()>& fn, int helpContext)
{
    try {
        fn();
    } catch (const std::exception& e) {
        // A command that failed after asking to swallow the next sound must not take a sound
        // that belongs to what the user does next.
        if (m_playSound)
            m_playSound->SkipNext = false;
        const QString message = QString::fromStdString(e.what());
        // A step of the start is reported once the window is up, without taking its keys.
        if (!m_initialized && m_firstFrame) {
            m_firstFrame->Defer([this, message, helpContext] { ShowErrorNotice(message, this, QString(), helpContext); });
            return;
        }
        ShowErrorBox(message, this, helpContext);
    }
}

}  // namespace kavio::qt
