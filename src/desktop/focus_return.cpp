#include "desktop/focus_return.h"

#include "desktop/window_system.h"

#include <QApplication>
#include <QEvent>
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
        QWidget* owner = gone->parentWidget()->window();
        if (!owner->isVisible() || owner->isMinimized())
            return false;
        // A box that waits for its answer keeps the keys (the box opened from a box, say).
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != owner && modal != gone && modal->isVisible())
            return false;
        // At once, not after a turn of the event loop: the focus is set right behind the
        // unmapping of the window that goes, so that no key typed meanwhile finds the focus on
        // no window.
        PassFocusFromOwnWindow(*owner);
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
