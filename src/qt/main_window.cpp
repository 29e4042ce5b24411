#include "qt/main_window.h"

#include <QPointer>
#include <QWidget>

namespace kavio::qt {
namespace {

QPointer<QWidget>& Main()
{
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void SetMainWindow(QWidget* window)
{
    Main() = window;
}

QWidget* MainWindow()
{
    return Main();
}

QWidget* DialogOwner(QWidget* requested)
{
    return requested ? requested : MainWindow();
}

}  // namespace kavio::qt
