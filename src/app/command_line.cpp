/*
 * Turns the program's arguments into a TCommandLine and carries out the actions that need no
 * window. Parse reads the arguments once from left to right and returns at the first mistake, so
 * only one action is ever recorded. Window command options are looked up in kWindowCommandOptions,
 * and Qt's own options are stepped over, with their values, for QApplication to take.
 * RunWithoutWindow then switches on the parsed action: help, version and usage mistakes print and
 * return, the autostart action writes or removes the log-on entry, and the two window actions are
 * left to the caller.
 */
#include "app/command_line.h"

#include "base/codepage.h"
#include "base/error.h"
#include "config/autostart_entry.h"
#include "config/build_info.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

namespace kavio::qt {
namespace {

using TAction = TCommandLine::TAction;

// Qt's own options, which QApplication takes out of the arguments; the first take a value.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-display",
    "-name", "-geometry", "-qwindowgeometry", "-title", "-qwindowtitle",
    "-icon", "-qwindowicon", "-session", "-style", "-stylesheet",
};
// Qt options that take no value; each is stepped over as one argument.
constexpr std::array<std::string_view, 6> kQtFlags = {
    "-reverse", "-sync", "-nograb", "-dograb", "-widgetcount", "-testability",
};
// Prefixes of Qt options written with their value joined by "=", so the whole option is one
// argument.
constexpr std::array<std::string_view, 3> kQtOptionsWithJoinedValue = {
    "-style=", "-stylesheet=", "-qmljsdebugger=",
};

// Exact match of the whole text against an entry of the table.
template <size_t N>
bool Contains(const std::array<std::string_view, N>& table, std::string_view text)
{
    return std::find(table.begin(), table.end(), text) != table.end();
}

// substr clips at the end of the text, so a text shorter than a prefix just compares unequal
// instead of failing.
template <size_t N>
bool StartsWithAny(const std::array<std::string_view, N>& table, std::string_view text)
{
    return std::any_of(table.begin(), table.end(),
                       [text](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; });
}

// Every other field keeps its default; Parse returns the result at once, so the first mistake is
// the one reported.
TCommandLine Mistake(std::string error)
{
    TCommandLine result;
    result.Action = TAction::UsageError;
    result.Error = std::move(error);
    return result;
}

constexpr std::string_view kUsage =
    "Usage: kavio [OPTION]\n"
    "A compact memo pad that stays at hand. Without an option Kavio starts; when it runs\n"
    "already, the running Kavio shows its window.\n"
    "\n"
    "Window commands, carried out by the running Kavio (started first when none runs); the\n"
    "status is 0 when done, 1 when Kavio refused (the reason is printed), 69 when no Kavio\n"
    "could be reached. Bind them in your desktop's keyboard settings where Kavio cannot have\n"
    "global hotkeys.\n"
    "  --show              show the window and give it the keyboard\n"
    "  --hide              hide the window\n"
    "  --toggle            show the window, or hide it when it is shown\n"
    "  --new-page TEXT     a new page in the open book holding TEXT; with TEXT '-' the\n"
    "                      text is read from standard input (UTF-8)\n"
    "  --new-page-from-clipboard\n"
    "                      a new page holding the text of the clipboard\n"
    "  --paste-new-line    the clipboard's text on a new line of the open page\n"
    "  --come-to-mouse     show the window where the mouse is\n"
    "  --mouse-to-window   show the window and move the mouse onto it\n"
    "\n"
    "  --autostart on|off  start Kavio when you log on, or no longer: writes or removes\n"
    "                      kavio.desktop in ~/.config/autostart\n"
    "  -h, --help          show this help and end\n"
    "  --version           show the version and end\n"
    "\n"
    "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.\n"
    "More in the manual: man kavio\n";

// Returns a pointer into the static table. The joined spelling "--new-page=TEXT" maps to the
// new-page entry; "--new-page-from-clipboard" does not start with "--new-page=", so it passes that
// entry and matches its own.
const TWindowCommandOption* WindowCommandOption(const std::string& arg)
{
    for (const TWindowCommandOption& option : kWindowCommandOptions) {
        if (arg == option.Option)
            return &option;
        if (std::string_view(option.Command) == "new-page" && arg.starts_with("--new-page="))
            return &option;
    }
    return nullptr;
}

}  // namespace

TCommandLine TCommandLine::Parse(const std::vector<std::string>& arguments)
{
    TCommandLine result;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Help resets whatever was parsed before and returns at once, so later arguments are never
        // read and cannot be mistakes; a mistake earlier has already returned.
        if (arg == "-h" || arg == "--help") {
            result = TCommandLine();
            result.Action = TAction::Help;
            return result;
        }
        if (arg == "--version" || arg == "--autostart" || arg.starts_with("--autostart=")) {
            // A window command or --from-command already seen rules out a second action.
            if (result.Action == TAction::WindowCommand || result.ForCommand)
                return Mistake("only one action at a time: '" + arg + "' comes after another");
            // Any action other than StartWindow here is an earlier --version or --autostart, so
            // even "--version --version" is refused.
            if (result.Action != TAction::StartWindow)
                return Mistake("--version and --autostart do not go together");
            if (arg == "--version") {
                result.Action = TAction::Version;
                continue;
            }
            std::string value;
            if (arg == "--autostart") {
                // The value of "--autostart" is always the next argument.
                if (i + 1 == arguments.size())
                    return Mistake("option '--autostart' needs 'on' or 'off'");
                value = arguments[++i];
            } else {
                // "--autostart=" with nothing after it leaves an empty value, which the check
                // below refuses.
                value = arg.substr(std::string_view("--autostart=").size());
            }
            if (value != "on" && value != "off")
                return Mistake("option '--autostart' takes 'on' or 'off', not '" + value + "'");
            result.Action = TAction::Autostart;
            result.AutostartOn = value == "on";
            continue;
        }
        if (arg == "--from-command" || arg == "--from-command=hidden") {
            // Internal: the copy a window command starts (see RunWindowCommand).
            if (result.Action != TAction::StartWindow)
                return Mistake("'" + arg + "' goes with no other action");
            // Only allowed while nothing else was asked, and it rules out any window command after
            // it.
            result.ForCommand = true;
            result.StartHidden = arg == "--from-command=hidden";
            continue;
        }
        if (const TWindowCommandOption* option = WindowCommandOption(arg)) {
            // Allowed only as the single action: after --version, --autostart, another window
            // command or --from-command it is a mistake.
            if (result.Action != TAction::StartWindow || result.ForCommand)
                return Mistake("only one action at a time: '" + arg + "' comes after another");
            result.Action = TAction::WindowCommand;
            result.Command = option->Command;
            if (result.Command == "new-page") {
                if (arg == "--new-page") {
                    if (i + 1 == arguments.size())
                        return Mistake("option '--new-page' needs a text, or '-' to read it from standard input");
                    // The text is taken as it is, also when it begins with a dash.
                    result.Text = arguments[++i];
                } else {
                    result.Text = arg.substr(std::string_view("--new-page=").size());
                }
                // "-" as the text, joined or separate, means standard input: "--new-page -" leaves
                // Text empty and TextFromStdin set.
                result.TextFromStdin = result.Text == "-";
                if (result.TextFromStdin)
                    result.Text.clear();
            }
            continue;
        }
        // A word without a leading dash, and a lone "-", are never options.
        if (arg.size() < 2 || arg[0] != '-')
            return Mistake("unexpected argument '" + arg + "'");
        // Qt reads its options with one dash or two.
        const std::string_view qtName = std::string_view(arg).substr(arg.starts_with("--") ? 1 : 0);
        // "--style=fusion" becomes "-style=fusion", which starts with "-style=" and is stepped
        // over as one argument.
        if (Contains(kQtFlags, qtName) || StartsWithAny(kQtOptionsWithJoinedValue, qtName))
            continue;
        // The following argument is the option's value and is skipped with it: "-platform xcb"
        // consumes "xcb".
        if (Contains(kQtOptionsWithValue, qtName)) {
            if (i + 1 == arguments.size())
                return Mistake("option '" + arg + "' needs a value");
            ++i;
            continue;
        }
        return Mistake("unknown option '" + arg + "'");
    }
    // With no arguments the default result stands: StartWindow.
    return result;
}

TCommandLine TCommandLine::Parse(int argc, char** argv)
{
    std::vector<std::string> arguments;
    // argv[0], the program's name, is left out.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return Parse(arguments);
}

int RunWithoutWindow(const TCommandLine& commandLine, const SystemEnvironment& env,
                     std::ostream& out, std::ostream& err)
{
    switch (commandLine.Action) {
    // The window actions are not carried out here; they leave the switch and end with the message
    // below and status 1.
    case TAction::StartWindow:
    case TAction::WindowCommand:
        break;
    case TAction::Help:
        out << kUsage;
        return 0;
    case TAction::Version:
        out << "kavio " << kVersion << '\n';
        return 0;
    case TAction::UsageError:
        err << "kavio: " << commandLine.Error << "\nTry 'kavio --help'.\n";
        return kExitUsage;
    // The log-on entry is built from the environment; failures to change it come as EKavioError
    // and give status 1.
    case TAction::Autostart:
        try {
            const TAutostartEntry entry(env);
            if (commandLine.AutostartOn) {
                entry.Enable();
                // The entry's path is held in code-page bytes and turned into UTF-8 for the
                // terminal.
                out << "Kavio starts when you log on: " << cp932::ToUtf8(entry.Path()) << '\n';
            } else {
                entry.Disable();
                out << "Kavio no longer starts when you log on.\n";
            }
            return 0;
        } catch (const EKavioError& e) {
            err << "kavio: " << e.what() << '\n';
            return 1;
        }
    }
    err << "kavio: nothing to do without a window\n";
    return 1;
}

}  // namespace kavio::qt
