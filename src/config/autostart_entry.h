#pragma once

#include <string>

namespace kavio {

struct SystemEnvironment;

// The entry that starts Kavio when the user logs on: "kavio.desktop" in the folder that
// freedesktop desktops start programs from ($XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart). The preferences dialog and `kavio --autostart on|off` both go through
// this class. The entry is a UTF-8 desktop entry that runs the program at `executablePath`.
class TAutostartEntry {
public:
    // Throws EKavioError when neither $XDG_CONFIG_HOME nor $HOME gives a folder.
    explicit TAutostartEntry(const SystemEnvironment& env);

    // Whether the entry exists and the desktop would start it: an entry that the desktop's own
    // start-up settings switched off ("Hidden=true", "X-GNOME-Autostart-enabled=false") is off.
    bool Enabled() const;
    // Writes the entry atomically, making the autostart folder (and $XDG_CONFIG_HOME) when
    // missing. An entry already there, the user's own included, is replaced. Throws on failure
    // with the old entry left as it was.
    void Enable() const;
    // Removes the entry; no entry is no error. Throws when it cannot be removed.
    void Disable() const;

    // Code-page bytes, like every path in the core.
    const std::string& Path() const { return m_path; }
    // The entry's text.
    std::string Contents() const;

private:
    std::string m_folder;
    std::string m_path;
    std::string m_executablePath;
};

// `path` (UTF-8) as one argument of a desktop entry's Exec key: quoted where it holds a blank or
// a character the Exec syntax reserves, "%" doubled, and escaped again for the string value.
std::string DesktopExecArgument(const std::string& path);

}  // namespace kavio
