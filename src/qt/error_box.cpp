#include "qt/error_box.h"

#include "qt/help_button.h"
#include "qt/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace kavio::qt {
namespace {

std::function<void(const QString&)>& Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

bool g_sessionEnding = false;

// A box without a parent would be a window of its own, which the window manager may put behind
// a main window that stays on top: the main window then looks frozen.
QMessageBox* MakeBox(const QString& message, QWidget* parent, int helpContext)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("エラー"), message,
                                QMessageBox::Ok, DialogOwner(parent));
    box->setTextFormat(Qt::PlainText);
    if (helpContext >= 0 && HelpHandler()) {
        // With a second button the box no longer knows by itself that OK is what Enter, Esc and
        // the close button mean.
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
        AddHelpButton(*box, [box, helpContext] {
            if (HelpHandler())
                HelpHandler()(helpContext, box);
        });
    }
    return box;
}

}  // namespace

void ShowErrorBox(const QString& message, QWidget* parent, int helpContext)
{
    if (Hook()) {
        Hook()(message);
        return;
    }
    if (g_sessionEnding) {
        std::fprintf(stderr, "kavio: %s\n", message.toLocal8Bit().constData());
        return;
    }
    QApplication::beep();
    std::unique_ptr<QMessageBox> box(MakeBox(message, parent, helpContext));
    box->exec();
}

void ShowErrorNotice(const QString& message, QWidget* parent, const QString& group, int helpContext)
{
    if (Hook() || g_sessionEnding) {
        ShowErrorBox(message, parent, helpContext);
        return;
    }
    static QHash<QString, QPointer<QMessageBox>> open;
    if (!group.isEmpty()) {
        if (QMessageBox* box = open.value(group); box && box->isVisible()) {
            const int earlier = box->property("earlier").toInt() + 1;
            box->setProperty("earlier", earlier);
            box->setText(message);
            box->setInformativeText(QStringLiteral("ほかに %1 件のエラーがありました。").arg(earlier));
            return;
        }
    }
    QApplication::beep();
    QMessageBox* box = MakeBox(message, parent, helpContext);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // It comes while the user may be typing (at start, from a request of another program):
    // the keys stay where they are.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setModal(false);
    box->show();
    if (!group.isEmpty())
        open.insert(group, box);
}

void EndSessionBoxes()
{
    g_sessionEnding = true;
    // Each closed box lets the code that waited for it go on; it may open no new one.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog)
            break;
        dialog->done(QDialog::Rejected);
        dialog->hide();
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->done(QDialog::Rejected);
}

bool SessionEnding()
{
    return g_sessionEnding;
}

void SetErrorBoxHook(std::function<void(const QString& message)> hook)
{
    Hook() = std::move(hook);
}

}  // namespace kavio::qt
