/*
 * Turns the settings file into a TAppSettings record and back, with three writers for three
 * moments: SaveAppSettings writes the whole record, SavePreferenceKeys writes only what the
 * preferences dialog edits, and SaveWindowState writes only what shut-down records.
 * LoadAppSettings starts from the screen's defaults and lets each key in the file replace its
 * field, refusing or clamping values out of range. Each writer assigns ini.Section before a group,
 * because most of its writes name only the key. The caller opens the file and calls UpdateFile.
 */
#include "config/app_settings.h"

#include "base/codepage.h"
#include "base/split_token.h"

#include <algorithm>

namespace kavio {

using namespace settings;

namespace {

// A stored menu index that names no item (an edited file) keeps the default.
template <typename E>
E ReadMenuIndex(const TMemIniFileEx& ini, std::string_view section, std::string_view name, E def,
                int count)
{
    // A stored value out of range gives the default: with count 4 (shade modes), a stored 7 or -1
    // gives def, and a stored 3 gives item 3. A missing key reads as def, which passes the check.
    const int32_t value = ini.ReadInteger(section, name, static_cast<int32_t>(def));
    return value >= 0 && value < count ? static_cast<E>(value) : def;
}

template <typename E>
void WriteMenuIndex(TMemIniFileEx& ini, std::string_view name, E value)
{
    // The enum's underlying value is the stored index, written into whatever section the caller
    // last assigned to ini.Section.
    ini.WriteInteger(name, static_cast<int32_t>(value));
}

// The opacities are bytes, but a value below the least opacity would leave a window that
// cannot be seen, and keeping only the low byte would turn 256 into 0: clamp instead.
uint8_t ReadAlpha(const TMemIniFileEx& ini, std::string_view section, std::string_view name)
{
    const int32_t value = ini.ReadInteger(section, name, 255);
    // A missing key gives 255; a stored 10 becomes 30, and 300 becomes 255.
    return static_cast<uint8_t>(std::clamp<int32_t>(value, kMinAlphaValue, 255));
}

// These are the item counts of TShadeMode, TToolBarPos and TNewPageTitlePolicy; an item added to
// one of those enums needs its count raised here, or its stored index is refused on reading.
constexpr int kShadeModes = 4;
constexpr int kToolBarPositions = 5;
constexpr int kTitlePolicies = 2;

}  // namespace

TAppSettings::TAppSettings() : DefaultTitle("名称未設定"_sj) {}

TAppSettings DefaultAppSettings(const TScreenDefaults& screen)
{
    TAppSettings s;
    s.FormSize = screen.FormBounds;
    s.MaximumFormSize = screen.WorkArea;
    return s;
}

TAppSettings LoadAppSettings(const TMemIniFileEx& ini, const TScreenDefaults& screen)
{
    std::string_view sec;
    TAppSettings s = DefaultAppSettings(screen);
    // d holds the defaults each read falls back to, so a missing FormSize or MaximumFormSize falls
    // back to this screen's values.
    const TAppSettings d = s;

    sec = kWindow;
    s.TopMost = ini.ReadBool(sec, kTopMost, d.TopMost);
    s.Shade = ReadMenuIndex(ini, sec, kShade, d.Shade, kShadeModes);
    s.ToolBarPos = ReadMenuIndex(ini, sec, kToolBarPos, d.ToolBarPos, kToolBarPositions);
    s.SaveFormSize = ini.ReadBool(sec, kSaveFormSize, d.SaveFormSize);
    // Without the switch, FormSize keeps the screen's bounds, whatever the file holds.
    if (s.SaveFormSize)
        s.FormSize = ini.ReadRect(sec, kFormSize, d.FormSize);
    s.SaveShadeState = ini.ReadBool(sec, kSaveShadeState, d.SaveShadeState);
    if (s.SaveShadeState)
        s.FormShade = ini.ReadBool(sec, kFormShade, d.FormShade);
    // This value is not checked here: a stored 5 stays 5, and ClipListHeight raises it to the
    // minimum where it is used.
    s.ClipListSize = ini.ReadInteger(sec, kClipListSize, d.ClipListSize);
    s.ShowTaskBar = ini.ReadBool(sec, kShowTaskBar, d.ShowTaskBar);
    s.ShowTaskTray = ini.ReadBool(sec, kShowTaskTray, d.ShowTaskTray);
    s.StartOnMinimize = ini.ReadBool(sec, kStartOnMinimize, d.StartOnMinimize);
    s.HintShortCuts = ini.ReadBool(sec, kHintShortCuts, d.HintShortCuts);
    s.MaximumFormSize = ini.ReadRect(sec, kMaximumFormSize, d.MaximumFormSize);
    s.AlphaValue = ReadAlpha(ini, sec, kAlphaValue);
    s.AlphaValueSubForm = ReadAlpha(ini, sec, kAlphaValueSubForm);
    s.Scheme = ini.ReadString(sec, kScheme, d.Scheme);
    s.AppCloseQuery = ini.ReadBool(sec, kAppCloseQuery, d.AppCloseQuery);
    s.ScreenSnap = ini.ReadBool(sec, kScreenSnap, d.ScreenSnap);
    s.ExitEsc = ini.ReadBool(sec, kExitEsc, d.ExitEsc);

    sec = kSplitter;
    // A stored 25 becomes 10, and a stored -1 becomes 0.
    s.SplitterSize = std::clamp(ini.ReadInteger(sec, kSize, d.SplitterSize), 0, kMaxSplitterSize);
    s.SplitterDesign = ini.ReadBool(sec, kDesign, d.SplitterDesign);

    sec = kBook;
    s.SaveBookIndex = ini.ReadBool(sec, kSaveBookIndex, d.SaveBookIndex);
    if (s.SaveBookIndex)
        s.BookIndex = std::max(0, ini.ReadInteger(sec, kBookIndex, d.BookIndex));

    sec = kPage;
    // ListState is a TToolBarPos, so it is checked against the tool-bar item count.
    s.ListState = ReadMenuIndex(ini, sec, kListState, d.ListState, kToolBarPositions);
    s.NewPageTitlePolicy =
        ReadMenuIndex(ini, sec, kNewPageTitlePolicy, d.NewPageTitlePolicy, kTitlePolicies);
    s.DefaultTitle = ini.ReadString(sec, kDefaultTitle, d.DefaultTitle);
    // Quoted, so that blanks around the joint (" / ") survive the reading rules.
    s.BookTitleJointer = ini.ReadQuotedString(sec, kBookTitleJointer, d.BookTitleJointer);

    sec = kKavioAPI;
    s.AcceptAPI = ini.ReadBool(sec, kAcceptAPI, d.AcceptAPI);
    // A port is taken as written; one that is no TCP port (or no number) becomes 0, which the
    // server refuses and reports, rather than a default where a tool's "$PORT" could reach
    // another user's program.
    const int32_t port = ini.ReadInteger(sec, kPortNumber, 0);
    // With no key the result is 8200, "80" gives 80, and 70000 gives 0. An unreadable value reads
    // as the 0 passed above, which lies outside 1..65535 and so also gives 0.
    s.PortNumber = !ini.ValueExists(sec, kPortNumber)                   ? d.PortNumber
                   : port >= kMinPortNumber && port <= kMaxPortNumber ? port
                                                                        : kInvalidPortNumber;
    s.AcceptOther = ini.ReadBool(sec, kAcceptOther, d.AcceptOther);
    s.LeaveIPAddress = ini.ReadString(sec, kLeaveIPAddress, d.LeaveIPAddress);

    sec = kSounds;
    s.EnabledSound = ini.ReadBool(sec, kEnabledSound, d.EnabledSound);
    return s;
}

void SaveAppSettings(TMemIniFileEx& ini, const TAppSettings& s)
{
    // From here on, each write goes to the section last assigned; moving a line across an
    // assignment moves its key to another section.
    ini.Section = kWindow;
    ini.WriteBool(kTopMost, s.TopMost);
    WriteMenuIndex(ini, kShade, s.Shade);
    WriteMenuIndex(ini, kToolBarPos, s.ToolBarPos);
    ini.WriteBool(kSaveFormSize, s.SaveFormSize);
    if (s.SaveFormSize)
        ini.WriteRect(kFormSize, s.FormSize);
    ini.WriteBool(kSaveShadeState, s.SaveShadeState);
    if (s.SaveShadeState)
        ini.WriteBool(kFormShade, s.FormShade);
    ini.WriteInteger(kClipListSize, s.ClipListSize);
    ini.WriteBool(kShowTaskBar, s.ShowTaskBar);
    ini.WriteBool(kShowTaskTray, s.ShowTaskTray);
    ini.WriteBool(kStartOnMinimize, s.StartOnMinimize);
    ini.WriteBool(kHintShortCuts, s.HintShortCuts);
    ini.WriteRect(kMaximumFormSize, s.MaximumFormSize);
    ini.WriteInteger(kAlphaValue, s.AlphaValue);
    ini.WriteInteger(kAlphaValueSubForm, s.AlphaValueSubForm);
    ini.WriteString(kScheme, s.Scheme);
    ini.WriteBool(kAppCloseQuery, s.AppCloseQuery);
    ini.WriteBool(kScreenSnap, s.ScreenSnap);
    ini.WriteBool(kExitEsc, s.ExitEsc);

    ini.Section = kSplitter;
    ini.WriteInteger(kSize, s.SplitterSize);
    ini.WriteBool(kDesign, s.SplitterDesign);

    ini.Section = kBook;
    ini.WriteBool(kSaveBookIndex, s.SaveBookIndex);
    if (s.SaveBookIndex)
        ini.WriteInteger(kBookIndex, s.BookIndex);

    ini.Section = kPage;
    WriteMenuIndex(ini, kListState, s.ListState);
    WriteMenuIndex(ini, kNewPageTitlePolicy, s.NewPageTitlePolicy);
    ini.WriteString(kDefaultTitle, s.DefaultTitle);
    // This writer names its section itself, so the key lands in [Page] whatever ini.Section holds.
    ini.WriteQuotedString(kPage, kBookTitleJointer, s.BookTitleJointer);

    ini.Section = kKavioAPI;
    ini.WriteBool(kAcceptAPI, s.AcceptAPI);
    // A refused port is written back as 0, so the next load refuses it again rather than taking
    // 8200.
    ini.WriteInteger(kPortNumber, s.PortNumber);
    ini.WriteBool(kAcceptOther, s.AcceptOther);
    ini.WriteString(kLeaveIPAddress, s.LeaveIPAddress);

    ini.Section = kSounds;
    ini.WriteBool(kEnabledSound, s.EnabledSound);
}

void SavePreferenceKeys(TMemIniFileEx& ini, const TAppSettings& s)
{
    // TopMost, Shade, ToolBarPos, FormSize, FormShade, ClipListSize, BookIndex, ListState and
    // EnabledSound are not written here; they are SaveWindowState's keys.
    ini.Section = kWindow;
    ini.WriteBool(kHintShortCuts, s.HintShortCuts);
    ini.WriteRect(kMaximumFormSize, s.MaximumFormSize);
    ini.WriteInteger(kAlphaValue, s.AlphaValue);
    ini.WriteInteger(kAlphaValueSubForm, s.AlphaValueSubForm);
    ini.WriteBool(kShowTaskBar, s.ShowTaskBar);
    ini.WriteBool(kShowTaskTray, s.ShowTaskTray);
    ini.WriteString(kScheme, s.Scheme);
    ini.WriteBool(kSaveFormSize, s.SaveFormSize);
    ini.WriteBool(kSaveShadeState, s.SaveShadeState);
    ini.WriteBool(kStartOnMinimize, s.StartOnMinimize);
    ini.WriteBool(kAppCloseQuery, s.AppCloseQuery);
    ini.WriteBool(kScreenSnap, s.ScreenSnap);
    ini.WriteBool(kExitEsc, s.ExitEsc);

    ini.Section = kSplitter;
    ini.WriteInteger(kSize, s.SplitterSize);
    ini.WriteBool(kDesign, s.SplitterDesign);

    ini.Section = kBook;
    ini.WriteBool(kSaveBookIndex, s.SaveBookIndex);

    ini.Section = kPage;
    WriteMenuIndex(ini, kNewPageTitlePolicy, s.NewPageTitlePolicy);
    ini.WriteString(kDefaultTitle, s.DefaultTitle);
    ini.WriteQuotedString(kPage, kBookTitleJointer, s.BookTitleJointer);

    ini.Section = kKavioAPI;
    ini.WriteBool(kAcceptAPI, s.AcceptAPI);
    ini.WriteInteger(kPortNumber, s.PortNumber);
    ini.WriteBool(kAcceptOther, s.AcceptOther);
    ini.WriteString(kLeaveIPAddress, s.LeaveIPAddress);
}

void SaveWindowState(TMemIniFileEx& ini, const TAppSettings& s)
{
    // This record is default-constructed: only its three switch defaults are used, so no screen is
    // needed.
    const TAppSettings d;
    ini.Section = kWindow;
    ini.WriteBool(kTopMost, s.TopMost);
    WriteMenuIndex(ini, kShade, s.Shade);
    WriteMenuIndex(ini, kToolBarPos, s.ToolBarPos);
    ini.WriteInteger(kClipListSize, s.ClipListSize);
    // The switch is read from [Window] in the file, not from s. A missing key reads as its default
    // true, so FormSize is written; a saved false leaves the file's FormSize untouched.
    if (ini.ReadBool(kSaveFormSize, d.SaveFormSize))
        ini.WriteRect(kFormSize, s.FormSize);
    if (ini.ReadBool(kSaveShadeState, d.SaveShadeState))
        ini.WriteBool(kFormShade, s.FormShade);

    ini.Section = kBook;
    // The switch is read from [Book], which was just assigned; a missing key reads as false, and
    // BookIndex is then not written.
    if (ini.ReadBool(kSaveBookIndex, d.SaveBookIndex))
        ini.WriteInteger(kBookIndex, s.BookIndex);

    ini.Section = kPage;
    WriteMenuIndex(ini, kListState, s.ListState);

    ini.Section = kSounds;
    ini.WriteBool(kEnabledSound, s.EnabledSound);

    ini.Section = kPage;
    // The jointer goes to [Page], as in the other two writers; this call names its section itself.
    ini.WriteQuotedString(kPage, kBookTitleJointer, s.BookTitleJointer);
}

int StartBookIndex(const TAppSettings& s, int bookCount)
{
    if (bookCount <= 0)
        return -1;
    // For 3 books, a remembered 7 gives 2 and a remembered 1 gives 1; with SaveBookIndex off, the
    // result is 0.
    return s.SaveBookIndex ? std::clamp(s.BookIndex, 0, bookCount - 1) : 0;
}

int ClipListHeight(const TAppSettings& s)
{
    // A stored 5 gives 20; 81 stays 81.
    return std::max(s.ClipListSize, kMinClipListSize);
}

std::vector<std::string> ReadToolLines(const TMemIniFileEx& ini)
{
    std::vector<std::string> lines;
    ini.ReadStrings(kTools, lines);
    return lines;
}

void WriteToolLines(TMemIniFileEx& ini, const std::vector<std::string>& lines)
{
    // The edits are made on a copy, so the caller's lines stay as given.
    std::vector<std::string> written = lines;
    for (std::string& line : written) {
        // A TAB is never the second byte of a character, so a lead byte before it stands alone.
        const size_t tab = line.find('\t');
        // Only the first TAB is checked. When the plain search and FindSingleByte disagree on
        // where it is, the byte before it is a lead byte that would pair with the TAB, so that
        // byte is dropped: the bytes "X L TAB prog" become "X TAB prog".
        if (tab != std::string::npos && FindSingleByte(line, '\t') != tab)
            line.erase(tab - 1, 1);
    }
    ini.WriteStrings(kTools, written, false);
}

}  // namespace kavio
