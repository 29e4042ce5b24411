#include "desktop/focus_return.h"

#include "desktop/window_system.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kavio::qt {
namespace {

class TFocusReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || event->spontaneous() || !watched->isWidgetType())
            return false;
        auto* gone = static_cast<QWidget*>(watched);
        if (!gone->isWindow() || !gone->parentWidget())
            return false;
        switch (gone->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
        case Qt::SubWindow:
        case Qt::ForeignWindow:
            return false;
        default:
            break;
        }
        QWidget* active = QApplication::activeWindow();
        if (active && active != gone)
            return false;
        QPointer<QWidget> owner = gone->parentWidget()->window();
        QPointer<QWidget> closed = gone;
        // After the hiding is done: a dialog that is only being replaced, or a nested box whose
        // own closing hands the keys on, is seen for what it is by then.
        QTimer::singleShot(0, owner, [owner, closed] {
            if (!owner || !owner->isVisible() || owner->isMinimized())
                return;
            if (closed && closed->isVisible())
                return;
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != owner && modal->isVisible())
                return;
            QWidget* now = QApplication::activeWindow();
            if (now && now != owner && now != closed && now->isVisible())
                return;
            ActivateForUser(*owner);
        });
        return false;
    }
};

}  // namespace

void ReturnFocusAfterWindows()
{
    static TFocusReturn* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new TFocusReturn(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace kavio::qt
