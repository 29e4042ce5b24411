// The active page: selecting a page shows it, every change of the memo pad writes it at once,
// text files come in and go out, and the status line tells where the caret is.

#include "app/kavio_form.h"

#include "app/outside_changes.h"
#include "app/unsaved_text.h"

#include "base/error.h"
#include "base/file_system.h"
#include "base/line_file.h"
#include "base/trace.h"
#include "controls/command_images.h"
#include "controls/cute_splitter.h"
#include "controls/gradient.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/play_sound.h"
#include "dialogs/message_boxes.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/page_list.h"

#include <QApplication>
#include <QListWidget>
#include <QSplitter>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>

namespace kavio::qt {
namespace {

// A text file's bytes as page text. Files are taken unchanged, except that a file in UTF-8
// (the usual encoding on this desktop) is converted to the page code page rather than shown as
// garbage; characters the code page cannot hold become "?".
std::string PageTextFromFile(const std::string& bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        return bytes;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ToCp(text);
}

}  // namespace

// A page whose file is missing hides the pad; one that cannot be read is shown read-only. In
// both cases no page is active, so nothing typed, pasted or sent can be written to the page
// shown before.
void TKavioForm::cPageListChangeIndex()
{
    const int index = cPageList->ItemIndex();
    if (index < 0 || index >= m_pageList->Count())
        return;
    TPageData& page = m_pageList->Pages(index);
    if (m_activePage->Page && !MemoPad->isHidden() && m_activePage->Page->FileName == page.FileName)
        return;
    m_playSound->Play(TSoundEventId::TurnOver);
    const std::string path = m_pageList->GetFullPath(page.FileName);
    // Text of the page shown now that could not be written goes somewhere before the pad
    // shows another page.
    m_unsaved->BeforeLeaving(path);
    m_activePage->Page = nullptr;
    if (!m_pageList->Trusted().Contains(path)) {
        ShowUnreadablePage(page, path,
                           QStringLiteral("%1 は、このコンピュータで選んだフォルダの外にあるため読み書きしません: %2")
                               .arg(FromCp(fs::ExtractFileName(path)), FromCp(path)));
        return;
    }
    if (!fs::PathExists(path)) {
        // Nothing of the page shown before stays in the pad.
        MemoPad->ShowDocument(std::string(), std::string());
        SetPadState(TPadState::Hidden,
                    QStringLiteral("ページファイルが見つかりません: ") + FromCp(path));
        return;
    }
    if (fs::DirectoryExists(path)) {
        ShowUnreadablePage(page, path, QStringLiteral("ページファイルがフォルダです: ") + FromCp(path));
        return;
    }
    SetPadState(TPadState::Editable);
    try {
        m_activePage->Load(page);
        m_unsaved->Shown(path);
    } catch (const std::exception& e) {
        m_activePage->Page = nullptr;
        ShowUnreadablePage(page, path, QString::fromStdString(e.what()));
    }
    m_outside->Rewatch();
}

void TKavioForm::SetPadState(TPadState state, const QString& reason)
{
    MemoPad->setReadOnly(state != TPadState::Editable);
    MemoPad->setVisible(state != TPadState::Hidden);
    m_padReason = state == TPadState::Editable ? QString() : reason;
    ShowStatusReason();
}

QString TKavioForm::StatusReason() const
{
    const QString unsaved = m_unsaved ? m_unsaved->StatusText() : QString();
    return unsaved.isEmpty() ? m_padReason : unsaved;
}

// Text that is not saved is told in red, so that it is seen among the passing hints: a dark red
// on a light scheme, a light one on a dark scheme. Otherwise the hint has the scheme's text colour.
void TKavioForm::ShowStatusReason()
{
    QColor color = ToQColor(m_scheme.TextColor);
    if (m_unsaved && m_unsaved->Pending())
        color = InkShowsOn(ToQColor(m_scheme.BackColor)) ? QColor(0xb0, 0x00, 0x00) : QColor(0xff, 0x80, 0x80);
    if (color.isValid()) {
        QPalette palette = HintLabel->palette();
        palette.setColor(QPalette::WindowText, color);
        HintLabel->setPalette(palette);
    }
    HintLabel->setText(StatusReason());
}

// What could be read of the file is shown, so that the user can see and copy it; it is never
// written back. A file outside the trusted folders is not read at all.
void TKavioForm::ShowUnreadablePage(const TPageData& page, const std::string& path,
                                    const QString& reason)
{
    constexpr size_t kShownBytes = 4u << 20;
    Lines lines;
    try {
        if (m_pageList->Trusted().Contains(path) && fs::FileExists(path) && fs::FileSize(path) <= kShownBytes)
            lines = ReadLines(path);
    } catch (const std::exception&) {
        lines.clear();
    }
    m_activePage->Loading = true;
    MemoPad->setReadOnly(false);
    // A document of its own: the document another page keeps is never written over.
    MemoPad->ShowDocument(std::string(), std::string());
    MemoPad->SetLines(lines);
    m_activePage->Loading = false;
    ClipFilesClear();
    ShowPageTitle(page.Title);
    QString shown = reason;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    SetPadState(TPadState::ReadOnly, QStringLiteral("読み取り専用: ") + shown);
}

bool TKavioForm::PageEditable() const
{
    return m_activePage && m_activePage->Page && !MemoPad->isHidden() && !MemoPad->isReadOnly();
}

void TKavioForm::RequireEditablePage() const
{
    if (PageEditable())
        return;
    const QString reason = m_padReason.isEmpty() ? QStringLiteral("開いているページがありません。")
                                                 : m_padReason;
    throw EKavioError(reason.toStdString());
}

void TKavioForm::MemoPadChange()
{
    Trace("MemoPad OnChange...");
    // Text shown without a page behind it (a page that could not be read) changes no title.
    if (!m_activePage->Page)
        return;
    if (MemoPad->LineCount() > 0)
        m_notebook->FollowFirstLine(cPageList->ItemIndex(), MemoPad->GetLine(0), m_settings.NewPageTitlePolicy,
                                    m_settings.DefaultTitle);
    SaveActivePage();
    cPageList->viewport()->update();
}

// A write that fails leaves the text in the pad in the hands of TUnsavedText, which says so and
// writes it again; the caller still learns of the failure (EPageNotSaved), so that a client is
// never answered as if its text had been saved.
void TKavioForm::SaveActivePage()
{
    if (m_activePage->Loading || !m_activePage->Page)
        return;
    // The text typed here after another program changed the file goes into a page of its own.
    if (m_outside->ConflictPending())
        return;
    const std::string path = m_pageList->GetFullPath(m_activePage->Page->FileName);
    const std::string title = m_activePage->Page->Title;
    const uint8_t priority = m_activePage->Page->Priority;
    TPageWrite written;
    try {
        written = WriteActivePage();
    } catch (const std::exception& e) {
        m_unsaved->Failed(path, title, priority, QString::fromUtf8(e.what()));
        throw EPageNotSaved(e.what());
    }
    if (written == TPageWrite::Written)
        m_unsaved->Saved();
    else if (written == TPageWrite::Declined)
        m_unsaved->Forget();
}

// A page file that went away while its page was open is not silently left unwritten: the user
// is asked once whether to write it anew; otherwise the page turns read-only. When its book's
// file went with it, the book was removed (here or on another machine) while the page was being
// written: the text is kept as a page of the first book instead.
TKavioForm::TPageWrite TKavioForm::WriteActivePage()
{
    // Inside the pad's change notification a new page waits for the notification to end;
    // otherwise it is made now, so that a client hears of success only once its text is on disk.
    const auto when = m_inPadChange ? TOutsideChanges::TWhen::Soon : TOutsideChanges::TWhen::Now;
    TPageSaved saved;
    try {
        saved = m_activePage->Save();
    } catch (const EPageConflict&) {
        m_outside->PageConflict(when);
        return when == TOutsideChanges::TWhen::Now ? TPageWrite::Written : TPageWrite::Later;
    } catch (const EOutsideTrustedFolders& e) {
        // The file was replaced by a link to elsewhere since it was read: the page turns
        // read-only, with the text still in the pad to be copied, and the user is told once.
        m_activePage->Page = nullptr;
        SetPadState(TPadState::ReadOnly, QStringLiteral("読み取り専用: ") + QString::fromStdString(e.what()));
        throw;
    }
    if (saved == TPageSaved::Written)
        return TPageWrite::Written;
    if (m_pageList->Book() && !fs::FileExists(m_pageList->SyncedPath()) && m_bookList->Count() > 1 &&
        m_pageList->Book() != &m_bookList->Books(0)) {
        m_outside->KeepInFirstBook(when);
        return when == TOutsideChanges::TWhen::Now ? TPageWrite::Written : TPageWrite::Later;
    }
    const std::string path = m_pageList->GetFullPath(m_activePage->Page->FileName);
    if (!ConfirmYesNo(QStringLiteral("ページファイルが見つかりません。削除されたか移動されたようです。\n%1\n\n"
                                     "このページを新しく書き込みますか？")
                          .arg(FromCp(path)),
                      this)) {
        m_activePage->Page = nullptr;
        SetPadState(TPadState::ReadOnly, QStringLiteral("読み取り専用: ページファイルが見つかりません: ") + FromCp(path));
        return TPageWrite::Declined;
    }
    m_activePage->Save(TMissingPageFile::Create);
    MemoPad->SetModified(false);
    return TPageWrite::Written;
}

void TKavioForm::ImportTextFile(const std::string& path)
{
    m_playSound->Play(TSoundEventId::Washing);
    m_playSound->SkipNext = true;
    const std::string text = PageTextFromFile(fs::ReadFile(path));
    cPageList->SetItemIndex(m_notebook->NewPage(text));
}

void TKavioForm::PageListDropFiles(const QStringList& files)
{
    for (const QString& file : files)
        ImportTextFile(ToCp(file));
}

void TKavioForm::MemoPadDropFiles(const QStringList& files)
{
    if (files.size() == 1 &&
        ConfirmYesNo(QStringLiteral("開いているテキストを置き換えますか？"), this)) {
        const std::string text = PageTextFromFile(fs::ReadFile(ToCp(files.front())));
        // An ordinary edit: it can be undone and is written through the change handler.
        MemoPad->ReplaceAllCp(text);
        return;
    }
    PageListDropFiles(files);
}

void TKavioForm::ExportText(const std::string& path)
{
    WriteLines(path, MemoPad->GetLines());
}

// Caret and length at every idle moment: both are kept up to date by the memo pad, so this
// costs the same on any page.
void TKavioForm::AppEventsIdle()
{
    CaretInfo->setText(
        QString::asprintf("%3d:%3d", MemoPad->CaretLine(), MemoPad->CaretColumn() + 1));
    LengthInfo->setText(QString::asprintf("%5d", MemoPad->ByteLength()) + QStringLiteral("文字"));
}

// Shows the time and wakes again just after the next minute begins.
void TKavioForm::TimerTimer()
{
    const QTime now = QTime::currentTime();
    TimerLabel->setText(ClockText(now));
    if (m_destroyed)
        return;
    const int intoMinute = now.second() * 1000 + now.msec();
    m_clock->start(60000 - intoMinute + 20);
}

QString TKavioForm::ClockText(const QTime& time)
{
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::asprintf("%s %d:%02d", time.hour() < 12 ? "AM" : "PM", hour, time.minute());
}

void TKavioForm::ClipFilesClear()
{
    ClipFileList->clear();
}

void TKavioForm::ShowClipFiles(const std::vector<std::string>& paths)
{
    ClipFileList->clear();
    for (const std::string& path : paths)
        ClipFilesAdd(path);
}

int TKavioForm::ClipFilesCount() const
{
    return ClipFileList->count();
}

std::string TKavioForm::ClipFileItem(int index) const
{
    const QListWidgetItem* item = ClipFileList->item(index);
    return item ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

// The clip list collapses to 1 pixel when it is empty and otherwise takes the remembered
// height; a height the user dragged it to is remembered first.
void TKavioForm::UpdateClipListHeight()
{
    const int minimum = settings::kMinClipListSize;
    QList<int> sizes = m_vSplitter->sizes();
    if (sizes.size() != 2)
        return;
    if (ClipFileList->height() > minimum && m_vSplitter->isVisible() && m_clipListLaidOut)
        m_settings.ClipListSize = ClipFileList->height();
    const int total = std::max(sizes[0] + sizes[1], m_vSplitter->height());
    const int height = ClipFileList->count() == 0 ? 1 : std::max(m_settings.ClipListSize, minimum);
    m_vSplitter->setSizes({std::max(0, total - height), height});
}

}  // namespace kavio::qt
