// The page list and the book list: their rows, how the window reacts to the lists'
// notifications, opening a book, the book shortcut keys, and the page-title label.

#include "app/kavio_form.h"

#include "app/outside_changes.h"
#include "app/unsaved_text.h"

#include "base/file_system.h"
#include "base/shortcut_text.h"
#include "base/trace.h"
#include "controls/frame_controls.h"
#include "controls/gradient.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/play_sound.h"
#include "dialogs/message_boxes.h"
#include "qt/error_box.h"
#include "qt/key_codes.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/page_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>

#include <algorithm>

namespace kavio::qt {

void TKavioForm::ConnectListEvents()
{
    m_pageList->OnBookChanging = [this](TPageList& pages) {
        // The book being left remembers its page for when it is opened again in this run, as
        // its file does for the next start.
        if (pages.Book() && cPageList->ItemIndex() >= 0 && !m_openingBook)
            pages.Book()->LastIndex = cPageList->ItemIndex();
        SaveOpenBook();
        // From here until the book is open the list control still holds the last book's rows.
        m_openingBook = true;
        Trace("PageList OnBookChanging...");
    };
    m_pageList->OnBookChanged = [this](TPageList& pages) {
        m_openingBook = false;
        m_activePage->Page = nullptr;
        if (pages.Book()) {
            cPageList->ResetIndex();
            const int last = std::clamp(static_cast<int>(pages.Book()->LastIndex), 0,
                                        std::max(0, pages.Count() - 1));
            cPageList->SetItemIndex(last);
        }
        TraceFmt("PageList OnBookChanged...(%d)", cPageList->ItemIndex());
    };
    m_pageList->OnChangeCount = [this](TPBBase& pages) {
        m_activePage->Page = nullptr;
        SaveOpenBook();
        cPageList->SetCount(pages.Count());
        cPageList->ResetIndex();
        Trace("PageList OnChangeCount...");
    };
    m_pageList->OnChange = [this](TPBBase&) {
        // Every change of titles or order reaches the book file at once, also right after a
        // page was created (when the list control has no previous selection); only while a
        // book is being opened is nothing written, as the selection still belongs to the last.
        if (cPageList->PrevItemIndex() >= 0 || !m_openingBook)
            SaveOpenBook();
        ShowOpenPageTitle();
        cPageList->viewport()->update();
        Trace("PageList OnChange...");
    };
    m_pageList->OnNeedPageIndex = [this](TPageList&, int& index) {
        // While a book is being opened the list control still shows the last book's selection:
        // the book keeps its own remembered page.
        if (!m_openingBook)
            index = cPageList->ItemIndex();
        TraceFmt("PageList OnNeedPageIndex (%d) ...", index);
    };
    m_pageList->OnNeedDefaultTitle = [this](TPageList&, std::string& title) {
        title = m_settings.DefaultTitle;
    };
    m_bookList->OnChange = [this](TPBBase& books) {
        books.Save();
        // The title label names the open book too.
        ShowOpenPageTitle();
        cBookList->viewport()->update();
        Trace("BookList OnChange...");
    };
    // A write joined what another program changed: the list is read back to show it.
    m_pageList->OnOutsideChange = [this](TPageList&) { m_outside->BookJoined(); };
    m_bookList->OnOutsideChange = [this](TPBBase&) { m_outside->LibraryJoined(); };
    m_bookList->OnChangeCount = [this](TPBBase& books) {
        cBookList->SetCount(books.Count());
        cBookList->ResetIndex();
        Trace("BookList OnChangeCount...");
    };
}

// The open book's file: page order and the selected page as its last index.
void TKavioForm::ReloadOpenBook()
{
    TBookData* book = m_pageList->Book();
    if (!book)
        return;
    try {
        LoadBookInPageList(*book);
    } catch (const EOutsideTrustedFolders&) {
        // Its file was replaced by a link to elsewhere meanwhile: nothing of it stays shown.
        for (int i = 0; i < m_bookList->Count(); ++i)
            if (&m_bookList->Books(i) == book)
                ShowRefusedBook(i);
        throw;
    }
}

void TKavioForm::ReloadActivePage()
{
    if (!m_unsaved->StatusText().isEmpty())
        throw EKavioError(m_unsaved->StatusText().toStdString());
    if (m_activePage->Page)
        m_activePage->Load(*m_activePage->Page, TPageLoad::Reread);
}

void TKavioForm::SaveOpenBook()
{
    if (m_pageList->Book())
        m_pageList->Save();
}

void TKavioForm::cBookListChangeIndex()
{
    const int index = cBookList->ItemIndex();
    if (index < 0 || index >= m_bookList->Count())
        return;
    TBookData& book = m_bookList->Books(index);
    if (m_pageList->Book() && m_pageList->Book()->FileName == book.FileName)
        return;
    m_playSound->Play(TSoundEventId::ChangeBook);
    m_playSound->SkipNext = true;
    cPageList->ResetIndex();
    try {
        LoadBookInPageList(book);
    } catch (const EOutsideTrustedFolders&) {
        m_playSound->SkipNext = false;
        ShowRefusedBook(index);
        // The user's own choice brings such a book back; never at start-up, where a box would
        // take the keys before the window is there.
        if (m_initialized && OfferToTrustBook(index))
            cBookListChangeIndex();
        return;
    }
    // Pages that could not be read keep their records (and their place in the book file); the
    // user learns which.
    ReportLoadProblems(m_pageList->LoadProblems());
}

// The folder that keeps book `index` from being opened: its book file's, else its own folder;
// "" when there is none a user could trust (a relative path means nothing fixed here).
std::string TKavioForm::RefusedBookFolder(int index) const
{
    const TBookData& book = m_bookList->Books(index);
    const std::string file = m_bookList->GetFullPathOf(index);
    const bool fileInside = m_bookList->Trusted().Contains(file);
    if (fileInside && book.Directory.empty())
        return std::string();
    const std::string folder = fileInside ? fs::IncludeTrailingDelimiter(book.Directory) : fs::ExtractFilePath(file);
    return !folder.empty() && folder.front() == fs::kDelimiter ? folder : std::string();
}

// No book is open: the page list is empty and the pad hidden, with the reason (the book and its
// folder first, the way back after) in the status line.
void TKavioForm::ShowRefusedBook(int index)
{
    m_activePage->Page = nullptr;
    MemoPad->ShowDocument(std::string(), std::string());
    ClipFilesClear();
    ShowPageTitle(std::string());
    const std::string folder = RefusedBookFolder(index);
    SetPadState(TPadState::Hidden,
                QStringLiteral("ブック「%1」は、このコンピュータで選んだフォルダの外にあるため開きません: %2 "
                               "ほかのブックを選んでから選び直すと、このフォルダを信頼するか尋ねます。")
                    .arg(FromCp(m_bookList->GetTitle(index)),
                         FromCp(folder.empty() ? m_bookList->GetFullPathOf(index) : folder)));
}

// Asks whether the folder that keeps book `index` from being opened may be trusted on this
// machine; No is the default. Yes records the folder and reads the book's header again. Whether
// that changed why the book is refused (so that opening it is worth another try).
bool TKavioForm::OfferToTrustBook(int index)
{
    TBookList& books = *m_bookList;
    const TBookData& book = books.Books(index);
    const std::string folder = RefusedBookFolder(index);
    if (folder.empty())
        return false;
    const QString question =
        QStringLiteral("ブック「%1」は、このコンピュータで選んだことのないフォルダにあります。\n%2\n\n"
                       "このフォルダをこのコンピュータで信頼して、中のブックとページを読み書きできるようにしますか？\n\n"
                       "同期などでほかのコンピュータから届いたブックなら「いいえ」を選んでください。"
                       "ブックが名前を挙げたファイルを、あなたのファイルとして読み書きしてしまわないための確認です。")
            .arg(FromCp(book.Title), FromCp(folder));
    if (!ConfirmYesNoSafe(question, this))
        return false;
    const std::string before = book.Refusal;
    books.Trusted().AddFolder(folder);
    books.RereadBook(index);
    return books.Books(index).Refusal != before;
}

void TKavioForm::LoadBookInPageList(TBookData& book)
{
    try {
        m_pageList->LoadBook(&book);
    } catch (...) {
        m_openingBook = false;
        throw;
    }
    m_openingBook = false;
}

QString TKavioForm::BookRowText(int index) const
{
    const TBookData& book = m_bookList->Books(index);
    QString text = FromCp(book.Title);
    if (book.ShortCut != 0) {
        const std::string key = ShortCutToText(book.ShortCut);
        if (!key.empty())
            text += QLatin1Char('(') + FromCp(key) + QLatin1Char(')');
    }
    return text;
}

namespace {

void DrawRowText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color)
{
    const QRect textRect = rect.adjusted(2, 0, 0, 0);
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShortenText(text, painter.fontMetrics(), textRect.width(),
                                 TEllipsisKind::Word));
}

}  // namespace

void TKavioForm::cPageListDrawItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    if (index >= m_pageList->Count())
        return;
    const int priority = m_pageList->GetPriority(index);
    painter.fillRect(rect, ToQColor(m_scheme.RowColor(priority, selected)));
    QString text = FromCp(m_pageList->GetTitle(index));
    // Copies a synchronisation program left beside the page file.
    if (!m_pageList->Pages(index).ConflictFiles.empty())
        text = QStringLiteral("⚠ ") + text + QStringLiteral("（競合ファイルあり）");
    const QColor textColor = ToQColor(m_scheme.RowTextColor(selected));
    DrawRowText(painter, rect, text, textColor);
    // The selected row's own colour can come close to its priority's (white and very light
    // orange for a normal page): a frame in its text colour tells it from the others on any
    // priority and in any scheme whose text can be read.
    if (selected) {
        painter.setPen(textColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void TKavioForm::cBookListDrawItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    if (index >= m_bookList->Count())
        return;
    const QPalette& palette = cBookList->palette();
    painter.fillRect(rect, selected ? palette.color(QPalette::Highlight)
                                    : ToQColor(m_scheme.WindowColor));
    DrawRowText(painter, rect, BookRowText(index),
                selected ? palette.color(QPalette::HighlightedText) : ToQColor(m_scheme.TextColor));
}

// The book shortcut keys come before every command shortcut: the first book whose key matches
// is opened and the key goes no further.
bool TKavioForm::FormShortCut(const QKeyEvent& event)
{
    if (!m_bookList)
        return false;
    const TShortCut code = ShortCutFromKeyEvent(event);
    if (code == 0)
        return false;
    for (int i = 0; i < m_bookList->Count(); ++i) {
        if (m_bookList->Books(i).ShortCut == code) {
            Safely([this, i] { cBookList->SetItemIndex(i); });
            return true;
        }
    }
    return false;
}

void TKavioForm::SetListState(int state)
{
    m_listState = state == 0 ? 0 : 1;
    m_listStack->setCurrentWidget(m_listState == 0 ? static_cast<QWidget*>(cPageList)
                                                   : static_cast<QWidget*>(cBookList));
    PBCaption->setText(m_listState == 0 ? QStringLiteral("ページ") : QStringLiteral("ブック"));
    ShowListCaptionColors();
}

// The caption's colours come from the scheme, never from the desktop's palette: a dark palette
// would write a light caption on the light gradient of a light scheme.
void TKavioForm::ShowListCaptionColors()
{
    PBCaption->SetGradientStart(ToQColor(m_listState == 0 ? m_scheme.PageCaptionColor : m_scheme.BookCaptionColor));
    PBCaption->SetGradientFinish(ToQColor(m_scheme.WindowColor));
    QPalette palette = PBCaption->palette();
    palette.setColor(QPalette::WindowText, ToQColor(m_scheme.CaptionTextColor));
    PBCaption->setPalette(palette);
}

void TKavioForm::ToggleListState()
{
    SetListState(m_listState == 0 ? 1 : 0);
}

void TKavioForm::ShowPageTitle(const std::string& title)
{
    std::string text;
    const TBookData* book = m_pageList ? m_pageList->Book() : nullptr;
    if (book && !m_settings.BookTitleJointer.empty())
        text = book->Title + m_settings.BookTitleJointer;
    text += title;
    const QString shown = FromCp(text);
    PageTitle->setText(shown);
    const QString hint = QStringLiteral("右クリックでタイトルを変更できます。|") + shown;
    PageTitle->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    PageTitle->setStatusTip(hint.section(QLatin1Char('|'), 1));
}

// While the list changes under it (a page moved past another, a title set), the selected row
// may for a moment hold another page than the pad: the label follows the page the pad shows.
void TKavioForm::ShowOpenPageTitle()
{
    if (!m_pageList->Book())
        return;
    if (m_activePage->Page) {
        ShowPageTitle(m_activePage->Page->Title);
        return;
    }
    const int index = cPageList->ItemIndex();
    if (index >= 0 && index < m_pageList->Count())
        ShowPageTitle(m_pageList->GetTitle(index));
}

QString TKavioForm::PageTitleText() const
{
    return PageTitle->text();
}

}  // namespace kavio::qt
