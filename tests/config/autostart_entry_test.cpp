// The log-on entry: where it goes, what it runs, and when the desktop would start it.

#include "config/autostart_entry.h"

#include "base/error.h"
#include "config/environment.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kavio;
using kavio::test::Exists;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

// Catches a path that the Exec key would split, expand or unescape into another program.
TEST(DesktopExecArgument, QuotesAndEscapes)
{
    struct Case {
        std::string path;
        std::string value;  // as it stands in the file
    };
    const Case cases[] = {
        {"/usr/bin/kavio", "/usr/bin/kavio"},
        {"/opt/100%/kavio", "/opt/100%%/kavio"},
        {"/home/a b/kavio", "\"/home/a b/kavio\""},
        {"/x/$HOME/`id`/kavio", "\"/x/\\\\$HOME/\\\\`id\\\\`/kavio\""},
        {"/x/\"q\"/kavio", "\"/x/\\\\\"q\\\\\"/kavio\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/a;b", "\"/x/a;b\""},
        {"/x/tab\there", "\"/x/tab\\there\""},
        {"/x/ノート/kavio", "/x/ノート/kavio"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.path), c.value) << c.path;
}

namespace {

class AutostartEntry : public testing::Test {
protected:
    void SetUp() override
    {
        env.executablePath = "/opt/Kavio 1/kavio";
        env.variables = {{"HOME", dir.path() + "home"}};
    }
    TempDir dir;
    SystemEnvironment env;
};

}  // namespace

// Catches an entry outside the autostart folder, missing folders that are not made, and an
// entry that would not run this program.
TEST_F(AutostartEntry, OnWritesTheEntryAndOffRemovesIt)
{
    const TAutostartEntry entry(env);
    const std::string path = dir.path() + "home/.config/autostart/kavio.desktop";
    EXPECT_EQ(entry.Path(), path);
    EXPECT_FALSE(entry.Enabled());

    entry.Enable();
    EXPECT_TRUE(entry.Enabled());
    const std::string text = ReadRaw(path);
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/Kavio 1/kavio\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=kavio\n"), std::string::npos);

    entry.Enable();  // again: the same entry, no error
    EXPECT_EQ(ReadRaw(path), text);
    entry.Disable();
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(entry.Enabled());
    entry.Disable();  // nothing to remove is no error
}

TEST_F(AutostartEntry, XdgConfigHomeDecides)
{
    env.variables["XDG_CONFIG_HOME"] = dir.path() + "config/deep";
    const TAutostartEntry entry(env);
    entry.Enable();
    EXPECT_TRUE(Exists(dir.path() + "config/deep/autostart/kavio.desktop"));
    EXPECT_FALSE(Exists(dir.path() + "home"));
}

// Catches a check box that shows "on" for an entry the desktop's own settings switched off.
TEST_F(AutostartEntry, EntriesTheDesktopSwitchedOffAreOff)
{
    const TAutostartEntry entry(env);
    struct Case {
        std::string text;
        bool enabled;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=kavio\n", true},
        {"[Desktop Entry]\nExec=kavio\nHidden=true\n", false},
        {"[Desktop Entry]\r\nExec=kavio\r\nHidden = true\r\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=kavio\n[Desktop Action x]\nHidden=true\n", true},
    };
    std::filesystem::create_directories(dir.path() + "home/.config/autostart");
    for (const Case& c : cases) {
        WriteRaw(entry.Path(), c.text);
        EXPECT_EQ(entry.Enabled(), c.enabled) << c.text;
    }
    entry.Enable();  // switching on replaces the switched-off entry
    EXPECT_TRUE(entry.Enabled());
}

TEST_F(AutostartEntry, NoHomeIsAnError)
{
    env.variables.clear();
    EXPECT_THROW(TAutostartEntry{env}, EKavioError);
}

// Catches a failed write reported as success, and one that leaves the old entry damaged.
TEST_F(AutostartEntry, FailuresThrowAndKeepTheOldEntry)
{
    const TAutostartEntry entry(env);
    std::filesystem::create_directories(dir.path() + "home/.config/autostart");
    WriteRaw(entry.Path(), "[Desktop Entry]\nExec=old\n");
    std::filesystem::permissions(entry.Path(), std::filesystem::perms::owner_read);
    EXPECT_THROW(entry.Enable(), EKavioError);
    EXPECT_EQ(ReadRaw(entry.Path()), "[Desktop Entry]\nExec=old\n");
}
