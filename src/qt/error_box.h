#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kavio::qt {

// The modal error box ("エラー") through which every failure a user should see is shown. It is a
// transient child of `parent`, or of the main window when no parent is given. With a help
// context (0 or more) and a help handler set (help_button.h), the box also offers
// "ヘルプ(&H)", which opens the help at that context and leaves the box open.
void ShowErrorBox(const QString& message, QWidget* parent = nullptr, int helpContext = -1);

// The same box without waiting for the user: the window goes on answering while it is open,
// and the keyboard stays where it was (the box is shown without taking the focus). It stays
// above `parent` and deletes itself when closed. Notices of one non-empty `group` share a
// box: while it is open, a new message replaces the text and the box counts the earlier ones,
// so a stream of failures never piles up windows.
void ShowErrorNotice(const QString& message, QWidget* parent, const QString& group = QString(),
                     int helpContext = -1);

// From the moment the program is asked to end (a signal, the session ending) no box waits for a
// user any more: boxes already open are closed, and later errors are written to the standard
// error output instead, so that the shut-down steps run at once.
void EndSessionBoxes();
bool SessionEnding();

// Tests take the messages instead of a user: while a hook is set, no box is shown and the hook
// gets each message. An empty hook shows the boxes again.
void SetErrorBoxHook(std::function<void(const QString& message)> hook);

}  // namespace kavio::qt
