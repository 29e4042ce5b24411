/*
 * Lets the user type a book's shortcut and warns when it equals a shortcut of one of the given
 * commands. Every change in the editor runs updateWarning. That calls ShortCutClashes against the
 * command list the dialog keeps. The warning only shows; nothing here blocks accepting the dialog.
 */
#include "dialogs/book_shortcut_dialog.h"

#include "config/app_settings.h"
#include "dialogs/shortcut_edit.h"
#include "qt/key_codes.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kavio::qt {

// Zero means no shortcut and never clashes. Null actions are skipped, and only single-step
// sequences are compared, so a chord whose first step equals the shortcut does not count.
bool ShortCutClashes(TShortCut shortcut, const QList<QAction*>& commands)
{
    if (shortcut == 0)
        return false;
    for (const QAction* command : commands) {
        if (!command)
            continue;
        for (const QKeySequence& sequence : command->shortcuts())
            if (sequence.count() == 1 && ShortCutFromCombination(sequence[0]) == shortcut)
                return true;
    }
    return false;
}

TKavioBookShortCutDlg::TKavioBookShortCutDlg(TShortCut shortcut, QList<QAction*> commands,
                                             const TAppSettings& settings, QWidget* owner)
    : TKavioDialogBase(owner),
      m_commands(std::move(commands)),
      m_hotkeyEditor(new TShortCutEdit(this)),
      m_warnLabel(new QLabel(QStringLiteral("定義済みアクションと重複しています。"), this))
{
    setWindowTitle(QStringLiteral("ブックのショートカット"));
    SetAlphaValue(settings.AlphaValueSubForm);

    m_hotkeyEditor->setObjectName(QStringLiteral("HotkeyEditor"));
    m_warnLabel->setObjectName(QStringLiteral("WarnLabel"));
    QFont bold = m_warnLabel->font();
    bold.setBold(true);
    m_warnLabel->setFont(bold);
    m_warnLabel->setStyleSheet(QStringLiteral("color: red;"));
    // The warning's room stays reserved, so the dialog does not jump when it shows.
    QSizePolicy keep = m_warnLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_warnLabel->setSizePolicy(keep);

    auto* label = new QLabel(QStringLiteral("ショートカットキーを入力してください。"), this);
    QDialogButtonBox* buttons = OkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_hotkeyEditor);
    layout->addWidget(m_warnLabel);
    layout->addWidget(buttons);

    // updateWarning also runs directly after the start value is set, so the warning is right
    // whether or not SetShortCut emits shortCutChanged.
    connect(m_hotkeyEditor, &TShortCutEdit::shortCutChanged, this, [this] { updateWarning(); });
    m_hotkeyEditor->SetShortCut(shortcut);
    updateWarning();
    m_hotkeyEditor->setFocus();
}

TShortCut TKavioBookShortCutDlg::ShortCut() const
{
    return m_hotkeyEditor->ShortCut();
}

void TKavioBookShortCutDlg::SetShortCut(TShortCut shortcut)
{
    // Goes through the editor, so the warning follows only through its shortCutChanged signal.
    m_hotkeyEditor->SetShortCut(shortcut);
}

void TKavioBookShortCutDlg::updateWarning()
{
    // Reserved room means the layout does not shift when the warning changes.
    m_warnLabel->setVisible(ShortCutClashes(m_hotkeyEditor->ShortCut(), m_commands));
}

}  // namespace kavio::qt
