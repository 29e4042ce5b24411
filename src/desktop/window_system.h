#pragma once

class QWidget;

// Questions and requests that go to the window system directly, past Qt's own record of the
// window: on X11 through the program's xcb connection, elsewhere through what Qt knows.
namespace kavio::qt {

// Whether a mouse button is held down now. During a move or resize that the window manager
// runs, the window manager holds the pointer and the program sees no button release; only the
// X server knows when the button goes up. Without an X connection (offscreen, Wayland) this is
// Qt's last known button state.
bool PointerButtonsDown();

// Sends what is queued for the X server now: a property change such as the window's opacity
// otherwise waits until the next repaint. Nothing without an X connection.
void FlushWindowSystem();

// Brings `window` to the front and gives it the keyboard focus because the user asked for it (a
// command or a global hotkey), also when another program has the focus and the program has not
// seen the user's input: on X11 the window manager is asked as for a direct user action (a
// window that is being mapped is asked for once it shows). Elsewhere Qt asks as it can.
void ActivateForUser(QWidget& window);

// Hands the keyboard focus straight to `window` when one of the program's own windows that had
// it goes away: set on the X server itself, right behind that window's unmapping, so that a key
// typed at once does not fall into the moment before the window manager gets round to it. The
// window manager is asked as well (ActivateForUser). Only for a shown, unminimised window.
void PassFocusFromOwnWindow(QWidget& window);

// Keeps Qt's record of the window's position true once the window manager has put the window on
// the screen. Qt reads the position of a window it hears was configured from the X server when
// it gets round to the event; when that is after the window manager has taken the window into
// its frame but before it has moved the frame into place, Qt records the frame's first
// position (0, 0) for good, and its next resize moves the window there (and shut-down would
// store it). Each time the window shows, its position is asked of the X server and a record
// that is still wrong a moment later is put right. Nothing without an X connection.
void WatchMappedPosition(QWidget& window);

// Keeps `window` above other windows or lets it go. A window that exists on the screen keeps
// its native window, position and size (the window manager is asked to change its stacking
// state); one that does not exist yet just takes the flag for when it is created.
void SetStaysOnTop(QWidget& window, bool on);

}  // namespace kavio::qt
