#pragma once

#include "config/hotkey_commands.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kavio {
struct SystemEnvironment;
}

namespace kavio::qt {

// The status of a command line that could not be understood (sysexits' EX_USAGE).
inline constexpr int kExitUsage = 64;
// The status of a window command that Kavio refused (no open book, a text it cannot keep, ...).
inline constexpr int kExitRefused = 1;
// The status of a window command that reached no Kavio: none could be started or none
// answered (sysexits' EX_UNAVAILABLE).
inline constexpr int kExitUnavailable = 69;

// The window commands of the command line: the option, the request's name, and the hotkey
// command it stands for where there is one (the desktop's own shortcut settings bind these
// lines where Kavio cannot take hotkeys). The option that takes a text has no hotkey command
// and the text after it.
struct TWindowCommandOption {
    const char* Option;
    const char* Command;
    std::optional<THotkeyCommand> Hotkey;
};
inline constexpr TWindowCommandOption kWindowCommandOptions[] = {
    {"--show", "show", std::nullopt},
    {"--hide", "hide", std::nullopt},
    {"--toggle", "toggle", THotkeyCommand::WindowShowHide},
    {"--new-page", "new-page", std::nullopt},
    {"--new-page-from-clipboard", "new-page-from-clipboard", THotkeyCommand::MakeNewPage},
    {"--paste-new-line", "paste-new-line", THotkeyCommand::PasteNewLine},
    {"--come-to-mouse", "come-to-mouse", THotkeyCommand::CameWindow},
    {"--mouse-to-window", "mouse-to-window", THotkeyCommand::JumpMouse},
};

// What `kavio` was asked to do on its command line. Without an option it starts (or, when a
// copy already runs, shows that copy's window). A window command (--show, --new-page, ...) is
// handed to the running copy, which is started first when there is none. The other actions
// need no window and end at once. Qt's own options (-platform, -display, -style, ... also
// spelled with "--") are let through for QApplication.
struct TCommandLine {
    enum class TAction { StartWindow, WindowCommand, Help, Version, Autostart, UsageError };

    TAction Action = TAction::StartWindow;
    bool AutostartOn = false;  // TAction::Autostart: on or off
    std::string Error;         // TAction::UsageError: what was wrong, in one line
    // TAction::WindowCommand: the request's name ("show", "new-page", ...) and, for a new page,
    // the text (UTF-8 as given) or, with TextFromStdin, none yet: it is read from standard input.
    std::string Command;
    std::string Text;
    bool TextFromStdin = false;
    // TAction::StartWindow: started by a window command that found no running copy. Such a
    // copy ends quietly when another one runs after all, and starts hidden for --hide.
    bool ForCommand = false;
    bool StartHidden = false;

    // The arguments after the program's name. "--help" answers whatever follows it; the first
    // mistake before it is the error.
    static TCommandLine Parse(const std::vector<std::string>& arguments);
    static TCommandLine Parse(int argc, char** argv);

    bool operator==(const TCommandLine&) const = default;
};

// Carries out an action that needs no window (every one but StartWindow): the usage or the
// version to `out`; the log-on entry switched on or off, saying so on `out`; a mistake to `err`
// with a hint. Returns the exit status: 0, 1 when the log-on entry could not be changed, and
// kExitUsage for a mistake.
int RunWithoutWindow(const TCommandLine& commandLine, const SystemEnvironment& env,
                     std::ostream& out, std::ostream& err);

}  // namespace kavio::qt
