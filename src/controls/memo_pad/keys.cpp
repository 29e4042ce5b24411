// The memo pad's keys. The editor component binds many keys of its own (swap lines, duplicate,
// delete words and line ends, rectangular selections, zoom, ...) and claims them before any
// command of the window could see them. The memo pad keeps only the plain editing keys a user
// expects of a text field; every other key reaches the window's commands, so a command's
// shortcut does the same in the pad as anywhere else in the window.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QKeyEvent>

#include <algorithm>

namespace kavio::qt {

using namespace memo;

namespace {

constexpr int kShift = Qt::SHIFT;
constexpr int kCtrl = Qt::CTRL;

// Caret movement, selection by Shift, line breaks, tabs, deleting a character or the word to the
// left, overtype, and the traditional Insert/Delete clipboard keys. Cut, copy, paste, undo,
// redo and select all (Ctrl+X/C/V/Z/Y/A) are window commands that act on the pad, so they are
// not the editor's own.
constexpr int kEditingKeys[] = {
    Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
    Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown,
    kShift | Qt::Key_Up, kShift | Qt::Key_Down, kShift | Qt::Key_Left, kShift | Qt::Key_Right,
    kShift | Qt::Key_Home, kShift | Qt::Key_End, kShift | Qt::Key_PageUp, kShift | Qt::Key_PageDown,
    kCtrl | Qt::Key_Left, kCtrl | Qt::Key_Right, kCtrl | kShift | Qt::Key_Left,
    kCtrl | kShift | Qt::Key_Right,
    kCtrl | Qt::Key_Home, kCtrl | Qt::Key_End, kCtrl | kShift | Qt::Key_Home,
    kCtrl | kShift | Qt::Key_End,
    Qt::Key_Backspace, kShift | Qt::Key_Backspace, Qt::Key_Delete, kCtrl | Qt::Key_Backspace,
    Qt::Key_Return, Qt::Key_Enter, kShift | Qt::Key_Return, kShift | Qt::Key_Enter,
    Qt::Key_Tab, kShift | Qt::Key_Tab, Qt::Key_Backtab, kShift | Qt::Key_Backtab,
    Qt::Key_Insert, kShift | Qt::Key_Insert, kCtrl | Qt::Key_Insert, kShift | Qt::Key_Delete,
};

}  // namespace

bool TEditorExMain::IsEditingKey(int key)
{
    return std::find(std::begin(kEditingKeys), std::end(kEditingKeys), key) != std::end(kEditingKeys);
}

// Unbinds every key of the editor component that is not a plain editing key. The component's
// key table is the one source of its bindings: it answers the window's shortcut check for the
// keys it holds, and it runs them.
void TEditorExMain::applyKeyMap()
{
    for (QsciCommand* command : standardCommands()->commands()) {
        if (command->key() != 0 && !IsEditingKey(command->key()))
            command->setKey(0);
        if (command->alternateKey() != 0 && !IsEditingKey(command->alternateKey()))
            command->setAlternateKey(0);
    }
}

// Typed text passes through the code page: a character it cannot hold becomes "?".
void TEditorExMain::keyPressEvent(QKeyEvent* event)
{
    // A key with Ctrl or Alt that is not an editing key belongs to the window: the component
    // would otherwise type the control character or letter it produces.
    const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    const int combination = event->key() | (event->modifiers() & ~Qt::KeypadModifier).toInt();
    if (chord != Qt::NoModifier && !IsEditingKey(combination)) {
        event->ignore();
        return;
    }
    if (!event->text().isEmpty() && event->text().front().isPrint())
        groupTyping(event->text());
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        groupTyping(QStringLiteral("\n"));
    QString shown = ShownString(event->text());
    if (shown == event->text()) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), shown,
                       event->isAutoRepeat(), event->count());
    QsciScintilla::keyPressEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

// A new undo step begins with the first character of a word after a blank, a line end or
// punctuation, and with any character typed after a pause of a second.
void TEditorExMain::groupTyping(const QString& typed)
{
    constexpr qint64 kPauseMs = 1000;
    const QChar first = typed.front();
    const bool endsWord = first.isSpace() || first.isPunct() || first.isSymbol();
    const bool pause = m_typingClock.isValid() && m_typingClock.elapsed() > kPauseMs;
    if (m_typingClock.isValid() && (pause || (m_lastTypedEndsWord && !endsWord)))
        breakUndoGroup();
    m_lastTypedEndsWord = endsWord;
    m_typingClock.start();
}

void TEditorExMain::breakUndoGroup()
{
    // An empty group keeps Scintilla from joining what comes next to the step before.
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_ENDUNDOACTION);
}

}  // namespace kavio::qt
