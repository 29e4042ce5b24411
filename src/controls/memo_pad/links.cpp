// URLs and mail addresses in the text: found after each change, shown with the pointing hand,
// announced while the mouse is over them and opened by a double click.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

namespace kavio::qt {

using namespace memo;

// --- Links -------------------------------------------------------------------------------

void TEditorExMain::rescanLinks(int firstLine, int lastLine)
{
    static const QRegularExpression link(
        QStringLiteral("((?:https?://|ftp://|www\\.)[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+)"
                       "|((?:mailto:)?[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+)"));
    for (int line = firstLine; line <= lastLine; ++line) {
        int start = static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line));
        int end = static_cast<int>(SendScintilla(SCI_GETLINEENDPOSITION, line));
        int next = line + 1 < lines() ? static_cast<int>(SendScintilla(SCI_POSITIONFROMLINE, line + 1))
                                      : length();
        // The line end too: text typed at the end of a link takes the link's indicator.
        for (int indicator : {kUrlIndicator, kMailIndicator}) {
            SendScintilla(SCI_SETINDICATORCURRENT, indicator);
            SendScintilla(SCI_INDICATORCLEARRANGE, start, next - start);
        }
        std::string bytes = textRange(start, end);
        if (bytes.find_first_of(".:@") == std::string::npos)
            continue;
        QString text = QString::fromUtf8(bytes);
        int index = 0;
        int offset = start;  // byte position of text[index]
        for (auto it = link.globalMatch(text); it.hasNext();) {
            QRegularExpressionMatch match = it.next();
            offset += QStringView(text).mid(index, match.capturedStart() - index).toUtf8().size();
            index = match.capturedStart();
            int bytesLong = static_cast<int>(match.captured().toUtf8().size());
            bool url = match.capturedLength(1) > 0;
            SendScintilla(SCI_SETINDICATORCURRENT, url ? kUrlIndicator : kMailIndicator);
            SendScintilla(SCI_INDICATORFILLRANGE, offset, bytesLong);
        }
    }
}

TEditorExMain::LinkKind TEditorExMain::LinkKindAt(int position) const
{
    if (position < 0 || position >= length())
        return LinkKind::None;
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
