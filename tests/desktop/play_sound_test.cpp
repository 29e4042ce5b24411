/*
 * Tests the sound-event table behind the main window: a recording output logs each file and flag
 * set that TPlaySound sends it, without sounding anything, so each test can check what would have
 * been played. The fixture fills the main window's events, writes a small wave file into a
 * temporary directory, gives it to two events and turns sounds on. The tests cover event order and
 * lookup, the mapping from event ids to files, SkipNext, the silent cases, test-sound flags, the
 * ini round trip and the desktop output with no sound server.
 */
#include "base/codepage.h"
#include "config/ini_file.h"
#include "desktop/play_sound.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace kavio;
using kavio::test::TempDir;

namespace {

// One call that reached the output, with the path and flags exactly as passed.
struct Played {
    std::string path;
    TPlayFlags flags;
};

// Always reports success, so a test sees only what TPlaySound chose to send and never a device
// failure.
class RecordingOutput : public SoundOutput {
public:
    explicit RecordingOutput(std::vector<Played>& log) : m_log(log) {}
    bool PlayFile(const std::string& path, TPlayFlags flags) override
    {
        m_log.push_back({path, flags});
        return true;
    }

private:
    // Held by reference, so the owner's log must outlive this output.
    std::vector<Played>& m_log;
};

struct Fixture {
    TempDir dir;
    std::vector<Played> log;
    // Declared after log so that the log exists when the output takes its reference, and is
    // destroyed after the output.
    TPlaySound sounds{std::make_unique<RecordingOutput>(log)};

    Fixture()
    {
        AddMainWindowSoundEvents(sounds);
        // The recording output never opens the file, but the file must exist, because a missing
        // file is silent.
        kavio::test::WriteRaw(dir / "page.wav", "RIFF");
        // Only these two events get a file; every other event keeps an empty name.
        sounds.FindEvent("OnNewPage")->FileName = dir / "page.wav";
        sounds.FindEvent("OnTurnOver")->FileName = dir / "page.wav";
        sounds.Enabled = true;
    }
};

}  // namespace

TEST(PlaySound, MainWindowHasSeventeenEventsInOrder)
{
    TPlaySound sounds(nullptr);
    AddMainWindowSoundEvents(sounds);
    ASSERT_EQ(sounds.Items.size(), 17u);
    EXPECT_EQ(sounds.Items.front().Name, "OnNewPage");
    EXPECT_EQ(sounds.Items.back().Name, "OnHide");
    EXPECT_EQ(sounds.FindEvent("ページめくり"_sj, TPlaySound::FindBy::Label)->Name, "OnTurnOver");
    // With 17 events already present, the added event is named after its position: 17 + 1 gives
    // OnExecute18.
    EXPECT_EQ(sounds.AddEvent().Name, "OnExecute18");
    TSoundEvent unnamed;
    EXPECT_EQ(unnamed.GetDisplayName(), "無効なイベント"_sj);
}

// Catches an event played under another event's name: each event of the table, played by its
// id, sounds the wave file chosen for that event.
TEST(PlaySound, EachEventIdPlaysItsOwnFile)
{
    Fixture f;
    // Each event gets its own file named after its key, so an id that plays another event's entry
    // shows up as a wrong path.
    for (const TSoundEventEntry& entry : kSoundEvents) {
        const std::string wav = f.dir / (std::string(entry.Key) + ".wav");
        kavio::test::WriteRaw(wav, "RIFF");
        f.sounds.FindEvent(std::string(entry.Key))->FileName = wav;
    }
    for (const TSoundEventEntry& entry : kSoundEvents) {
        // Cleared for each event so that the size check counts only this Play.
        f.log.clear();
        f.sounds.Play(entry.Id);
        ASSERT_EQ(f.log.size(), 1u) << entry.Key;
        EXPECT_EQ(f.log[0].path, f.dir / (std::string(entry.Key) + ".wav"));
    }
}

// SkipNext swallows exactly one Play, and only one made while sounds are on.
TEST(PlaySound, SkipNextSwallowsTheNextPlayWhileEnabled)
{
    Fixture f;
    f.sounds.SkipNext = true;
    f.sounds.Enabled = false;
    f.sounds.Play("OnTurnOver");
    EXPECT_TRUE(f.sounds.SkipNext) << "a Play while sounds are off must not consume SkipNext";
    f.sounds.Enabled = true;
    f.sounds.Play("OnTurnOver");
    EXPECT_TRUE(f.log.empty());
    // The earlier Play was swallowed, not lost to a failed lookup, since this lower-case name
    // still finds the event and plays.
    f.sounds.Play("onturnover");  // names are found without regard to case
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_EQ(f.log[0].flags, kDefaultPlayFlags);
}

// Nothing reaches the output for a missing file, an empty name or an unknown event.
TEST(PlaySound, SilentCasesNeverReachTheOutput)
{
    Fixture f;
    // OnHide has a file that does not exist, OnShade keeps the empty name from the fixture, and
    // the last two names match no event.
    f.sounds.FindEvent("OnHide")->FileName = f.dir / "missing.wav";
    for (const char* name : {"OnHide", "OnShade", "NoSuchEvent", ""})
        f.sounds.Play(name);
    EXPECT_TRUE(f.log.empty());
    EXPECT_FALSE(f.sounds.PlayTestSound(f.dir / "missing.wav", false));
}

TEST(PlaySound, TestSoundDoesNotCutOffAndWaitsWhenAsked)
{
    Fixture f;
    EXPECT_TRUE(f.sounds.PlayTestSound(f.dir / "page.wav", true));
    EXPECT_TRUE(f.sounds.PlayTestSound(f.dir / "page.wav", false));
    ASSERT_EQ(f.log.size(), 2u);
    // Waiting drops sndAsync, and neither call sets a flag that would stop a sound already
    // playing.
    EXPECT_EQ(f.log[0].flags, static_cast<TPlayFlags>(TPlayFlag::sndNodefault) | static_cast<uint32_t>(TPlayFlag::sndNostop));
    EXPECT_EQ(f.log[1].flags, f.log[0].flags | static_cast<uint32_t>(TPlayFlag::sndAsync));
}

TEST(PlaySound, SettingsRoundTripAndMissingSwitchMeansOff)
{
    Fixture f;
    // With SaveLoad off, OnHide is left out of the file entirely, even though it has a file name.
    f.sounds.FindEvent("OnHide")->SaveLoad = false;
    f.sounds.FindEvent("OnHide")->FileName = "/x/hide.wav";
    {
        TMemIniFileEx ini(f.dir / "Kavio.ini");
        f.sounds.SaveSounds(ini, "Sounds");
        ini.UpdateFile();
    }
    const std::string written = kavio::test::ReadRaw(f.dir / "Kavio.ini");
    // rfind at position 0 checks that the text starts with this: the section, the switch, then the
    // events in table order with CRLF line ends, and an event with no file written as an empty
    // value.
    EXPECT_EQ(written.rfind("[Sounds]\r\nEnabledSound=1\r\nOnNewPage=" + f.dir.path() + "page.wav\r\nOnWashing=\r\n", 0), 0u)
        << written;
    EXPECT_EQ(written.find("OnHide"), std::string::npos);

    TPlaySound loaded(nullptr);
    AddMainWindowSoundEvents(loaded);
    TMemIniFileEx ini(f.dir / "Kavio.ini");
    loaded.LoadSounds(ini, "Sounds");
    EXPECT_TRUE(loaded.Enabled);
    EXPECT_EQ(loaded.FindEvent("OnNewPage")->FileName, f.dir / "page.wav");

    // The file does not exist, so the missing switch reads as off and every missing name reads as
    // empty, overwriting what was loaded before.
    TMemIniFileEx empty(f.dir / "none.ini");
    loaded.LoadSounds(empty, "Sounds");
    EXPECT_FALSE(loaded.Enabled);
    EXPECT_EQ(loaded.FindEvent("OnNewPage")->FileName, "");
}

// Without a sound server the desktop output is silent and raises nothing.
TEST(PlaySound, DesktopOutputWithoutServerIsSilent)
{
    TempDir dir;
    kavio::test::WriteRaw(dir / "a.wav", "not really a wave file");
    TPlaySound sounds(MakeDesktopSoundOutput());
    EXPECT_NO_THROW(sounds.PlayTestSound(dir / "a.wav", false));
}
