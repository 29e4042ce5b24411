// What the window's commands do: a handler bound to each name of the command table, the
// window's state that the table's idle rules look at, and the commands' own work.

#include "app/kavio_form.h"

#include "app/command_table.h"
#include "app/outside_changes.h"
#include "controls/drop_target.h"
#include "dialogs/about_dialog.h"
#include "tools/process_runner.h"

#include "controls/command_images.h"
#include "controls/find_bar.h"
#include "dialogs/library_search_dialog.h"
#include "dialogs/dialog_base.h"
#include "dialogs/file_dialog_folder.h"
#include "base/codepage.h"
#include "base/error.h"
#include "storage/active_page.h"
#include "controls/frame_controls.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/play_sound.h"
#include "desktop/shade_modes.h"
#include "desktop/window_system.h"
#include "qt/text_codec.h"
#include "storage/book_data.h"
#include "storage/book_list.h"
#include "storage/page_list.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QListWidget>
#include <QMimeData>

namespace kavio::qt {
namespace {

// Both file dialogs use this filter; the part before ";;" is the first one offered and shows only
// .txt files, and the part after it shows every file.
const QString kTextFilter = QStringLiteral("テキストファイル(*.txt);;すべてのファイル(*)");

}  // namespace

// Commands are looked up by their table name, the same names that BindCommands binds.
QAction* TKavioForm::Action(const QString& name) const
{
    return m_commands->Action(name);
}

QList<QAction*> TKavioForm::Actions() const
{
    return m_commands->Actions();
}

// Each name in the table gets its handler first; after that come the checkable actions and action
// groups, the menus and tool panel, and the clip list and margin hooks. Signs are chosen per
// command: TurnUp passes 1 and TurnDown passes -1, while MoveUpPage passes -1. Priority 1 is the
// highest and 5 the lowest. SetCancelMark passes mark 0.
void TKavioForm::BindCommands()
{
    const std::pair<const char*, std::function<void()>> commands[] = {
        // Text files in and out; new pages and the page's text.
        {"FileOpen", [this] { FileOpenExecute(); }},
        {"FileSaveAs", [this] { FileSaveAsExecute(); }},
        {"AddNewPage", [this] { AddNewPageExecute(); }},
        {"AddNewPageWithCopy", [this] { AddNewPageWithCopyExecute(); }},
        {"PageWithCopy", [this] { PageWithCopyExecute(); }},
        // Editing.
        {"Cut", [this] { MemoPad->cut(); }},
        {"Copy", [this] { MemoPad->copy(); }},
        {"Paste", [this] { MemoPad->paste(); }},
        {"Undo", [this] { MemoPad->undo(); }},
        {"Redo", [this] { MemoPad->redo(); }},
        {"Delete", [this] { MemoPad->SetSelTextCp(std::string()); }},
        {"SelectAll", [this] { MemoPad->selectAll(); }},
        // Finding in the page and in the whole library.
        {"Find", [this] { FindExecute(false); }},
        {"FindNext", [this] { FindBarNow().Find(true); }},
        {"FindPrevious", [this] { FindBarNow().Find(false); }},
        {"Replace", [this] { FindExecute(true); }},
        {"SearchLibrary", [this] { SearchLibraryExecute(); }},
        // The list panel and the window.
        {"ToggleListState", [this] { ToggleListState(); }},
        {"AppExit", [this] { AppExitExecute(); }},
        {"ShowHideWindow", [this] { SetWindowHidden(!IsWindowHidden(), true); }},
        {"Maximizewindow", [this] { MaximizewindowExecute(); }},
        {"CameWindow", [this] { CameWindowExecute(); }},
        {"JumpMouse", [this] { JumpMouseExecute(); }},
        // Pages.
        {"RemovePage", [this] { RemovePageExecute(); }},
        {"SetTitle", [this] { SetTitleExecute(); }},
        {"MoveUpPage", [this] { MovePageExecute(-1); }},
        {"MoveDownPage", [this] { MovePageExecute(1); }},
        {"TurnUp", [this] { TurnPageExecute(1); }},
        {"TurnDown", [this] { TurnPageExecute(-1); }},
        {"HighestPriority", [this] { SetPriority(1); }},
        {"HighPriority", [this] { SetPriority(2); }},
        {"NormalPriority", [this] { SetPriority(3); }},
        {"LowPriority", [this] { SetPriority(4); }},
        {"LowestPriority", [this] { SetPriority(5); }},
        {"AppendNewLine", [this] { AppendNewLineExecute(); }},
        {"InsertDate", [this] { InsertDateTime(true); }},
        {"InsertTime", [this] { InsertDateTime(false); }},
        {"OpenConflictFiles", [this] { m_outside->OpenConflictFiles(); }},
        // Books.
        {"AddNewBook", [this] { AddNewBookExecute(m_paths.PersonalDir); }},
        {"AddNewBookAppointDirectory", [this] { AddNewBookAppointDirectoryExecute(); }},
        {"RemoveBook", [this] { RemoveBookExecute(); }},
        {"SetBookTitle", [this] { SetBookTitleExecute(); }},
        {"SetBookShorCutKey", [this] { SetBookShortCutExecute(); }},
        {"MoveUpBook", [this] { MoveBookExecute(-1); }},
        {"MoveDownBook", [this] { MoveBookExecute(1); }},
        {"NextBook", [this] { StepBookExecute(1); }},
        {"PrevBook", [this] { StepBookExecute(-1); }},
        {"OpenBookDir", [this] { OpenBookDirExecute(); }},
        {"OpenPersonalDir", [this] { ShellOpen(m_paths.PersonalDir); }},
        // Line marks.
        {"SetFinishedMark", [this] { SetLineMark(kMarkFinished); }},
        {"SetSuspendedMark", [this] { SetLineMark(kMarkSuspended); }},
        {"SetCancelMark", [this] { SetLineMark(0); }},
        {"SetToggleMark", [this] { SetToggleMarkExecute(); }},
        {"NextUnCheckMark", [this] { JumpToUnchecked(1); }},
        {"BackUnCheckMark", [this] { JumpToUnchecked(-1); }},
        {"NextSuspendMark", [this] { JumpToSuspended(1); }},
        {"BackSuspendMark", [this] { JumpToSuspended(-1); }},
        // Clip files.
        {"ClipFileNewFile", [this] { ClipFileNewFileExecute(); }},
        {"ClipFileAdd", [this] { ClipFileAddExecute(); }},
        {"ClipFileDelete", [this] { ClipFileDeleteExecute(); }},
        {"ClipFileOpen", [this] { ClipFileOpenExecute(); }},
        // Focus, help, preferences and tools.
        {"SetFocusPageList", [this] { SetListState(0); cPageList->setFocus(); }},
        {"SetFocusBookList", [this] { SetListState(1); cBookList->setFocus(); }},
        {"SetFocusMemoPad", [this] { MemoPad->setFocus(); }},
        {"About", [this] { ShowDialog<TKavioAbout>(0, {}, {}, m_settings, this); }},
        {"HelpContents", [this] { ShowHelpContext(-1, this); }},
        {"Settings", [this] { SettingsExecute(); }},
        {"EditorSettings", [this] { EditorSettingsExecute(); }},
        {"ToolSettings", [this] { ToolSettingsExecute(); }},
    };
    // The table names are ASCII literals, so converting them with fromLatin1 keeps them exactly as
    // written.
    for (const auto& [name, execute] : commands)
        m_commands->Bind(QString::fromLatin1(name), execute);
    // TopMost listens to triggered, which Qt emits only when the user activates the action.
    // EnabledSound listens to toggled, which also fires when the check state is set from code, so
    // the sound flag follows any change of that action.
    connect(Action(QStringLiteral("TopMost")), &QAction::triggered, this, [this](bool on) { SetTopMost(on); });
    connect(Action(QStringLiteral("EnabledSound")), &QAction::toggled, this,
            [this](bool on) { m_playSound->Enabled = on; });
    QActionGroup* shade = m_commands->ShadeGroup();
    connect(shade, &QActionGroup::triggered, this, [this, shade](QAction* action) {
        // The mode is the action's position in the group. For example, the third action gives mode
        // value 2, so the group's action order must match the TShadeMode values.
        m_shadeModes->SetMode(static_cast<TShadeMode>(shade->actions().indexOf(action)));
    });
    QActionGroup* pageListPos = m_commands->PageListPosGroup();
    connect(pageListPos, &QActionGroup::triggered, this, [this, pageListPos](QAction* action) {
        // As with the shade modes, the position comes from the action's index in its group.
        Safely([this, pageListPos, action] { SetPageListPosition(pageListPos->actions().indexOf(action)); });
    });

    // The book rows are rebuilt from m_bookList every time the menu calls that callback, so the
    // menu always lists the books that exist at that moment. Picking a row passes its index to
    // MovePageToBook.
    m_commands->BuildMenus({MemoPad, cPageList, cBookList, ClipFileList, [this] { RunIdle(); },
                            [this] {
                                QStringList rows;
                                for (int i = 0; i < m_bookList->Count(); ++i)
                                    rows.append(BookRowText(i));
                                return rows;
                            },
                            [this] { return cBookList->ItemIndex(); },
                            [this](int book) { MovePageToBook(book); }});
    // The tool panel is built with the current colour scheme.
    m_commands->BuildToolPanel(m_padPanel, m_padLayout, m_scheme);

    // The clip list and the pad's margin beside their menus.
    connect(ClipFileList, &QListWidget::itemDoubleClicked, this,
            [this] { Action(QStringLiteral("ClipFileOpen"))->trigger(); });
    ClipFileList->setToolTip(QStringLiteral("ダブルクリックでファイルを開く"));
    ClipFileList->setStatusTip(QStringLiteral("このページにクリップされているファイルの一覧です"));
    // Files dropped on the clip list go to ClipFileDropFiles. The source object and the two drop
    // coordinates are ignored.
    m_clipFileDrop = new TDropDst(ClipFileList, this);
    m_clipFileDrop->SetOnFileDrop(
        [this](QObject*, const QStringList& files, int, int) { ClipFileDropFiles(files); });
    connect(MemoPad, &TEditorExMain::leftMarginClicked, this,
            [this](int line) { Safely([this, line] { MemoPadMarginClick(line); }); });
}

// Idle work is skipped until m_created is set and again once m_destroyed is set, so the widgets
// are only read while the window is fully built. The caret and length labels are updated first,
// and then the command states.
void TKavioForm::RunIdle()
{
    if (!m_created || m_destroyed)
        return;
    AppEventsIdle();
    ActionChangingIdle();
}

// Every rule costs the same on any page: the text length is kept by the memo pad.
void TKavioForm::ActionChangingIdle()
{
    // Every command's enabled state is worked out from this one snapshot, which m_commands->Enable
    // applies in a single call.
    TCommandState state;
    state.hasText = MemoPad->length() > 0;
    state.selection = MemoPad->HasSelection();
    state.editable = PageEditable();
    state.undo = MemoPad->isUndoAvailable();
    state.redo = MemoPad->isRedoAvailable();
    state.padShown = !MemoPad->isHidden();
    state.findText = !MemoPad->FindQuery().text.isEmpty();
    state.pages = m_pageList->Count();
    state.books = m_bookList->Count();
    state.book = cBookList->ItemIndex();
    const TBookData* open = m_pageList->Book();
    state.bookOpen = open != nullptr;
    state.bookFolder = open && !open->Directory.empty();
    const int selectedPage = cPageList->ItemIndex();
    // The selected index is range-checked before Pages() is called, because ItemIndex can be -1.
    // With an empty page list, pages is 0 and conflictFiles is false without any page being
    // touched.
    state.conflictFiles = selectedPage >= 0 && selectedPage < state.pages &&
                          !m_pageList->Pages(selectedPage).ConflictFiles.empty();
    // A clip file counts as selected only when there is both a current row and at least one
    // selected item.
    state.clipSelected = ClipFileList->currentRow() >= 0 && !ClipFileList->selectedItems().isEmpty();
    m_commands->Enable(state);
}

void TKavioForm::AppExitExecute()
{
    // The exit request is set only for the length of the close() call, which delivers the close
    // event synchronously.
    m_settings.ExitRequested = true;
    close();
    // A refused close leaves no request behind.
    m_settings.ExitRequested = false;
}

void TKavioForm::FileOpenExecute()
{
    // The user's own text files are in the home folder rather than among the notes.
    QFileDialog dialog(this, QString(), FileDialogFolder(), kTextFilter);
    // Only one existing file can be chosen. It becomes a new page through ImportTextFile, with its
    // path converted to the code page.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ImportTextFile(ToCp(dialog.selectedFiles().front()));
}

void TKavioForm::FileSaveAsExecute()
{
    QFileDialog dialog(this, QString(), FileDialogFolder(), kTextFilter);
    // If the typed name has no suffix, Qt appends ".txt". The pad's lines are then written with
    // ExportText.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (RunModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ExportText(ToCp(dialog.selectedFiles().front()));
}

void TKavioForm::AddNewPageExecute()
{
    // SkipNext is set before the new page is selected. Selecting it runs cPageListChangeIndex,
    // which plays TurnOver.
    m_playSound->Play(TSoundEventId::NewPage);
    m_playSound->SkipNext = true;
    cPageList->SetItemIndex(m_notebook->NewPage());
}

void TKavioForm::AddNewPageWithCopyExecute()
{
    // The clipboard text is converted to the page code page before it becomes the new page.
    NewPageHolding(ToCp(QApplication::clipboard()->text()));
}

void TKavioForm::NewPageHolding(const std::string& text)
{
    m_playSound->Play(TSoundEventId::NewPage);
    m_playSound->SkipNext = true;
    cPageList->SetItemIndex(m_notebook->NewPage(text));
    // If no page ended up selected (ItemIndex is -1), nothing is titled or saved. Otherwise the
    // title follows the first line of the pad, or is empty when the pad has no lines. The page is
    // then written at once, and SaveActivePage may throw EPageNotSaved.
    const int index = cPageList->ItemIndex();
    if (index >= 0) {
        m_notebook->SetPageTitle(index, MemoPad->LineCount() > 0 ? MemoPad->GetLine(0) : std::string());
        SaveActivePage();
    }
}

void TKavioForm::FindExecute(bool replace)
{
    // The find bar is seeded with the selection, or with the word at the caret when nothing is
    // selected. The replace argument opens the bar in replace mode.
    QString text = MemoPad->selectedText();
    if (text.isEmpty()) {
        int line = 0;
        int index = 0;
        MemoPad->getCursorPosition(&line, &index);
        text = MemoPad->wordAtLineIndex(line, index);
    }
    FindBarNow().Open(replace, text);
}

// One search window for the run; it searches the books as they are when a search starts.
void TKavioForm::SearchLibraryExecute()
{
    if (!m_librarySearch) {
        // The dialog is created once with this window as its parent. On each gathering, the
        // trusted folders are copied into one shared, read-only snapshot that every book in the
        // list shares.
        m_librarySearch = new TLibrarySearchDialog(
            [this] {
                std::vector<TSearchBook> books;
                const auto trusted = std::make_shared<const TTrustedFolders>(m_bookList->Trusted());
                for (int i = 0; i < m_bookList->Count(); ++i)
                    books.push_back({i, m_bookList->GetTitle(i), m_bookList->GetFullPathOf(i),
                                     GetBookDirectory(m_bookList->Books(i), m_bookList->PersonalFolder()), trusted});
                return books;
            },
            this);
        connect(m_librarySearch, &TLibrarySearchDialog::openRequested, this,
                [this](int book, const QByteArray& page, int line, int column, int length) {
                    // The page name comes as raw bytes and is converted byte for byte into the
                    // code-page file name that OpenSearchResult compares.
                    Safely([&] { OpenSearchResult(book, page.toStdString(), line, column, length); });
                });
    }
    // Beside the window, so that the page a hit opens can be seen.
    if (!m_librarySearch->isVisible())
        PlaceBesideOwner(*m_librarySearch, this);
    m_librarySearch->show();
    m_librarySearch->raise();
    m_librarySearch->activateWindow();
    m_librarySearch->Start(MemoPad->selectedText());
}

void TKavioForm::OpenSearchResult(int book, const std::string& pageFile, int line, int column, int length)
{
    // The book index is checked against the current list, because books can be removed while the
    // search window stays open.
    if (book < 0 || book >= m_bookList->Count())
        throw EKavioError("ブックが見つかりません。");
    // The page search below relies on m_pageList already holding this book's pages once the book
    // is selected.
    cBookList->SetItemIndex(book);
    int page = -1;
    // The loop does not stop at the first hit, so if two pages share a file name, the last one is
    // opened.
    for (int i = 0; i < m_pageList->Count(); ++i)
        if (m_pageList->Pages(i).FileName == pageFile)
            page = i;
    if (page < 0)
        throw EKavioError("ページが見つかりません: " + cp932::ToUtf8(pageFile));
    cPageList->SetItemIndex(page);
    activateWindow();
    MemoPad->setFocus();
    // A line of -1 only opens the page. The hit is selected only when a page became active; a page
    // shown read-only for being unreadable has no active page.
    if (line >= 0 && m_activePage->Page)
        MemoPad->SelectInLine(line, column, length);
}

void TKavioForm::PageWithCopyExecute()
{
    // The whole pad text, not the selection, is converted from the code page and put on the
    // clipboard.
    QApplication::clipboard()->setText(FromCp(MemoPad->TextCp()));
}

}  // namespace kavio::qt
