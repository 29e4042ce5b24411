#include "dialogs/dialog_base.h"

#include "config/app_settings.h"
#include "desktop/window_placement.h"
#include "desktop/window_system.h"
#include "dialogs/help_viewer.h"
#include "qt/error_box.h"
#include "qt/main_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace kavio::qt {
namespace {

TDialogRunHook& RunHook()
{
    static TDialogRunHook hook;
    return hook;
}

constexpr Qt::WindowFlags kFrameHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

// The dialog type matters: the X11 platform names the transient parent (WM_TRANSIENT_FOR) only
// for dialog-type windows, whatever the Qt parent.
TKavioDialogBase::TKavioDialogBase(QWidget* owner)
    : QDialog(DialogOwner(owner), Qt::Dialog | kFrameHints), m_owner(DialogOwner(owner))
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    setSizeGripEnabled(false);
}

void TKavioDialogBase::SetAlphaValue(int alpha)
{
    m_alpha = std::clamp(alpha, 1, 255);
    setWindowOpacity(m_alpha / 255.0);
}

void TKavioDialogBase::showEvent(QShowEvent* event)
{
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        adjustSize();
        setFixedSize(size());
        placeOverOwner();
    }
    QDialog::showEvent(event);
}

namespace {

// Where `outer` (a window with its frame) must go to lie on the screen at `point`.
QPoint OnScreen(const QRect& outer, const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return outer.topLeft();
    const QRect free = screen->availableGeometry();
    return QPoint(std::max(free.left(), std::min(outer.left(), free.left() + free.width() - outer.width())),
                  std::max(free.top(), std::min(outer.top(), free.top() + free.height() - outer.height())));
}

}  // namespace

void TKavioDialogBase::placeOverOwner()
{
    if (m_placement == TPlacement::BesideOwner && m_owner && m_owner->isVisible()) {
        PlaceBesideOwner(*this, m_owner);
        return;
    }
    QRect area;
    if (m_owner && m_owner->isVisible())
        area = m_owner->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    const QSize outer = frameGeometry().size();
    QPoint at(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
    // Centred over a small window near a screen edge, a large dialog would hang off the screen
    // with its title bar or its buttons out of reach: it is kept on the owner's screen.
    move(OnScreen(QRect(at, outer), area.center()));
    // The window manager's frame is known only once the dialog is mapped: the title bar is then
    // brought onto the screen as well.
    QTimer::singleShot(150, this, [this] {
        const QRect outerNow = frameGeometry();
        const QPoint fixed = OnScreen(outerNow, outerNow.center());
        if (fixed != outerNow.topLeft())
            move(fixed);
    });
}

namespace {

constexpr int kBesideGap = 8;

void MoveBeside(QWidget& window, const QWidget& owner)
{
    const QWidget& ownerWindow = *owner.window();
    QScreen* screen = ownerWindow.screen() ? ownerWindow.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect outer = window.frameGeometry();
    const QPoint at = BesidePosition(ownerWindow.frameGeometry(), outer.size(), screen->availableGeometry(), kBesideGap);
    // move() places the frame's corner, as frameGeometry() counts it.
    if (at != outer.topLeft())
        window.move(at);
}

}  // namespace

void PlaceBesideOwner(QWidget& window, QWidget* owner)
{
    if (!owner || !owner->window()->isVisible())
        return;
    MoveBeside(window, *owner);
    // The frame is known once the window is mapped; a window the user has moved meanwhile is
    // left where it was put.
    const QSize placedFrame = window.frameGeometry().size() - window.geometry().size();
    const QPoint placedAt = window.pos();
    QTimer::singleShot(150, &window, [&window, owner = QPointer<QWidget>(owner), placedFrame, placedAt] {
        if (!owner || !window.isVisible() || window.pos() != placedAt)
            return;
        if (window.frameGeometry().size() - window.geometry().size() != placedFrame)
            MoveBeside(window, *owner);
    });
}

void ShowHelpContext(int context, QWidget* parent)
{
    THelpViewer::Open(context, parent);
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog, int helpContext)
{
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    if (helpContext >= 0) {
        buttons->addButton(QStringLiteral("ヘルプ(&H)"), QDialogButtonBox::HelpRole)
            ->setObjectName(QStringLiteral("Help"));
        QObject::connect(buttons, &QDialogButtonBox::helpRequested, dialog,
                         [dialog, helpContext] { ShowHelpContext(helpContext, dialog); });
    }
    return buttons;
}

void SetDialogRunHook(TDialogRunHook hook)
{
    RunHook() = std::move(hook);
}

int RunModal(QDialog& dialog)
{
    // While the program ends no dialog waits for a user: it is cancelled at once.
    if (SessionEnding())
        return QDialog::Rejected;
    if (!RunHook()) {
        QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
        const int result = dialog.exec();
        // A window manager may leave the focus on no window once a transient dialog is gone;
        // the keys go back to the window the dialog was opened from.
        if (owner && owner->isVisible() && !owner->isMinimized() && !QApplication::activeModalWidget())
            ActivateForUser(*owner);
        return result;
    }
    dialog.show();
    const int result = RunHook()(dialog);
    dialog.setResult(result);
    dialog.hide();
    return result;
}

}  // namespace kavio::qt
