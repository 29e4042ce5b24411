// The view: wrapping at a byte column with its guide, the line-number bar, the column ruler,
// the current-line underline and the end-of-text mark, and scrolling by the wheel.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kavio::qt {

using namespace memo;

// Lays out and paints the pad's view around Scintilla: the settings setters store a flag or size
// and call updateWrapMargin or placeRuler, which derive Scintilla's wrap mode, edge column and
// right margin from the font's column width and the left margins. The ruler is a separate widget
// in a strip reserved above the viewport; paintRuler draws its ticks and caret mark from the same
// column width and the horizontal scroll. onUpdateUi repaints the ruler and the old and new
// rectangles of the underline and end-of-text mark as the caret or text moves, and paintEvent
// draws both over Scintilla's painting. The wheel scrolls by whole notches and keeps partial
// deltas between events.
void TEditorExMain::wheelEvent(QWheelEvent* event)
{
    int delta = event->angleDelta().y();
    // Events with no vertical delta go to Scintilla unchanged.
    if (delta == 0) {
        QsciScintilla::wheelEvent(event);
        return;
    }
    m_wheelRemainder += delta;
    // One step per 120 units of angle delta, with the remainder carried over: three events of 40
    // make one step, and -130 gives -1 step and leaves -10.
    int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    if (steps != 0) {
        // With Ctrl alone, a step scrolls a screen of lines; otherwise it scrolls one line.
        int perStep = event->modifiers() == Qt::ControlModifier
                          ? std::max(1, static_cast<int>(SendScintilla(SCI_LINESONSCREEN)))
                          : 1;
        // The steps are negated so that a positive delta scrolls toward the top.
        SendScintilla(SCI_LINESCROLL, 0, static_cast<long>(-steps * perStep));
    }
    event->accept();
}

// --- Settings ----------------------------------------------------------------------------

void TEditorExMain::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    // The right margin depends on the viewport width, so it is recomputed after each resize.
    updateWrapMargin();
}

// The text area is made exactly WrapByte columns wide by the right margin; in a font whose
// full-width glyphs are two columns, a column is a byte.
void TEditorExMain::updateWrapMargin()
{
    if (!m_wordWrap) {
        setWrapMode(WrapNone);
        SendScintilla(SCI_SETMARGINRIGHT, 0UL, 0L);
        setEdgeMode(EdgeNone);
        return;
    }
    setWrapMode(m_englishWordWrap ? WrapWord : WrapCharacter);
    setEdgeMode(EdgeLine);
    setEdgeColumn(m_wrapByte);
    // Wrapping at 80 with 8-pixel columns and character wrap wants 81.5 columns, or 652 pixels; a
    // 900-pixel viewport with 50 pixels of left margins then gets a right margin of 198. Word wrap
    // wants one column more.
    double wanted = (m_wrapByte + (m_englishWordWrap ? 2.5 : 1.5)) * columnWidth();
    // A viewport narrower than wanted gets no right margin rather than a negative one.
    int right = std::max(0, viewport()->width() - textAreaLeft() - static_cast<int>(wanted));
    SendScintilla(SCI_SETMARGINRIGHT, 0UL, static_cast<long>(right));
}

// Width of one half-width column of the editor font.
double TEditorExMain::columnWidth() const
{
    static const std::string hundred(100, '0');
    // Measuring a hundred digits keeps the fraction of a pixel that a single glyph's width would
    // lose.
    return SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, hundred.c_str()) / 100.0;
}

int TEditorExMain::textAreaLeft() const
{
    int left = static_cast<int>(SendScintilla(SCI_GETMARGINLEFT));
    for (int margin = 0; margin < 5; ++margin)
        left += static_cast<int>(SendScintilla(SCI_GETMARGINWIDTHN, margin));
    return left;
}

// The line-number bar holds three digit columns, and more once the line count needs them, so
// that no number is ever cut off.
void TEditorExMain::updateLineNumberMargin()
{
    int digits = 0;
    if (m_showLineNumber) {
        digits = kMinNumberDigits;
        // One digit is added per factor of ten from 1000 on, so 12345 lines give two more than the
        // minimum.
        for (int n = lines(); n >= 1000; n /= 10)
            ++digits;
    }
    // An unchanged digit count skips the relayout of the margins.
    if (digits == m_numberDigits)
        return;
    m_numberDigits = digits;
    if (digits == 0) {
        setMarginWidth(kNumberMargin, 0);
    } else {
        std::string sample(digits, '0');
        int width = static_cast<int>(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, sample.c_str()));
        setMarginWidth(kNumberMargin, width + 4);  // Scintilla pads the numbers by 3 pixels
    }
    // The number bar moves where the text starts, so the wrap margin and the ruler follow it.
    updateWrapMargin();
    if (m_ruler->isVisible())
        m_ruler->update();
}

void TEditorExMain::SetShowLineNumber(bool show)
{
    m_showLineNumber = show;
    updateLineNumberMargin();
}

void TEditorExMain::SetShowImageBar(bool show)
{
    m_showImageBar = show;
    setMarginWidth(kImageBarMargin, show ? kImageBarWidth : 0);
    updateWrapMargin();
    if (m_ruler->isVisible())
        m_ruler->update();
}

void TEditorExMain::SetShowRuler(bool show)
{
    if (show == m_showRuler)
        return;
    m_showRuler = show;
    // The top viewport margin reserves the strip that placeRuler puts the ruler in.
    setViewportMargins(0, show ? kRulerHeight : 0, 0, 0);
    placeRuler();
}

void TEditorExMain::placeRuler()
{
    if (!m_showRuler) {
        m_ruler->hide();
        return;
    }
    QRect port = viewport()->geometry();
    m_ruler->setGeometry(port.left(), port.top() - kRulerHeight, port.width(), kRulerHeight);
    m_ruler->show();
    m_ruler->update();
}

void TEditorExMain::paintRuler(QWidget& ruler)
{
    QPainter painter(&ruler);
    const int height = ruler.height();
    const int width = ruler.width();
    painter.fillRect(ruler.rect(), m_barBack);
    const double column = columnWidth();
    const int textLeft = textAreaLeft();
    // Only the background is drawn when the font has no width or the margins fill the ruler.
    if (column <= 0 || textLeft >= width)
        return;
    // Column 0 starts where the text does, moved left by the horizontal scroll.
    const double origin = textLeft - static_cast<double>(SendScintilla(SCI_GETXOFFSET));
    painter.setClipRect(QRect(textLeft, 0, width - textLeft, height));

    // The caret's column, virtual space included (the free caret).
    long pos = SendScintilla(SCI_GETCURRENTPOS);
    double caretX = static_cast<double>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
    long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE,
                                      SendScintilla(SCI_GETMAINSELECTION));
    caretX += virtualSpace * static_cast<double>(SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, " "));
    // The caret's x is rounded to the nearest column, and the mark fills the lower half of that
    // column.
    double caretColumn = std::max(0.0, std::round((caretX - origin) / column));
    painter.fillRect(QRectF(origin + caretColumn * column, height / 2.0, column, height / 2.0 - 1),
                     m_rulerMark);

    QFont numbers = font();
    numbers.setPixelSize(kRulerFontPixels);
    painter.setFont(numbers);
    painter.setPen(m_barText);
    const int baseline = QFontMetrics(numbers).ascent();
    const int bottom = height - 1;
    painter.drawLine(textLeft, bottom, width, bottom);
    // Drawing starts at the first column at the text's left edge: text left 50, x offset 16 and
    // column width 8 give origin 34 and first column 2.
    for (int col = std::max(0, static_cast<int>((textLeft - origin) / column));; ++col) {
        // The half-pixel x keeps one-pixel lines sharp.
        double x = std::floor(origin + col * column) + 0.5;
        if (x > width)
            break;
        // Every tenth tick nearly fills the height and is numbered after column 0, every fifth is
        // half height, and the rest are a quarter.
        int tick = col % 10 == 0 ? height - 2 : col % 5 == 0 ? height / 2 : height / 4;
        painter.drawLine(QPointF(x, bottom - tick), QPointF(x, bottom));
        if (col % 10 == 0 && col > 0)
            painter.drawText(QPointF(x + 2, baseline), QString::number(col));
    }
}

void TEditorExMain::SetWordWrapEnabled(bool on)
{
    m_wordWrap = on;
    updateWrapMargin();
}

void TEditorExMain::SetWrapByte(int columns)
{
    // Wrap columns below 1 are raised to 1.
    m_wrapByte = std::max(1, columns);
    updateWrapMargin();
}

void TEditorExMain::SetEnglishWordWrap(bool on)
{
    m_englishWordWrap = on;
    updateWrapMargin();
}

QRect TEditorExMain::caretRowRect() const
{
    long pos = SendScintilla(SCI_GETCURRENTPOS);
    int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
    int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, CaretLine()));
    return QRect(0, y, viewport()->width(), height);
}

QRect TEditorExMain::eofRect() const
{
    long end = length();
    double column = columnWidth();
    // The mark starts one column after the last character, or at the start of an empty document,
    // and is six columns wide.
    int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, end) + (end > 0 ? column : 0));
    int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, end));
    int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, std::max(0, lines() - 1)));
    return QRect(x, y, static_cast<int>(6 * column) + 1, height);
}

// Caret moves, scrolling and edits: the ruler, the lines in view and the painted marks follow.
void TEditorExMain::onUpdateUi()
{
    if (m_ruler->isVisible())
        m_ruler->update();
    refreshEvenLines();
    if (m_marks[static_cast<int>(Mark::Underline)].visible) {
        QRect row = caretRowRect();
        // Both the old and the new rectangle are invalidated, so the underline is erased where it
        // was.
        if (row != m_underlineRect) {
            viewport()->update(m_underlineRect);
            viewport()->update(row);
            m_underlineRect = row;
        }
    }
    if (m_marks[static_cast<int>(Mark::Eof)].visible) {
        QRect eof = eofRect();
        if (eof != m_eofRect) {
            viewport()->update(m_eofRect);
            viewport()->update(eof);
            m_eofRect = eof;
        }
    }
}

// The current-line underline and the end-of-text mark are drawn over what Scintilla painted.
void TEditorExMain::paintEvent(QPaintEvent* event)
{
    decorateInView();
    QsciScintilla::paintEvent(event);
    const MarkSetting& underline = m_marks[static_cast<int>(Mark::Underline)];
    const MarkSetting& eof = m_marks[static_cast<int>(Mark::Eof)];
    if (!underline.visible && !eof.visible)
        return;
    QPainter painter(viewport());
    const int textLeft = textAreaLeft();
    // The clip keeps the marks off the margins.
    painter.setClipRect(QRect(textLeft, 0, viewport()->width() - textLeft, viewport()->height()));
    if (underline.visible) {
        QRect row = caretRowRect();
        painter.setPen(underline.color);
        painter.drawLine(textLeft, row.bottom(), row.right(), row.bottom());
    }
    if (eof.visible) {
        QRect rect = eofRect();
        // The mark is drawn only when the repainted region reaches it.
        if (rect.intersects(event->rect())) {
            painter.setFont(m_font);
            painter.setPen(eof.color);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("[EOF]"));
        }
    }
}

}  // namespace kavio::qt
