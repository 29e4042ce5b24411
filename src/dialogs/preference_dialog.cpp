#include "dialogs/preference_dialog.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/shortcut_text.h"
#include "config/autostart_entry.h"
#include "config/color_scheme.h"
#include "config/globals.h"
#include "config/ini_file.h"
#include "config/path_macros.h"
#include "controls/frame_controls.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"
#include "dialogs/file_dialog_folder.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/shortcut_edit.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kavio::qt {
namespace {

QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* Buddy(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

QScrollBar* OpacityBar(const char* name, QWidget* parent)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(settings::kMinAlphaValue, 255);
    bar->setPageStep(10);
    bar->setSingleStep(1);
    bar->setFocusPolicy(Qt::StrongFocus);
    bar->setMinimumWidth(200);
    return bar;
}

// Per-window opacity needs a window system that gives it; a Wayland desktop does not.
bool OpacitySupported()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString FileNameOf(const std::string& path)
{
    return FromCp(fs::ExtractFileName(path));
}

}  // namespace

TKavioPrefererenceDialog::TKavioPrefererenceDialog(TPreferenceHost host, const TAppSettings& settings,
                                                   QWidget* owner)
    : TKavioDialogBase(owner), m_host(std::move(host))
{
    setWindowTitle(QStringLiteral("設定"));
    setObjectName(QStringLiteral("KavioPrefererenceDialog"));
    // The scheme and opacity previews show on the main window: it stays in view.
    SetPlacement(TPlacement::BesideOwner);
    // The dialog's own components: a hotkey component that is never enabled (it registers
    // nothing and only answers whether a combination is free) and a sound component for the
    // test button. They are edited here and written to the file; the main window reloads its own.
    m_hotkeys = std::make_unique<TGlobalHotkey>(m_host.Hotkeys ? std::move(m_host.Hotkeys)
                                                                : MakeDesktopHotkeyService());
    m_hotkeys->SetEnabled(false);
    AddMainWindowHotkeyItems(*m_hotkeys);
    m_sounds = std::make_unique<TPlaySound>(m_host.Sounds ? std::move(m_host.Sounds) : MakeDesktopSoundOutput());
    AddMainWindowSoundEvents(*m_sounds);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl"));
    Pages->addTab(BuildBasicTab(), QStringLiteral("基本(&B)"));
    Pages->addTab(BuildLookTab(), QStringLiteral("外観(&W)"));
    Pages->addTab(BuildHotkeyTab(), QStringLiteral("ホットキー(&H)"));
    Pages->addTab(BuildSoundTab(), QStringLiteral("サウンド(&S)"));
    Pages->addTab(BuildApiTab(), QStringLiteral("A&PI"));

    auto* buttons = OkCancelButtons(this);
    HelpButton = buttons->addButton(QStringLiteral("ヘルプ(&H)"), QDialogButtonBox::HelpRole);
    HelpButton->setObjectName(QStringLiteral("Help"));
    static constexpr int kHelpOfTab[] = {kHelpBasic, kHelpLook, kHelpHotkeys, kHelpSounds, kHelpApi};
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { ShowHelpContext(kHelpOfTab[Pages->currentIndex()], this); });
    connect(Pages, &QTabWidget::currentChanged, this,
            [this](int tab) { HelpButton->setEnabled(tab >= 0 && tab < 5 && kHelpOfTab[tab] >= 0); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(buttons);

    PersonalDir->setText(FromCp(kavio::PersonalDir));
    FillSchemeList();
    MaxSizeSetNowRect->setEnabled(!m_host.WindowMaximized);
    AlphaGroup->setEnabled(OpacitySupported());
    Pages->setCurrentIndex(0);
    HelpButton->setEnabled(true);
    // The desktop's scheme first: the stored scheme comes back when its row is selected below,
    // so a stored scheme that is not listed shows as the desktop's while the dialog is open.
    if (m_host.ApplyScheme)
        m_host.ApplyScheme(std::string());
    LoadControls();
    UpdateApiControls();
    HotkeyList->setCurrentRow(0);
    SoundList->setCurrentRow(0);
}

TKavioPrefererenceDialog::~TKavioPrefererenceDialog() = default;

QWidget* TKavioPrefererenceDialog::BuildBasicTab()
{
    auto* page = new QWidget;
    PersonalDir = new QLineEdit(page);
    PersonalDir->setObjectName(QStringLiteral("PersonalDir"));
    PersonalDir->setMinimumWidth(320);
    PersonalDirBrowse = new QToolButton(page);
    PersonalDirBrowse->setObjectName(QStringLiteral("PersonalDirBrowse"));
    PersonalDirBrowse->setText(QStringLiteral("..."));
    PersonalDirBrowse->setToolTip(QStringLiteral("作成先を選択します"));
    connect(PersonalDirBrowse, &QToolButton::clicked, this, [this] { BrowsePersonalDir(); });

    HintShortCuts = CheckBox("HintShortCuts", QStringLiteral("ポップアップヒントにショートカットキーを表示する(&K)"), page);
    EndQuery = CheckBox("EndQuery", QStringLiteral("終了時に確認する(&Q)"), page);
    ExitEscapeKey = CheckBox("ExitEscapeKey", QStringLiteral("&Escキーで終了する"), page);
    StartOnMinimize = CheckBox("StartOnMinimize", QStringLiteral("最小化状態で起動する(&I)"), page);
    StartAtLogOn = CheckBox("StartAtLogOn", QStringLiteral("ログオン時に起動する(&L)"), page);
    ScreenSnap = CheckBox("ScreenSnap", QStringLiteral("画面端にはりつく(&S)"), page);

    MaxSizeShowCaption = new QLabel(page);
    MaxSizeShowCaption->setObjectName(QStringLiteral("MaxSizeShowCaption"));
    MaxSizeSetNowRect = new QPushButton(QStringLiteral("現在サイズを記録"), page);
    MaxSizeSetNowRect->setObjectName(QStringLiteral("MaxSizeSetNowRect"));
    connect(MaxSizeSetNowRect, &QPushButton::clicked, this, [this] {
        if (m_host.WindowRect)
            m_maxRect = ToTRect(m_host.WindowRect());
        ShowMaximumRect();
    });

    auto* titleGroup = new QGroupBox(QStringLiteral("新規ページ名(&N)"), page);
    titleGroup->setObjectName(QStringLiteral("NewPageTitle"));
    NewPageTitleDefault = new QRadioButton(QStringLiteral("指定する"), titleGroup);
    NewPageTitleDefault->setObjectName(QStringLiteral("NewPageTitle0"));
    DefaultTitle = new QLineEdit(titleGroup);
    DefaultTitle->setObjectName(QStringLiteral("DefaultTitle"));
    NewPageTitleFirstLine = new QRadioButton(QStringLiteral("ページの先頭行"), titleGroup);
    NewPageTitleFirstLine->setObjectName(QStringLiteral("NewPageTitle1"));
    auto* titleLayout = new QGridLayout(titleGroup);
    titleLayout->addWidget(NewPageTitleDefault, 0, 0);
    titleLayout->addWidget(DefaultTitle, 0, 1);
    titleLayout->addWidget(NewPageTitleFirstLine, 1, 0, 1, 2);

    BookTitleJointer = new QLineEdit(page);
    BookTitleJointer->setObjectName(QStringLiteral("BookTitleJointer"));
    BookTitleJointer->setMaximumWidth(80);
    BookTitleJointer->setToolTip(QStringLiteral("タイトル欄に「ブック名」「区切り」「ページ名」の順に表示します。空にするとブック名を表示しません。"));

    auto* saveGroup = new QGroupBox(QStringLiteral("フォームの保存(&F)"), page);
    SaveFormSize = CheckBox("SaveFormSize", QStringLiteral("フォームサイズ"), saveGroup);
    SaveShadeState = CheckBox("SaveShadeState", QStringLiteral("ウィンドウシェード状態"), saveGroup);
    SaveBookIndex = CheckBox("SaveBookIndex", QStringLiteral("ブックインデックス"), saveGroup);
    auto* saveLayout = new QVBoxLayout(saveGroup);
    saveLayout->addWidget(SaveFormSize);
    saveLayout->addWidget(SaveShadeState);
    saveLayout->addWidget(SaveBookIndex);

    auto* folderRow = new QHBoxLayout;
    folderRow->setSpacing(0);
    folderRow->addWidget(PersonalDir, 1);
    folderRow->addWidget(PersonalDirBrowse);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(MaxSizeShowCaption);
    maxRow->addWidget(MaxSizeSetNowRect, 0, Qt::AlignBottom);
    maxRow->addStretch(1);
    auto* jointerRow = new QHBoxLayout;
    jointerRow->addWidget(Buddy(QStringLiteral("タイトル欄のブック名とページ名の区切り(&J)"), BookTitleJointer, page));
    jointerRow->addWidget(BookTitleJointer);
    jointerRow->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(titleGroup);
    right->addLayout(jointerRow);
    right->addWidget(saveGroup);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    for (QWidget* w : {HintShortCuts, EndQuery, ExitEscapeKey, StartOnMinimize, StartAtLogOn, ScreenSnap})
        left->addWidget(w);
    left->addLayout(maxRow);
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Buddy(QStringLiteral("個人用フォルダ(&R)"), PersonalDir, page));
    layout->addLayout(folderRow);
    layout->addLayout(columns);
    return page;
}

QWidget* TKavioPrefererenceDialog::BuildLookTab()
{
    auto* page = new QWidget;
    auto* schemeGroup = new QGroupBox(QStringLiteral("スキーム(&S)"), page);
    SchemeList = new QListWidget(schemeGroup);
    SchemeList->setObjectName(QStringLiteral("SchemeList"));
    SchemeList->setMinimumHeight(110);
    SchemeList->installEventFilter(this);
    connect(SchemeList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0 || row >= static_cast<int>(m_schemeFiles.size()) || !m_host.ApplyScheme)
            return;
        m_host.ApplyScheme(m_schemeFiles[static_cast<size_t>(row)]);
    });
    SchemeDirOpen = new QPushButton(QStringLiteral("schemeフォルダを開く"), schemeGroup);
    SchemeDirOpen->setObjectName(QStringLiteral("schemeDirOpen"));
    connect(SchemeDirOpen, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(FromCp(kavio::SchemeDir))); });
    auto* schemeLayout = new QVBoxLayout(schemeGroup);
    schemeLayout->addWidget(SchemeList);
    schemeLayout->addWidget(SchemeDirOpen);

    AlphaGroup = new QGroupBox(QStringLiteral("透明度(&A)"), page);
    AlphaGroup->setObjectName(QStringLiteral("AlphaGroup"));
    AlphaGroup->setToolTip(QStringLiteral("ほかのウィンドウを使っているときの透明度です。表示にはコンポジット対応のデスクトップが必要です。"));
    AlphaDepthValue = OpacityBar("AlphaDepthValue", AlphaGroup);
    AlphaDepthValueSub = OpacityBar("AlphaDepthValueSub", AlphaGroup);
    for (QScrollBar* bar : {AlphaDepthValue, AlphaDepthValueSub}) {
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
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

    auto* iconGroup = new QGroupBox(QStringLiteral("アイコンの表示(※次回起動時 /&I)"), page);
    ShowInTaskBar = CheckBox("ShowInTaskBar", QStringLiteral("タスクバー"), iconGroup);
    ShowInTaskTray = CheckBox("ShowInTaskTray", QStringLiteral("タスクトレイ"), iconGroup);
    // At least one of the two stays on, or a hidden window could not be found again.
    connect(ShowInTaskBar, &QCheckBox::clicked, this, [this] { TaskBarOrTrayClicked(ShowInTaskBar); });
    connect(ShowInTaskTray, &QCheckBox::clicked, this, [this] { TaskBarOrTrayClicked(ShowInTaskTray); });
    auto* iconLayout = new QGridLayout(iconGroup);
    iconLayout->addWidget(ShowInTaskBar, 0, 0);
    iconLayout->addWidget(ShowInTaskTray, 0, 1);
    if (m_host.NoNotificationArea) {
        auto* trayMissing = new QLabel(QStringLiteral("通知領域が見つからないため、いまはタスクバーにボタンを"
                                                      "表示しています。通知領域が現れるとアイコンはそこへ移ります。"),
                                       iconGroup);
        trayMissing->setObjectName(QStringLiteral("TrayMissing"));
        trayMissing->setWordWrap(true);
        iconLayout->addWidget(trayMissing, 1, 0, 1, 2);
    }

    auto* splitterGroup = new QGroupBox(QStringLiteral("スプリッタ(&R)"), page);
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
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(schemeGroup, 1);
    layout->addLayout(right);
    return page;
}

QWidget* TKavioPrefererenceDialog::BuildHotkeyTab()
{
    auto* page = new QWidget;
    HotkeyList = new QListWidget(page);
    HotkeyList->setObjectName(QStringLiteral("HotkeyList"));
    for (int i = 0; i < m_hotkeys->Count(); ++i)
        HotkeyList->addItem(HotkeyRowText(i));
    HotkeyCaption = new QLabel(page);
    HotkeyCaption->setObjectName(QStringLiteral("HotkeyCaption"));
    TestHotKey = new TShortCutEdit(page, TKeyFieldKind::kfHotkey);
    TestHotKey->setObjectName(QStringLiteral("TestHotKey"));
    TestHotKey->setToolTip(QStringLiteral("割り当てるキーを押してください。Backspace で解除します。"));
    HotkeyCaption->setBuddy(TestHotKey);
    DupeHotkey = new QLabel(QStringLiteral("※ 既存のものと衝突しています"), page);
    DupeHotkey->setObjectName(QStringLiteral("DupeHotkey"));
    QFont bold = DupeHotkey->font();
    bold.setBold(true);
    DupeHotkey->setFont(bold);
    DupeHotkey->setStyleSheet(QStringLiteral("color: red;"));
    DupeHotkey->hide();
    connect(HotkeyList, &QListWidget::currentRowChanged, this, [this] { HotkeyRowSelected(); });
    connect(TestHotKey, &TShortCutEdit::shortCutChanged, this, [this] { HotkeyEdited(); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(HotkeyList, 1);
    layout->addWidget(HotkeyCaption);
    layout->addWidget(TestHotKey);
    // The note keeps its place while hidden, so the page does not jump.
    auto* note = new QWidget(page);
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(0, 0, 0, 0);
    noteLayout->addWidget(DupeHotkey);
    note->setMinimumHeight(DupeHotkey->sizeHint().height());
    layout->addWidget(note);

    // Where the desktop gives no hotkeys, its own keyboard settings can run Kavio's commands.
    const std::string why = m_hotkeys->WhyUnavailable();
    if (!why.empty()) {
        auto* none = new QLabel(QStringLiteral("このデスクトップではホットキーを使えません (%1)。\n"
                                               "デスクトップのキーボード設定で、次のコマンドをショートカットに割り当ててください。")
                                    .arg(QString::fromStdString(why)),
                                page);
        none->setObjectName(QStringLiteral("HotkeysUnavailable"));
        none->setWordWrap(true);
        QString lines;
        for (int i = 0; i < m_hotkeys->Count(); ++i) {
            const THotkeyItem& item = m_hotkeys->Items(i);
            for (const auto& [name, command] : m_host.HotkeyCommandLines)
                if (name == item.Name)
                    lines += QString::fromStdString(item.EventLabel) + QStringLiteral(":  ") + command + QLatin1Char('\n');
        }
        auto* commands = new QPlainTextEdit(lines.trimmed(), page);
        commands->setObjectName(QStringLiteral("HotkeyCommandLines"));
        commands->setReadOnly(true);
        commands->setLineWrapMode(QPlainTextEdit::NoWrap);
        commands->setFixedHeight(commands->fontMetrics().lineSpacing() * 6 + 2 * commands->frameWidth() + 12);
        none->setBuddy(commands);
        layout->addWidget(none);
        layout->addWidget(commands);
    }
    return page;
}

QWidget* TKavioPrefererenceDialog::BuildSoundTab()
{
    auto* page = new QWidget;
    SoundList = new QListWidget(page);
    SoundList->setObjectName(QStringLiteral("SoundList"));
    for (int i = 0; i < static_cast<int>(m_sounds->Items.size()); ++i)
        SoundList->addItem(SoundRowText(i));
    SoundCaption = new QLabel(page);
    SoundCaption->setObjectName(QStringLiteral("SoundCaption"));
    SoundPath = new QLineEdit(page);
    SoundPath->setObjectName(QStringLiteral("SoundPath"));
    SoundCaption->setBuddy(SoundPath);
    SoundBrowse = new QToolButton(page);
    SoundBrowse->setObjectName(QStringLiteral("SoundBrowse"));
    SoundBrowse->setText(QStringLiteral("..."));
    SoundBrowse->setToolTip(QStringLiteral("ファイルを参照します"));
    TestPlay = new QToolButton(page);
    TestPlay->setObjectName(QStringLiteral("TestPlay"));
    TestPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    TestPlay->setToolTip(QStringLiteral("再生"));
    connect(SoundList, &QListWidget::currentRowChanged, this, [this] { SoundRowSelected(); });
    connect(SoundPath, &QLineEdit::textEdited, this, [this] { SoundPathEdited(); });
    connect(SoundBrowse, &QToolButton::clicked, this, [this] { BrowseSound(); });
    connect(TestPlay, &QToolButton::clicked, this, [this] { PlayTestSound(); });

    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(SoundPath, 1);
    pathRow->addWidget(SoundBrowse);
    pathRow->addSpacing(6);
    pathRow->addWidget(TestPlay);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(SoundList, 1);
    layout->addWidget(SoundCaption);
    layout->addLayout(pathRow);
    return page;
}

QWidget* TKavioPrefererenceDialog::BuildApiTab()
{
    auto* page = new QWidget;
    AcceptAPI = CheckBox("AcceptAPI", QStringLiteral("Kavio APIを受信する(&A)"), page);
    APIPortNumber = new QSpinBox(page);
    APIPortNumber->setObjectName(QStringLiteral("APIPortNumber"));
    // 0 stands for a port the file named wrongly; OK asks for a real one while the API is on.
    APIPortNumber->setRange(settings::kInvalidPortNumber, settings::kMaxPortNumber);
    APIPortNumber->setSpecialValueText(QStringLiteral("(未設定)"));
    APIPortNumber->setGroupSeparatorShown(false);
    AcceptOther = CheckBox("AcceptOther", QStringLiteral("localhost(自分のコンピュータ)以外からのAPIを受信する(&C)"), page);
    LeaveIPAddress = new QLineEdit(page);
    LeaveIPAddress->setObjectName(QStringLiteral("LeaveIPAddress"));
    connect(AcceptAPI, &QCheckBox::clicked, this, [this] { UpdateApiControls(); });
    connect(AcceptOther, &QCheckBox::clicked, this, [this] { UpdateApiControls(); });

    auto* portRow = new QHBoxLayout;
    portRow->addWidget(Buddy(QStringLiteral("ポート番号(&P)"), APIPortNumber, page));
    portRow->addWidget(APIPortNumber);
    portRow->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(AcceptAPI);
    layout->addLayout(portRow);
    layout->addWidget(AcceptOther);
    layout->addWidget(Buddy(QStringLiteral("受信するコンピュータのIPアドレス(ワイルドカード使用可)(&I)"), LeaveIPAddress, page));
    layout->addWidget(LeaveIPAddress);
    layout->addStretch(1);
    return page;
}

void TKavioPrefererenceDialog::LoadControls()
{
    const TMemIniFileEx ini(kavio::SettingsFile);
    TScreenDefaults screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen.WorkArea = ToTRect(primary->availableGeometry());
    m_loaded = LoadAppSettings(ini, screen);
    const TAppSettings& s = m_loaded;
    HintShortCuts->setChecked(s.HintShortCuts);
    m_maxRect = s.MaximumFormSize;
    ShowMaximumRect();
    AlphaDepthValue->setValue(s.AlphaValue);
    AlphaDepthValueSub->setValue(s.AlphaValueSubForm);
    ShowInTaskBar->setChecked(s.ShowTaskBar);
    ShowInTaskTray->setChecked(s.ShowTaskTray);
    for (size_t i = 0; i < m_schemeFiles.size(); ++i)
        if (cp932::EqualsIgnoreCase(m_schemeFiles[i], s.Scheme))
            SchemeList->setCurrentRow(static_cast<int>(i));
    SaveFormSize->setChecked(s.SaveFormSize);
    SaveShadeState->setChecked(s.SaveShadeState);
    StartOnMinimize->setChecked(s.StartOnMinimize);
    StartAtLogOn->setEnabled(m_host.Autostart != nullptr);
    StartAtLogOn->setChecked(m_host.Autostart && m_host.Autostart->Enabled());
    EndQuery->setChecked(s.AppCloseQuery);
    ScreenSnap->setChecked(s.ScreenSnap);
    ExitEscapeKey->setChecked(s.ExitEsc);
    SplitterSize->setValue(s.SplitterSize);
    SplitterDesign->setChecked(s.SplitterDesign);
    SaveBookIndex->setChecked(s.SaveBookIndex);
    (s.NewPageTitlePolicy == TNewPageTitlePolicy::tpDefaultTitle ? NewPageTitleDefault : NewPageTitleFirstLine)
        ->setChecked(true);
    DefaultTitle->setText(FromCp(s.DefaultTitle));
    BookTitleJointer->setText(FromCp(s.BookTitleJointer));
    AcceptAPI->setChecked(s.AcceptAPI);
    APIPortNumber->setValue(s.PortNumber);
    AcceptOther->setChecked(s.AcceptOther);
    LeaveIPAddress->setText(FromCp(s.LeaveIPAddress));
    // The dialog's component is off, so loading registers nothing and refuses nothing.
    m_hotkeys->LoadHotkeys(ini, std::string(settings::kHotkeys));
    TMemIniFileEx sounds(ini);
    m_sounds->LoadSounds(sounds, std::string(settings::kSounds));
    // The sound component's own loader takes a missing switch for off, while the window takes it
    // for on; the dialog writes the switch back as the window reads it, never turning sounds off.
    m_sounds->Enabled = s.EnabledSound;
    for (int i = 0; i < HotkeyList->count(); ++i)
        HotkeyList->item(i)->setText(HotkeyRowText(i));
    for (int i = 0; i < SoundList->count(); ++i)
        SoundList->item(i)->setText(SoundRowText(i));
}

TAppSettings TKavioPrefererenceDialog::EditedSettings() const
{
    TAppSettings s = m_loaded;
    s.HintShortCuts = HintShortCuts->isChecked();
    s.MaximumFormSize = m_maxRect;
    s.AlphaValue = static_cast<uint8_t>(AlphaDepthValue->value());
    s.AlphaValueSubForm = static_cast<uint8_t>(AlphaDepthValueSub->value());
    s.ShowTaskBar = ShowInTaskBar->isChecked();
    s.ShowTaskTray = ShowInTaskTray->isChecked();
    // With no row selected (the stored scheme is not in the folder) the stored name is kept.
    const int row = SchemeList->currentRow();
    if (row >= 0 && row < static_cast<int>(m_schemeFiles.size()))
        s.Scheme = m_schemeFiles[static_cast<size_t>(row)];
    s.SaveFormSize = SaveFormSize->isChecked();
    s.SaveShadeState = SaveShadeState->isChecked();
    s.StartOnMinimize = StartOnMinimize->isChecked();
    s.AppCloseQuery = EndQuery->isChecked();
    s.ScreenSnap = ScreenSnap->isChecked();
    s.ExitEsc = ExitEscapeKey->isChecked();
    s.SplitterSize = SplitterSize->value();
    s.SplitterDesign = SplitterDesign->isChecked();
    s.SaveBookIndex = SaveBookIndex->isChecked();
    s.NewPageTitlePolicy = NewPageTitleFirstLine->isChecked() ? TNewPageTitlePolicy::tpFollowFirstLine
                                                              : TNewPageTitlePolicy::tpDefaultTitle;
    s.DefaultTitle = ToCp(DefaultTitle->text());
    s.BookTitleJointer = ToCp(BookTitleJointer->text());
    s.AcceptAPI = AcceptAPI->isChecked();
    s.PortNumber = APIPortNumber->value();
    s.AcceptOther = AcceptOther->isChecked();
    s.LeaveIPAddress = ToCp(LeaveIPAddress->text());
    return s;
}

void TKavioPrefererenceDialog::FillSchemeList()
{
    const int row = SchemeList->currentRow();
    const bool wasSelected = row >= 0 && row < static_cast<int>(m_schemeFiles.size());
    const std::string selected = wasSelected ? m_schemeFiles[static_cast<size_t>(row)] : "";
    m_filling = true;
    SchemeList->clear();
    m_schemeFiles.clear();
    // First the choice of none: the scheme of the desktop's light or dark look, and later its
    // changes.
    m_schemeFiles.emplace_back();
    SchemeList->addItem(kFollowDesktop);
    for (const TSchemeEntry& entry : ListSchemes({kavio::SchemeDir})) {
        m_schemeFiles.push_back(entry.FileName);
        SchemeList->addItem(FromCp(entry.Name));
    }
    for (size_t i = 0; i < m_schemeFiles.size(); ++i)
        if (wasSelected && m_schemeFiles[i] == selected)
            SchemeList->setCurrentRow(static_cast<int>(i));
    m_filling = false;
}

void TKavioPrefererenceDialog::ShowMaximumRect()
{
    MaxSizeShowCaption->setText(QStringLiteral("最大化時フォームサイズ(&M)\n左端：%1\n上端：%2\n右端：%3\n下端：%4")
                                    .arg(m_maxRect.Left, 4)
                                    .arg(m_maxRect.Top, 4)
                                    .arg(m_maxRect.Right, 4)
                                    .arg(m_maxRect.Bottom, 4));
    MaxSizeShowCaption->setBuddy(MaxSizeSetNowRect);
}

void TKavioPrefererenceDialog::BrowsePersonalDir()
{
    const QString folder = TFolderDialog::ChooseFolder(this, PersonalDir->text());
    if (!folder.isEmpty())
        PersonalDir->setText(QDir::cleanPath(folder) + QLatin1Char('/'));
}

void TKavioPrefererenceDialog::TaskBarOrTrayClicked(QCheckBox* clicked)
{
    if (ShowInTaskBar->isChecked() || ShowInTaskTray->isChecked())
        return;
    (clicked == ShowInTaskBar ? ShowInTaskTray : ShowInTaskBar)->setChecked(true);
}

void TKavioPrefererenceDialog::UpdateApiControls()
{
    const bool api = AcceptAPI->isChecked();
    APIPortNumber->setEnabled(api);
    AcceptOther->setEnabled(api);
    LeaveIPAddress->setEnabled(api && AcceptOther->isChecked());
}

QString TKavioPrefererenceDialog::HotkeyRowText(int row) const
{
    THotkeyItem& item = m_hotkeys->Items(row);
    return QStringLiteral("%1(%2)").arg(QString::fromStdString(item.EventLabel), FromCp(HotkeyToText(item.HotKey())));
}

void TKavioPrefererenceDialog::HotkeyRowSelected()
{
    const int row = HotkeyList->currentRow();
    if (row < 0)
        return;
    THotkeyItem& item = m_hotkeys->Items(row);
    HotkeyCaption->setText(QString::fromStdString(item.EventLabel) + QStringLiteral("(&K)"));
    const QSignalBlocker quiet(TestHotKey);
    TestHotKey->SetShortCut(item.HotKey());
    DupeHotkey->hide();
}

// A combination collides when another item has it already, or when the desktop would not give
// it (another program holds it). The note only warns: the combination is stored all the same.
void TKavioPrefererenceDialog::HotkeyEdited()
{
    const int row = HotkeyList->currentRow();
    if (row < 0)
        return;
    const uint16_t value = TestHotKey->ShortCut();
    bool conflict = false;
    if (value != 0) {
        for (int i = 0; i < m_hotkeys->Count(); ++i)
            conflict = conflict || (i != row && m_hotkeys->Items(i).HotKey() == value);
        conflict = conflict || !m_hotkeys->CanRegister(value);
    }
    DupeHotkey->setVisible(conflict);
    m_hotkeys->Items(row).SetHotKey(value);
    HotkeyList->item(row)->setText(HotkeyRowText(row));
}

QString TKavioPrefererenceDialog::SoundRowText(int row) const
{
    const TSoundEvent& event = m_sounds->Items[static_cast<size_t>(row)];
    return QStringLiteral("%1(%2)").arg(FromCp(event.EventLabel), FileNameOf(event.FileName));
}

void TKavioPrefererenceDialog::SoundRowSelected()
{
    const int row = SoundList->currentRow();
    if (row < 0)
        return;
    const TSoundEvent& event = m_sounds->Items[static_cast<size_t>(row)];
    SoundCaption->setText(FromCp(event.EventLabel) + QStringLiteral("(&D)"));
    SoundPath->setText(FromCp(event.FileName));
    TestPlay->setEnabled(!event.FileName.empty() && fs::FileExists(event.FileName));
}

void TKavioPrefererenceDialog::SoundPathEdited()
{
    const int row = SoundList->currentRow();
    if (row < 0)
        return;
    TSoundEvent& event = m_sounds->Items[static_cast<size_t>(row)];
    event.FileName = ToCp(SoundPath->text());
    bool exists = false;
    try {
        exists = !event.FileName.empty() && fs::FileExists(event.FileName);
    } catch (const EKavioError&) {
    }
    TestPlay->setEnabled(exists);
    SoundList->item(row)->setText(SoundRowText(row));
}

void TKavioPrefererenceDialog::BrowseSound()
{
    QFileDialog dialog(this, QString(), FileDialogFolder(SoundPath->text()), QStringLiteral("WAVファイル(*.wav)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    bool lost = false;
    ToCp(file, &lost);
    if (lost) {
        ShowErrorBox(QStringLiteral("この名前のファイルは設定ファイルに書けません (使えない文字があります)。\n%1").arg(file),
                     this);
        return;
    }
    SoundPath->setText(file);
    SoundPathEdited();
}

void TKavioPrefererenceDialog::PlayTestSound()
{
    m_sounds->PlayTestSound(ToCp(SoundPath->text()), false);
}

bool TKavioPrefererenceDialog::eventFilter(QObject* watched, QEvent* event)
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
    return TKavioDialogBase::eventFilter(watched, event);
}

// The main window shows the main bar's value while either bar is pointed at or has the focus,
// then the value of the bar being moved.
void TKavioPrefererenceDialog::UpdateOpacityPreview()
{
    if (!m_host.PreviewOpacity)
        return;
    bool active = false;
    for (QScrollBar* bar : {AlphaDepthValue, AlphaDepthValueSub})
        active = active || bar->underMouse() || bar->hasFocus();
    active = active && isVisible() && AlphaGroup->isEnabled();
    if (active == m_previewing)
        return;
    m_previewing = active;
    m_host.PreviewOpacity(active ? std::optional<int>(AlphaDepthValue->value()) : std::nullopt);
}

std::string TKavioPrefererenceDialog::EnteredPersonalDir() const
{
    QString text = PersonalDir->text().trimmed();
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    bool lost = false;
    std::string folder = ExpandPathMacros(ToCp(text, &lost));
    if (lost)
        throw EKavioError("個人用フォルダの名前に使えない文字があります: " + text.toStdString());
    if (folder.empty() || folder.front() != fs::kDelimiter)
        throw EKavioError("個人用フォルダは「/」で始まるフォルダのパスで指定してください: " + text.toStdString());
    return fs::IncludeTrailingDelimiter(folder);
}

void TKavioPrefererenceDialog::accept()
{
    auto refuse = [this](const std::string& message, int tab, QWidget* field) {
        ShowErrorBox(QString::fromStdString(message), this);
        Pages->setCurrentIndex(tab);
        field->setFocus();
    };
    // Checked before the personal folder moves, so that a refusal leaves everything as it was.
    if (AcceptAPI->isChecked() && APIPortNumber->value() == settings::kInvalidPortNumber) {
        refuse("ポート番号を 1～65535 の数値で指定してください。", 4, APIPortNumber);
        return;
    }
    try {
        const std::string folder = EnteredPersonalDir();
        if (folder != kavio::PersonalDir) {
            if (!m_host.MovePersonalFolder)
                throw EKavioError("個人用フォルダを移動できません。");
            m_host.MovePersonalFolder(folder);
            PersonalDir->setText(FromCp(kavio::PersonalDir));
        }
    } catch (const std::exception& e) {
        refuse(e.what(), 0, PersonalDir);
        return;
    }
    // The log-on entry is a file of its own; a failure to write it refuses OK with the entry as
    // it was.
    try {
        if (m_host.Autostart && StartAtLogOn->isChecked() != m_host.Autostart->Enabled()) {
            if (StartAtLogOn->isChecked())
                m_host.Autostart->Enable();
            else
                m_host.Autostart->Disable();
        }
    } catch (const std::exception& e) {
        refuse(e.what(), 0, StartAtLogOn);
        return;
    }
    try {
        TMemIniFileEx ini(kavio::SettingsFile);
        SavePreferenceKeys(ini, EditedSettings());
        m_hotkeys->SaveHotkeys(ini, std::string(settings::kHotkeys));
        m_sounds->SaveSounds(ini, std::string(settings::kSounds));
        ini.UpdateFile();
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), this);
        return;
    }
    TKavioDialogBase::accept();
}

void TKavioPrefererenceDialog::done(int result)
{
    if (m_previewing && m_host.PreviewOpacity)
        m_host.PreviewOpacity(std::nullopt);
    m_previewing = false;
    TKavioDialogBase::done(result);
}

}  // namespace kavio::qt
