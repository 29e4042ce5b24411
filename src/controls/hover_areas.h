#pragma once

#include <QFrame>
#include <QLabel>

// Areas of the window that report the mouse entering and leaving them, so that what they stand
// for can be shown while the mouse is over them.
namespace kavio::qt {

// A picture that reports the mouse entering and leaving it.
class THoverdImage : public QLabel {
    Q_OBJECT
public:
    explicit THoverdImage(QWidget* parent = nullptr);

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A panel that reports the mouse entering and leaving it.
class THoverdPanel : public QFrame {
    Q_OBJECT
public:
    explicit THoverdPanel(QWidget* parent = nullptr);

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

}  // namespace kavio::qt
