#pragma once

class QWidget;

namespace kavio::qt {

// Keeps a top-level window out of task bars and pagers on X11: it gets the states
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER each time it is about to be shown (a
// window manager drops a window's states when it is withdrawn). The window type alone (a tool
// window is a utility window) does not keep every task bar away. Elsewhere nothing happens.
void KeepOutOfTaskBar(QWidget* window);

}  // namespace kavio::qt
