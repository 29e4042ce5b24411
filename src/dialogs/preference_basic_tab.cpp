/*
 * Shows the general preferences: startup and exit behaviour, the size used when maximized, new
 * page titles, the title separator, what is saved with the form, and the personal folder. The
 * constructor reads the host for the folder, the current window rectangle, whether the window is
 * maximized, and the autostart entry. Load and Store copy the other keys between TAppSettings and
 * the controls. The maximized size lives in m_maxRect rather than in a control and is shown
 * through ShowMaximumRect. The personal folder is not stored by Store: the caller reads it through
 * EnteredPersonalDir, which throws EKavioError for a name it cannot use.
 */
#include "dialogs/preference_basic_tab.h"

#include "base/error.h"
#include "base/file_system.h"
#include "config/autostart_entry.h"
#include "config/path_macros.h"
#include "controls/frame_controls.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/preference_host.h"
#include "dialogs/preference_widgets.h"
#include "qt/text_codec.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavio::qt {

using preference::Buddy;
using preference::CheckBox;

TPreferenceBasicTab::TPreferenceBasicTab(const TPreferenceHost& host, QWidget* parent)
    : QWidget(parent), m_host(host)
{
    PersonalDir = new QLineEdit(this);
    PersonalDir->setObjectName(QStringLiteral("PersonalDir"));
    PersonalDir->setMinimumWidth(320);
    PersonalDirBrowse = new QToolButton(this);
    PersonalDirBrowse->setObjectName(QStringLiteral("PersonalDirBrowse"));
    PersonalDirBrowse->setText(QStringLiteral("..."));
    PersonalDirBrowse->setToolTip(QStringLiteral("作成先を選択します"));
    connect(PersonalDirBrowse, &QToolButton::clicked, this, [this] { BrowsePersonalDir(); });

    HintShortCuts = CheckBox("HintShortCuts", QStringLiteral("ポップアップヒントにショートカットキーを表示する(&K)"), this);
    EndQuery = CheckBox("EndQuery", QStringLiteral("終了時に確認する(&Q)"), this);
    ExitEscapeKey = CheckBox("ExitEscapeKey", QStringLiteral("&Escキーで終了する"), this);
    StartOnMinimize = CheckBox("StartOnMinimize", QStringLiteral("最小化状態で起動する(&I)"), this);
    StartAtLogOn = CheckBox("StartAtLogOn", QStringLiteral("ログオン時に起動する(&L)"), this);
    ScreenSnap = CheckBox("ScreenSnap", QStringLiteral("画面端にはりつく(&S)"), this);

    MaxSizeShowCaption = new QLabel(this);
    MaxSizeShowCaption->setObjectName(QStringLiteral("MaxSizeShowCaption"));
    MaxSizeSetNowRect = new QPushButton(QStringLiteral("現在サイズを記録"), this);
    MaxSizeSetNowRect->setObjectName(QStringLiteral("MaxSizeSetNowRect"));
    // Without a WindowRect callback the recorded size stays as it was, and the caption is only
    // refreshed.
    connect(MaxSizeSetNowRect, &QPushButton::clicked, this, [this] {
        if (m_host.WindowRect)
            m_maxRect = ToTRect(m_host.WindowRect());
        ShowMaximumRect();
    });

    auto* titleGroup = new QGroupBox(QStringLiteral("新規ページ名(&N)"), this);
    titleGroup->setObjectName(QStringLiteral("NewPageTitle"));
    // Both radio buttons share titleGroup as parent, which makes them exclusive.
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

    BookTitleJointer = new QLineEdit(this);
    BookTitleJointer->setObjectName(QStringLiteral("BookTitleJointer"));
    BookTitleJointer->setMaximumWidth(80);
    BookTitleJointer->setToolTip(QStringLiteral("タイトル欄に「ブック名」「区切り」「ページ名」の順に表示します。空にするとブック名を表示しません。"));

    auto* saveGroup = new QGroupBox(QStringLiteral("フォームの保存(&F)"), this);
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
    jointerRow->addWidget(Buddy(QStringLiteral("タイトル欄のブック名とページ名の区切り(&J)"), BookTitleJointer, this));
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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Buddy(QStringLiteral("個人用フォルダ(&R)"), PersonalDir, this));
    layout->addLayout(folderRow);
    layout->addLayout(columns);
    // Filled here from the host rather than in Load, since TAppSettings is not where this tab
    // reads the folder from.
    PersonalDir->setText(FromCp(m_host.Paths.PersonalDir));
    // Disabled whenever the host reports the window maximized when the tab is built.
    MaxSizeSetNowRect->setEnabled(!m_host.WindowMaximized);
}

void TPreferenceBasicTab::Load(const TAppSettings& s)
{
    HintShortCuts->setChecked(s.HintShortCuts);
    m_maxRect = s.MaximumFormSize;
    ShowMaximumRect();
    SaveFormSize->setChecked(s.SaveFormSize);
    SaveShadeState->setChecked(s.SaveShadeState);
    StartOnMinimize->setChecked(s.StartOnMinimize);
    // Without an autostart entry the box is disabled and unchecked. Its state comes from the
    // entry, not from `s`, and Store does not write it.
    StartAtLogOn->setEnabled(m_host.Autostart != nullptr);
    StartAtLogOn->setChecked(m_host.Autostart && m_host.Autostart->Enabled());
    EndQuery->setChecked(s.AppCloseQuery);
    ScreenSnap->setChecked(s.ScreenSnap);
    ExitEscapeKey->setChecked(s.ExitEsc);
    SaveBookIndex->setChecked(s.SaveBookIndex);
    (s.NewPageTitlePolicy == TNewPageTitlePolicy::tpDefaultTitle ? NewPageTitleDefault : NewPageTitleFirstLine)
        ->setChecked(true);
    DefaultTitle->setText(FromCp(s.DefaultTitle));
    BookTitleJointer->setText(FromCp(s.BookTitleJointer));
}

void TPreferenceBasicTab::Store(TAppSettings& s) const
{
    s.HintShortCuts = HintShortCuts->isChecked();
    s.MaximumFormSize = m_maxRect;
    s.SaveFormSize = SaveFormSize->isChecked();
    s.SaveShadeState = SaveShadeState->isChecked();
    s.StartOnMinimize = StartOnMinimize->isChecked();
    s.AppCloseQuery = EndQuery->isChecked();
    s.ScreenSnap = ScreenSnap->isChecked();
    s.ExitEsc = ExitEscapeKey->isChecked();
    s.SaveBookIndex = SaveBookIndex->isChecked();
    // The reverse rule: unless the first-line button is checked, the default title policy is
    // stored.
    s.NewPageTitlePolicy = NewPageTitleFirstLine->isChecked() ? TNewPageTitlePolicy::tpFollowFirstLine
                                                              : TNewPageTitlePolicy::tpDefaultTitle;
    s.DefaultTitle = ToCp(DefaultTitle->text());
    s.BookTitleJointer = ToCp(BookTitleJointer->text());
}

void TPreferenceBasicTab::ShowMaximumRect()
{
    // Each value is right-aligned to width 4, so a Left of -8 shows as "  -8".
    MaxSizeShowCaption->setText(QStringLiteral("最大化時フォームサイズ(&M)\n左端：%1\n上端：%2\n右端：%3\n下端：%4")
                                    .arg(m_maxRect.Left, 4)
                                    .arg(m_maxRect.Top, 4)
                                    .arg(m_maxRect.Right, 4)
                                    .arg(m_maxRect.Bottom, 4));
    // The caption's &M mnemonic then moves focus to the record button.
    MaxSizeShowCaption->setBuddy(MaxSizeSetNowRect);
}

void TPreferenceBasicTab::BrowsePersonalDir()
{
    const QString folder = TFolderDialog::ChooseFolder(this, PersonalDir->text());
    // An empty result means the choice was cancelled, and the field is left as it was. cleanPath
    // drops any trailing slash, so exactly one is added: "/a/b/" and "/a/b" both become "/a/b/".
    if (!folder.isEmpty())
        PersonalDir->setText(QDir::cleanPath(folder) + QLatin1Char('/'));
}

std::string TPreferenceBasicTab::EnteredPersonalDir() const
{
    QString text = PersonalDir->text().trimmed();
    // Only a bare "~" or a "~/" prefix is expanded. For example, "~/memo" becomes the home path
    // plus "/memo", while "~name" stays as typed.
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    bool lost = false;
    std::string folder = ExpandPathMacros(ToCp(text, &lost));
    // A character with no code-page form makes the whole name unusable rather than silently
    // altered.
    if (lost)
        throw EKavioError("個人用フォルダの名前に使えない文字があります: " + text.toStdString());
    // Checked after macro expansion, so a macro that expands to an absolute path passes while a
    // relative path is refused.
    if (folder.empty() || folder.front() != fs::kDelimiter)
        throw EKavioError("個人用フォルダは「/」で始まるフォルダのパスで指定してください: " + text.toStdString());
    // The folder is returned with a trailing delimiter, matching the form BrowsePersonalDir writes
    // into the field.
    return fs::IncludeTrailingDelimiter(folder);
}

}  // namespace kavio::qt
