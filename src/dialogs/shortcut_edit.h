#pragma once

#include "base/shortcut_text.h"

#include <QLineEdit>

namespace kavio::qt {

// What a key field takes:
//   kfShortCut  a key with any of Shift, Ctrl and Alt (a book's shortcut), shown as shortcut text;
//   kfHotkey    a system-wide hotkey: the Win (Super) key counts as well, and a key without any
//               modifier is not taken, since it would steal that key from every program. Shown
//               as hotkey text ("Win+Ctrl+K").
enum class TKeyFieldKind { kfShortCut, kfHotkey };

// A field that takes one key combination by the user pressing it, and shows it as text.
// Backspace or Delete without a modifier clears it. Tab, Enter and Esc without a modifier keep
// their usual work in the dialog.
class TShortCutEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TShortCutEdit(QWidget* parent = nullptr, TKeyFieldKind kind = TKeyFieldKind::kfShortCut);

    // The stored value (key code | 0x2000 Shift | 0x4000 Ctrl | 0x8000 Alt, and 0x1000 Win for a
    // hotkey), 0 for none.
    TShortCut ShortCut() const { return m_shortcut; }
    void SetShortCut(TShortCut shortcut);

signals:
    void shortCutChanged(kavio::TShortCut shortcut);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    TKeyFieldKind m_kind;
    TShortCut m_shortcut = 0;
};

}  // namespace kavio::qt
