// The page and book commands: create, retitle, reorder, prioritise, turn, move and remove pages;
// create, retitle, reorder, give shortcuts to, step through and remove books.

#include "app/kavio_form.h"

#include "base/file_system.h"
#include "base/wrap_index.h"
#include "controls/index_list_box.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/book_shortcut_dialog.h"
#include "dialogs/dialog_base.h"
#include "dialogs/delete_book_dialog.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/message_boxes.h"
#include "dialogs/page_title_dialog.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"
#include "qt/trash.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/notebook.h"
#include "storage/page_list.h"
#include "tools/process_runner.h"

#include <QApplication>
#include <cerrno>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>

#include <optional>

namespace kavio::qt {
namespace {

// The delete dialog's choice as the notebook names it.
std::optional<TBookRemoval> RemovalOf(int command)
{
    switch (static_cast<TDeleteBookAction>(command)) {
    case TDeleteBookAction::dbDeletePages:
        return TBookRemoval::DeletePages;
    case TDeleteBookAction::dbMoveToFirstBook:
        return TBookRemoval::MovePagesToFirstBook;
    case TDeleteBookAction::dbBookOnly:
        return TBookRemoval::KeepPages;
    }
    return std::nullopt;
}

}  // namespace
int TKavioForm::SelectedPage() const
{
    const int index = cPageList->ItemIndex();
    return index >= 0 && index < m_pageList->Count() ? index : -1;
}

void TKavioForm::RemovePageExecute()
{
    const int index = SelectedPage();
    if (index < 0)
        return;
    // A removal that could only end in a failure asks no question.
    QString note;
    if (m_notebook->PageRemoval(index) == TPageRemoval::RecordOnly)
        note = QStringLiteral("\n\nこのページのファイルは、個人用フォルダにも、このコンピュータで選んだフォルダにもありません。"
                              "ページをブックから外すだけで、ファイルには触れません。");
    if (!ConfirmYesNo(QStringLiteral("このページを削除してもいいですか？") + note, this))
        return;
    m_playSound->Play(TSoundEventId::DeletePage);
    m_playSound->SkipNext = true;
    cPageList->SetItemIndex(m_notebook->RemovePage(index));
}

void TKavioForm::SetTitleExecute()
{
    const int index = SelectedPage();
    if (index < 0)
        return;
    TKavioPageTitleDlg dialog(QStringLiteral("ページ"), FromCp(m_pageList->GetTitle(index)),
                              m_settings, this);
    if (!IsPositiveResult(RunModal(dialog)))
        return;
    m_playSound->Play(TSoundEventId::SetTitle);
    m_notebook->SetPageTitle(index, ToCp(dialog.Title()));
    MemoPad->SetModified(true);
    SaveActivePage();
    cPageList->viewport()->update();
}

void TKavioForm::MovePageExecute(int step)
{
    const int index = SelectedPage();
    if (index < 0)
        return;
    m_playSound->Play(TSoundEventId::Movement);
    const int target = m_notebook->MovePage(index, step);
    cPageList->SetItemIndex(target);
    // The exchange wrote the book while the selection still stood on the old row: written again,
    // so that the book remembers the moved page as its open one.
    SaveOpenBook();
    ShowOpenPageTitle();
    cPageList->viewport()->update();
}

void TKavioForm::TurnPageExecute(int step)
{
    const int index = SelectedPage();
    if (index < 0)
        return;
    cPageList->SetItemIndex(WrapIndex(index + step, 0, m_pageList->Count() - 1, WrapMode::Wrap));
}

void TKavioForm::SetPriority(int priority)
{
    const int index = SelectedPage();
    if (index < 0)
        return;
    m_notebook->SetPriority(index, priority);
    m_playSound->Play(TSoundEventId::SetPriority);
    SaveActivePage();
    cPageList->viewport()->update();
}

void TKavioForm::AppendNewLineExecute()
{
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        MemoPad->SetSelTextCp("\r\n" + ToCp(text));
}

void TKavioForm::InsertDateTime(bool date)
{
    const QDateTime now = QDateTime::currentDateTime();
    MemoPad->SetSelTextCp(ToCp(date ? QLocale().toString(now.date(), QLocale::ShortFormat)
                                    : LongTimeText(now.time(), QLocale())));
}

// The locale's long time format is the time with its seconds; a note wants the time of day,
// not the time zone some locales add to it.
QString TKavioForm::LongTimeText(const QTime& time, const QLocale& locale)
{
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}

void TKavioForm::MovePageToBook(int book)
{
    const TPageMove move = m_notebook->MovePageToBook(SelectedPage(), book);
    if (!move.moved)
        return;
    cPageList->SetItemIndex(move.selected);
    if (!move.fileNotMoved.empty())
        throw EKavioError(move.fileNotMoved);
}

void TKavioForm::AddNewBookExecute(const std::string& directory)
{
    m_playSound->Play(TSoundEventId::NewBook);
    m_playSound->SkipNext = true;
    cBookList->SetItemIndex(m_notebook->NewBook(directory));
}

void TKavioForm::AddNewBookAppointDirectoryExecute()
{
    // The chooser asks before it makes a folder that does not exist yet.
    const QString folder = TFolderDialog::ChooseFolder(this, FromCp(m_paths.PersonalDir));
    if (folder.isEmpty())
        return;
    // Chosen here, by the user: the folder's files are theirs to keep books in.
    m_playSound->Play(TSoundEventId::NewBook);
    m_playSound->SkipNext = true;
    cBookList->SetItemIndex(m_notebook->NewBookInChosenFolder(ToCp(folder)));
}

void TKavioForm::RemoveBookExecute()
{
    const int index = cBookList->ItemIndex();
    if (index < 0)
        return;
    m_notebook->CheckBookRemoval(index);
    OpenBookToRemove(index);
    std::optional<TBookRemoval> removal;
    // Deleted pages go to the trash; the dialog says so where the book's folder has none. A book
    // from elsewhere only leaves the library.
    const std::string bookFile = m_bookList->GetFullPathOf(index);
    const QString note = !m_bookList->Books(index).Refusal.empty()
                             ? QStringLiteral("このブックは、このコンピュータで選んだフォルダにないため、"
                                              "ライブラリから外すだけで、ファイルには触れません。")
                         : m_pageList->Count() > 0 ? NoTrashNote(m_pageList->GetFullPathOf(0))
                                                   : NoTrashNote(bookFile);
    ShowDialog<TKavioDeleteCommandDialog>(
        0, [&removal](TKavioDeleteCommandDialog& dialog) { removal = RemovalOf(dialog.DeleteCommand()); },
        [&note](TKavioDeleteCommandDialog& dialog) { dialog.SetNote(note.trimmed()); },
        m_pageList->Count(), FromCp(m_bookList->GetTitle(0)), this);
    if (removal)
        RemoveBookPages(*removal);
}

// The pages removed with a book are those of the open book: a book selected but not open (it
// could not be read when it was selected) is opened first, and when it still cannot be, nothing
// is removed. A book refused on this machine has no pages to take along.
void TKavioForm::OpenBookToRemove(int index)
{
    TBookData& book = m_bookList->Books(index);
    if (book.Refusal.empty() && m_pageList->Book() != &book)
        LoadBookInPageList(book);
}

void TKavioForm::RemoveBookPages(TBookRemoval removal)
{
    const int index = cBookList->ItemIndex();
    if (index <= 0)
        return;
    OpenBookToRemove(index);
    cPageList->SetItemIndex(-1);
    m_playSound->Play(TSoundEventId::DeleteBook);
    m_playSound->SkipNext = true;
    cBookList->SetItemIndex(m_notebook->RemoveBook(index, removal));
}

void TKavioForm::SetBookTitleExecute()
{
    const int index = cBookList->ItemIndex();
    if (index < 0)
        return;
    TKavioPageTitleDlg dialog(QStringLiteral("ブック"), FromCp(m_bookList->GetTitle(index)),
                              m_settings, this);
    if (!IsPositiveResult(RunModal(dialog)))
        return;
    m_playSound->Play(TSoundEventId::SetTitle);
    m_notebook->SetBookTitle(index, ToCp(dialog.Title()));
    cBookList->viewport()->update();
}

void TKavioForm::SetBookShortCutExecute()
{
    const int index = cBookList->ItemIndex();
    if (index < 0)
        return;
    TKavioBookShortCutDlg dialog(m_bookList->Books(index).ShortCut, Actions(), m_settings, this);
    if (!IsPositiveResult(RunModal(dialog)))
        return;
    m_playSound->Play(TSoundEventId::SetTitle);
    m_notebook->SetBookShortCut(index, dialog.ShortCut());
    cBookList->viewport()->update();
}

void TKavioForm::MoveBookExecute(int step)
{
    const int index = cBookList->ItemIndex();
    if (index <= 0 || m_bookList->Count() < 2)
        return;
    m_playSound->Play(TSoundEventId::Movement);
    const int target = m_notebook->MoveBook(index, step);
    cBookList->SetItemIndex(target);
    cBookList->viewport()->update();
}

void TKavioForm::StepBookExecute(int step)
{
    const int index = cBookList->ItemIndex();
    if (index < 0)
        return;
    cBookList->SetItemIndex(WrapIndex(index + step, 0, m_bookList->Count() - 1, WrapMode::Clamp));
}

void TKavioForm::OpenBookDirExecute()
{
    if (const TBookData* book = m_pageList->Book(); book && !book->Directory.empty())
        ShellOpen(book->Directory);
}

}  // namespace kavio::qt
