// The window as a window: hiding and showing, staying on top, translucency while inactive,
// rolling up to the title strip, coming to the mouse, the program's own maximised state, the
// page list's side, and the events the frame answers; the tray icon and the global hotkeys
// that bring it back from anywhere. The behaviour itself lives in the desktop components;
// this file connects them to the window.

#include "app/kavio_form.h"

#include "app/first_frame.h"
#include "base/codepage.h"
#include "base/startup_log.h"
#include "config/hotkey_commands.h"

#include "controls/command_images.h"
#include "controls/cute_splitter.h"
#include "controls/frame_controls.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/focus_return.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "desktop/shade_modes.h"
#include "desktop/task_bar_hint.h"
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
#include "app/command_table.h"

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
            m_playSound->Play(TSoundEventId::Hide);
        if (m_settings.ShowTaskBar)
            showMinimized();
        else
            this->hide();
    } else {
        if (sound)
            m_playSound->Play(TSoundEventId::Restore);
        if (m_settings.ShowTaskBar)
            showNormal();
        else
            show();
        raise();
        activateWindow();
    }
}

void TKavioForm::ShowAtStart(bool hidden)
{
    m_firstFrame->Defer([] { StartupStep("first-frame"); });
    if (hidden)
        m_startHidden = true;
    // What is typed first goes to the page.
    if (!focusWidget())
        MemoPad->setFocus();
    if (!m_startHidden) {
        show();
        // The user started the program to type into it: the window takes the keys, also where
        // the window manager would not hand them to a new window by itself.
        ActivateForUser(*this);
        m_firstFrame->Arm();
        return;
    }
    if (m_settings.ShowTaskBar)
        showMinimized();
    m_firstFrame->Release();
}

void TKavioForm::AfterFirstFrame(std::function<void()> work)
{
    m_firstFrame->Defer(std::move(work));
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
    // The icon's menu: the window shown or hidden first (a tray that offers no double click
    // reaches the window through it), then the window's own menu.
    m_trayMenu = new QMenu(this);
    m_trayShowHide = m_trayMenu->addAction(QString(), this, [this] { TrayShowHide(); });
    m_trayShowHide->setObjectName(QStringLiteral("TrayShowHide"));
    m_trayMenu->addSeparator();
    m_trayMenu->addActions(m_commands->MainMenu()->actions());
    UpdateTrayShowHide();
    m_trayIcon->SetRButtonPopupMenu(m_trayMenu);
    // A double click on an XEmbed icon; a click on a StatusNotifierItem, whose host offers no
    // double click.
    m_trayIcon->OnDblClick = [this] { Action(QStringLiteral("ShowHideWindow"))->trigger(); };
    m_trayIcon->OnMouseClick = [this] {
        if (m_trayIcon->ClickActivates())
            TrayShowHide();
    };
    connect(m_trayIcon, &TTrayIcon::availabilityChanged, this, [this] { EnsureWayBack(); });
    connect(m_commands->MainMenu(), &QMenu::aboutToShow, this, [this] { RunIdle(); });
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] {
        RunIdle();
        UpdateTrayShowHide();
    });
}

void TKavioForm::TrayShowHide()
{
    const bool show = IsWindowHidden();
    Action(QStringLiteral("ShowHideWindow"))->trigger();
    // Shown from the tray, the window takes the keys as it does from a hotkey.
    if (show && !IsWindowHidden())
        ActivateForUser(*this);
}

void TKavioForm::UpdateTrayShowHide()
{
    if (m_trayShowHide)
        m_trayShowHide->setText(IsWindowHidden() ? QStringLiteral("ウィンドウを表示(&S)")
                                                 : QStringLiteral("ウィンドウを隠す(&H)"));
}

QString TKavioForm::WindowCommand(const QString& command, const QByteArray& text)
{
    if (!m_initialized || m_destroyed)
        return QStringLiteral("Kavio は起動中か終了中です。");
    const bool editsText = command == QLatin1String("new-page") ||
                           command == QLatin1String("new-page-from-clipboard") ||
                           command == QLatin1String("paste-new-line");
    // A question or dialog that is open waits for its answer: the page it is about must not
    // change under it.
    if (editsText && QApplication::activeModalWidget())
        return QStringLiteral("Kavio が質問またはダイアログを開いています。閉じてからもう一度実行してください。");
    RunIdle();
    auto run = [this](const char* name) -> QString {
        QAction* action = Action(QString::fromLatin1(name));
        if (!action || !action->isEnabled())
            return m_padReason.isEmpty() ? QStringLiteral("いまは実行できません (開いているブックまたはページがありません)。")
                                         : QStringLiteral("いまは実行できません: ") + m_padReason;
        action->trigger();
        return QString();
    };
    if (command == QLatin1String("show")) {
        BringToFront();
        return QString();
    }
    if (command == QLatin1String("hide")) {
        SetWindowHidden(true, true);
        return QString();
    }
    if (command == QLatin1String("toggle")) {
        TrayShowHide();
        return QString();
    }
    if (command == QLatin1String("come-to-mouse"))
        return run("CameWindow");
    if (command == QLatin1String("mouse-to-window"))
        return run("JumpMouse");
    if (command == QLatin1String("new-page-from-clipboard"))
        return run("AddNewPageWithCopy");
    if (command == QLatin1String("paste-new-line"))
        return run("AppendNewLine");
    if (command != QLatin1String("new-page"))
        return QStringLiteral("このコマンドは知りません: ") + command;

    // The page file holds the code page: a character it cannot hold is not replaced behind the
    // user's back; the page is not made and the characters are named.
    const cp932::EncodeResult encoded = cp932::FromUtf8(text.toStdString());
    if (!encoded.ok()) {
        QString characters;
        for (char32_t c : encoded.unencodable) {
            const QString one = c == 0xFFFD ? QStringLiteral("(UTF-8 でないバイト)") : QString::fromUcs4(&c, 1);
            if (!characters.contains(one))
                characters += (characters.isEmpty() ? QString() : QStringLiteral(" ")) + one;
        }
        return QStringLiteral("次の文字はページの文字コード (Shift_JIS) で保存できないため、ページを作りませんでした: ") +
               characters;
    }
    QAction* newPage = Action(QStringLiteral("AddNewPageWithCopy"));
    if (!newPage || !newPage->isEnabled())
        return QStringLiteral("ページを作れません: 開いているブックがないか、ブックのページ数が上限です。");
    QString failure;
    try {
        NewPageHolding(encoded.bytes);
    } catch (const std::exception& e) {
        if (m_playSound)
            m_playSound->SkipNext = false;
        failure = QString::fromStdString(e.what());
    }
    return failure;
}

namespace {

// The window command a hotkey runs.
QString HotkeyAction(THotkeyCommand command)
{
    switch (command) {
    case THotkeyCommand::CameWindow:
        return QStringLiteral("CameWindow");
    case THotkeyCommand::JumpMouse:
        return QStringLiteral("JumpMouse");
    case THotkeyCommand::MakeNewPage:
        return QStringLiteral("AddNewPageWithCopy");
    case THotkeyCommand::WindowShowHide:
        return QStringLiteral("ShowHideWindow");
    case THotkeyCommand::PasteNewLine:
        return QStringLiteral("AppendNewLine");
    }
    return {};
}

}  // namespace

// Every hotkey goes through its command, so a disabled command does nothing here either.
void TKavioForm::HotkeyExecute(const THotkeyItem& item)
{
    m_playSound->Play(TSoundEventId::Hotkey);
    THotkeyCommand command{};
    if (!HotkeyCommandOfTag(item.Tag, command))
        return;
    RunIdle();
    if (QAction* action = Action(HotkeyAction(command)))
        action->trigger();
}

// Without a notification area the window keeps a task-bar button instead, quietly: the status
// line says so once a run and the preferences' appearance tab tells why. A notification area
// that appears later takes the icon, and the button goes again.
void TKavioForm::EnsureWayBack()
{
    if (m_taskBarFallback && m_trayIcon->Shown()) {
        m_taskBarFallback = false;
        m_settings.ShowTaskBar = false;
        KeepOutOfTaskBar(this);
        return;
    }
    if (m_settings.ShowTaskBar || m_trayIcon->Shown())
        return;
    m_settings.ShowTaskBar = true;
    m_taskBarFallback = true;
    LetIntoTaskBar(this);
    if (m_settings.ShowTaskTray && !m_trayFallbackSaid) {
        m_trayFallbackSaid = true;
        m_firstFrame->Defer([this] {
            HintLabel->setText(QStringLiteral("通知領域が見つからないため、タスクバーにボタンを表示しています。"));
        });
    }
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
    ReturnFocusAfterWindows();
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
    m_playSound->Play(shade ? TSoundEventId::Shade : TSoundEventId::UnShade);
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
        m_playSound->Play(TSoundEventId::Maximize);
        m_sizeRec->SetFormState(TFormState::mfMaximize);
    } else {
        m_playSound->Play(TSoundEventId::Restore);
        m_sizeRec->SetFormState(TFormState::mfNormal);
    }
    Action(QStringLiteral("Maximizewindow"))
        ->setIcon(FormStateImage(m_sizeRec->FormState() == TFormState::mfNormal ? 0 : 1));
}

// 0 hides the page list; 1 and 2 show it on the left or the right, and the side it is already
// on hides it, so F4 toggles the list on the left.
void TKavioForm::SetPageListPosition(int position)
{
    const QList<QAction*> items = m_commands->PageListPosGroup()->actions();
    const bool shown = !m_listPanel->isHidden();
    const int side = m_hSplitter->indexOf(m_listPanel) == 0 ? 1 : 2;
    if (position == 0 || (shown && side == position)) {
        m_playSound->Play(TSoundEventId::ShowTreeMode);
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
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        QTimer::singleShot(0, this, [this] { UpdateTrayShowHide(); });
        break;
    case QEvent::Show:
        QTimer::singleShot(0, this, [this] { UpdateTrayShowHide(); });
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
    // A menu tells the status line about the item under the mouse, but not that it has closed:
    // the hint of its last item would stay there.
    if (type == QEvent::Hide && qobject_cast<QMenu*>(watched)) {
        QWidget* owner = static_cast<QWidget*>(watched)->parentWidget();
        while (qobject_cast<QMenu*>(owner))
            owner = owner->parentWidget();
        if (owner && owner->window() == this)
            UpdateHint(QString());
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
            m_commands->MainMenu()->popup(QCursor::pos());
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
