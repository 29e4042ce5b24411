#pragma once

#include <QColor>
#include <QLabel>

namespace kavio::qt {

// The page title: one line, vertically centred, "&" shown as it is, shortened at a word with an
// ellipsis when too long, drawn without background. With a valid ShadowColor the text is first
// drawn in that colour, moved by the shadow offset, then in the font colour over it.
class TTitleLabel : public QLabel {
    Q_OBJECT
public:
    explicit TTitleLabel(QWidget* parent = nullptr);

    QColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(const QColor& color);  // invalid: no shadow
    int ShadowOffsetX() const { return m_shadowX; }
    void SetShadowOffsetX(int pixels);
    int ShadowOffsetY() const { return m_shadowY; }
    void SetShadowOffsetY(int pixels);

    // The text as the label shows it at its present width.
    QString ShownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_shadowColor;
    int m_shadowX = 1;
    int m_shadowY = 1;
};

}  // namespace kavio::qt
