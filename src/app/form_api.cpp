// The window as other programs see it through the text API: the memo pad's text and selection
// in code-page bytes, the change handler, and reloading the book and the page.

#include "app/kavio_form.h"

#include "api/api_protocol.h"
#include "app/unsaved_text.h"

#include "config/globals.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/message_boxes.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/page_list.h"

#include <QScopedValueRollback>

namespace kavio::qt {

std::string TKavioForm::AppDir() const
{
    return kavio::AppDir;
}

std::string TKavioForm::PersonalDir() const
{
    return kavio::PersonalDir;
}

std::string TKavioForm::Text() const
{
    return MemoPad->TextCp();
}

std::string TKavioForm::WireText() const
{
    return WireTextOfLines(MemoPad->GetLines());
}

// Text from a client reaches only a page that is shown and can be written; otherwise the
// request fails and the client is told so.
// The API runs the change handler itself once the text is in, so the pad's own notification is
// not handled as well: a page is written once per request, not twice.
void TKavioForm::SetText(const std::string& text)
{
    RequireEditablePage();
    const QScopedValueRollback<bool> fromApi(m_padEditFromApi, true);
    MemoPad->ReplaceAllCp(text);
}

long TKavioForm::TextLength() const
{
    // The memo pad keeps its length with a line break after every line; the text has none after
    // its last line.
    const int length = MemoPad->ByteLength();
    return MemoPad->length() > 0 ? length - 2 : length;
}

std::string TKavioForm::SelText() const
{
    return MemoPad->SelTextCp();
}

void TKavioForm::ReplaceSelection(const std::string& text)
{
    RequireEditablePage();
    const QScopedValueRollback<bool> fromApi(m_padEditFromApi, true);
    MemoPad->SetSelTextCp(text);
}

long TKavioForm::SelStart() const
{
    return MemoPad->SelStart();
}

long TKavioForm::SelLength() const
{
    return MemoPad->SelLength();
}

void TKavioForm::SetSelection(long start, long length)
{
    MemoPad->SetSelection(static_cast<int>(start), static_cast<int>(length));
}

std::string TKavioForm::SelToken() const
{
    int line = 0;
    int index = 0;
    MemoPad->getCursorPosition(&line, &index);
    return ToCp(MemoPad->wordAtLineIndex(line, index));
}

std::string TKavioForm::FindString() const
{
    return ToCp(MemoPad->FindString());
}

void TKavioForm::SetFindString(const std::string& text)
{
    MemoPad->SetFindString(FromCp(text));
}

int TKavioForm::BookCount() const
{
    return m_bookList->Count();
}

void TKavioForm::ReloadBook()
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

void TKavioForm::ReloadPage()
{
    // Read anew, the page would lose the text that could not be written to it.
    if (!m_unsaved->StatusText().isEmpty())
        throw EKavioError(m_unsaved->StatusText().toStdString());
    if (m_activePage->Page)
        m_activePage->Load(*m_activePage->Page, TPageLoad::Reread);
}

void TKavioForm::ShowInformation(const std::string& text, std::function<void()> closed)
{
    m_apiBoxOpen = true;
    OpenInformation(FromCp(text), this, [self = QPointer<TKavioForm>(this), closed = std::move(closed)] {
        if (self)
            self->m_apiBoxOpen = false;
        closed();
    });
}

}  // namespace kavio::qt
