// What the text itself is marked with — links, full-width spaces and hits of the find string —
// kept right for the lines in view. A change of a few lines is marked at once; the lines of a
// large change (a page of a megabyte loaded or set through the API) are marked as they come into
// view or are asked about, so that replacing a large text costs no more than the editor's own
// replacement and the write of the page.

#include "controls/memo_pad/memo_pad.h"

#include <algorithm>

namespace kavio::qt {
namespace {

// The line state bit of a line whose marks are up to date. The editor keeps line states with
// their lines through edits; a line split in two passes its state to both, so every changed
// line is marked or cleared explicitly.
constexpr long kDecorated = 1;
// Changes of up to this many lines are marked at once.
constexpr int kMarkedAtOnce = 400;

}  // namespace

void TEditorExMain::redecorate(int firstLine, int lastLine)
{
    if (lastLine - firstLine + 1 <= kMarkedAtOnce) {
        decorate(firstLine, lastLine);
        return;
    }
    for (int line = firstLine; line <= lastLine; ++line)
        SendScintilla(SCI_SETLINESTATE, line, 0L);
    decorateInView();
}

void TEditorExMain::decorate(int firstLine, int lastLine)
{
    rescanLinks(firstLine, lastLine);
    markLines(firstLine, lastLine);
    for (int line = firstLine; line <= lastLine; ++line)
        SendScintilla(SCI_SETLINESTATE, line, kDecorated);
}

// Marks the runs of lines that are not marked yet among those in view (and one beyond).
void TEditorExMain::decorateInView()
{
    const int total = lines();
    const int firstRow = static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int rows = static_cast<int>(SendScintilla(SCI_LINESONSCREEN)) + 2;
    const int first = static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstRow));
    const int last = std::min(total - 1, static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstRow + rows)));
    decorateUnmarked(first, last);
}

void TEditorExMain::decorateUnmarked(int firstLine, int lastLine)
{
    for (int line = firstLine; line <= lastLine;) {
        if (SendScintilla(SCI_GETLINESTATE, line) & kDecorated) {
            ++line;
            continue;
        }
        int end = line;
        while (end + 1 <= lastLine && !(SendScintilla(SCI_GETLINESTATE, end + 1) & kDecorated))
            ++end;
        decorate(line, end);
        line = end + 1;
    }
}

void TEditorExMain::decorateLineAt(int position) const
{
    const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const_cast<TEditorExMain*>(this)->decorateUnmarked(line, line);
}

}  // namespace kavio::qt
