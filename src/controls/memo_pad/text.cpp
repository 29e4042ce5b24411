// The memo pad's text in the code page: what may enter the editor (typing, input methods,
// pastes and drops pass through the code page), the lines and the whole text as code-page bytes,
// byte offsets and the selection.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <QInputMethodEvent>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace kavio::qt {

using namespace memo;

std::string TEditorExMain::ShownText(std::string_view utf8, bool* lost)
{
    bool plain = std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    if (plain)
        return std::string(utf8);
    std::string normalized;
    normalized.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\r') {
            normalized += utf8[i];
            continue;
        }
        normalized += '\n';
        if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
            ++i;
    }
    cp932::EncodeResult encoded = cp932::FromUtf8(normalized);
    if (!encoded.ok() && lost)
        *lost = true;
    return cp932::ToUtf8(encoded.bytes);
}

// Text that reached the document without passing an input filter (a raw QsciScintilla call)
// is corrected in place, character by character, so that line marks stay where they are.
void TEditorExMain::fixUnencodable(int firstLine, int lastLine)
{
    int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, firstLine));
    int end = lastLine + 1 < lines() ? static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, lastLine + 1))
                                     : length();
    std::string text = textRange(start, end);
    struct Edit {
        int position;
        int length;
        std::string text;
    };
    std::vector<Edit> edits;
    bool lost = false;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            bool crlf = i + 1 < text.size() && text[i + 1] == '\n';
            edits.push_back({start + static_cast<int>(i), 1, crlf ? "" : "\n"});
            ++i;
            continue;
        }
        int n = std::min<int>(Utf8CharLength(c), static_cast<int>(text.size() - i));
        if (c >= 0x80) {
            std::string_view ch = std::string_view(text).substr(i, n);
            std::string shown = ShownText(ch, &lost);
            if (shown != ch)
                edits.push_back({start + static_cast<int>(i), n, shown});
        }
        i += n;
    }
    if (edits.empty())
        return;
    m_fixing = true;
    SendScintilla(SCI_BEGINUNDOACTION);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        SendScintilla(SCI_SETTARGETRANGE, it->position, it->position + it->length);
        SendScintilla(SCI_REPLACETARGET, it->text.size(), it->text.c_str());
    }
    SendScintilla(SCI_ENDUNDOACTION);
    m_fixing = false;
    if (lost)
        m_pendingUnencodable = true;
}

// Scintilla merges the marks of deleted lines into a neighbour; a deleted line's mark must go
// with it instead. Deleting from a line start to a line start removes whole lines; otherwise
void TEditorExMain::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        groupTyping(event->commitString());
    QString shown = ShownString(event->commitString());
    if (shown == event->commitString()) {
        QsciScintilla::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(shown, event->replacementStart(), event->replacementLength());
    QsciScintilla::inputMethodEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

// Paste and drop.
QByteArray TEditorExMain::fromMimeData(const QMimeData* source, bool& rectangular) const
{
    QByteArray utf8 = QsciScintilla::fromMimeData(source, rectangular);
    bool lost = false;
    std::string shown = ShownText(std::string_view(utf8.constData(), utf8.size()), &lost);
    if (lost)
        m_pendingUnencodable = true;
    return QByteArray::fromStdString(shown);
}

QString TEditorExMain::ShownString(const QString& text)
{
    bool lost = false;
    QByteArray utf8 = text.toUtf8();
    std::string shown = ShownText(std::string_view(utf8.constData(), utf8.size()), &lost);
    if (lost)
        m_pendingUnencodable = true;
    return QString::fromStdString(shown);
}

// Each line end counts as CR LF. Counting costs one pass and no conversion, so that a large
// insert is counted at the speed of reading it.
int TEditorExMain::CpLength(const char* utf8, int length)
{
    int bytes = 0;
    for (int i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += c == '\n' ? 2 : 1;
            ++i;
            continue;
        }
        const int n = std::min(Utf8CharLength(c), length - i);
        bytes += CpCharLength(std::string_view(utf8 + i, n));
        i += n;
    }
    return bytes;
}

int TEditorExMain::ByteLength() const
{
    settled();
    return m_docBytes + (length() > 0 ? 2 : 0);
}

void TEditorExMain::recountBytes()
{
    std::string all = textRange(0, length());
    m_docBytes = CpLength(all.data(), static_cast<int>(all.size()));
}

// Code-page text as the document holds it, in one conversion: line ends become LF (CR and LF
// are never the second byte of a character), and bytes the code page does not define become
// their placeholders, which the pad shows as boxes and writes back as the same bytes.
std::string TEditorExMain::ShownFromCp(std::string_view bytes)
{
    if (bytes.find('\r') == std::string_view::npos)
        return cp932::ToUtf8(bytes);
    return cp932::ToUtf8(WithLfLineEnds(bytes));
}

// Copied in runs between CRs: a megabyte set through the API is copied at the speed of memcpy.
std::string TEditorExMain::WithLfLineEnds(std::string_view bytes)
{
    std::string lf;
    lf.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const void* cr = std::memchr(bytes.data() + i, '\r', bytes.size() - i);
        const size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - bytes.data()) : bytes.size();
        lf.append(bytes.data() + i, end - i);
        if (end == bytes.size())
            break;
        lf += '\n';
        i = end + 1;
        if (i < bytes.size() && bytes[i] == '\n')
            ++i;
    }
    return lf;
}

// Inserts document text at the selection, by its length (a NUL is text like any other).
void TEditorExMain::replaceSelectionWith(const std::string& utf8)
{
    m_insertingCp = true;
    SendScintilla(SCI_TARGETFROMSELECTION);
    SendScintilla(SCI_REPLACETARGET, utf8.size(), utf8.data());
    const long end = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETSEL, end, end);
    SendScintilla(SCI_SCROLLCARET);
    m_insertingCp = false;
}

std::string TEditorExMain::textRange(int start, int end) const
{
    if (end <= start)
        return {};
    std::string text(end - start + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(end - start);
    return text;
}

void TEditorExMain::Clear()
{
    SetLines({});
}

// The line that changed and the lines an edit added or removed after it.
void TEditorExMain::updateLineCache(int position, int linesAdded)
{
    const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int count = static_cast<int>(m_cpLines.size());
    if (count == 0 || line >= count || count + linesAdded != lines()) {
        // Nothing cached yet, or out of step: everything is converted at the next read.
        m_cpLines.clear();
        m_cpValid.clear();
        return;
    }
    m_cpValid[line] = 0;
    if (linesAdded > 0) {
        m_cpLines.insert(m_cpLines.begin() + line + 1, linesAdded, std::string());
        m_cpValid.insert(m_cpValid.begin() + line + 1, linesAdded, 0);
    } else if (linesAdded < 0) {
        const int removed = std::min(-linesAdded, count - line - 1);
        m_cpLines.erase(m_cpLines.begin() + line + 1, m_cpLines.begin() + line + 1 + removed);
        m_cpValid.erase(m_cpValid.begin() + line + 1, m_cpValid.begin() + line + 1 + removed);
    }
}

// Converts the lines that changed since they were last read; with no cache, the whole text in
// one run.
void TEditorExMain::fillLineCache() const
{
    settled();
    const int count = lines();
    if (static_cast<int>(m_cpLines.size()) != count) {
        const std::string bytes = cp932::FromUtf8(textRange(0, length())).bytes;
        m_cpLines.clear();
        m_cpLines.reserve(count);
        size_t start = 0;
        for (;;) {
            const size_t end = bytes.find('\n', start);  // never a second byte in the code page
            if (end == std::string::npos) {
                m_cpLines.push_back(bytes.substr(start));
                break;
            }
            m_cpLines.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        m_cpValid.assign(m_cpLines.size(), 1);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (m_cpValid[i])
            continue;
        const int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, i));
        const int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, i));
        m_cpLines[i] = cp932::FromUtf8(textRange(start, end)).bytes;
        m_cpValid[i] = 1;
    }
}

const Lines& TEditorExMain::GetLines() const
{
    static const Lines kNone;
    if (length() == 0)
        return kNone;
    fillLineCache();
    return m_cpLines;
}

void TEditorExMain::SetLines(const Lines& lines)
{
    // Built at its size: a large page is held as few times as can be.
    size_t size = lines.size();
    for (const std::string& line : lines)
        size += line.size();
    std::string joined;
    joined.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    BeginUpdate();
    SendScintilla(SCI_MARKERDELETEALL, -1);
    m_insertingCp = true;
    SendScintilla(SCI_CLEARALL);
    insertCpAtEnd(joined.find('\r') == std::string::npos ? joined : WithLfLineEnds(joined));
    m_insertingCp = false;
    // Deleting the old text merges its marks into line 0.
    SendScintilla(SCI_MARKERDELETEALL, -1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    m_dirtyFirst = 0;
    m_dirtyLast = std::max(0, QsciScintilla::lines() - 1);
    EndUpdate();
}

// Appends code-page text with LF line ends, counted without converting it back, and keeps its
// lines as the line cache.
void TEditorExMain::insertCpAtEnd(const std::string& lf)
{
    const std::string utf8 = cp932::ToUtf8(lf);
    m_knownInsertBytes = static_cast<int>(lf.size() + static_cast<size_t>(std::count(lf.begin(), lf.end(), '\n')));
    SendScintilla(SCI_APPENDTEXT, utf8.size(), utf8.data());
    m_knownInsertBytes = -1;
    settleEdit();
    adoptLineCache(lf);
}

std::string TEditorExMain::GetLine(int line) const
{
    if (line < 0 || line >= LineCount())
        return {};
    int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
    int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line));
    return cp932::FromUtf8(textRange(start, end)).bytes;
}

int TEditorExMain::LineCount() const
{
    return length() == 0 ? 0 : lines();
}

std::string TEditorExMain::TextCp() const
{
    if (length() == 0)
        return {};
    fillLineCache();
    std::string text;
    text.reserve(static_cast<size_t>(m_docBytes));
    for (size_t i = 0; i < m_cpLines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += m_cpLines[i];
    }
    return text;
}

int TEditorExMain::CpOffsetFromPosition(int position) const
{
    position = std::clamp(position, 0, length());
    std::string before = textRange(0, position);
    return CpLength(before.data(), static_cast<int>(before.size()));
}

int TEditorExMain::PositionFromCpOffset(int offset) const
{
    int remaining = offset;
    int lineCount = lines();
    for (int line = 0; line < lineCount; ++line) {
        int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
        int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line));
        std::string text = textRange(start, end);
        size_t i = 0;
        while (i < text.size()) {
            if (remaining <= 0)
                return start + static_cast<int>(i);
            int n = std::min<int>(Utf8CharLength(static_cast<unsigned char>(text[i])),
                                  static_cast<int>(text.size() - i));
            int bytes = CpCharLength(std::string_view(text).substr(i, n));
            if (remaining < bytes)
                return start + static_cast<int>(i);
            remaining -= bytes;
            i += n;
        }
        if (remaining < 2 || line == lineCount - 1)
            return end;
        remaining -= 2;
    }
    return length();
}

int TEditorExMain::SelStart() const
{
    return CpOffsetFromPosition(static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART)));
}

int TEditorExMain::SelLength() const
{
    int start = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
    int end = static_cast<int>(SendScintilla(SCI_GETSELECTIONEND));
    std::string text = textRange(start, end);
    return CpLength(text.data(), static_cast<int>(text.size()));
}

void TEditorExMain::SetSelection(int start, int length)
{
    int anchor = PositionFromCpOffset(start);
    int caret = PositionFromCpOffset(start + std::max(length, 0));
    SendScintilla(SCI_SETSEL, anchor, caret);
}

std::string TEditorExMain::SelTextCp() const
{
    int start = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
    int end = static_cast<int>(SendScintilla(SCI_GETSELECTIONEND));
    return LfToCrLf(cp932::FromUtf8(textRange(start, end)).bytes);
}

void TEditorExMain::SelectInLine(int line, int column, int length)
{
    if (line < 0 || line >= LineCount())
        return;
    const std::string bytes = GetLine(line);
    const size_t from = std::min(bytes.size(), static_cast<size_t>(std::max(column, 0)));
    const size_t to = std::min(bytes.size(), from + static_cast<size_t>(std::max(length, 0)));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line) +
                       static_cast<long>(ShownFromCp(std::string_view(bytes).substr(0, from)).size());
    const long end = start + static_cast<long>(ShownFromCp(std::string_view(bytes).substr(from, to - from)).size());
    SendScintilla(SCI_SETSEL, start, end);
    SendScintilla(SCI_SCROLLCARET);
}

void TEditorExMain::SetSelTextCp(const std::string& text)
{
    const bool whole = SendScintilla(SCI_GETSELECTIONSTART) == 0 && SendScintilla(SCI_GETSELECTIONEND) == length();
    const std::string lf = WithLfLineEnds(text);
    BeginUpdate();
    replaceSelectionWith(cp932::ToUtf8(lf));
    settleEdit();
    // A text replaced whole gives its lines in the code page at once, so they need not be
    // converted back for the page file.
    if (whole)
        adoptLineCache(lf);
    EndUpdate();
}

void TEditorExMain::ReplaceAllCp(const std::string& text)
{
    BeginUpdate();
    m_insertingCp = true;
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_DELETERANGE, 0, length());
    insertCpAtEnd(WithLfLineEnds(text));
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_GOTOPOS, 0);
    m_insertingCp = false;
    EndUpdate();
}

void TEditorExMain::adoptLineCache(const std::string& lf)
{
    if (length() == 0)
        return;
    m_cpLines.clear();
    for (size_t start = 0;;) {
        const size_t end = lf.find('\n', start);  // never a second byte in the code page
        if (end == std::string::npos) {
            m_cpLines.push_back(lf.substr(start));
            break;
        }
        m_cpLines.push_back(lf.substr(start, end - start));
        start = end + 1;
    }
    // Text with a lone CR in a line holds more lines than it names: convert them when read.
    if (static_cast<int>(m_cpLines.size()) != lines()) {
        m_cpLines.clear();
        m_cpValid.clear();
        return;
    }
    m_cpValid.assign(m_cpLines.size(), 1);
}

}  // namespace kavio::qt
