#pragma once

#include "config/paths.h"
#include "desktop/global_hotkey.h"
#include "desktop/play_sound.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavio {
class TAutostartEntry;
}

namespace kavio::qt {

// What the preferences dialog shows on the main window while it is open, and what it asks of it.
struct TPreferenceHost {
    // The folders of this run: the personal folder shown, the settings file read and written,
    // the scheme folder listed. The dialog follows a personal folder it moved.
    TPaths Paths;
    // Paints the main window with the scheme a "Scheme=" setting of `name` stands for (a file
    // of the scheme folder; "" for the one of the desktop's light or dark look).
    std::function<void(const std::string& name)> ApplyScheme;
    // Shows the main window at opacity `alpha` (30..255) while an opacity bar is pointed at or
    // has the focus; nullopt ends that, and the window's own translucency rules apply again.
    std::function<void(std::optional<int> alpha)> PreviewOpacity;
    // The main window's bounds on the screen, for "現在サイズを記録".
    std::function<QRect()> WindowRect;
    // The main window is in its own maximised state (its bounds are then not worth recording).
    bool WindowMaximized = false;
    // Moves the personal folder to `folder` (code-page path ending with "/") and makes it the
    // one in use, settings file included; throws with the user's message when it cannot, with
    // the old folder still in use.
    std::function<void(const std::string& folder)> MovePersonalFolder;
    // The system's hotkey service for the dialog's own component, which is never enabled and
    // only asks whether a combination is free; null for the desktop's own.
    std::unique_ptr<HotkeyService> Hotkeys;
    // Where the sound tab's test button plays; null for the desktop's sound library.
    std::unique_ptr<SoundOutput> Sounds;
    // For each hotkey item (by name), the command line that does the same; shown where the
    // desktop gives no hotkeys, to be bound in the desktop's own keyboard settings.
    std::vector<std::pair<std::string, QString>> HotkeyCommandLines;
    // No notification area could take the icon: the window shows a task-bar button meanwhile.
    bool NoNotificationArea = false;
    // The entry that starts Kavio at log-on; null where no autostart folder can be named (the
    // check box is then disabled).
    std::shared_ptr<const TAutostartEntry> Autostart;
};

}  // namespace kavio::qt
