/*
 * Fills a combo box with a no-colour entry, the named colours of kColors, and a last entry flagged
 * with kRoleOther that opens a colour picker; each colour entry keeps its QColor under kRoleColor.
 * A user choice arrives through activated in Chosen, which either remembers the index in m_last or
 * asks m_picker; SetColor finds a matching entry or inserts one before the picker entry.
 */
#include "controls/color_box.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace kavio::qt {
namespace {

struct NamedColor {
    const char* name;
    QRgb rgb;
};

// The basic colours and the four extra ones, in the order colour lists usually show them.
constexpr NamedColor kColors[] = {
    {"黒", 0x000000},       {"茶", 0x800000},       {"緑", 0x008000},        {"オリーブ", 0x808000},
    {"紺", 0x000080},       {"紫", 0x800080},       {"青緑", 0x008080},      {"灰色", 0x808080},
    {"銀", 0xC0C0C0},       {"赤", 0xFF0000},       {"黄緑", 0x00FF00},      {"黄", 0xFFFF00},
    {"青", 0x0000FF},       {"赤紫", 0xFF00FF},     {"水色", 0x00FFFF},      {"白", 0xFFFFFF},
    {"マネーグリーン", 0xC0DCC0}, {"スカイブルー", 0xA6CAF0}, {"クリーム", 0xFFFBF0}, {"中間の灰色", 0xA0A0A4},
};

// kRoleColor is the role addItem's data argument fills, so Color and IndexOf read what the
// constructor stored.
constexpr int kRoleColor = Qt::UserRole;
constexpr int kRoleOther = Qt::UserRole + 1;

QIcon Swatch(const QColor& color)
{
    // A 16×12 swatch with a one-pixel black border; an invalid colour is left unfilled and struck
    // through with a diagonal.
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    if (color.isValid())
        painter.setBrush(color);
    painter.drawRect(0, 0, 15, 11);
    if (!color.isValid())
        painter.drawLine(0, 11, 15, 0);
    return QIcon(pixmap);
}

}  // namespace

TColorBox::TColorBox(QWidget* parent)
    : QComboBox(parent),
      m_picker([this](const QColor& start) { return QColorDialog::getColor(start, this); })
{
    addItem(Swatch(QColor()), QStringLiteral("なし"), QColor());
    for (const NamedColor& c : kColors) {
        const QColor color = QColor::fromRgb(c.rgb);
        addItem(Swatch(color), QString::fromUtf8(c.name), color);
    }
    addItem(QStringLiteral("その他..."));
    setItemData(count() - 1, true, kRoleOther);
    connect(this, &QComboBox::activated, this, [this](int index) { Chosen(index); });
}

QColor TColorBox::Color() const
{
    return itemData(currentIndex(), kRoleColor).value<QColor>();
}

int TColorBox::IndexOf(const QColor& color) const
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, kRoleOther).toBool())
            continue;
        const QColor item = itemData(i, kRoleColor).value<QColor>();
        // An invalid colour matches only the no-colour entry; valid ones match by RGB, so alpha is
        // ignored.
        if (item.isValid() == color.isValid() && (!color.isValid() || item.rgb() == color.rgb()))
            return i;
    }
    return -1;
}

void TColorBox::SetColor(const QColor& color)
{
    int index = IndexOf(color);
    if (index < 0) {
        // A colour of its own goes just before "その他...".
        index = count() - 1;
        insertItem(index, Swatch(color), color.name(QColor::HexRgb).toUpper(), color);
    }
    setCurrentIndex(index);
    m_last = index;
}

void TColorBox::Chosen(int index)
{
    if (itemData(index, kRoleOther).toBool()) {
        // The picker starts from the colour selected before the list was opened; on cancel that
        // selection comes back and no signal is sent.
        const QColor picked = m_picker(itemData(m_last, kRoleColor).value<QColor>());
        if (!picked.isValid()) {
            setCurrentIndex(m_last);
            return;
        }
        SetColor(picked);
    } else {
        m_last = index;
    }
    emit colorChanged(Color());
}

}  // namespace kavio::qt
