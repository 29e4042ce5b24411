#pragma once

class QWidget;

namespace kavio::qt {

// The program's main window. Every dialog and message box is a transient child of a window of
// the program, so that the window manager keeps it above that window (also when the window
// stays on top of the others); one opened without an owner of its own belongs to the main
// window.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// The window a dialog or box asked for by `requested` belongs to: `requested` itself when given,
// else the main window (null when there is none yet, as for the message of a second start).
QWidget* DialogOwner(QWidget* requested);

}  // namespace kavio::qt
