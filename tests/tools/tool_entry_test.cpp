#include "tools/tool_entry.h"

#include "tools/tool_expansion.h"

#include <gtest/gtest.h>

using namespace kavio;

namespace {

struct LineCase {
    const char* line;
    TToolEntry entry;
};

// "ポ" is 83 7C: its second byte is "|".
const LineCase kLines[] = {
    {"Edit\t/usr/bin/vi|$PAGE #WAIT", {"Edit", "/usr/bin/vi", "$PAGE #WAIT"}},
    {"Caption only", {"Caption only", "", ""}},
    {"Both\tprog arg", {"Both", "prog arg", "prog arg"}},
    {"-\t|", {"-", "", ""}},
    {"Pipes\ta|b|c", {"Pipes", "a", "b|c"}},
    {"Tabs\tx\ty|z", {"Tabs", "x\ty", "z"}},
    {"\x83\x7C\t\x83\x7C|\x83\x7C", {"\x83\x7C", "\x83\x7C", "\x83\x7C"}},
    {"\x83\x7C only", {"\x83\x7C only", "", ""}},
};

// Catches splitting at the wrong delimiter, at a second byte, or losing the no-"|" rule.
TEST(ToolEntryTest, ParsesLinesAndRoundTrips)
{
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        const TToolEntry entry = TToolEntry::FromLine(c.line);
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(TToolEntry::FromLine(entry.ToLine()), entry);
        EXPECT_EQ(TToolEntry::FromHint(entry.Hint(), entry.Title), entry);
    }
}

// Catches a written line that reads back as another entry: a title or program ending in a lone
// lead byte took the TAB or "|" after it for its second byte, so the title swallowed the whole
// line, or the program swallowed the arguments. Whole characters ending in 5C or 7C ("ソ" 83 5C,
// "ポ" 83 7C) stay.
TEST(ToolEntryTest, WrittenLinesReadBackAsTheSameFields)
{
    struct Case {
        TToolEntry entry;
        std::string line;
        TToolEntry read;
    };
    const Case cases[] = {
        {{"Edit\x81", "vi", "$PAGE"}, "Edit\tvi|$PAGE", {"Edit", "vi", "$PAGE"}},
        {TToolEntry::FromLine("Caption \x81"), "Caption \t|", {"Caption ", "", ""}},
        {TToolEntry::FromLine("T\tvi\x81"), "T\tvi|vi\x81", {"T", "vi", "vi\x81"}},
        {{"\x83\x5C", "\x83\x7C", "\x81"}, "\x83\x5C\t\x83\x7C|\x81", {"\x83\x5C", "\x83\x7C", "\x81"}},
        {{"\x83\x5C\x81", "p", ""}, "\x83\x5C\tp|", {"\x83\x5C", "p", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(c.entry.ToLine(), c.line);
        EXPECT_EQ(TToolEntry::FromLine(c.entry.ToLine()), c.read);
        EXPECT_EQ(TToolEntry::FromHint(c.entry.Hint(), c.read.Title), c.read);
    }
}

TEST(ToolEntryTest, WritesThePipeAlwaysAndKnowsSeparators)
{
    EXPECT_EQ((TToolEntry{"T", "", ""}.ToLine()), "T\t|");
    EXPECT_EQ((TToolEntry{"T", "p", "a b"}.ToLine()), "T\tp|a b");
    EXPECT_TRUE(TToolEntry::FromLine("-\tx|y").IsSeparator());
    EXPECT_TRUE(TToolEntry::FromLine("-").IsSeparator());
    EXPECT_FALSE(TToolEntry::FromLine("--\tx|y").IsSeparator());
}

// An empty argument text must not leave a trailing blank that becomes an empty argument.
TEST(ToolEntryTest, CommandLineAddsArgumentsOnlyWhenThereAreAny)
{
    EXPECT_EQ(ToolCommandLine("prog", ""), "prog");
    EXPECT_EQ(ToolCommandLine("prog", "a  b"), "prog a  b");
    EXPECT_EQ(ToolCommandLine("", ""), "");
}

using D = TToolDirective;

struct ModeCase {
    std::initializer_list<D> directives;
    TToolRunMode mode;
    bool reloadPage;
    bool reloadBook;
};

// #REDIR, #LOADP and #LOADB without #WAIT must change nothing.
TEST(ToolEntryTest, DirectivesDecideHowALaunchRuns)
{
    const ModeCase cases[] = {
        {{}, TToolRunMode::Detached, false, false},
        {{D::tdRedir, D::tdLoadPage, D::tdLoadBook}, TToolRunMode::Detached, false, false},
        {{D::tdWait}, TToolRunMode::Wait, false, false},
        {{D::tdWait, D::tdLoadPage}, TToolRunMode::Wait, true, false},
        {{D::tdWait, D::tdLoadBook}, TToolRunMode::Wait, false, true},
        {{D::tdWait, D::tdRedir, D::tdLoadPage, D::tdLoadBook}, TToolRunMode::Capture, true, true},
    };
    for (const ModeCase& c : cases) {
        TToolLaunch launch{"p", "", {}};
        for (D d : c.directives)
            launch.Directives.Add(d);
        SCOPED_TRACE(testing::Message() << "directives " << c.directives.size());
        EXPECT_EQ(launch.Mode(), c.mode);
        EXPECT_EQ(launch.ReloadPage(), c.reloadPage);
        EXPECT_EQ(launch.ReloadBook(), c.reloadBook);
    }
}

}  // namespace
