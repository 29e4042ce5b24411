// Settings onto the running window: the window state at start-up and shut-down, the applied
// settings, and the colour scheme.

#include "app/kavio_form.h"

#include "app/first_frame.h"

#include "api/api_server.h"
#include "base/shortcut_text.h"
#include "controls/command_images.h"
#include "controls/cute_splitter.h"
#include "controls/frame_controls.h"
#include "controls/gradient.h"
#include "controls/index_list_box.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "desktop/desktop_appearance.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "desktop/task_bar_hint.h"
#include "desktop/translucency.h"
#include "desktop/tray_icon.h"
#include "desktop/win_shader.h"
#include "desktop/window_placement.h"
#include "dialogs/help_contexts.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"
#include "storage/book_list.h"

#include <QAction>
#include "app/command_table.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QPalette>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace kavio::qt {
namespace {

void SetWidgetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    if (!color.isValid())
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

}  // namespace

// Stored bounds from another arrangement of screens (a monitor since unplugged) come back onto
// the primary screen.
QRect TKavioForm::OnTheScreens(const QRect& bounds) const
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    return BringOnScreen(bounds, screens, primary ? primary->availableGeometry() : QRect(),
                         m_titleBar->minimumHeight());
}

TScreenDefaults TKavioForm::ScreenDefaults() const
{
    TScreenDefaults defaults;
    defaults.FormBounds = ToTRect(geometry());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        defaults.WorkArea = ToTRect(screen->availableGeometry());
    return defaults;
}

int TKavioForm::CheckedIndex(const QActionGroup* group) const
{
    const QList<QAction*> actions = group->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isChecked())
            return i;
    return 0;
}

void TKavioForm::ClickToolBarPos(int index)
{
    const QList<QAction*> actions = m_commands->ToolBarPosGroup()->actions();
    if (index >= 0 && index < actions.size())
        actions[index]->trigger();
}

// The window-state keys, read once at start-up in the order the settings file lists them.
void TKavioForm::ReadWindowState(TMemIniFileEx& ini)
{
    const TAppSettings loaded = LoadAppSettings(ini, ScreenDefaults());
    if (loaded.TopMost)
        Action(QStringLiteral("TopMost"))->trigger();
    m_commands->ShadeGroup()->actions().at(static_cast<int>(loaded.Shade))->trigger();
    ClickToolBarPos(static_cast<int>(loaded.ToolBarPos));
    m_settings.SaveFormSize = loaded.SaveFormSize;
    if (loaded.SaveFormSize) {
        m_settings.FormSize = loaded.FormSize;
        const QRect bounds = ToQRect(loaded.FormSize);
        if (bounds.width() > 0 && bounds.height() > 0)
            setGeometry(OnTheScreens(bounds.intersected(QRect(bounds.topLeft(), QSize(16384, 16384)))));
    }
    m_settings.SaveShadeState = loaded.SaveShadeState;
    m_settings.FormShade = loaded.FormShade;
    if (loaded.SaveShadeState && loaded.FormShade)
        m_shader->SetShade(true);
    m_settings.ClipListSize = loaded.ClipListSize;
    m_vSplitter->setSizes({m_vSplitter->height(), ClipListHeight(m_settings)});
    m_settings.ShowTaskBar = loaded.ShowTaskBar;
    m_settings.ShowTaskTray = loaded.ShowTaskTray;
    m_trayIcon->SetVisible(loaded.ShowTaskTray);
    if (!m_settings.ShowTaskBar)
        KeepOutOfTaskBar(this);
    EnsureWayBack();
    m_settings.StartOnMinimize = loaded.StartOnMinimize;
    SetWindowHidden(loaded.StartOnMinimize, false);
    m_settings.SaveBookIndex = loaded.SaveBookIndex;
    m_settings.BookIndex = loaded.BookIndex;
    const int book = StartBookIndex(loaded, m_bookList->Count());
    if (book >= 0)
        cBookList->SetItemIndex(book);
    ClickToolBarPos(static_cast<int>(loaded.ListState));
    Action(QStringLiteral("EnabledSound"))->setChecked(loaded.EnabledSound);
}

// The keys shut-down writes, from the state of the running window.
void TKavioForm::WriteWindowState(TMemIniFileEx& ini)
{
    m_settings.TopMost = Action(QStringLiteral("TopMost"))->isChecked();
    m_settings.Shade = static_cast<TShadeMode>(CheckedIndex(m_commands->ShadeGroup()));
    m_settings.ToolBarPos = static_cast<TToolBarPos>(CheckedIndex(m_commands->ToolBarPosGroup()));
    m_settings.ListState = m_settings.ToolBarPos;
    // A height the user dragged the clip list to counts even when no file was added since.
    if (ClipFileList->count() > 0 && ClipFileList->height() > settings::kMinClipListSize &&
        m_vSplitter->isVisible())
        m_settings.ClipListSize = ClipFileList->height();
    // Rolled up, the window's height is the strip's; the height it unrolls to is the one kept.
    QRect normal = m_sizeRec->NormalRect();
    if (m_shader->Shade() && normal.height() == m_shader->MinSize())
        normal.setHeight(m_shader->OpenSize());
    m_settings.FormSize = ToTRect(normal);
    m_settings.FormShade = m_shader->Shade();
    m_settings.BookIndex = cBookList->ItemIndex();
    m_settings.EnabledSound = Action(QStringLiteral("EnabledSound"))->isChecked();
    SaveWindowState(ini, m_settings);
}

void TKavioForm::ApplySettings(TMemIniFileEx& ini)
{
    const TAppSettings loaded = LoadAppSettings(ini, ScreenDefaults());
    // 1. Shortcut keys in the tooltips.
    m_settings.HintShortCuts = loaded.HintShortCuts;
    for (QAction* action : m_commands->Actions()) {
        QString tip = action->property("tooltip").toString();
        if (m_settings.HintShortCuts && !action->shortcut().isEmpty() && !tip.isEmpty())
            tip += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                   QLatin1Char(')');
        action->setToolTip(tip);
    }
    // 2.-6.
    m_settings.MaximumFormSize = loaded.MaximumFormSize;
    m_sizeRec->SetMaximumRect(ToQRect(loaded.MaximumFormSize));
    m_settings.AlphaValue = loaded.AlphaValue;
    m_settings.AlphaValueSubForm = loaded.AlphaValueSubForm;
    m_translucency->SetAlphaValue(m_settings.AlphaValue);
    m_settings.Scheme = loaded.Scheme;
    m_settings.AppCloseQuery = loaded.AppCloseQuery;
    m_settings.ScreenSnap = loaded.ScreenSnap;
    m_titleSizeBox->SetSnapDistance(m_settings.ScreenSnap ? kScreenSnapDistance : 0);
    m_settings.ExitEsc = loaded.ExitEsc;
    QList<QKeySequence> exitKeys{QKeySequence(Qt::ALT | Qt::Key_F4)};
    if (m_settings.ExitEsc)
        exitKeys.append(QKeySequence(Qt::Key_Escape));
    Action(QStringLiteral("AppExit"))->setShortcuts(exitKeys);
    // 7. Both splitters take the same thickness and show the band or not alike.
    m_settings.SplitterSize = loaded.SplitterSize;
    m_hSplitter->setHandleWidth(m_settings.SplitterSize);
    m_vSplitter->setHandleWidth(m_hSplitter->handleWidth());
    m_settings.SplitterDesign = loaded.SplitterDesign;
    m_hSplitter->SetBandVisible(m_settings.SplitterDesign);
    m_vSplitter->SetBandVisible(m_hSplitter->BandVisible());
    // 8.
    m_settings.NewPageTitlePolicy = loaded.NewPageTitlePolicy;
    m_settings.DefaultTitle = loaded.DefaultTitle;
    m_settings.BookTitleJointer = loaded.BookTitleJointer;
    m_bookList->SetDefaultTitle(m_settings.DefaultTitle);
    // The label joins the book and page titles anew at once, not at the next page turned.
    ShowOpenPageTitle();
    // 9. The API listener: a port that cannot be opened is reported by the server and the
    // settings after it still apply.
    m_settings.AcceptAPI = loaded.AcceptAPI;
    m_settings.PortNumber = loaded.PortNumber;
    m_settings.AcceptOther = loaded.AcceptOther;
    m_settings.LeaveIPAddress = loaded.LeaveIPAddress;
    TAppSettings api = m_settings;
    if (m_settings.PortNumber == settings::kInvalidPortNumber) {
        api.AcceptAPI = false;
        if (m_settings.AcceptAPI && !m_portReported) {
            m_portReported = true;
            const QString message = QStringLiteral("[KavioAPI] の PortNumber が正しくありません (1～65535 の数値)。"
                                                   "API は開きません。");
            m_firstFrame->Defer([this, message] { ShowErrorNotice(message, this, QStringLiteral("api-port"), help::kApi); });
        }
    }
    m_apiServer->ApplySettings(api);
    // 10. The hotkeys: a combination the desktop refuses is reported without holding the window
    // up, and the other items and the steps after this one still run.
    try {
        m_globalHotkey->LoadHotkeys(ini, std::string(settings::kHotkeys));
    } catch (const EKavioError& e) {
        // After the window is up, so that the box is not hidden under it.
        m_firstFrame->Defer([this, message = QString::fromStdString(e.what())] {
            ShowErrorNotice(message, this, QStringLiteral("hotkeys"), help::kPreferencesHotkeys);
        });
    }
    // 10.-11. The sound files; the check command decides whether they play.
    m_playSound->LoadSounds(ini, std::string(settings::kSounds));
    m_playSound->Enabled = Action(QStringLiteral("EnabledSound"))->isChecked();
}

std::string TKavioForm::SchemePath(const std::string& setting) const
{
    const bool dark = m_appearance ? m_appearance->PrefersDark() : PaletteIsDark(QGuiApplication::palette());
    return SchemeFilePath(EffectiveSchemeName(setting, dark ? TDesktopLook::Dark : TDesktopLook::Light), m_paths);
}

void TKavioForm::ApplyScheme(const std::string& path)
{
    m_scheme = LoadColorScheme(path);
    const QColor window = ToQColor(m_scheme.WindowColor);
    const QColor text = ToQColor(m_scheme.TextColor);
    // 1.-2. The window's own controls (the find bar, the scroll bars) take the scheme's colours
    // too, not the desktop palette's: a dark palette would leave light text on a light window.
    {
        QPalette palette = this->palette();
        const QColor back = ToQColor(m_scheme.BackColor);
        // Half-way between text and background: placeholders and what is disabled.
        const QColor faint((text.red() + back.red()) / 2, (text.green() + back.green()) / 2,
                           (text.blue() + back.blue()) / 2);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Window, back);
            palette.setColor(group, QPalette::Button, back);
            palette.setColor(group, QPalette::Base, window);
            palette.setColor(group, QPalette::AlternateBase, back);
            const QColor shown = group == QPalette::Disabled ? faint : text;
            for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                palette.setColor(group, role, shown);
            palette.setColor(group, QPalette::PlaceholderText, faint);
        }
        setPalette(palette);
    }
    for (TBorderdPanel* panel : findChildren<TBorderdPanel*>())
        panel->SetBorderColor(ToQColor(m_scheme.BorderColor));
    // 3.
    MemoPad->SetPaperColor(window);
    for (QWidget* list : {static_cast<QWidget*>(cBookList), static_cast<QWidget*>(cPageList),
                          static_cast<QWidget*>(ClipFileList)}) {
        SetWidgetColor(list, QPalette::Base, window);
        SetWidgetColor(list, QPalette::Text, text);
    }
    // 4.-6.
    SetWidgetColor(PageTitle, QPalette::WindowText, ToQColor(m_scheme.TitleColor));
    PageTitle->SetShadowColor(ToQColor(m_scheme.TitleShadowColor));
    MemoPad->SetTextColor(text);
    for (QWidget* label : {static_cast<QWidget*>(TimerLabel), static_cast<QWidget*>(LengthInfo),
                           static_cast<QWidget*>(CaretInfo), static_cast<QWidget*>(HintLabel)})
        SetWidgetColor(label, QPalette::WindowText, text);
    ShowStatusReason();  // an unsaved page's hint keeps its red
    // 7.-8. The memo pad's bars and line marks.
    MemoPad->SetBarColors(ToQColor(m_scheme.BarBackColor), ToQColor(m_scheme.BarColor));
    MemoPad->SetRulerMarkColor(ToQColor(m_scheme.RulerMark));
    MemoPad->SetCurrentLineColor(ToQColor(m_scheme.EditorCurrentLine));
    MemoPad->SetEvenLineColor(ToQColor(m_scheme.EditorEvenLine));
    ShowListCaptionColors();
    // The pictures drawn on the window's own colours get light strokes where the scheme would
    // swallow dark ones.
    const bool lightTitle = !InkShowsOn(ToQColor(m_scheme.TBarFinishColor));
    for (TNoCaptiondSpeedBtn* button : m_titleButtons)
        button->SetLightInk(lightTitle);
    const bool lightPanel = !InkShowsOn(ToQColor(m_scheme.BackColor));
    for (QWidget* source : m_commands->PopupSources())
        if (auto* image = qobject_cast<QLabel*>(source)) {
            const QPixmap picture = image->property("picture").value<QIcon>().pixmap(16, 16);
            image->setPixmap(lightPanel ? WithLightInk(picture) : picture);
        }
    // 9.
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

}  // namespace kavio::qt
