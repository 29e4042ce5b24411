#include "app/api_adapter.h"

#include "api/api_protocol.h"
#include "app/kavio_form.h"
#include "app/outside_changes.h"
#include "app/unsaved_text.h"

#include "base/error.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/message_boxes.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "storage/page_list.h"

#include <QPointer>

namespace kavio::qt {

TApiAdapter::TApiAdapter(TKavioForm& form) : m_form(form) {}

std::string TApiAdapter::AppDir() const
{
    return m_form.Paths().AppDir;
}

std::string TApiAdapter::PersonalDir() const
{
    return m_form.Paths().PersonalDir;
}

std::string TApiAdapter::Text() const
{
    return m_form.MemoPad->TextCp();
}

std::string TApiAdapter::WireText() const
{
    return WireTextOfLines(m_form.MemoPad->GetLines());
}

// Text from a client reaches only a page that is shown and can be written; otherwise the
// request fails and the client is told so.
void TApiAdapter::EditPad(const std::function<void()>& edit)
{
    m_form.RequireEditablePage();
    edit();
    // The change handler has run inside the edit; a page it left for later is made now, so that
    // the text is on disk when the client hears of it.
    m_form.OutsideChanges().FinishPending();
    if (m_form.UnsavedText().Pending())
        throw EPageNotSaved(m_form.UnsavedText().StatusText().toStdString());
    // A page whose file went away and that the user chose not to write again took no text.
    m_form.RequireEditablePage();
}

void TApiAdapter::SetText(const std::string& text)
{
    EditPad([&] { m_form.MemoPad->ReplaceAllCp(text); });
}

long TApiAdapter::TextLength() const
{
    // The memo pad keeps its length with a line break after every line; the text has none after
    // its last line.
    const int length = m_form.MemoPad->ByteLength();
    return m_form.MemoPad->length() > 0 ? length - 2 : length;
}

std::string TApiAdapter::SelText() const
{
    return m_form.MemoPad->SelTextCp();
}

void TApiAdapter::ReplaceSelection(const std::string& text)
{
    EditPad([&] { m_form.MemoPad->SetSelTextCp(text); });
}

long TApiAdapter::SelStart() const
{
    return m_form.MemoPad->SelStart();
}

long TApiAdapter::SelLength() const
{
    return m_form.MemoPad->SelLength();
}

void TApiAdapter::SetSelection(long start, long length)
{
    m_form.MemoPad->SetSelection(static_cast<int>(start), static_cast<int>(length));
}

std::string TApiAdapter::SelToken() const
{
    int line = 0;
    int index = 0;
    m_form.MemoPad->getCursorPosition(&line, &index);
    return ToCp(m_form.MemoPad->wordAtLineIndex(line, index));
}

std::string TApiAdapter::FindString() const
{
    return ToCp(m_form.MemoPad->FindString());
}

void TApiAdapter::SetFindString(const std::string& text)
{
    m_form.MemoPad->SetFindString(FromCp(text));
}

int TApiAdapter::BookCount() const
{
    return m_form.BookList().Count();
}

void TApiAdapter::ReloadBook()
{
    m_form.ReloadOpenBook();
}

void TApiAdapter::ReloadPage()
{
    m_form.ReloadActivePage();
}

void TApiAdapter::ShowInformation(const std::string& text, std::function<void()> closed)
{
    m_boxOpen = true;
    // The box may outlive the window (and with it this adapter) by an instant.
    OpenInformation(FromCp(text), &m_form,
                    [self = QPointer<TKavioForm>(&m_form), this, closed = std::move(closed)] {
                        if (self)
                            m_boxOpen = false;
                        closed();
                    });
}

}  // namespace kavio::qt
