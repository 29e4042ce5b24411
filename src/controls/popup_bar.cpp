#include "controls/popup_bar.h"

#include "config/color_scheme.h"
#include "controls/gradient.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>

#include <algorithm>

namespace kavio::qt {
namespace {

constexpr int kOverlap = 10;
constexpr int kIndent = 6;

// No frame, item margin or spacing around the buttons: a bar is only as thick as its buttons, so
// that lying across its panel it stays clear of the pictures beside its own.
class TTightBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ToolBarFrameWidth || metric == PM_ToolBarItemMargin || metric == PM_ToolBarItemSpacing)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

Qt::Orientation PopupBarOrientation(int side)
{
    return side == psLeft || side == psRight ? Qt::Horizontal : Qt::Vertical;
}

QPoint PopupBarPosition(int side, const QRect& source, const QSize& size, const QSize& client)
{
    const QPoint c = source.center();
    const int w = size.width();
    const int h = size.height();
    int left = 0;
    int top = 0;
    switch (side) {
    case psLeft:  // the bar opens to the right
        left = source.left() + kOverlap;
        top = c.y() - h / 2;
        break;
    case psTop:  // the bar opens downwards
        left = c.x() - w / 2;
        top = source.top() + kOverlap;
        break;
    case psRight:  // the bar opens to the left
        left = source.right() + 1 - w - kOverlap;
        top = c.y() - h / 2;
        break;
    default:  // psBottom: the bar opens upwards
        left = c.x() - w / 2;
        top = source.bottom() + 1 - h - kOverlap;
        break;
    }
    left = std::clamp(left, 0, std::max(0, client.width() - w));
    top = std::clamp(top, 0, std::max(0, client.height() - h));
    return {left, top};
}

TPopupBar::TPopupBar(QWidget* parent, const TColorScheme& scheme) : QToolBar(parent), m_scheme(scheme)
{
    setIconSize(QSize(16, 16));
    setMovable(false);
    setFloatable(false);
    setAutoFillBackground(false);
    // The indent strip leads the buttons: at the left of a row, at the top of a column.
    auto indent = [this](Qt::Orientation orientation) {
        if (orientation == Qt::Horizontal)
            setContentsMargins(kIndent, 0, 0, 0);
        else
            setContentsMargins(0, kIndent, 0, 0);
    };
    indent(orientation());
    connect(this, &QToolBar::orientationChanged, this, indent);
    // The bar is white in every scheme, so its buttons' captions are black in every scheme
    // (the window's own text colour is light in a dark one).
    QPalette palette = this->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, Qt::black);
    palette.setColor(QPalette::Button, Qt::white);
    setPalette(palette);
    auto* style = new TTightBarStyle(QApplication::style()->name());
    style->setParent(this);
    setStyle(style);
}

void TPopupBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const bool row = orientation() == Qt::Horizontal;
    GradientFill(painter, row ? QRect(0, 0, kIndent, height()) : QRect(0, 0, width(), kIndent),
                 row ? gdHorizontal : gdVertical, 1,
                 {ToQColor(m_scheme.BorderColor), ToQColor(m_scheme.TBarStartColor)});
    painter.setPen(ToQColor(m_scheme.BorderColor));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace kavio::qt
