// Finding and replacing in the pad, as the user sees the text: a plain text (with or without
// letter case, as a whole word) or a regular expression. The hits of the find query carry the
// find mark. Matching works on characters, never on bytes of the code page, so a one-byte
// character never matches the second byte of a double-byte one.

#include "controls/memo_pad/memo_pad.h"

#include "controls/memo_pad/memo_pad_parts.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace kavio::qt {

using namespace memo;

namespace {

// A plain, case-sensitive query that asks for no whole words is found by its bytes.
bool ByBytes(const TFindQuery& query)
{
    return !query.regex && query.caseSensitive && !query.wholeWord;
}

}  // namespace

QRegularExpression TFindQuery::Expression() const
{
    QString pattern = regex ? text : QRegularExpression::escape(text);
    if (wholeWord)
        pattern = QStringLiteral("(?<![\\w])(?:") + pattern + QStringLiteral(")(?![\\w])");
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}

bool TFindQuery::Valid() const
{
    return !text.isEmpty() && Expression().isValid();
}

void TEditorExMain::SetFindString(const QString& text)
{
    SetFindQuery(TFindQuery{text});
}

void TEditorExMain::SetFindQuery(const TFindQuery& query)
{
    if (query == m_findQuery)
        return;
    m_findQuery = query;
    m_findString = query.text;
    m_findUtf8 = query.text.toStdString();
    m_findExpression = query.Valid() ? query.Expression() : QRegularExpression();
    if (lines() > 0)
        redecorate(0, lines() - 1);
    emit findQueryChanged();
}

// The hits within `text` (the document's text from byte `start`, whole lines), as byte ranges.
std::vector<std::pair<int, int>> TEditorExMain::findHits(std::string_view text, int start) const
{
    std::vector<std::pair<int, int>> hits;
    if (m_findQuery.text.isEmpty())
        return hits;
    if (ByBytes(m_findQuery)) {
        // A hit lies within one line.
        for (size_t at = text.find(m_findUtf8); at != std::string_view::npos;
             at = text.find(m_findUtf8, at + m_findUtf8.size())) {
            if (text.substr(at, m_findUtf8.size()).find('\n') == std::string_view::npos)
                hits.emplace_back(start + static_cast<int>(at), static_cast<int>(m_findUtf8.size()));
        }
        return hits;
    }
    if (!m_findExpression.isValid() || m_findExpression.pattern().isEmpty())
        return hits;
    // Line by line: a pattern never reaches over a line end.
    for (size_t lineStart = 0; lineStart <= text.size();) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (!line.empty()) {
            const QString shown = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
            int index = 0;
            int offset = start + static_cast<int>(lineStart);
            for (auto it = m_findExpression.globalMatch(shown); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                if (match.capturedLength() == 0)
                    continue;
                offset += static_cast<int>(QStringView(shown).mid(index, match.capturedStart() - index).toUtf8().size());
                index = static_cast<int>(match.capturedStart());
                hits.emplace_back(offset, static_cast<int>(match.captured().toUtf8().size()));
            }
        }
        lineStart = lineEnd + 1;
    }
    return hits;
}

// The whole document as one view of its bytes (valid until the next change).
std::string_view TEditorExMain::documentBytes() const
{
    const char* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return bytes ? std::string_view(bytes, static_cast<size_t>(length())) : std::string_view();
}

bool TEditorExMain::FindNext(bool forward)
{
    if (m_findQuery.text.isEmpty() || !m_findQuery.Valid() || length() == 0)
        return false;
    const int from = forward ? static_cast<int>(SendScintilla(SCI_GETSELECTIONEND))
                             : static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
    std::pair<int, int> hit{-1, 0};
    if (ByBytes(m_findQuery)) {
        const std::string_view text = documentBytes();
        size_t at = forward ? text.find(m_findUtf8, static_cast<size_t>(from))
                            : (from > 0 ? text.rfind(m_findUtf8, static_cast<size_t>(from - 1)) : std::string_view::npos);
        // Around the end to the other side, as editors do.
        if (at == std::string_view::npos)
            at = forward ? text.find(m_findUtf8) : text.rfind(m_findUtf8);
        if (at != std::string_view::npos)
            hit = {static_cast<int>(at), static_cast<int>(m_findUtf8.size())};
    } else {
        const std::vector<std::pair<int, int>> hits = findHits(documentBytes(), 0);
        if (!hits.empty()) {
            if (forward) {
                auto it = std::find_if(hits.begin(), hits.end(), [from](const auto& h) { return h.first >= from; });
                hit = it != hits.end() ? *it : hits.front();
            } else {
                auto it = std::find_if(hits.rbegin(), hits.rend(),
                                       [from](const auto& h) { return h.first + h.second <= from && h.first < from; });
                hit = it != hits.rend() ? *it : hits.back();
            }
        }
    }
    if (hit.first < 0)
        return false;
    SendScintilla(SCI_SETSEL, hit.first, hit.first + hit.second);
    SendScintilla(SCI_SCROLLCARET);
    return true;
}

// What replaces one hit: the replacement text, with "\1".."\9" standing for the groups of a
// regular expression's match.
QString TEditorExMain::replacementFor(const QString& hitText, const QString& replacement) const
{
    if (!m_findQuery.regex)
        return replacement;
    const QRegularExpressionMatch match = m_findExpression.match(hitText, 0, QRegularExpression::NormalMatch,
                                                                 QRegularExpression::AnchorAtOffsetMatchOption);
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        if (replacement[i] == QLatin1Char('\\') && i + 1 < replacement.size() && replacement[i + 1].isDigit()) {
            out += match.captured(replacement[i + 1].digitValue());
            ++i;
        } else {
            out += replacement[i];
        }
    }
    return out;
}

bool TEditorExMain::ReplaceNext(const QString& replacement)
{
    const int start = static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART));
    const int end = static_cast<int>(SendScintilla(SCI_GETSELECTIONEND));
    // The selection is replaced only when it is a hit; otherwise the next hit is found first.
    if (end > start) {
        const std::vector<std::pair<int, int>> hits = findHits(documentBytes().substr(0, static_cast<size_t>(length())), 0);
        if (std::find(hits.begin(), hits.end(), std::pair<int, int>(start, end - start)) != hits.end()) {
            const QString shown = ShownString(replacementFor(QString::fromStdString(textRange(start, end)), replacement));
            BeginUpdate();
            replaceSelectionWith(shown.toStdString());
            EndUpdate();
        }
    }
    return FindNext(true);
}

int TEditorExMain::ReplaceAll(const QString& replacement)
{
    if (!m_findQuery.Valid())
        return 0;
    const std::vector<std::pair<int, int>> hits = findHits(documentBytes(), 0);
    if (hits.empty())
        return 0;
    std::vector<std::string> texts;
    texts.reserve(hits.size());
    for (const auto& [position, length] : hits)
        texts.push_back(ShownString(replacementFor(QString::fromStdString(textRange(position, position + length)),
                                                   replacement))
                            .toStdString());
    BeginUpdate();
    // One undo step for all of it; from the end, so that the positions still hold.
    SendScintilla(SCI_BEGINUNDOACTION);
    for (size_t i = hits.size(); i-- > 0;) {
        SendScintilla(SCI_SETTARGETRANGE, hits[i].first, hits[i].first + hits[i].second);
        SendScintilla(SCI_REPLACETARGET, texts[i].size(), texts[i].data());
    }
    SendScintilla(SCI_ENDUNDOACTION);
    EndUpdate();
    return static_cast<int>(hits.size());
}

int TEditorExMain::CountHits() const
{
    return static_cast<int>(findHits(documentBytes(), 0).size());
}

}  // namespace kavio::qt
