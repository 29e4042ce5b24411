#include "config/personal_folder.h"

#include "base/codepage.h"
#include "config/build_info.h"
#include "config/environment.h"
#include "config/file_naming.h"
#include "config/ini_file.h"
#include "config/path_macros.h"
#include "config/paths.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace kavio;
using kavio::test::Exists;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

std::set<std::string> Tree(const std::string& root)
{
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        paths.insert(entry.path().string());
    return paths;
}

// A program folder "app/" with the executable and a home folder with "Documents" and ".config".
class PersonalFolder : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedMacros = GetPathMacroFolders();
        home = m_dir.path() + "home";
        app = m_dir.path() + "app/";
        std::filesystem::create_directories(home + "/Documents");
        std::filesystem::create_directories(home + "/.config");
        std::filesystem::create_directories(app);
        env.executablePath = app + "kavio";
        env.variables = {{"HOME", home}};
    }
    void TearDown() override { SetPathMacroFolders(m_savedMacros); }

    TempDir m_dir;
    std::string home;
    std::string app;
    SystemEnvironment env;
    TPaths paths;

private:
    PathMacroFolders m_savedMacros;
};

}  // namespace

TEST_F(PersonalFolder, DefaultFolderUnderTheDocumentsFolder)
{
    const std::string location = "[PersonalDirectory]\r\nalice=/elsewhere\r\n";
    WriteRaw(app + "Kavio.ini", location);
    env.logonName = "";  // read under "DefaultUser", which has no entry
    paths = RunStartupSteps(env);

    EXPECT_EQ(paths.AppDir, app);
    EXPECT_EQ(paths.ProgramDataDir, app);
    EXPECT_EQ(paths.SchemeDir, app + "scheme/");
    EXPECT_EQ(paths.ShippedSchemeDir, "");
    EXPECT_EQ(paths.PersonalDir, home + "/Documents/Kavio/");
    EXPECT_EQ(paths.SettingsFile, home + "/Documents/Kavio/Kavio.ini");
    EXPECT_EQ(paths.PersonalDirectoryKey, "DefaultUser");
    EXPECT_EQ(paths.HelpFile, app + "kavio.hlp");
    EXPECT_EQ(DefaultIniFile, app + "Kavio.ini");
    EXPECT_TRUE(std::filesystem::is_directory(paths.SchemeDir));
    EXPECT_TRUE(std::filesystem::is_directory(paths.PersonalDir));
    EXPECT_EQ(ReadRaw(app + "Kavio.ini"), location);  // the location file is only read
    EXPECT_GE(NameCounter, 1u);
    EXPECT_LE(NameCounter, 0xFFFFEu);
}

// Catches a wrong key, a macro left unexpanded, a missing trailing "/" and an empty entry that
// would make the root the personal folder.
TEST_F(PersonalFolder, LocationEntries)
{
    struct Case {
        std::string logon;
        std::string location;
        std::string personal;  // under the temporary folder
    };
    const Case cases[] = {
        {"bob", "[PersonalDirectory]\r\nBOB=%APPDATA%/Notes\r\n", "home/.config/Notes/"},
        {"", "[PersonalDirectory]\r\nDefaultUser=%PROFILE%/Memo/\r\n", "home/Memo/"},
        {"carol", "[PersonalDirectory]\r\ncarol=" + m_dir.path() + "plain\r\n", "plain/"},
        {"dave", "[PersonalDirectory]\r\ndave=\r\n", "home/Documents/Kavio/"},
        {"erin", "[PersonalDirectory]\r\n" "\x83\x5C" "=x\r\n", "home/Documents/Kavio/"},
    };
    for (const Case& c : cases) {
        WriteRaw(app + "Kavio.ini", c.location);
        env.logonName = c.logon;
        paths = RunStartupSteps(env);
        EXPECT_EQ(paths.PersonalDir, m_dir.path() + c.personal) << c.location;
        EXPECT_EQ(paths.SettingsFile, paths.PersonalDir + "Kavio.ini");
        EXPECT_TRUE(std::filesystem::is_directory(paths.PersonalDir)) << c.location;
    }
}

TEST_F(PersonalFolder, ProgramFolderThatCannotBeWrittenMovesDataToXdgDataHome)
{
    // A program folder that does not exist stands in for a read-only one (root may write anywhere).
    env.executablePath = m_dir.path() + "usr/bin/kavio";
    const std::string data = m_dir.path() + "data/deep";
    env.variables["XDG_DATA_HOME"] = data;
    paths = RunStartupSteps(env);
    EXPECT_EQ(paths.AppDir, m_dir.path() + "usr/bin/");
    EXPECT_EQ(paths.ProgramDataDir, data + "/kavio/");
    EXPECT_EQ(paths.SchemeDir, data + "/kavio/scheme/");
    EXPECT_EQ(DefaultIniFile, data + "/kavio/Kavio.ini");
    EXPECT_TRUE(std::filesystem::is_directory(paths.SchemeDir));
    EXPECT_FALSE(Exists(m_dir.path() + "usr"));

    // The location file is read from there.
    std::filesystem::create_directories(home + "/Other");
    WriteRaw(data + "/kavio/Kavio.ini", "[PersonalDirectory]\r\nDefaultUser=%PROFILE%/Other/Notes\r\n");
    paths = RunStartupSteps(env);
    EXPECT_EQ(paths.PersonalDir, home + "/Other/Notes/");
}

TEST_F(PersonalFolder, ReadOnlyProgramFolderMovesDataToTheDefaultDataHome)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    std::filesystem::permissions(app, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    paths = RunStartupSteps(env);
    std::filesystem::permissions(app, std::filesystem::perms::owner_all);
    EXPECT_EQ(paths.ProgramDataDir, home + "/.local/share/kavio/");
    EXPECT_FALSE(Exists(app + "scheme"));
}

// Catches a start-up that creates the scheme folder (or anything else) before finding out that
// the personal folder cannot be made.
TEST_F(PersonalFolder, MissingParentOfThePersonalFolderStopsWithNothingWritten)
{
    WriteRaw(app + "Kavio.ini", "[PersonalDirectory]\r\nDefaultUser=%PERSONAL%/no/such/Kavio\r\n");
    const auto before = Tree(m_dir.path());
    try {
        paths = RunStartupSteps(env);
        FAIL() << "no error";
    } catch (const EStartupError& e) {
        EXPECT_STREQ(e.what(), "個人用ディレクトリが作成できません！");
    }
    EXPECT_EQ(Tree(m_dir.path()), before);
    EXPECT_EQ(paths, TPaths());
}

TEST_F(PersonalFolder, SchemeFolderThatCannotBeMadeStops)
{
    WriteRaw(app + "scheme", "a file in the way");
    EXPECT_THROW(RunStartupSteps(env), EStartupError);
    try {
        paths = RunStartupSteps(env);
    } catch (const EStartupError& e) {
        EXPECT_STREQ(e.what(), "スキームディレクトリが作成できません！");
    }
}

namespace {

// A program installed under a prefix of its own: bin/kavio and the shipped schemes in the data
// folder the build names (share/kavio/scheme/). The prefix can be written, as a prefix in the
// home folder or one that root runs from can.
class InstalledProgram : public PersonalFolder {
protected:
    void SetUp() override
    {
        PersonalFolder::SetUp();
        prefix = m_dir.path() + "prefix/";
        std::filesystem::create_directories(prefix + "bin");
        shipped = prefix + "bin/" + std::string(kInstalledDataDir) + "/scheme/";
        std::filesystem::create_directories(shipped);
        shipped = std::filesystem::path(shipped).lexically_normal().string();
        WriteRaw(shipped + "gray.ini", "[Data]\r\nName=\x83\x4F\x83\x8C\x81\x5B\r\n");
        WriteRaw(shipped + "blue.ini", "[Data]\r\nName=Blue\r\n");
        env.executablePath = prefix + "bin/kavio";
        dataHome = home + "/.local/share/kavio/";
    }
    std::string prefix;
    std::string shipped;
    std::string dataHome;
};

}  // namespace

// Catches an installed program that writes into its prefix because it may, shipped schemes that
// do not reach the user's folder or arrive changed, and a shipped folder named with "..".
TEST_F(InstalledProgram, KeepsItsDataInTheDataHomeAndCopiesTheSchemesOnce)
{
    const auto prefixBefore = Tree(prefix);
    paths = RunStartupSteps(env);
    EXPECT_EQ(paths.AppDir, prefix + "bin/");
    EXPECT_EQ(paths.ProgramDataDir, dataHome);
    EXPECT_EQ(paths.SchemeDir, dataHome + "scheme/");
    EXPECT_EQ(paths.ShippedSchemeDir, shipped);
    EXPECT_EQ(DefaultIniFile, dataHome + "Kavio.ini");
    EXPECT_EQ(paths.PersonalDir, home + "/Documents/Kavio/");
    EXPECT_EQ(Tree(prefix), prefixBefore);
    for (const char* name : {"gray.ini", "blue.ini"})
        EXPECT_EQ(ReadRaw(paths.SchemeDir + name), ReadRaw(shipped + name)) << name;

    // The user's changes and removals stand at every later start.
    WriteRaw(paths.SchemeDir + "gray.ini", "[Data]\r\nName=Mine\r\n");
    std::filesystem::remove(paths.SchemeDir + "blue.ini");
    paths = RunStartupSteps(env);
    EXPECT_EQ(ReadRaw(paths.SchemeDir + "gray.ini"), "[Data]\r\nName=Mine\r\n");
    EXPECT_FALSE(Exists(paths.SchemeDir + "blue.ini"));
}

// Catches a half-copied scheme folder that later starts would take for a finished one.
TEST_F(InstalledProgram, AFailedCopyStopsAndTheNextStartCopiesAgain)
{
    std::filesystem::create_symlink("/dev/null", shipped + "broken.ini");
    try {
        paths = RunStartupSteps(env);
        FAIL() << "no error";
    } catch (const EStartupError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("スキームファイルが作成できません！\n", 0), 0u) << e.what();
    }
    EXPECT_FALSE(Exists(dataHome + "scheme"));
    EXPECT_FALSE(Exists(home + "/Documents/Kavio"));

    std::filesystem::remove(shipped + "broken.ini");
    paths = RunStartupSteps(env);
    EXPECT_EQ(ReadRaw(paths.SchemeDir + "blue.ini"), ReadRaw(shipped + "blue.ini"));
}

namespace {

class RandomFileName : public testing::Test {
protected:
    void TearDown() override { SetNameRandomSource({}); }
    TempDir dir;
};

}  // namespace

TEST_F(RandomFileName, ConsecutiveNamesFromTheCounter)
{
    SetNameRandomSource([] { return 0x777u; });
    NameCounter = 0x3A;
    EXPECT_EQ(MakeRandomFileName(dir.path(), "mem", ".memo"), dir.path() + "mem   3A.memo");
    EXPECT_EQ(NameCounter, 0x3Bu);
    EXPECT_EQ(MakeRandomFileName(dir.path(), "mem", ".book"), dir.path() + "mem   3B.book");
    NameCounter = 0x100000;
    EXPECT_EQ(MakeRandomFileName(dir.path(), "mem", ".memo"), dir.path() + "mem100000.memo");
}

TEST_F(RandomFileName, TakenNameDrawsANewRandomNumber)
{
    SetNameRandomSource([] { return 0xABCDEu; });
    NameCounter = 0x3A;
    WriteRaw(dir.path() + "mem   3A.memo", "");
    EXPECT_EQ(MakeRandomFileName(dir.path(), "mem", ".memo"), dir.path() + "memABCDE.memo");
    EXPECT_EQ(NameCounter, 0xABCDFu);
}

TEST_F(RandomFileName, AllAttemptsTakenIsAnError)
{
    // Every fresh start draws 500, so the 256 attempts only ever try 500..504.
    SetNameRandomSource([] { return 0x500u; });
    NameCounter = 0x500;
    for (const char* name : {"mem  500.memo", "mem  501.memo", "mem  502.memo", "mem  503.memo", "mem  504.memo"})
        WriteRaw(dir.path() + name, "");
    try {
        MakeRandomFileName(dir.path(), "mem", ".memo");
        FAIL() << "no error";
    } catch (const EKavioError& e) {
        EXPECT_STREQ(e.what(), "ランダムファイル名を生成できませんでした。");
    }
}
