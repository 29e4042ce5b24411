// Display rows and logical lines, the row marks of the lines (finished, suspended), and the
// caret's row, line and column.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <algorithm>

namespace kavio::qt {

using namespace memo;

// Maps document lines to display rows and back through Scintilla's visible-line calls, keeps marks
// 0 to 15 on lines, and finds the caret's row and its column in code-page bytes. A mark belongs to
// a line: any row of the line can add or remove it, but RowMarkSet reports it only at the line's
// first row. The row under a point, or a row inside a wrapped line, is found by dividing a y
// distance by the line height. dropMarksOfDeletedLines takes a range still in the document and
// clears the marks of the lines that deleting it removes.
void TEditorExMain::dropMarksOfDeletedLines(int position, int length)
{
    int first = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    int last = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position + length));
    // A range inside one line removes no line, so no mark is dropped.
    if (last == first)
        return;
    bool fromLineStart = SendScintilla(SCI_POSITIONFROMLINE, first) == position;
    bool toLineStart = SendScintilla(SCI_POSITIONFROMLINE, last) == position + length;
    if (fromLineStart && toLineStart)
        --last;
    else
        ++first;
    // Only lines that carry a mark are visited: deleting a long text costs its marks, not its lines.
    for (long line = SendScintilla(SCI_MARKERNEXT, first, -1L); line >= 0 && line <= last;
         line = SendScintilla(SCI_MARKERNEXT, line + 1, -1L))
        SendScintilla(SCI_MARKERDELETE, line, -1);
}

int TEditorExMain::FirstRowOfLine(int line) const
{
    return static_cast<int>(SendScintilla(SCI_VISIBLEFROMDOCLINE, line));
}

int TEditorExMain::LineOfRow(int row) const
{
    return static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, row));
}

int TEditorExMain::RowCount() const
{
    int last = lines() - 1;
    // The last line's first row plus its wrap count gives the total: a last line starting at row
    // 12 and wrapped into 3 rows gives 15.
    return FirstRowOfLine(last) + static_cast<int>(SendScintilla(SCI_WRAPCOUNT, last));
}

uint16_t TEditorExMain::RowMarkSet(int row) const
{
    int line = LineOfRow(row);
    // Continuation rows of a wrapped line, negative rows, rows past the end and an empty document
    // all give an empty set.
    if (row < 0 || line >= LineCount() || FirstRowOfLine(line) != row)
        return 0;
    return static_cast<uint16_t>(SendScintilla(SCI_MARKERGET, line) & 0xFFFF);
}

void TEditorExMain::AddRowMark(int row, int mark)
{
    if (mark < 0 || mark > 15 || row < 0)
        return;
    int line = LineOfRow(row);
    if (line >= LineCount() || (line == 0 && LineCount() == 0))
        return;
    // The mark is added only if the line lacks it, so a line holds each mark once.
    if (!(RowMarkSet(FirstRowOfLine(line)) & (1 << mark)))
        SendScintilla(SCI_MARKERADD, line, mark);
}

int TEditorExMain::NextMarkedLine(int line, uint16_t marks) const
{
    if (line < 0 || line >= LineCount())
        return -1;
    return static_cast<int>(SendScintilla(SCI_MARKERNEXT, line, static_cast<long>(marks)));
}

void TEditorExMain::RemoveRowMark(int row, int mark)
{
    if (mark < 0 || mark > 15 || row < 0)
        return;
    SendScintilla(SCI_MARKERDELETE, LineOfRow(row), mark);
}

int TEditorExMain::RowAtPoint(const QPoint& viewportPoint) const
{
    int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0));
    int first = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    return first + (height > 0 ? std::max(0, viewportPoint.y()) / height : 0);
}

bool TEditorExMain::IsInLeftMargin(const QPoint& viewportPoint) const
{
    int width = static_cast<int>(SendScintilla(SCI_GETMARGINLEFT));
    for (int margin = 0; margin < 5; ++margin)
        width += static_cast<int>(SendScintilla(SCI_GETMARGINWIDTHN, margin));
    return viewportPoint.x() >= 0 && viewportPoint.x() < width;
}

int TEditorExMain::CaretLine() const
{
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
}

int TEditorExMain::CaretRow() const
{
    int pos = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    int line = CaretLine();
    int row = FirstRowOfLine(line);
    if (!m_wordWrap)
        return row;
    int lineStart = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
    int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, line));
    int dy = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0, pos) -
                              SendScintilla(SCI_POINTYFROMPOSITION, 0, lineStart));
    // The caret's y below its line's first row, in whole rows: a dy of 32 with height 16 adds 2.
    return row + (height > 0 ? dy / height : 0);
}

int TEditorExMain::CaretColumn() const
{
    int pos = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
    int lineStart = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, CaretLine()));
    int rowStart = lineStart;
    if (m_wordWrap && pos > lineStart) {
        long x = SendScintilla(SCI_POINTXFROMPOSITION, 0, lineStart);
        long y = SendScintilla(SCI_POINTYFROMPOSITION, 0, pos);
        // The row's first position is the one hit at the line start's x on the caret's y, clamped
        // so the range to the caret stays inside the line.
        rowStart = std::clamp(static_cast<int>(SendScintilla(SCI_POSITIONFROMPOINT, x, y)),
                              lineStart, pos);
    }
    std::string text = textRange(rowStart, pos);
    return CpLength(text.data(), static_cast<int>(text.size()));
}

void TEditorExMain::SetCaretRow(int row)
{
    int line = LineOfRow(row);
    int pos = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
    int sub = row - FirstRowOfLine(line);
    if (sub > 0) {
        int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, line));
        long x = SendScintilla(SCI_POINTXFROMPOSITION, 0, pos);
        long y = SendScintilla(SCI_POINTYFROMPOSITION, 0, pos) + sub * height;
        pos = static_cast<int>(SendScintilla(SCI_POSITIONFROMPOINT, x, y));
    }
    SendScintilla(SCI_GOTOPOS, pos);
}

}  // namespace kavio::qt
