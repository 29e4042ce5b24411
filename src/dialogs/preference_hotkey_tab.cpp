/*
 * Edits the global hotkeys in a TGlobalHotkey of its own, which is created disabled, with one list
 * row per item showing its label and combination. Selecting a row copies its combination into the
 * shortcut field. Editing the field stores the new combination in that item at once, refreshes the
 * row and shows the collision note when needed. Load and Save move the [Hotkeys] section between
 * the file and the component.
 */
#include "dialogs/preference_hotkey_tab.h"

#include "base/shortcut_text.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "dialogs/shortcut_edit.h"
#include "qt/text_codec.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kavio::qt {

TPreferenceHotkeyTab::TPreferenceHotkeyTab(std::unique_ptr<HotkeyService> service,
                                           const std::vector<std::pair<std::string, QString>>& commandLines,
                                           QWidget* parent)
    : QWidget(parent), m_hotkeys(std::make_unique<TGlobalHotkey>(std::move(service)))
{
    // Disabled before the items are added and loaded, so the component never registers a
    // combination and is only asked whether one is free.
    m_hotkeys->SetEnabled(false);
    AddMainWindowHotkeyItems(*m_hotkeys);
    HotkeyList = new QListWidget(this);
    HotkeyList->setObjectName(QStringLiteral("HotkeyList"));
    // Row i stands for item i throughout; RowText, RowSelected and Edited index items by row.
    for (int i = 0; i < m_hotkeys->Count(); ++i)
        HotkeyList->addItem(RowText(i));
    HotkeyCaption = new QLabel(this);
    HotkeyCaption->setObjectName(QStringLiteral("HotkeyCaption"));
    TestHotKey = new TShortCutEdit(this, TKeyFieldKind::kfHotkey);
    TestHotKey->setObjectName(QStringLiteral("TestHotKey"));
    TestHotKey->setToolTip(QStringLiteral("割り当てるキーを押してください。Backspace で解除します。"));
    HotkeyCaption->setBuddy(TestHotKey);
    DupeHotkey = new QLabel(QStringLiteral("※ 既存のものと衝突しています"), this);
    DupeHotkey->setObjectName(QStringLiteral("DupeHotkey"));
    QFont bold = DupeHotkey->font();
    bold.setBold(true);
    DupeHotkey->setFont(bold);
    DupeHotkey->setStyleSheet(QStringLiteral("color: red;"));
    DupeHotkey->hide();
    connect(HotkeyList, &QListWidget::currentRowChanged, this, [this] { RowSelected(); });
    connect(TestHotKey, &TShortCutEdit::shortCutChanged, this, [this] { Edited(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HotkeyList, 1);
    layout->addWidget(HotkeyCaption);
    layout->addWidget(TestHotKey);
    // The note keeps its place while hidden, so the page does not jump.
    auto* note = new QWidget(this);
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
                                this);
        none->setObjectName(QStringLiteral("HotkeysUnavailable"));
        none->setWordWrap(true);
        QString lines;
        // Lines follow the items' order. An item with no command line of its name gives no line,
        // and each entry matching its name gives one.
        for (int i = 0; i < m_hotkeys->Count(); ++i) {
            const THotkeyItem& item = m_hotkeys->Items(i);
            for (const auto& [name, command] : commandLines)
                if (name == item.Name)
                    lines += QString::fromStdString(item.EventLabel) + QStringLiteral(":  ") + command + QLatin1Char('\n');
        }
        // trimmed drops the last newline.
        auto* commands = new QPlainTextEdit(lines.trimmed(), this);
        commands->setObjectName(QStringLiteral("HotkeyCommandLines"));
        commands->setReadOnly(true);
        commands->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Leaves room for six lines: a line spacing of 17 and a frame width of 1, for example,
        // give 17*6 + 2 + 12 = 116 pixels.
        commands->setFixedHeight(commands->fontMetrics().lineSpacing() * 6 + 2 * commands->frameWidth() + 12);
        none->setBuddy(commands);
        layout->addWidget(none);
        layout->addWidget(commands);
    }
}

TPreferenceHotkeyTab::~TPreferenceHotkeyTab() = default;

void TPreferenceHotkeyTab::Load(const TMemIniFileEx& ini)
{
    m_hotkeys->LoadHotkeys(ini, std::string(settings::kHotkeys));
    // The row texts are rewritten because loading changes the combinations they show.
    for (int i = 0; i < HotkeyList->count(); ++i)
        HotkeyList->item(i)->setText(RowText(i));
}

void TPreferenceHotkeyTab::Save(TMemIniFileEx& ini) const
{
    m_hotkeys->SaveHotkeys(ini, std::string(settings::kHotkeys));
}

QString TPreferenceHotkeyTab::RowText(int row) const
{
    THotkeyItem& item = m_hotkeys->Items(row);
    return QStringLiteral("%1(%2)").arg(QString::fromStdString(item.EventLabel), FromCp(HotkeyToText(item.HotKey())));
}

void TPreferenceHotkeyTab::RowSelected()
{
    const int row = HotkeyList->currentRow();
    if (row < 0)
        return;
    THotkeyItem& item = m_hotkeys->Items(row);
    HotkeyCaption->setText(QString::fromStdString(item.EventLabel) + QStringLiteral("(&K)"));
    // Blocks shortCutChanged while the field takes the item's value, so selecting a row neither
    // runs Edited nor raises the note for a combination that is only being shown.
    const QSignalBlocker quiet(TestHotKey);
    TestHotKey->SetShortCut(item.HotKey());
    DupeHotkey->hide();
}

// A combination collides when another item has it already, or when the desktop would not give
// it (another program holds it). The note only warns: the combination is stored all the same.
void TPreferenceHotkeyTab::Edited()
{
    const int row = HotkeyList->currentRow();
    if (row < 0)
        return;
    // 0 is no combination, as after Backspace, and it is never checked for collisions.
    const uint16_t value = TestHotKey->ShortCut();
    bool conflict = false;
    if (value != 0) {
        for (int i = 0; i < m_hotkeys->Count(); ++i)
            conflict = conflict || (i != row && m_hotkeys->Items(i).HotKey() == value);
        // The desktop is asked only when no other item already has the combination.
        conflict = conflict || !m_hotkeys->CanRegister(value);
    }
    DupeHotkey->setVisible(conflict);
    // The combination is stored even when it collides, and the row text is updated to show it.
    m_hotkeys->Items(row).SetHotKey(value);
    HotkeyList->item(row)->setText(RowText(row));
}

}  // namespace kavio::qt
