// The window as a window: hiding and showing, staying on top, translucency while inactive,
// rolling up to the title strip, coming to the mouse, the program's own maximised state, the
// page list's side, and the events the frame answers; the tray icon and the global hotkeys
// that bring it back from anywhere. The behaviour itself lives in the desktop components;
// this file connects them to the window.

#include "app/kavio_form.h"

#include "app/first_frame.h"
#include "base/startup_log.h"

#include "controls/command_images.h"
#include "controls/cute_splitter.h"
#include "controls/frame_controls.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "desktop/shade_modes.h"
#include "desktop/translucency.h"
#include "desktop/tray_icon.h"
#include "desktop/win_shader.h"
#include "desktop/window_activity.h"
#include "desktop/window_placement.h"
#include "desktop/window_system.h"
#include "dialogs/dialog_base.h"
#include "dialogs/help_contexts.h"
#include "qt/error_box.h"
#include "qt/help_button.h"
#include "qt/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTimer>

namespace kavio::qt {

bool TKavioForm::IsWindowHidden() const
{
    return isMinimized() || (m_initialized && !isVisible());
}

void TKavioForm::SetWindowHidden(bool hide, bool sound)
{
    if (!m_initialized) {
        // Before the window is first shown this only decides how it starts.
        m_startHidden = hide;
        return;
    }
    if (hide == IsWindowHidden())
        return;
    if (hide) {
        if (sound)
            m_playSound->Play("OnHide");
        if (m_settings.ShowTaskBar)
            showMinimized();
        else
            this->hide();
    } else {
        if (sound)
            m_playSound->Play("OnRestore");
        if (m_settings.ShowTaskBar)
            showNormal();
        else
            show();
        raise();
        activateWindow();
    }
}

void TKavioForm::ShowAtStart()
{
    m_firstFrame->Defer([] { StartupStep("first-frame"); });
    if (!m_startHidden) {
        show();
        m_firstFrame->Arm();
        return;
    }
    if (m_settings.ShowTaskBar)
        showMinimized();
    m_firstFrame->Release();
}

void TKavioForm::BringToFront()
{
    if (!m_initialized) {
        m_startHidden = false;
        return;
    }
    SetWindowHidden(false, false);
    ActivateForUser(*this);
}

void TKavioForm::CreatePresence(std::unique_ptr<HotkeyService> hotkeys)
{
    m_globalHotkey = std::make_unique<TGlobalHotkey>(hotkeys ? std::move(hotkeys) : MakeDesktopHotkeyService());
    AddMainWindowHotkeyItems(*m_globalHotkey);
    for (int i = 0; i < m_globalHotkey->Count(); ++i)
        m_globalHotkey->Items(i).OnHotkey = [this](THotkeyItem& item, uint16_t, uint16_t) {
            Safely([this, &item] { HotkeyExecute(item); });
        };
    m_globalHotkey->OnFailed = [this](const std::string& message) {
        ShowErrorNotice(QString::fromStdString(message), this, QStringLiteral("hotkeys"), help::kPreferencesHotkeys);
    };
    m_trayIcon = new TTrayIcon(this);
    m_trayIcon->SetRButtonPopupMenu(m_popupMenu);
    m_trayIcon->OnDblClick = [this] { Action(QStringLiteral("ShowHideWindow"))->trigger(); };
    connect(m_popupMenu, &QMenu::aboutToShow, this, [this] { RunIdle(); });
}

// Every hotkey goes through its command, so a disabled command does nothing here either.
void TKavioForm::HotkeyExecute(const THotkeyItem& item)
{
    static const char* const kCommands[] = {"CameWindow", "JumpMouse", "AddNewPageWithCopy",
                                            "ShowHideWindow", "AppendNewLine"};
    m_playSound->Play("OnHotkey");
    if (item.Tag < 1 || item.Tag > static_cast<int>(std::size(kCommands)))
        return;
    RunIdle();
    if (QAction* action = Action(QString::fromLatin1(kCommands[item.Tag - 1])))
        action->trigger();
}

void TKavioForm::EnsureWayBack()
{
    if (m_settings.ShowTaskBar || m_trayIcon->Shown())
        return;
    m_settings.ShowTaskBar = true;
    // The offscreen platform shows nothing to anyone.
    if (m_settings.ShowTaskTray && QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_firstFrame->Defer([this] {
            ShowErrorNotice(QStringLiteral("通知領域 (タスクトレイ) が見つからないため、Kavio のアイコンを表示できません。\n"
                                           "隠したウィンドウに戻れるよう、今回はタスクバーにボタンを表示します。"
                                           "隠したウィンドウは、ホットキーや、Kavio をもう一度起動することでも表示できます。\n"
                                           "設定で「タスクバー」に表示するか「タスクトレイ」を使わないようにすると、"
                                           "このお知らせは出なくなります。"),
                            this, QStringLiteral("tray"));
        });
}

void TKavioForm::SetTopMost(bool on)
{
    SetStaysOnTop(*this, on);
}

// The shade, the translucency and the activation they follow; every frame area reports the
// moves and resizes it runs.
void TKavioForm::CreateWindowBehaviour()
{
    SetMainWindow(this);
    // Error boxes of the layers below the help window open it through this handler.
    SetHelpHandler([](int context, QWidget* from) { ShowHelpContext(context, from); });
    WatchMappedPosition(*this);
    m_shader = new TWinShader(this);
    m_shader->SetMinSize(m_titleBar->minimumHeight());
    m_shadeModes = new TShadeModes(*m_shader);
    connect(m_shader, &TWinShader::shadeChanged, this, [this](bool shade) { WinShaderShade(shade); });
    connect(m_titleSizeBox, &TSizeBox::doubleClicked, this, [this] { TitleBarDblClick(); });

    m_activity = new TWindowActivity(this);
    m_translucency = new TTranslucency(this);
    // The shade follows the activation first, then the opacity.
    connect(m_activity, &TWindowActivity::activeChanged, this, [this](bool active) {
        m_shadeModes->SetApplicationActive(active);
        m_translucency->SetActive(active);
    });
    connect(m_activity, &TWindowActivity::movingOrSizingChanged, m_translucency,
            &TTranslucency::SetMovingOrSizing);
    for (TSizeBox* box : findChildren<TSizeBox*>()) {
        connect(box, &TSizeBox::moveSizeStarted, m_activity, &TWindowActivity::BeginMoveSize);
        connect(box, &TSizeBox::moveSizeFinished, m_activity, &TWindowActivity::EndMoveSize);
    }
    auto repaintLists = [this] {
        cPageList->viewport()->update();
        cBookList->viewport()->update();
    };
    connect(m_hSplitter, &QSplitter::splitterMoved, this, repaintLists);
    connect(m_hSplitter, &TCuteSplitter::bandClicked, this, repaintLists);
}

void TKavioForm::WinShaderShade(bool shade)
{
    m_playSound->Play(shade ? "OnShade" : "OnUnShade");
    for (QWidget* widget : std::as_const(m_shadeHidden))
        widget->setVisible(!shade);
}

void TKavioForm::TitleBarDblClick()
{
    m_shadeModes->TitleDoubleClick();
}

// The work area is the one of the screen the mouse is on, so that the window comes to the mouse
// on every monitor.
void TKavioForm::CameWindowExecute()
{
    SetWindowHidden(false, false);
    const QPoint mouse = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(mouse);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(CameWindowPosition(mouse, size(), screen->availableGeometry()));
    ActivateForUser(*this);
}

void TKavioForm::JumpMouseExecute()
{
    SetWindowHidden(false, false);
    QCursor::setPos(WindowCentre(frameGeometry()));
    ActivateForUser(*this);
}

void TKavioForm::MaximizewindowExecute()
{
    if (m_sizeRec->FormState() == TFormState::mfNormal) {
        m_playSound->Play("OnMaximize");
        m_sizeRec->SetFormState(TFormState::mfMaximize);
    } else {
        m_playSound->Play("OnRestore");
        m_sizeRec->SetFormState(TFormState::mfNormal);
    }
    Action(QStringLiteral("Maximizewindow"))
        ->setIcon(FormStateImage(m_sizeRec->FormState() == TFormState::mfNormal ? 0 : 1));
}

// 0 hides the page list; 1 and 2 show it on the left or the right, and the side it is already
// on hides it, so F4 toggles the list on the left.
void TKavioForm::SetPageListPosition(int position)
{
    const QList<QAction*> items = m_pageListPosGroup->actions();
    const bool shown = !m_listPanel->isHidden();
    const int side = m_hSplitter->indexOf(m_listPanel) == 0 ? 1 : 2;
    if (position == 0 || (shown && side == position)) {
        m_playSound->Play("OnShowTreeMode");
        m_listPanel->hide();
        items[0]->setChecked(true);
        return;
    }
    const QList<int> sizes = m_hSplitter->sizes();
    m_hSplitter->insertWidget(position == 1 ? 0 : 1, m_listPanel);
    m_listPanel->show();
    if (side != position && sizes.size() == 2)
        m_hSplitter->setSizes({sizes[1], sizes[0]});
    items[position]->setChecked(true);
}

bool TKavioForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // The long part of the hint under the mouse; the title label's hint carries the title.
        UpdateHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::Show:
        // A clock that slept through a suspend is right again as soon as the window shows.
        TimerTimer();
        // The splitter knows its real height only now.
        if (!m_shownOnce) {
            m_shownOnce = true;
            // Before the first layout the list has a height nobody chose: nothing to remember.
            QTimer::singleShot(0, this, [this] {
                UpdateClipListHeight();
                m_clipListLaidOut = true;
            });
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// With no hint under the mouse, the status line tells why the pad cannot be edited, if it cannot.
void TKavioForm::UpdateHint(const QString& hint)
{
    const QString text = hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint;
    HintLabel->setText(text.isEmpty() ? StatusReason() : text);
}

void TKavioForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutTitleBar();
    cPageList->viewport()->update();
    cBookList->viewport()->update();
}

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

}  // namespace

bool TKavioForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Book shortcut keys, before any command shortcut: the shortcut check is answered as taken
    // and the key press that follows is swallowed.
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            if (m_initialized && FormShortCut(*key)) {
                key->accept();
                m_swallowKey = key->key();
                return true;
            }
        } else if (m_swallowKey != 0 && key->key() == m_swallowKey) {
            m_swallowKey = 0;
            return true;
        }
        return false;
    }
    if (MemoPad && watched == MemoPad->viewport()) {
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!LocalFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = LocalFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                Safely([this, files] { MemoPadDropFiles(files); });
                return true;
            }
        }
        return false;
    }
    if (watched == PBCaption && type == QEvent::MouseButtonRelease) {
        Action(QStringLiteral("ToggleListState"))->trigger();
        return true;
    }
    if (watched == m_pageSquare && type == QEvent::MouseButtonPress) {
        // The left button on the page square opens the main menu.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            RunIdle();
            m_popupMenu->popup(QCursor::pos());
        }
        return true;
    }
    if (watched == PageTitle) {
        // The title label lies over the title bar and hands the mouse on to it; the right
        // button retitles the page, and so does a double click unless a double click on the
        // title strip rolls the window up.
        if (type == QEvent::MouseButtonDblClick) {
            if (m_shadeModes->Mode() == TShadeMode::smWhenTitleBar)
                m_titleSizeBox->DblClick();
            else
                Action(QStringLiteral("SetTitle"))->trigger();
            return true;
        }
        if (type == QEvent::ContextMenu)
            return true;
        if (type == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            Action(QStringLiteral("SetTitle"))->trigger();
            return true;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton) {
                if (type == QEvent::MouseButtonPress)
                    m_titleSizeBox->MouseDown(mouse->button(), mouse->globalPosition().toPoint());
                else
                    m_titleSizeBox->MouseUp(mouse->button(), mouse->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    }
    if (watched == m_titleBar && type == QEvent::Paint) {
        PaintTitleBar();
        return true;
    }
    if (watched == m_pageSquare && type == QEvent::Paint) {
        PaintPageSquare();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavio::qt
