#pragma once

class QWidget;

namespace kavio::qt {

// After a box, a dialog, a file chooser, the help or any other window of the program closes,
// the keys go back to the window it was opened from (its parent's window), however it was
// closed. A window manager hands the focus back by itself for most windows, but not always: it
// may pass over a window it takes for a helper of others, or leave the focus on no window when
// a transient window goes. Only a window that had the keys (or none had them) gives them back,
// and not while another window of the program holds them or another modal box waits. Menus,
// tips and pop-ups are left to Qt. Installed once for the whole program.
void ReturnFocusAfterWindows();

}  // namespace kavio::qt
