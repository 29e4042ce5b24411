/*
 * Builds the sound tab's widgets around a TPlaySound of its own, made from the output passed in,
 * with one list row per sound event. Load fills that component from the settings and refreshes the
 * row texts, and Save writes the component back. Selecting a row copies its event's label and file
 * into the caption and the path field. Editing the path, by typing or by browsing, writes it
 * straight into the event and relabels the row, so Save sees every edit without a separate commit
 * step. The play button's state follows whether the path names an existing file.
 */
#include "dialogs/preference_sound_tab.h"

#include "base/error.h"
#include "base/file_system.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "dialogs/dialog_base.h"
#include "dialogs/file_dialog_folder.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavio::qt {
namespace {

// Cuts the path down to its file name, then converts it from the code page, so a row stays short
// however deep the file sits.
QString FileNameOf(const std::string& path)
{
    return FromCp(fs::ExtractFileName(path));
}

}  // namespace

TPreferenceSoundTab::TPreferenceSoundTab(std::unique_ptr<SoundOutput> output, QWidget* parent)
    : QWidget(parent), m_sounds(std::make_unique<TPlaySound>(std::move(output)))
{
    // The events are registered first, because the loop below adds one row for each item the
    // component then holds; this keeps the rows parallel to Items.
    AddMainWindowSoundEvents(*m_sounds);
    SoundList = new QListWidget(this);
    SoundList->setObjectName(QStringLiteral("SoundList"));
    for (int i = 0; i < static_cast<int>(m_sounds->Items.size()); ++i)
        SoundList->addItem(RowText(i));
    SoundCaption = new QLabel(this);
    SoundCaption->setObjectName(QStringLiteral("SoundCaption"));
    SoundPath = new QLineEdit(this);
    SoundPath->setObjectName(QStringLiteral("SoundPath"));
    // The caption's mnemonic, set in RowSelected as "(&D)", moves the focus to the path field.
    SoundCaption->setBuddy(SoundPath);
    SoundBrowse = new QToolButton(this);
    SoundBrowse->setObjectName(QStringLiteral("SoundBrowse"));
    SoundBrowse->setText(QStringLiteral("..."));
    SoundBrowse->setToolTip(QStringLiteral("ファイルを参照します"));
    TestPlay = new QToolButton(this);
    TestPlay->setObjectName(QStringLiteral("TestPlay"));
    TestPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    TestPlay->setToolTip(QStringLiteral("再生"));
    connect(SoundList, &QListWidget::currentRowChanged, this, [this] { RowSelected(); });
    // textEdited fires only on the user's typing and not on setText, so RowSelected filling the
    // field never writes back into an event; for the same reason, Browse calls PathEdited by hand.
    connect(SoundPath, &QLineEdit::textEdited, this, [this] { PathEdited(); });
    connect(SoundBrowse, &QToolButton::clicked, this, [this] { Browse(); });
    connect(TestPlay, &QToolButton::clicked, this, [this] { PlayTestSound(); });

    auto* pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(SoundPath, 1);
    pathRow->addWidget(SoundBrowse);
    pathRow->addSpacing(6);
    pathRow->addWidget(TestPlay);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SoundList, 1);
    layout->addWidget(SoundCaption);
    layout->addLayout(pathRow);
}

TPreferenceSoundTab::~TPreferenceSoundTab() = default;

void TPreferenceSoundTab::Load(const TMemIniFileEx& ini, bool soundsOn)
{
    // The ini arrives as const, so the component loads from a copy and the caller's ini is left
    // untouched.
    TMemIniFileEx sounds(ini);
    m_sounds->LoadSounds(sounds, std::string(settings::kSounds));
    // Set after loading, so the window's reading of the switch replaces whatever the loader
    // decided.
    m_sounds->Enabled = soundsOn;
    // The loaded file names change the row texts, so every row is relabelled.
    for (int i = 0; i < SoundList->count(); ++i)
        SoundList->item(i)->setText(RowText(i));
}

void TPreferenceSoundTab::Save(TMemIniFileEx& ini) const
{
    m_sounds->SaveSounds(ini, std::string(settings::kSounds));
}

QString TPreferenceSoundTab::RowText(int row) const
{
    // Row must be a valid index into Items, which holds because the rows were built one per item.
    const TSoundEvent& event = m_sounds->Items[static_cast<size_t>(row)];
    return QStringLiteral("%1(%2)").arg(FromCp(event.EventLabel), FileNameOf(event.FileName));
}

void TPreferenceSoundTab::RowSelected()
{
    const int row = SoundList->currentRow();
    if (row < 0)
        return;
    const TSoundEvent& event = m_sounds->Items[static_cast<size_t>(row)];
    SoundCaption->setText(FromCp(event.EventLabel) + QStringLiteral("(&D)"));
    SoundPath->setText(FromCp(event.FileName));
    TestPlay->setEnabled(!event.FileName.empty() && fs::FileExists(event.FileName));
}

void TPreferenceSoundTab::PathEdited()
{
    const int row = SoundList->currentRow();
    if (row < 0)
        return;
    TSoundEvent& event = m_sounds->Items[static_cast<size_t>(row)];
    event.FileName = ToCp(SoundPath->text());
    bool exists = false;
    // A path that FileExists cannot check throws EKavioError; the exception is swallowed, and the
    // button then stays disabled.
    try {
        exists = !event.FileName.empty() && fs::FileExists(event.FileName);
    } catch (const EKavioError&) {
    }
    TestPlay->setEnabled(exists);
    // Relabels the row so it shows the new file name straight away.
    SoundList->item(row)->setText(RowText(row));
}

void TPreferenceSoundTab::Browse()
{
    QFileDialog dialog(this, QString(), FileDialogFolder(SoundPath->text()), QStringLiteral("WAVファイル(*.wav)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().front();
    bool lost = false;
    // Converted only to learn whether any character would be lost; the converted text itself is
    // thrown away.
    ToCp(file, &lost);
    // The path is refused because the settings file stores code-page text, and a lossy name could
    // not be written back faithfully.
    if (lost) {
        ShowErrorBox(QStringLiteral("この名前のファイルは設定ファイルに書けません (使えない文字があります)。\n%1").arg(file),
                     this);
        return;
    }
    SoundPath->setText(file);
    PathEdited();
}

void TPreferenceSoundTab::PlayTestSound()
{
    // Plays whatever the field holds at the moment, as converted to the code page.
    m_sounds->PlayTestSound(ToCp(SoundPath->text()), false);
}

}  // namespace kavio::qt
