#pragma once

#include "api/api_host.h"
#include "config/app_settings.h"
#include "config/color_scheme.h"
#include "config/paths.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "storage/memo_pad_port.h"
#include "storage/notebook.h"
#include "tools/tool_context_port.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QGridLayout;
class QActionGroup;
class QLabel;
class QListWidget;
class QLocale;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace kavio {
class TActivePage;
class TBookData;
class TBookList;
class TPageData;
class TPageList;
struct SystemEnvironment;
class TAutostartEntry;
struct TLoadProblem;
}  // namespace kavio

namespace kavio::qt {

class TApiAdapter;
class TCommandTable;
class TToolController;
class TApiServer;
class TBevelLabel;
class TBorderdPanel;
class TCuteSplitter;
class TDesktopAppearance;
class TDropDst;
class TEditorExMain;
class TEllipsisLabel;
class TFindBar;
class TFirstFrame;
class TOutsideChanges;
class TUnsavedText;
class TLibrarySearchDialog;
class TGradientLabel;
class TIndexListBox;
class TNoCaptiondSpeedBtn;
class TShadeModes;
class TSizeBox;
class TSizeRec;
class TTitleLabel;
class TTranslucency;
class TWinShader;
class TWindowActivity;
class TTrayIcon;

// The main window: a borderless frame with its own title strip, the page list or the book list
// on the left, the memo pad with the clipped files under it, and a status bar. It shows the
// notebook (TNotebook: the library, the open book's page list and the active page, with the page
// and book commands) and turns the user's commands into the notebook's; every keystroke in the
// memo pad is written to the page file at once. Beside it stand the rooms of their own it
// creates: the command table (TCommandTable: which commands exist, their menus, the tool panel
// and when they are enabled), the API's view of it (TApiAdapter), the tool runs
// (TToolController), the changes other programs make (TOutsideChanges) and the text that could
// not be written (TUnsavedText). They live inside the window's lifetime: each works on the
// window's widgets or the notebook it reads at start-up, and goes with the window. The changes
// from elsewhere see the window only through their view (OutsideChangesView); what a change
// asks for is the notebook's decision.
//
// What the window still owns: its widgets and scheme, the notebook, the handlers of the
// commands, and the window's behaviour. Its code is split by concern: start-up and shut-down
// (form_startup.cpp), the widgets (form_layout.cpp), the active page and status line
// (form_active_page.cpp), the lists, titles and opening books (form_lists.cpp), settings and
// scheme (form_settings.cpp), what the commands do and the state their enabling looks at
// (form_commands.cpp), page and book commands (form_pages.cpp), line marks and clip files
// (form_marks.cpp), the tools menu (form_tools.cpp), window behaviour with the tray icon and
// the global hotkeys (form_window.cpp) and the preferences and editor settings commands
// (form_preferences.cpp).
class TKavioForm : public QWidget, public MainWindowPort, public ToolContextPort {
    Q_OBJECT

public:
    // `sound` plays the event sounds; null for the desktop's sound library. `hotkeys` takes the
    // global hotkeys; null for the desktop's own service.
    explicit TKavioForm(std::unique_ptr<SoundOutput> sound = nullptr, QWidget* parent = nullptr,
                        std::unique_ptr<HotkeyService> hotkeys = nullptr);
    ~TKavioForm() override;

    // The start-up steps after the widgets exist. False when the personal folder cannot be made:
    // the message has been shown and nothing was written; the caller ends the program. A failure
    // in a later step is shown and the window runs with what was set up.
    bool FormCreate(const SystemEnvironment& env);
    // Whether the window may close now; asks "Kavioを終了しますか？" after the exit command when
    // the settings say so. Clears the exit request in every case.
    bool FormCloseQuery();
    // The shut-down steps: API connections closed, window state written, "mem*.tmp" removed,
    // the open book written last even when an earlier step failed. Runs once.
    void FormDestroy();
    // Closes the window at once, without asking (a signal, the session ending): the shut-down
    // steps run as for the exit command.
    void ShutDownNow();
    bool Initialized() const { return m_initialized; }
    // The shut-down steps have run: nothing is shown or written any more.
    bool Destroyed() const { return m_destroyed; }
    // Whether the library is there: false before start-up read it, or when it could not.
    bool HasNotebook() const { return m_notebook != nullptr; }
    // Whether the window starts hidden (the settings ask to start minimised).
    bool StartHidden() const { return m_startHidden; }
    // Shows the window as start-up left it: shown, minimised to its task-bar button, or hidden
    // (also when `hidden`: started for "kavio --hide").
    void ShowAtStart(bool hidden = false);
    // Runs `work` once the window shown at start has been painted (at once when it was).
    void AfterFirstFrame(std::function<void()> work);
    // Shows the window restored and raised, as a second start of the program asks.
    void BringToFront();
    // A window command from the command line ("show", "hide", "toggle", "new-page" with its
    // UTF-8 text, "new-page-from-clipboard", "paste-new-line", "come-to-mouse",
    // "mouse-to-window"): empty when it was carried out, else the reason it was not.
    QString WindowCommand(const QString& command, const QByteArray& text);

    // The memo pad and the controls around it.
    TEditorExMain* MemoPad = nullptr;
    TFindBar* FindBar = nullptr;  // made when it is first needed (null until then)
    // The find bar under the memo pad, made hidden the first time a find command needs it: a
    // bar nobody has opened costs the start-up nothing.
    TFindBar& FindBarNow();
    TIndexListBox* cPageList = nullptr;
    TIndexListBox* cBookList = nullptr;
    QListWidget* ClipFileList = nullptr;
    TGradientLabel* PBCaption = nullptr;
    TTitleLabel* PageTitle = nullptr;
    TEllipsisLabel* HintLabel = nullptr;
    TBevelLabel* CaretInfo = nullptr;
    TBevelLabel* LengthInfo = nullptr;
    TBevelLabel* TimerLabel = nullptr;

    TPageList& PageList() const { return *m_pageList; }
    TBookList& BookList() const { return *m_bookList; }
    TActivePage& ActivePage() const { return *m_activePage; }
    TNotebook& Notebook() const { return *m_notebook; }
    TAppSettings& AppSettings() { return m_settings; }
    // The folders of this run, established by FormCreate; the personal folder follows a move.
    const TPaths& Paths() const { return m_paths; }
    const TColorScheme& ColorScheme() const { return m_scheme; }
    TPlaySound& PlaySound() const { return *m_playSound; }
    TApiServer& ApiServer() const { return *m_apiServer; }
    TSizeRec& SizeRec() const { return *m_sizeRec; }
    TWinShader& WinShader() const { return *m_shader; }
    TTranslucency& Translucency() const { return *m_translucency; }
    // The global hotkeys; the preferences command turns them off while its dialog is open.
    TGlobalHotkey& GlobalHotkey() const { return *m_globalHotkey; }
    TTrayIcon& TrayIcon() const { return *m_trayIcon; }

    // The command table: the actions, menus, tool panel and idle enabling.
    TCommandTable& Commands() const { return *m_commands; }
    // Every command by its name ("AppExit", "FileOpen", ...); null for an unknown name.
    QAction* Action(const QString& name) const;
    QList<QAction*> Actions() const;

    // The active page and autosave.
    // The memo pad's change handler: the title rule, then the page is written.
    void MemoPadChange();
    void SaveActivePage();
    // Whether what is typed into the memo pad reaches a page file: a page is active, shown and
    // not read-only. While it is not, no command, tool or API request edits the pad.
    bool PageEditable() const;
    // Throws the reason when the pad cannot be edited now.
    void RequireEditablePage() const;
    // The reason the pad cannot be edited, as the status line shows it; empty while it can.
    QString PadStateReason() const { return m_padReason; }
    // What the status line shows when no hint is under the mouse: that typed text is not saved,
    // or why the pad cannot be edited.
    QString StatusReason() const;
    void ShowStatusReason();
    TUnsavedText& UnsavedText() const { return *m_unsaved; }
    void ImportTextFile(const std::string& path);
    // Files dropped on the editor: one file replaces the text after a question (or is imported
    // when the answer is No); several are imported in order.
    void MemoPadDropFiles(const QStringList& files);
    void PageListDropFiles(const QStringList& files);
    void ExportText(const std::string& path);

    // The page selected in the page list, or -1.
    int SelectedPage() const;
    // Opens `book` in the page list; the selection of the book before stays out of its file.
    void LoadBookInPageList(TBookData& book);
    // Opens the book selected in the book list unless it is the open one.
    void cBookListChangeIndex();
    // While the library is read again the page list opens no book: the reading selects the
    // book to open when it is done.
    void SetReloadingLibrary(bool reloading) { m_reloadingLibrary = reloading; }

    // Page and book commands that take an argument.
    void MovePageToBook(int book);
    // Opens a page that the library search found, with the hit selected (line -1: its title).
    void OpenSearchResult(int book, const std::string& pageFile, int line, int column, int length);
    TLibrarySearchDialog* LibrarySearch() const { return m_librarySearch; }
    TOutsideChanges& OutsideChanges() const { return *m_outside; }
    // Removes the selected book (opened first) with its pages as `removal` says.
    void RemoveBookPages(TBookRemoval removal);
    // Line marks: kMarkFinished, kMarkSuspended or 0 on the caret's line.
    void SetLineMark(int mark);
    // Clip files: one file, or a copy of it in the personal folder with `fetch`; dropped files.
    void ClipFileTake(const std::string& path, bool fetch);
    void ClipFileDropFiles(const QStringList& files);

    // The user's tools: the menu from the settings file's [Tools] section, and one run of the
    // tool whose line has `hint` after its TAB (program "|" template).
    void BuildToolsMenu(const TMemIniFileEx& ini);
    QList<QAction*> ToolMenuItems() const;
    void RunTool(const std::string& hint);

    // Lists and titles.
    void SetListState(int state);
    int ListState() const { return m_listState; }
    void ToggleListState();
    void ShowListCaptionColors();
    QString PageTitleText() const;
    // The title label for the page the pad shows (the selected one while none is shown).
    void ShowOpenPageTitle();
    // The book list row text: the title and, with a shortcut, "(" shortcut ")".
    QString BookRowText(int index) const;

    // Settings and scheme.
    void ApplySettings(TMemIniFileEx& ini);
    void ApplyScheme(const std::string& path);
    // The file of the scheme a "Scheme=" setting stands for (the settings' own by default): an
    // empty one follows the desktop's light or dark look.
    std::string SchemePath() const { return SchemePath(m_settings.Scheme); }
    std::string SchemePath(const std::string& setting) const;
    // Moves the personal folder to `folder` (ending with "/") and goes on from there: the
    // library is read again and the same book and page are open. Throws with nothing changed
    // when the folder cannot take it.
    void MovePersonalFolderTo(const std::string& folder);
    // The preferences dialog's opacity preview: the window at `alpha` meanwhile, then back to
    // its own translucency rules (nullopt).
    void PreviewOpacity(std::optional<int> alpha);

    // The status line and the enabling of commands, as at every idle moment.
    void RunIdle();
    // The clock label, as the 100 ms timer sets it.
    void TimerTimer();
    static QString ClockText(const QTime& time);
    // The inserted time: the locale's long time format without a time zone.
    static QString LongTimeText(const QTime& time, const QLocale& locale);

    // Window behaviour.
    void SetWindowHidden(bool hide, bool sound);
    bool IsWindowHidden() const;
    void SetTopMost(bool on);
    // Runs `fn` as the program's top-level handler does: an error is shown in the error box and
    // the program goes on.
    void Safely(const std::function<void()>& fn, int helpContext = -1);

    // MainWindowPort.
    void ShowClipFiles(const std::vector<std::string>& paths) override;
    // The clip list as shown.
    int ClipFilesCount() const;
    std::string ClipFileItem(int index) const;
    void ShowPageTitle(const std::string& title) override;
    void UpdateClipListHeight() override;

    // The window as the text API sees it.
    ApiHost& Api() const;
    // Reads the open book again (pages added or removed on disk appear); a book whose file now
    // lies outside the trusted folders is shown refused and the error thrown.
    void ReloadOpenBook();
    // Reads the active page again from its file (nothing without one); refused while its text
    // could not be written, which a new reading would lose.
    void ReloadActivePage();

    // ToolContextPort.
    std::optional<std::string> SelectedPagePath() const override;
    std::optional<std::string> SelectedBookPath() const override;
    std::string PageText() const override;
    std::string SelectedText() const override;
    std::string TokenAtCaret() const override;
    int CaretLine() const override;
    int ApiPort() const override;
    std::string TextFileFolder() const override;

signals:
    // The shut-down steps have run; the program may end.
    void shutDown();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // form_layout.cpp
    void BuildWidgets();
    QWidget* BuildTitleBar();
    QWidget* BuildPadPanel();
    QWidget* BuildPanelBar();
    void LayoutTitleBar();
    void AddTitleButtons();
    void PaintTitleBar();
    void PaintPageSquare();
    // form_commands.cpp
    // What each command of the table does, and the controls' own reactions beside the menus.
    void BindCommands();
    void ActionChangingIdle();
    void AppExitExecute();
    void FileOpenExecute();
    void FileSaveAsExecute();
    void AddNewPageExecute();
    void AddNewPageWithCopyExecute();
    // A new page holding `text` (code-page bytes), titled by its first line, as the clipboard
    // command makes it.
    void NewPageHolding(const std::string& text);
    void PageWithCopyExecute();
    // Opens the find bar (with the replace row) on the selection or the word at the caret.
    void FindExecute(bool replace);
    void SearchLibraryExecute();
    void MaximizewindowExecute();
    void UpdateHint(const QString& hint);
    // form_pages.cpp
    void RemovePageExecute();
    void SetTitleExecute();
    void MovePageExecute(int step);
    void TurnPageExecute(int step);
    void SetPriority(int priority);
    void AppendNewLineExecute();
    void InsertDateTime(bool date);
    void AddNewBookExecute(const std::string& directory);
    void AddNewBookAppointDirectoryExecute();
    void RemoveBookExecute();
    void OpenBookToRemove(int index);
    void SetBookTitleExecute();
    void SetBookShortCutExecute();
    void MoveBookExecute(int step);
    void StepBookExecute(int step);
    void OpenBookDirExecute();
    // form_marks.cpp
    int CaretMarkRow() const;
    void SetToggleMarkExecute();
    void JumpToMark(int step, const std::function<bool(uint16_t marks)>& wanted);
    void JumpToUnchecked(int step);
    void JumpToSuspended(int step);
    void MemoPadMarginClick(int line);
    void AddClipFile(const std::string& path);
    void ClipFilesAdd(const std::string& path);
    void ClipFilesClear();
    void ClipFileNewFileExecute();
    void ClipFileAddExecute();
    void ClipFileDeleteExecute();
    void ClipFileOpenExecute();
    void OpenClipFile(const std::string& path);
    // form_preferences.cpp
    void SettingsExecute();
    static std::vector<std::pair<std::string, QString>> HotkeyCommandLines();
    void EditorSettingsExecute();
    // form_tools.cpp
    void ToolSettingsExecute();
    // form_active_page.cpp
    void cPageListChangeIndex();
    // How the memo pad stands: a page to edit, a page shown read-only (one that could not be
    // read, or whose file is gone), or hidden (no page file). The reason goes to the status line.
    enum class TPadState { Editable, ReadOnly, Hidden };
    void SetPadState(TPadState state, const QString& reason = QString());
    void ShowUnreadablePage(const TPageData& page, const std::string& path, const QString& reason);
    // SaveActivePage without the keeping of text that could not be written: where the text went.
    enum class TPageWrite { Written, Later, Declined };
    TPageWrite WriteActivePage();
    // Files the library or a book could not read: collected and shown in one box that does not
    // hold the window up, once the window is shown.
    void ReportLoadProblems(const std::vector<TLoadProblem>& problems);
    void AppEventsIdle();
    // form_lists.cpp
    void ConnectListEvents();
    // A book outside the trusted folders: nothing of it is shown, and the user may choose to
    // trust its folder on this machine.
    void ShowRefusedBook(int index);
    std::string RefusedBookFolder(int index) const;
    bool OfferToTrustBook(int index);
    void cPageListDrawItem(QPainter& painter, int index, const QRect& rect, bool selected);
    void cBookListDrawItem(QPainter& painter, int index, const QRect& rect, bool selected);
    bool FormShortCut(const QKeyEvent& event);
    void SaveOpenBook();
    // form_settings.cpp
    void ReadWindowState(TMemIniFileEx& ini);
    void WriteWindowState(TMemIniFileEx& ini);
    TScreenDefaults ScreenDefaults() const;
    QRect OnTheScreens(const QRect& bounds) const;
    void ClickToolBarPos(int index);
    int CheckedIndex(const QActionGroup* group) const;
    // form_startup.cpp
    void RemoveToolTempFiles();
    void RemoveStaleTempFiles();
    // form_window.cpp
    void CreateWindowBehaviour();
    void WinShaderShade(bool shade);
    void TitleBarDblClick();
    void CameWindowExecute();
    void JumpMouseExecute();
    void SetPageListPosition(int position);
    void CreatePresence(std::unique_ptr<HotkeyService> hotkeys);
    void HotkeyExecute(const THotkeyItem& item);
    // A window without a task-bar button must come back from hiding: with no notification area
    // to hold its icon it keeps the button until one appears.
    void EnsureWayBack();
    // The tray's show/hide item and click: the window hidden, or shown with the keys.
    void TrayShowHide();
    void UpdateTrayShowHide();

    std::unique_ptr<TPlaySound> m_playSound;
    std::unique_ptr<TGlobalHotkey> m_globalHotkey;
    TTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_trayShowHide = nullptr;
    bool m_taskBarFallback = false;  // the task-bar button stands in for a missing tray
    bool m_trayFallbackSaid = false;
    // The library, the open book and the active page; the three pointers below are its parts.
    std::unique_ptr<TNotebook> m_notebook;
    TBookList* m_bookList = nullptr;
    TPageList* m_pageList = nullptr;
    TActivePage* m_activePage = nullptr;
    std::unique_ptr<TApiAdapter> m_api;
    std::unique_ptr<TToolController> m_tools;
    TApiServer* m_apiServer = nullptr;
    TSizeRec* m_sizeRec = nullptr;
    TWinShader* m_shader = nullptr;
    TShadeModes* m_shadeModes = nullptr;
    TWindowActivity* m_activity = nullptr;
    TTranslucency* m_translucency = nullptr;
    TPaths m_paths;
    TAppSettings m_settings;
    TColorScheme m_scheme;

    std::unique_ptr<TCommandTable> m_commands;
    QGridLayout* m_padLayout = nullptr;
    QVBoxLayout* m_padAreaLayout = nullptr;  // the memo pad, then the find bar once made
    TFirstFrame* m_firstFrame = nullptr;     // start-up work that waits for the first frame

    QWidget* m_titleBar = nullptr;
    TSizeBox* m_titleSizeBox = nullptr;
    QWidget* m_pageSquare = nullptr;
    QList<TNoCaptiondSpeedBtn*> m_titleButtons;
    QWidget* m_padPanel = nullptr;
    QWidget* m_listPanel = nullptr;
    QStackedWidget* m_listStack = nullptr;
    TCuteSplitter* m_hSplitter = nullptr;
    TCuteSplitter* m_vSplitter = nullptr;
    QWidget* m_panelBar = nullptr;
    // What the window hides while it is rolled up to its title strip.
    QList<QWidget*> m_shadeHidden;
    TDropDst* m_pageListDrop = nullptr;
    TDropDst* m_clipFileDrop = nullptr;
    QTimer* m_clock = nullptr;

    QString m_padReason;
    TOutsideChanges* m_outside = nullptr;
    TUnsavedText* m_unsaved = nullptr;
    bool m_inPadChange = false;  // the memo pad's change notification is being handled
    TDesktopAppearance* m_appearance = nullptr;
    // The log-on entry the preferences dialog switches; null where it has no folder.
    std::shared_ptr<const TAutostartEntry> m_autostart;
    bool m_reloadingLibrary = false;  // the library is read again; books open when it is done
    TLibrarySearchDialog* m_librarySearch = nullptr;
    QStringList m_pendingProblems;
    bool m_problemsQueued = false;
    bool m_shuttingDown = false;
    bool m_portReported = false;  // an unusable API port is reported once a run
    int m_listState = 0;
    bool m_initialized = false;
    bool m_destroyed = false;
    bool m_created = false;
    bool m_startHidden = false;
    bool m_shownOnce = false;
    bool m_clipListLaidOut = false;
    bool m_openingBook = false;
    int m_swallowKey = 0;  // the key press after a book shortcut
    QString m_hint;
};

}  // namespace kavio::qt
