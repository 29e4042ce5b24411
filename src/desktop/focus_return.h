#pragma once

class QWidget;

namespace kavio::qt {

// After a box, a dialog, a file chooser, the help or any other window of the program closes,
// the keys go back to the window it was opened from (its parent's window), however it was
// closed. A window manager chooses by itself where the focus goes when a window closes, and it
// may choose none: openbox, for one, passes over every window that keeps out of the task bar
// (and every utility window) unless the user asked for it, so the main window without a
// task-bar button never gets the keys back from it. The window is therefore asked for as the
// user's choice (_NET_ACTIVE_WINDOW from a pager, see ActivateForUser). Only a window that had
// the keys (or none had them) gives them back, and not while another window of the program
// holds them or another modal box waits. Menus, tips and pop-ups are left to Qt. Installed once
// for the whole program.
void ReturnFocusAfterWindows();

}  // namespace kavio::qt
