/*
 * Turns key presses into one stored shortcut value. event() claims the shortcut override for every
 * key except the bare dialog keys, so the window's actions do not fire while the field has focus.
 * keyPressEvent then ignores the dialog keys, clears the value on a bare Backspace or Delete, and
 * otherwise stores the value built from the key event; a hotkey field also adds the Win bit and
 * refuses values with no modifier. SetShortCut keeps the value, shows it as text, and emits
 * shortCutChanged only when the value actually changes.
 */
#include "dialogs/shortcut_edit.h"

#include "qt/key_codes.h"
#include "qt/text_codec.h"

#include <QKeyEvent>

namespace kavio::qt {
namespace {

constexpr Qt::KeyboardModifiers kShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Shift is still allowed, so Shift+Tab (Backtab) keeps moving the focus backwards.
bool KeepsDialogWork(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

TShortCutEdit::TShortCutEdit(QWidget* parent, TKeyFieldKind kind) : QLineEdit(parent), m_kind(kind)
{
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    // m_shortcut already starts at 0, so no signal is emitted here; the call only puts the "なし"
    // text in place.
    SetShortCut(0);
}

void TShortCutEdit::SetShortCut(TShortCut shortcut)
{
    // The comparison is made before m_shortcut is overwritten.
    const bool changed = shortcut != m_shortcut;
    m_shortcut = shortcut;
    const std::string text = m_kind == TKeyFieldKind::kfHotkey ? HotkeyToText(shortcut) : ShortCutToText(shortcut);
    setText(shortcut ? FromCp(text) : QStringLiteral("なし"));
    if (changed)
        emit shortCutChanged(shortcut);
}

// Shortcut overrides would take keys such as Ctrl+N away to the window's actions first.
bool TShortCutEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!KeepsDialogWork(*key)) {
            // Accepting the override makes Qt deliver the key to keyPressEvent here instead of
            // triggering a matching action.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TShortCutEdit::keyPressEvent(QKeyEvent* event)
{
    if (KeepsDialogWork(*event)) {
        // Ignored keys propagate on to the dialog, so focus moves and the default button still
        // work.
        event->ignore();
        return;
    }
    const bool bare = !(event->modifiers() & kShortCutModifiers);
    if (bare && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        SetShortCut(0);
        return;
    }
    // A lone modifier is not a shortcut yet: the field waits for the key.
    TShortCut shortcut = ShortCutFromKeyEvent(*event);
    if (shortcut && m_kind == TKeyFieldKind::kfHotkey) {
        if (event->modifiers() & Qt::MetaModifier)
            shortcut |= kWin;
        // A hotkey with no modifier becomes 0 and is not stored. For example, pressing K alone
        // leaves the previous value in place.
        if (!(shortcut & (kShift | kCtrl | kAlt | kWin)))
            shortcut = 0;
    }
    if (shortcut)
        SetShortCut(shortcut);
    // Accepted even when nothing was stored, so that QLineEdit never handles the key.
    event->accept();
}

void TShortCutEdit::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

}  // namespace kavio::qt
