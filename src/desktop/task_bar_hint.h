#pragma once

class QWidget;

namespace kavio::qt {

// Keeps a top-level window out of task bars and pagers on X11: it gets the states
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER each time it is about to be shown (a
// window manager drops a window's states when it is withdrawn), and at once when it is on the
// screen already. The window keeps its normal window type: a window manager treats a utility
// window as a helper of other windows and may pass over it when it hands out the focus (see
// focus_return.h for what the skip states themselves cost). Elsewhere nothing happens.
void KeepOutOfTaskBar(QWidget* window);

// Undoes KeepOutOfTaskBar: the window gets its task-bar button (back).
void LetIntoTaskBar(QWidget* window);

}  // namespace kavio::qt
