/*
 * Builds the look tab: the scheme list, two opacity bars, the task bar and tray check boxes and
 * the splitter settings. It previews the scheme and the opacity on the main window through the
 * host's callbacks. m_schemeFiles runs parallel to the list rows, with row 0 the empty name for
 * the desktop's scheme, and selecting a row applies its file at once unless m_filling is set while
 * the list is rebuilt. An event filter refills the list whenever it takes the focus and switches
 * the opacity preview on and off as the bars are pointed at or focused. Load and Store move the
 * shown keys between TAppSettings and the controls, and EndOpacityPreview ends any preview when
 * the dialog closes.
 */
#include "dialogs/preference_look_tab.h"

#include "base/codepage.h"
#include "config/color_scheme.h"
#include "dialogs/preference_host.h"
#include "dialogs/preference_widgets.h"
#include "qt/text_codec.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kavio::qt {
namespace {

using preference::Buddy;
using preference::CheckBox;

// Both bars share the range settings::kMinAlphaValue to 255, so Store's cast to uint8_t keeps
// every value; one page step is 10.
QScrollBar* OpacityBar(const char* name, QWidget* parent)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(settings::kMinAlphaValue, 255);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    // StrongFocus lets the bar take the focus by Tab and by click, and the event filter's focus
    // cases need that to start a preview.
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setMinimumWidth(200);
    return bar;
}

// Per-window opacity needs a window system that gives it; a Wayland desktop does not.
bool OpacitySupported()
{
    // Decided by the platform plugin's name alone: any name beginning with "wayland" counts as
    // unsupported.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

TPreferenceLookTab::TPreferenceLookTab(const TPreferenceHost& host, QWidget* parent)
    : QWidget(parent), m_host(host)
{
    auto* schemeGroup = new QGroupBox(QStringLiteral("スキーム(&S)"), this);
    SchemeList = new QListWidget(schemeGroup);
    SchemeList->setObjectName(QStringLiteral("SchemeList"));
    SchemeList->setMinimumHeight(110);
    SchemeList->installEventFilter(this);
    connect(SchemeList, &QListWidget::currentRowChanged, this, [this](int row) {
        // Nothing is applied for rows set during a fill, for no row, or for a row past the file
        // list; row 0 applies "" and so the desktop's scheme.
        if (m_filling || row < 0 || row >= static_cast<int>(m_schemeFiles.size()) || !m_host.ApplyScheme)
            return;
        m_host.ApplyScheme(m_schemeFiles[static_cast<size_t>(row)]);
    });
    SchemeDirOpen = new QPushButton(QStringLiteral("schemeフォルダを開く"), schemeGroup);
    SchemeDirOpen->setObjectName(QStringLiteral("schemeDirOpen"));
    connect(SchemeDirOpen, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(FromCp(m_host.Paths.SchemeDir))); });
    auto* schemeLayout = new QVBoxLayout(schemeGroup);
    schemeLayout->addWidget(SchemeList);
    schemeLayout->addWidget(SchemeDirOpen);

    AlphaGroup = new QGroupBox(QStringLiteral("透明度(&A)"), this);
    AlphaGroup->setObjectName(QStringLiteral("AlphaGroup"));
    AlphaGroup->setToolTip(QStringLiteral("ほかのウィンドウを使っているときの透明度です。表示にはコンポジット対応のデスクトップが必要です。"));
    AlphaDepthValue = OpacityBar("AlphaDepthValue", AlphaGroup);
    AlphaDepthValueSub = OpacityBar("AlphaDepthValueSub", AlphaGroup);
    for (QScrollBar* bar : {AlphaDepthValue, AlphaDepthValueSub}) {
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
            // While a preview runs, each move of either bar shows that bar's value; outside a
            // preview, moving a bar changes nothing on the main window.
            if (m_previewing && m_host.PreviewOpacity)
                m_host.PreviewOpacity(value);
        });
    }
    auto* alphaLayout = new QGridLayout(AlphaGroup);
    alphaLayout->addWidget(Buddy(QStringLiteral("メインフォーム"), AlphaDepthValue, AlphaGroup), 0, 0);
    alphaLayout->addWidget(AlphaDepthValue, 0, 1, 1, 2);
    alphaLayout->addWidget(Buddy(QStringLiteral("サブフォーム"), AlphaDepthValueSub, AlphaGroup), 1, 0);
    alphaLayout->addWidget(AlphaDepthValueSub, 1, 1, 1, 2);
    alphaLayout->addWidget(new QLabel(QStringLiteral("←すける"), AlphaGroup), 2, 1, Qt::AlignLeft);
    alphaLayout->addWidget(new QLabel(QStringLiteral("すけない→"), AlphaGroup), 2, 2, Qt::AlignRight);

    auto* iconGroup = new QGroupBox(QStringLiteral("アイコンの表示(※次回起動時 /&I)"), this);
    ShowInTaskBar = CheckBox("ShowInTaskBar", QStringLiteral("タスクバー"), iconGroup);
    ShowInTaskTray = CheckBox("ShowInTaskTray", QStringLiteral("タスクトレイ"), iconGroup);
    // At least one of the two stays on, or a hidden window could not be found again.
    connect(ShowInTaskBar, &QCheckBox::clicked, this, [this] { TaskBarOrTrayClicked(ShowInTaskBar); });
    connect(ShowInTaskTray, &QCheckBox::clicked, this, [this] { TaskBarOrTrayClicked(ShowInTaskTray); });
    auto* iconLayout = new QGridLayout(iconGroup);
    iconLayout->addWidget(ShowInTaskBar, 0, 0);
    iconLayout->addWidget(ShowInTaskTray, 0, 1);
    // The note is added only when the host reports that no notification area took the icon.
    if (m_host.NoNotificationArea) {
        auto* trayMissing = new QLabel(QStringLiteral("通知領域が見つからないため、いまはタスクバーにボタンを"
                                                      "表示しています。通知領域が現れるとアイコンはそこへ移ります。"),
                                       iconGroup);
        trayMissing->setObjectName(QStringLiteral("TrayMissing"));
        trayMissing->setWordWrap(true);
        iconLayout->addWidget(trayMissing, 1, 0, 1, 2);
    }

    auto* splitterGroup = new QGroupBox(QStringLiteral("スプリッタ(&R)"), this);
    SplitterSize = new QSpinBox(splitterGroup);
    SplitterSize->setObjectName(QStringLiteral("SplitterSize"));
    SplitterSize->setRange(0, settings::kMaxSplitterSize);
    SplitterDesign = CheckBox("SplitterDesign", QStringLiteral("バンド付き"), splitterGroup);
    auto* splitterLayout = new QHBoxLayout(splitterGroup);
    splitterLayout->addWidget(Buddy(QStringLiteral("サイズ"), SplitterSize, splitterGroup));
    splitterLayout->addWidget(SplitterSize);
    splitterLayout->addWidget(SplitterDesign);
    splitterLayout->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(AlphaGroup);
    right->addWidget(iconGroup);
    right->addWidget(splitterGroup);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(schemeGroup, 1);
    layout->addLayout(right);
    FillSchemeList();
    // A disabled group also blocks previews, because UpdateOpacityPreview requires the group to be
    // enabled.
    AlphaGroup->setEnabled(OpacitySupported());
}

void TPreferenceLookTab::Load(const TAppSettings& s)
{
    AlphaDepthValue->setValue(s.AlphaValue);
    AlphaDepthValueSub->setValue(s.AlphaValueSubForm);
    ShowInTaskBar->setChecked(s.ShowTaskBar);
    ShowInTaskTray->setChecked(s.ShowTaskTray);
    // Matching ignores case. With no match the selection stays as it was, and with several matches
    // the last wins. This is not during a fill, so the stored scheme is applied to the main window
    // here.
    for (size_t i = 0; i < m_schemeFiles.size(); ++i)
        if (cp932::EqualsIgnoreCase(m_schemeFiles[i], s.Scheme))
            SchemeList->setCurrentRow(static_cast<int>(i));
    SplitterSize->setValue(s.SplitterSize);
    SplitterDesign->setChecked(s.SplitterDesign);
}

void TPreferenceLookTab::Store(TAppSettings& s) const
{
    s.AlphaValue = static_cast<uint8_t>(AlphaDepthValue->value());
    s.AlphaValueSubForm = static_cast<uint8_t>(AlphaDepthValueSub->value());
    s.ShowTaskBar = ShowInTaskBar->isChecked();
    s.ShowTaskTray = ShowInTaskTray->isChecked();
    const int row = SchemeList->currentRow();
    // With no valid row current, the Scheme value read is kept.
    if (row >= 0 && row < static_cast<int>(m_schemeFiles.size()))
        s.Scheme = m_schemeFiles[static_cast<size_t>(row)];
    s.SplitterSize = SplitterSize->value();
    s.SplitterDesign = SplitterDesign->isChecked();
}

void TPreferenceLookTab::FillSchemeList()
{
    const int row = SchemeList->currentRow();
    const bool wasSelected = row >= 0 && row < static_cast<int>(m_schemeFiles.size());
    // The file name is remembered rather than the row, because rows shift when files are added or
    // removed.
    const std::string selected = wasSelected ? m_schemeFiles[static_cast<size_t>(row)] : "";
    // Set before clear, which also changes the current row, so no scheme is applied while the list
    // is rebuilt.
    m_filling = true;
    SchemeList->clear();
    m_schemeFiles.clear();
    // First the choice of none: the scheme of the desktop's light or dark look, and later its
    // changes.
    m_schemeFiles.emplace_back();
    SchemeList->addItem(kFollowDesktop);
    for (const TSchemeEntry& entry : ListSchemes({m_host.Paths.SchemeDir})) {
        m_schemeFiles.push_back(entry.FileName);
        SchemeList->addItem(FromCp(entry.Name));
    }
    // Reselection compares names exactly, case included, unlike Load. It happens only if the file
    // is still listed, and in the constructor nothing was selected.
    for (size_t i = 0; i < m_schemeFiles.size(); ++i)
        if (wasSelected && m_schemeFiles[i] == selected)
            SchemeList->setCurrentRow(static_cast<int>(i));
    m_filling = false;
}

void TPreferenceLookTab::TaskBarOrTrayClicked(QCheckBox* clicked)
{
    // The tab acts only when both boxes are unchecked, and then checks the other one. Example:
    // with task bar on and tray off, unchecking task bar checks tray.
    if (ShowInTaskBar->isChecked() || ShowInTaskTray->isChecked())
        return;
    (clicked == ShowInTaskBar ? ShowInTaskTray : ShowInTaskBar)->setChecked(true);
}

bool TPreferenceLookTab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == SchemeList && type == QEvent::FocusIn) {
        // Scheme files dropped into the folder while the dialog is open are listed too.
        FillSchemeList();
    } else if ((watched == AlphaDepthValue || watched == AlphaDepthValueSub) &&
               (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::FocusIn ||
                type == QEvent::FocusOut)) {
        // The event comes before the widget's own state changes: decide on what it says.
        QTimer::singleShot(0, this, [this] { UpdateOpacityPreview(); });
    }
    // No event is consumed; the watched widgets still receive every one.
    return QWidget::eventFilter(watched, event);
}

// The main window shows the main bar's value while either bar is pointed at or has the focus,
// then the value of the bar being moved.
void TPreferenceLookTab::UpdateOpacityPreview()
{
    if (!m_host.PreviewOpacity)
        return;
    bool active = false;
    for (QScrollBar* bar : {AlphaDepthValue, AlphaDepthValueSub})
        active = active || bar->underMouse() || bar->hasFocus();
    active = active && window()->isVisible() && AlphaGroup->isEnabled();
    // Only a change is reported: entering the sub bar while the main bar has the focus sends
    // nothing new.
    if (active == m_previewing)
        return;
    m_previewing = active;
    // A preview starts with the main bar's value even when it is the sub bar that is pointed at.
    m_host.PreviewOpacity(active ? std::optional<int>(AlphaDepthValue->value()) : std::nullopt);
}

void TPreferenceLookTab::EndOpacityPreview()
{
    // nullopt is sent only while a preview runs, and the flag is cleared in both cases.
    if (m_previewing && m_host.PreviewOpacity)
        m_host.PreviewOpacity(std::nullopt);
    m_previewing = false;
}

}  // namespace kavio::qt
