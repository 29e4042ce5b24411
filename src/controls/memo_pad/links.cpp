// URLs and mail addresses in the text: found after each change, shown with the pointing hand,
// announced while the mouse is over them and opened by a double click.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <string_view>

namespace kavio::qt {

using namespace memo;

// --- Links -------------------------------------------------------------------------------

void TEditorExMain::rescanLinks(int firstLine, int lastLine)
{
    static const QRegularExpression link(
        QStringLiteral("((?:https?://|ftp://|www\\.)[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+)"
                       "|((?:mailto:)?[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+)"));
    // The lines are read in one piece: a change of many lines costs one pass over their text.
    // No link spans a line end.
    const int first = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, firstLine));
    const int next = lastLine + 1 < lines() ? static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, lastLine + 1))
                                            : length();
    // The line end too: text typed at the end of a link takes the link's indicator.
    for (int indicator : {kUrlIndicator, kMailIndicator}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, first, next - first);
    }
    const std::string all = textRange(first, next);
    // A link is a run of the characters a URL may hold (all ASCII) with "://", "www." or "@" in
    // it; the pattern runs on such runs only, so text without links costs one pass over bytes.
    static const std::array<bool, 256> urlChar = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        for (unsigned char c : std::string_view("-._~:/?#[]@!$&'()*+,;=%"))
            table[c] = true;
        return table;
    }();
    for (size_t i = 0; i < all.size();) {
        if (!urlChar[static_cast<unsigned char>(all[i])]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < all.size() && urlChar[static_cast<unsigned char>(all[end])])
            ++end;
        const std::string_view run = std::string_view(all).substr(i, end - i);
        const int runStart = first + static_cast<int>(i);
        i = end;
        if (run.find("://") == std::string_view::npos && run.find("www.") == std::string_view::npos &&
            run.find('@') == std::string_view::npos)
            continue;
        const QString text = QString::fromLatin1(run.data(), static_cast<qsizetype>(run.size()));
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const bool url = match.capturedLength(1) > 0;
            SendScintilla(SCI_SETINDICATORCURRENT, url ? kUrlIndicator : kMailIndicator);
            SendScintilla(SCI_INDICATORFILLRANGE, runStart + static_cast<int>(match.capturedStart()),
                          static_cast<int>(match.capturedLength()));
        }
    }
}

TEditorExMain::LinkKind TEditorExMain::LinkKindAt(int position) const
{
    if (position < 0 || position >= length())
        return LinkKind::None;
    decorateLineAt(position);
    if (SendScintilla(SCI_INDICATORVALUEAT, kUrlIndicator, position))
        return LinkKind::Url;
    if (SendScintilla(SCI_INDICATORVALUEAT, kMailIndicator, position))
        return LinkKind::Mail;
    return LinkKind::None;
}

QString TEditorExMain::LinkAt(int position) const
{
    LinkKind kind = LinkKindAt(position);
    if (kind == LinkKind::None)
        return {};
    int indicator = kind == LinkKind::Url ? kUrlIndicator : kMailIndicator;
    int start = static_cast<int>(SendScintilla(SCI_INDICATORSTART, indicator, position));
    int end = static_cast<int>(SendScintilla(SCI_INDICATOREND, indicator, position));
    return QString::fromStdString(textRange(start, end));
}

QUrl TEditorExMain::UrlForLink(const QString& token, LinkKind kind)
{
    if (kind == LinkKind::Mail)
        return QUrl(token.startsWith(QLatin1String("mailto:")) ? token
                                                                : QStringLiteral("mailto:") + token);
    if (token.startsWith(QLatin1String("www.")))
        return QUrl(QStringLiteral("http://") + token);
    return QUrl(token);
}

bool TEditorExMain::OpenLinkAt(int position)
{
    QString token = LinkAt(position);
    if (token.isEmpty())
        return false;
    if (m_urlOpener)
        m_urlOpener(UrlForLink(token, LinkKindAt(position)));
    return true;
}

void TEditorExMain::mouseMoveEvent(QMouseEvent* event)
{
    QsciScintilla::mouseMoveEvent(event);
    QPoint p = event->position().toPoint();
    int pos = static_cast<int>(SendScintilla(SCI_CHARPOSITIONFROMPOINTCLOSE, p.x(), p.y()));
    QString token = pos >= 0 ? LinkAt(pos) : QString();
    if (token.isEmpty()) {
        if (m_hoverStart >= 0) {
            m_hoverStart = -1;
            m_hoverToken.clear();
            emit leaveUrl();
        }
        return;
    }
    viewport()->setCursor(Qt::PointingHandCursor);
    int indicator = LinkKindAt(pos) == LinkKind::Url ? kUrlIndicator : kMailIndicator;
    int start = static_cast<int>(SendScintilla(SCI_INDICATORSTART, indicator, pos));
    if (start != m_hoverStart || token != m_hoverToken) {
        m_hoverStart = start;
        m_hoverToken = token;
        emit aboveUrl(token);
    }
}

void TEditorExMain::leaveEvent(QEvent* event)
{
    QsciScintilla::leaveEvent(event);
    if (m_hoverStart >= 0) {
        m_hoverStart = -1;
        m_hoverToken.clear();
        emit leaveUrl();
    }
}

// One line per wheel notch, one page while Ctrl alone is held.
}  // namespace kavio::qt
