// The memo pad's token lexer: comments, strings and reserved words, restyled from line starts.

#include "controls/memo_pad/memo_pad_parts.h"

#include <algorithm>

namespace kavio::qt {

using memo::IsWordByte;
using memo::Utf8CharLength;

QString MemoLexer::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Comment: return QStringLiteral("Comment");
    case Str: return QStringLiteral("String");
    case Reserve: return QStringLiteral("Reserved word");
    case Eol: return QStringLiteral("Line end");
    }
    return {};
}

void MemoLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed || end <= start)
        return;
    int line = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    start = static_cast<int>(ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    // The buffer has one spare byte for the terminating NUL that SCI_GETTEXTRANGE writes; the
    // resize then drops it.
    std::string text(end - start + 1, '\0');
    ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(end - start);

    // Styling starts from the line's first byte, since the start was moved back to the line
    // holding it, so a comment or string is never entered halfway.
    startStyling(start);
    m_runStyle = Default;
    m_runLength = 0;
    size_t lineStart = 0;
    // The `<=` also styles the empty piece after a final line end; only a line followed by '\n'
    // gets the one-byte Eol run.
    while (lineStart <= text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        styleLine(std::string_view(text).substr(lineStart, lineEnd - lineStart));
        if (lineEnd < text.size())
            emitRun(Eol, 1);
        lineStart = lineEnd + 1;
    }
    flushRun();
}

void MemoLexer::styleLine(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        // A comment marker takes the rest of the line and wins over strings and reserved words
        // found after it.
        if (!commenter.empty() && s.substr(i).starts_with(commenter)) {
            emitRun(Comment, static_cast<int>(s.size() - i));
            return;
        }
        if (!quotation.empty() && s.substr(i).starts_with(quotation)) {
            // An unclosed string runs to the line end. Example: a quote at 2 and its close at 7
            // give a run of 6 bytes.
            size_t close = s.find(quotation, i + quotation.size());
            size_t stop = close == std::string_view::npos ? s.size() : close + quotation.size();
            emitRun(Str, static_cast<int>(stop - i));
            i = stop;
            continue;
        }
        if (size_t n = reservedWordAt(s, i)) {
            emitRun(Reserve, static_cast<int>(n));
            i += n;
            continue;
        }
        // Default text moves one UTF-8 character at a time, cut short at the line end for a
        // truncated sequence.
        int n = std::min<int>(Utf8CharLength(static_cast<unsigned char>(s[i])),
                              static_cast<int>(s.size() - i));
        emitRun(Default, n);
        i += n;
    }
}

// The first listed word that fits wins. A boundary is required only where the word's own edge byte
// is a word byte, so "+=" matches inside "a+=b". Returns 0 when none fits.
size_t MemoLexer::reservedWordAt(std::string_view s, size_t i) const
{
    for (const std::string& word : words) {
        if (word.empty() || !s.substr(i).starts_with(word))
            continue;
        bool startOk = i == 0 || !IsWordByte(s[i - 1]) || !IsWordByte(word.front());
        size_t end = i + word.size();
        bool endOk = end == s.size() || !IsWordByte(s[end]) || !IsWordByte(word.back());
        if (startOk && endOk)
            return word.size();
    }
    return 0;
}

// Neighbouring pieces of one style merge into a single setStyling call.
void MemoLexer::emitRun(int style, int length)
{
    if (style != m_runStyle)
        flushRun();
    m_runStyle = style;
    m_runLength += length;
}

void MemoLexer::flushRun()
{
    if (m_runLength > 0)
        setStyling(m_runLength, m_runStyle);
    m_runLength = 0;
}

}  // namespace kavio::qt
