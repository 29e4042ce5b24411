// The page and book commands: create, retitle, reorder, prioritise, turn, move and remove pages;
// create, retitle, reorder, give shortcuts to, step through and remove books.

#include "app/kavio_form.h"

#include "base/file_system.h"
#include "base/wrap_index.h"
#include "config/globals.h"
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

namespace kavio::qt {
namespace {

// The folder a page's bare name resolves in.
std::string FolderOf(const TBookData& book)
{
    return GetBookDirectory(book, kavio::PersonalDir);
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
    const std::string path = m_pageList->GetFullPathOf(index);
    QString note;
    if (!m_pageList->Trusted().Contains(path)) {
        note = QStringLiteral("\n\nこのページのファイルは、個人用フォルダにも、このコンピュータで選んだフォルダにもありません。"
                              "ページをブックから外すだけで、ファイルには触れません。");
    } else if (fs::PathExists(path) && !fs::TrashAvailable(path)) {
        // Deleting means the trash or nothing: no question that could only end in a failure.
        throw EKavioError(ToCp(QStringLiteral("この場所で使えるゴミ箱がないため、ページを削除できません。"
                                              "ページとファイルはそのまま残ります。\n")) + path);
    }
    if (!ConfirmYesNo(QStringLiteral("このページを削除してもいいですか？") + note, this))
        return;
    m_playSound->Play(TSoundEventId::DeletePage);
    m_playSound->SkipNext = true;
    m_pageList->Delete(index);
    cPageList->SetItemIndex(WrapIndex(index, 0, m_pageList->Count() - 1, WrapMode::Clamp));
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
    m_pageList->SetTitle(index, ToCp(dialog.Title()));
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
    const int target = WrapIndex(index + step, 0, m_pageList->Count() - 1, WrapMode::Wrap);
    m_pageList->Exchange(index, target);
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
    m_pageList->Pages(index).Priority = static_cast<uint8_t>(priority);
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

// Moves the selected page to the end of book `book`, its file into that book's folder when the
// page lives in the open book's folder. A file that cannot be moved stays where it is and the
// other book lists it by its full path, so the page can always be read; the failure is shown.
// The other book lists the page before this one lets it go, and a write that fails on the way
// undoes what came before it: the page is never in no book.
void TKavioForm::MovePageToBook(int book)
{
    const int index = SelectedPage();
    TBookData* open = m_pageList->Book();
    if (index < 0 || !open || book < 0 || book >= m_bookList->Count())
        return;
    TBookData& target = m_bookList->Books(book);
    if (&target == open)
        return;
    TPageList other(m_bookList.get());
    other.LoadBook(&target);
    const std::string oldPath = m_pageList->GetFullPathOf(index);
    auto page = std::make_unique<TPageData>(m_pageList->Pages(index));
    std::string failure;
    std::string movedTo;
    // A page file from elsewhere is never moved: the other book lists it where it is.
    if (FolderOf(target) != FolderOf(*open) && page->FileName.find('/') == std::string::npos &&
        m_pageList->Trusted().Contains(oldPath)) {
        const std::string newPath = FolderOf(target) + page->FileName;
        try {
            if (fs::FileExists(newPath))
                throw EKavioError(ToCp(QStringLiteral("移動先に同じ名前のファイルがあります。")) + "\n" + newPath);
            if (fs::FileExists(oldPath)) {
                fs::RenameFile(oldPath, newPath);
                movedTo = newPath;
            }
        } catch (const std::exception& e) {
            failure = e.what();
            page->FileName = oldPath;
        }
    }
    // Best effort each: the error that stopped the move is the one the user needs.
    const auto moveBack = [&] {
        try {
            if (!movedTo.empty())
                fs::RenameFile(movedTo, oldPath);
        } catch (const std::exception&) {
        }
    };
    try {
        other.AddPage(std::move(page));
        other.Save();
    } catch (...) {
        moveBack();
        throw;
    }
    try {
        m_pageList->ExtractPage(index);
    } catch (...) {
        try {
            other.ExtractPage(other.Count() - 1);
            other.Save();
        } catch (const std::exception&) {
        }
        moveBack();
        throw;
    }
    // The open book never stays without a page to type into.
    if (m_pageList->Count() == 0)
        m_pageList->AddNew();
    cPageList->SetItemIndex(WrapIndex(index, 0, m_pageList->Count() - 1, WrapMode::Clamp));
    if (!failure.empty())
        throw EKavioError(failure);
}

void TKavioForm::AddNewBookExecute(const std::string& directory)
{
    m_playSound->Play(TSoundEventId::NewBook);
    m_playSound->SkipNext = true;
    cBookList->SetItemIndex(m_bookList->NewBook(directory));
}

void TKavioForm::AddNewBookAppointDirectoryExecute()
{
    // The chooser asks before it makes a folder that does not exist yet.
    const QString folder = TFolderDialog::ChooseFolder(this, FromCp(kavio::PersonalDir));
    if (folder.isEmpty())
        return;
    // Chosen here, by the user: the folder's files are theirs to keep books in.
    const std::string directory = fs::IncludeTrailingDelimiter(ToCp(folder));
    m_bookList->Trusted().AddFolder(directory);
    AddNewBookExecute(directory);
}

void TKavioForm::RemoveBookExecute()
{
    const int index = cBookList->ItemIndex();
    if (index < 0)
        return;
    if (index == 0)
        throw EKavioError(QStringLiteral("'%1'は削除できません")
                              .arg(FromCp(m_bookList->GetTitle(0)))
                              .toStdString());
    OpenBookToRemove(index);
    int option = -1;
    // Deleted pages go to the trash; the dialog says so where the book's folder has none. A book
    // from elsewhere only leaves the library.
    const std::string bookFile = m_bookList->GetFullPathOf(index);
    if (m_bookList->Trusted().Contains(bookFile) && fs::PathExists(bookFile) && !fs::TrashAvailable(bookFile))
        throw EKavioError(ToCp(QStringLiteral("この場所で使えるゴミ箱がないため、ブックを削除できません。"
                                              "ブックとファイルはそのまま残ります。\n")) + bookFile);
    const QString note = !m_bookList->Books(index).Refusal.empty()
                             ? QStringLiteral("このブックは、このコンピュータで選んだフォルダにないため、"
                                              "ライブラリから外すだけで、ファイルには触れません。")
                         : m_pageList->Count() > 0 ? NoTrashNote(m_pageList->GetFullPathOf(0))
                                                   : NoTrashNote(bookFile);
    ShowDialog<TKavioDeleteCommandDialog>(
        0, [&option](TKavioDeleteCommandDialog& dialog) { option = dialog.DeleteCommand(); },
        [&note](TKavioDeleteCommandDialog& dialog) { dialog.SetNote(note.trimmed()); },
        m_pageList->Count(), FromCp(m_bookList->GetTitle(0)), this);
    if (option >= 0)
        RemoveBookPages(option);
}

// 0 deletes the pages with their files, 1 moves them to the first book, 2 leaves them. Pages
// moved to the first book keep their files where they are; a page whose file lies in the
// removed book's own folder is listed there by its full path, so it stays readable.
// The pages removed with a book are those of the open book: a book selected but not open (it
// could not be read when it was selected) is opened first, and when it still cannot be, nothing
// is removed. A book refused on this machine has no pages to take along.
void TKavioForm::OpenBookToRemove(int index)
{
    TBookData& book = m_bookList->Books(index);
    if (book.Refusal.empty() && m_pageList->Book() != &book)
        LoadBookInPageList(book);
}

void TKavioForm::RemoveBookPages(int option)
{
    const int index = cBookList->ItemIndex();
    if (index <= 0)
        return;
    OpenBookToRemove(index);
    cPageList->SetItemIndex(-1);
    if (option == 0) {
        while (m_pageList->Count() > 0)
            m_pageList->Delete(0);
    } else if (option == 1) {
        TPageList first(m_bookList.get());
        first.LoadBook(&m_bookList->Books(0));
        while (m_pageList->Count() > 0) {
            const std::string path = m_pageList->GetFullPathOf(0);
            std::unique_ptr<TPageData> page = m_pageList->ExtractPage(0);
            page->FileName = first.GetStoredName(path);
            first.AddPage(std::move(page));
        }
        first.Save();
    }
    m_playSound->Play(TSoundEventId::DeleteBook);
    m_playSound->SkipNext = true;
    m_bookList->Delete(index);
    cBookList->SetItemIndex(WrapIndex(index, 0, m_bookList->Count() - 1, WrapMode::Clamp));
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
    m_bookList->SetTitle(index, ToCp(dialog.Title()));
    // The title reaches the book file with the open book's next save; the open one now.
    if (m_pageList->Book() == &m_bookList->Books(index))
        SaveOpenBook();
    cBookList->viewport()->update();
}

void TKavioForm::SetBookShortCutExecute()
{
    const int index = cBookList->ItemIndex();
    if (index < 0)
        return;
    TBookData& book = m_bookList->Books(index);
    TKavioBookShortCutDlg dialog(book.ShortCut, Actions(), m_settings, this);
    if (!IsPositiveResult(RunModal(dialog)))
        return;
    m_playSound->Play(TSoundEventId::SetTitle);
    book.ShortCut = dialog.ShortCut();
    if (m_pageList->Book() == &book)
        SaveOpenBook();
    cBookList->viewport()->update();
}

void TKavioForm::MoveBookExecute(int step)
{
    const int index = cBookList->ItemIndex();
    const int count = m_bookList->Count();
    if (index <= 0 || count < 2)
        return;
    m_playSound->Play(TSoundEventId::Movement);
    const int target = WrapIndex(index + step, 1, count - 1, WrapMode::Wrap);
    m_bookList->Exchange(index, target);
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
