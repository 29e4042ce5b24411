// The memo pad's core: construction, the change flow (every edit ends in one change
// notification after Scintilla has finished), nested updates and the modified flag.
//
// The class is split by concern: the code-page text, offsets, selection and input filtering
// (text.cpp), rows, line marks and the caret (row_marks.cpp), links (links.cpp), the view —
// wrapping, margins, the ruler and painting (view.cpp), options, colours and the find mark
// (appearance.cpp), the marks the text carries (decorations.cpp), the key map (keys.cpp), the
// caret's blinking (caret.cpp) and the token lexer (lexer.cpp).

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavio::qt {

namespace memo {

int Utf8CharLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

int CpCharLength(std::string_view utf8Char)
{
    const auto lead = static_cast<unsigned char>(utf8Char[0]);
    if (lead < 0x80)
        return 1;
    if (utf8Char.size() == 2)
        return 2;
    if (utf8Char.size() != 3)
        return 1;  // no character of the code page: it is kept as "?"
    const char32_t c = (char32_t(lead & 0x0F) << 12) |
                       (char32_t(static_cast<unsigned char>(utf8Char[1]) & 0x3F) << 6) |
                       char32_t(static_cast<unsigned char>(utf8Char[2]) & 0x3F);
    const bool halfWidthKana = c >= 0xFF61 && c <= 0xFF9F;
    return halfWidthKana || cp932::IsPlaceholder(c) ? 1 : 2;
}

std::string LfToCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool IsWordByte(char c)
{
    auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

}  // namespace memo

using namespace memo;

namespace {

// A line mark drawn at `ratio` device pixels per pixel of the 12-pixel image bar, so that a
// scaled screen shows it sharp rather than enlarged from 12 pixels.
QImage MarkImage(const QColor& fill, const QString& glyph, int ratio)
{
    QImage image(kImageBarWidth * ratio, kImageBarWidth * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(fill.darker(140));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 10, 10), 2.5, 2.5);
    // The memo pad's own Japanese face, which the pad loads in any case: a face of its own for two
    // characters (a bold one, say) would be another font file read at start-up.
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 11, 11), Qt::AlignCenter, glyph);
    return image;
}

// The device pixels per pixel the marks are drawn for: the largest ratio of the screens, whole.
int MarkRatio()
{
    return std::max(1, static_cast<int>(std::ceil(qApp->devicePixelRatio())));
}
}  // namespace

TEditorExMain::TEditorExMain(QWidget* parent)
    : QsciScintilla(parent),
      m_urlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setUtf8(true);
    setEolMode(EolUnix);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    // A byte the code page does not define is shown as its value in a box ("xFD"), as NUL is.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string character = cp932::ToUtf8(std::string(1, static_cast<char>(byte)));
        if (cp932::IsValid(std::string(1, static_cast<char>(byte))))
            continue;
        const std::string shown = QString::asprintf("x%02X", byte).toStdString();
        SendScintilla(SCI_SETREPRESENTATION, character.c_str(), shown.c_str());
    }
    setTabWidth(m_tabSpaceCount);
    FollowStr = QString::fromUtf8("、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ");
    LeadStr = QString::fromUtf8("（［｛「『([{｢");
    PunctuationStr = QString::fromUtf8("、。，．,.｡､");

    m_font = QFont(QStringLiteral("Noto Sans Mono CJK JP"), 10);
    m_font.setStyleHint(QFont::Monospace);
    m_lexer = new MemoLexer(this);
    setLexer(m_lexer);

    // Image bar (row marks) left of the line numbers; no fold margin.
    setMarginType(kImageBarMargin, SymbolMargin);
    setMarginWidth(kImageBarMargin, kImageBarWidth);
    setMarginMarkerMask(kImageBarMargin, (1 << kMarkSuspended) | (1 << kMarkFinished));
    setMarginSensitivity(kImageBarMargin, true);
    setMarginType(kNumberMargin, NumberMargin);
    setMarginMarkerMask(kNumberMargin, 0);
    setMarginSensitivity(kNumberMargin, true);
    setMarginWidth(kNumberMargin, 0);
    setMarginWidth(2, 0);
    setMarginMarkerMask(2, 0);
    // Scintilla takes the image's size in device pixels; the scale makes it fill the 12-pixel bar.
    const int markRatio = MarkRatio();
    SendScintilla(SCI_RGBAIMAGESETSCALE, static_cast<long>(100 * markRatio));
    markerDefine(MarkImage(QColor(230, 150, 20), QString::fromUtf8("保"), markRatio), kMarkSuspended);
    markerDefine(MarkImage(QColor(40, 150, 70), QString::fromUtf8("済"), markRatio), kMarkFinished);

    for (int indicator : {kUrlIndicator, kMailIndicator}) {
        indicatorDefine(TextColorIndicator, indicator);
        setIndicatorHoverStyle(PlainIndicator, indicator);
    }
    m_tokens[static_cast<int>(Token::Url)].text = QColor(0, 0, 255);
    m_tokens[static_cast<int>(Token::Mail)].text = QColor(0, 0, 255);
    SendScintilla(SCI_INDICSETUNDER, kFindBackIndicator, 1L);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, kFindBackIndicator, 255L);
    markerDefine(Background, kEvenLineMarker);

    m_ruler = new MemoRuler(this);
    m_ruler->hide();

    SendScintilla(SCI_SETCARETLINEVISIBLEALWAYS, 1);
    applyKeyMap();
    setUpCaretRest();
    applyStyles();
    applyMarks();

    applyEventMask(QAccessible::isActive());
    QAccessible::installActivationObserver(this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int,
                   int) { onModified(position, type, text, length); });
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { emit leftMarginClicked(line); });
    connect(this, &QsciScintillaBase::SCN_DOUBLECLICK, this,
            [this](int position, int, int) { OpenLinkAt(position); });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { onUpdateUi(); });
}

TEditorExMain::~TEditorExMain()
{
    QAccessible::removeActivationObserver(this);
}

// Only the announcements before an edit are asked for: with the notices after an edit, the
// component's accessibility layer counts every character before the edit to report its offset,
// and a keystroke near the end of a 1 MB page took milliseconds. While a screen reader listens
// the notices after an edit are asked for as well, since the component tells the reader of each
// edit through them; the pad itself still works from the announcements.
void TEditorExMain::applyEventMask(bool accessible)
{
    unsigned long mask = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
    if (accessible)
        mask |= SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT;
    SendScintilla(SCI_SETMODEVENTMASK, mask);
}

void TEditorExMain::accessibilityActiveChanged(bool active)
{
    applyEventMask(active);
}

void TEditorExMain::onModified(int position, int type, const char* /*text*/, int length)
{
    if (!(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    // The document now holds what the previous edit left.
    settleEdit();
    PendingEdit edit;
    edit.position = position;
    edit.linesBefore = lines();
    edit.fixing = m_fixing;
    if (type & SC_MOD_BEFOREDELETE) {
        dropMarksOfDeletedLines(position, length);
        if (position == 0 && length == this->length()) {
            edit.bytes = -m_docBytes;  // everything: no need to count it
        } else {
            const std::string gone = textRange(position, position + length);
            edit.bytes = -CpLength(gone.data(), static_cast<int>(gone.size()));
        }
    } else {
        // The announcement carries no text: it is read from the document once it is there.
        edit.insert = true;
        edit.length = length;
        // Undo and redo bring back what was there; correcting it again would trap undo in a
        // loop. Text the pad inserts from code-page bytes holds nothing to correct.
        edit.check = !(type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) && !m_insertingCp;
        if (m_insertingCp)
            edit.knownBytes = std::exchange(m_knownInsertBytes, -1);
    }
    m_edit = edit;
}

void TEditorExMain::settleEdit()
{
    if (!m_edit)
        return;
    const PendingEdit edit = *m_edit;
    m_edit.reset();
    const int linesAdded = lines() - edit.linesBefore;
    updateLineCache(edit.position, linesAdded);
    m_modified = true;
    bool toCorrect = false;
    if (edit.insert && edit.knownBytes >= 0) {
        m_docBytes += edit.knownBytes;
    } else if (edit.insert) {
        const std::string text = textRange(edit.position, edit.position + edit.length);
        m_docBytes += CpLength(text.data(), static_cast<int>(text.size()));
        toCorrect = edit.check && ShownText(text, nullptr) != text;
    } else {
        m_docBytes += edit.bytes;
    }
    if (edit.fixing)
        return;
    if (toCorrect)
        m_needsFix = true;
    if (linesAdded != 0)
        m_linesChanged = true;
    markChanged(static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, edit.position)), linesAdded);
}

// Readers see the pad's state with the last edit taken in; taking it in changes nothing a
// reader could tell apart from an edit taken in at once.
void TEditorExMain::settled() const
{
    if (m_edit)
        const_cast<TEditorExMain*>(this)->settleEdit();
}

// What the editor shows of `utf8`: the characters the code page holds ("?" for the others) with
void TEditorExMain::markChanged(int line, int linesAdded)
{
    if (m_dirtyFirst < 0) {
        m_dirtyFirst = line;
        m_dirtyLast = line + std::max(linesAdded, 0);
    } else {
        if (m_dirtyLast > line)
            m_dirtyLast = std::max(m_dirtyLast + linesAdded, line);
        m_dirtyFirst = std::min(m_dirtyFirst, line);
        m_dirtyLast = std::max(m_dirtyLast, line + std::max(linesAdded, 0));
    }
    m_pendingChange = true;
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_flushQueued = false;
            flushPending();
        });
    }
}

void TEditorExMain::flushPending()
{
    settleEdit();
    if (m_updateDepth > 0)
        return;
    if (m_dirtyFirst >= 0) {
        int last = std::min(m_dirtyLast, lines() - 1);
        int first = std::min(m_dirtyFirst, last);
        m_dirtyFirst = m_dirtyLast = -1;
        if (m_needsFix) {
            m_needsFix = false;
            fixUnencodable(first, last);
        }
        redecorate(first, last);
    }
    if (m_linesChanged) {
        m_linesChanged = false;
        updateLineNumberMargin();
        refreshEvenLines();
    }
    if (m_pendingUnencodable) {
        m_pendingUnencodable = false;
        emit unencodableReplaced();
    }
    if (m_pendingChange) {
        m_pendingChange = false;
        emit changed(this);
    }
}

bool TEditorExMain::event(QEvent* event)
{
    noteCaretEvent(event->type());
    bool result = QsciScintilla::event(event);
    flushPending();
    return result;
}

bool TEditorExMain::viewportEvent(QEvent* event)
{
    noteCaretEvent(event->type());
    bool result = QsciScintilla::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        placeRuler();
    flushPending();
    return result;
}

void TEditorExMain::BeginUpdate()
{
    if (m_updateDepth++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TEditorExMain::EndUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
    flushPending();
}

void TEditorExMain::DoChange(const void* sender)
{
    emit changed(sender);
}

void TEditorExMain::RefreshStatus()
{
    emit statusRefreshRequested();
}

void TEditorExMain::undo()
{
    BeginUpdate();
    QsciScintilla::undo();
    EndUpdate();
}

void TEditorExMain::redo()
{
    BeginUpdate();
    QsciScintilla::redo();
    EndUpdate();
}

void TEditorExMain::cut()
{
    BeginUpdate();
    QsciScintilla::cut();
    EndUpdate();
}

void TEditorExMain::paste()
{
    BeginUpdate();
    QsciScintilla::paste();
    EndUpdate();
}

// The pad keeps its own flag: Scintilla's save point would cut the undo history at every save,
// and a page is saved at every change.
bool TEditorExMain::Modified() const
{
    settled();
    return m_modified;
}

void TEditorExMain::SetModified(bool modified)
{
    settleEdit();
    m_modified = modified;
}

}  // namespace kavio::qt
