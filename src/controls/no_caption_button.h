#pragma once

#include <QToolButton>

namespace kavio::qt {

// A flat 14 × 14 button that shows only its picture. It takes its command through
// setDefaultAction(); whatever caption the action carries, the button's text stays empty. The
// tooltip and status text come from the action.
class TNoCaptiondSpeedBtn : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSize = 14;

    explicit TNoCaptiondSpeedBtn(QWidget* parent = nullptr);

    // Hides QToolButton::setDefaultAction so that the caption never reaches the button.
    void setDefaultAction(QAction* action);

    QSize sizeHint() const override { return QSize(kSize, kSize); }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The picture's dark strokes drawn light, for a dark title strip (a dark colour scheme).
    bool LightInk() const { return m_lightInk; }
    void SetLightInk(bool on);

protected:
    void actionEvent(QActionEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dropCaption();

    bool m_lightInk = false;
};

}  // namespace kavio::qt
