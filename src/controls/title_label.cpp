#include "controls/title_label.h"

#include "controls/labels.h"

#include <QPainter>

namespace kavio::qt {

namespace {
constexpr int kTitleFlags = Qt::AlignVCenter | Qt::TextSingleLine;
}

TTitleLabel::TTitleLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TTitleLabel::SetShadowColor(const QColor& color)
{
    m_shadowColor = color;
    update();
}

void TTitleLabel::SetShadowOffsetX(int pixels)
{
    m_shadowX = pixels;
    update();
}

void TTitleLabel::SetShadowOffsetY(int pixels)
{
    m_shadowY = pixels;
    update();
}

QString TTitleLabel::ShownText() const
{
    return ShortenText(text(), fontMetrics(), contentsRect().width(), TEllipsisKind::Word);
}

QSize TTitleLabel::minimumSizeHint() const
{
    // The title shortens itself, so it must not hold the title bar wide.
    return QSize(0, fontMetrics().height());
}

void TTitleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect();
    const int flags = int(alignment() & Qt::AlignHorizontal_Mask) | kTitleFlags;
    const QString shown = ShownText();
    if (m_shadowColor.isValid()) {
        painter.setPen(m_shadowColor);
        painter.drawText(area.translated(m_shadowX, m_shadowY), flags, shown);
    }
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(area, flags, shown);
}

}  // namespace kavio::qt
