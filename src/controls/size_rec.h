#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>

namespace kavio::qt {

enum class TFormState { mfNormal, mfMaximize };

// The window's own maximised state. In the normal state the window's bounds are the normal
// rectangle; maximising keeps them and puts the window on the maximised rectangle, and while
// maximised any move or resize of the window is undone by putting it back there.
class TSizeRec : public QObject {
    Q_OBJECT
public:
    // `form` must be a top-level widget; it becomes the parent. The normal rectangle starts as
    // the form's present geometry, the maximised one as the primary screen's available area.
    explicit TSizeRec(QWidget* form);

    QWidget* Form() const { return m_form; }

    TFormState FormState() const { return m_state; }
    // Changing the state puts the window on the normal or the maximised rectangle.
    void SetFormState(TFormState state);

    QRect MaximumRect() const { return m_maximumRect; }
    // In the maximised state the window moves there at once.
    void SetMaximumRect(const QRect& rect);

    // The window's geometry in the normal state, as it is now or as it was last seen before
    // maximising; what shut-down stores. It holds for a window never shown, too (a window that
    // starts hidden gets no move or resize events).
    QRect NormalRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_form;
    TFormState m_state = TFormState::mfNormal;
    QRect m_normalRect;
    QRect m_maximumRect;
};

}  // namespace kavio::qt
