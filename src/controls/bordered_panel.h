#pragma once

#include "controls/labels.h"

#include <QColor>
#include <QWidget>

namespace kavio::qt {

// A panel with an outer and an inner bevel, each BevelWidth pixels wide and each inside the
// previous: a lowered bevel is dark on the top and left and light on the bottom and right, a
// raised one the other way round, a space bevel is drawn in BorderColor on all sides. The
// bevels are kept free of children (contents margins).
class TBorderdPanel : public QWidget {
    Q_OBJECT
public:
    explicit TBorderdPanel(QWidget* parent = nullptr);

    // The palette's frame colour (QPalette::Shadow) until set.
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor& color);
    TBevelKind BevelOuter() const { return m_outer; }
    void SetBevelOuter(TBevelKind kind);
    TBevelKind BevelInner() const { return m_inner; }
    void SetBevelInner(TBevelKind kind);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int pixels);  // at least 1

    // Pixels the bevels take from each side.
    int BevelSpace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void bevelsChanged();

    QColor m_borderColor;
    TBevelKind m_outer = TBevelKind::Raised;
    TBevelKind m_inner = TBevelKind::None;
    int m_bevelWidth = 1;
};

}  // namespace kavio::qt
