#include "config/editor_settings.h"

#include "base/codepage.h"
#include "base/error.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace kavio;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

TMemIniFileEx FromBytes(const TempDir& dir, const std::string& bytes)
{
    WriteRaw(dir / "in.ini", bytes);
    return TMemIniFileEx(dir / "in.ini");
}

// The bytes SaveEditorSettings leaves in a file of its own.
std::string SavedBytes(const TempDir& dir, const TEditorSettings& settings)
{
    TMemIniFileEx out(dir / "out.ini");
    SaveEditorSettings(out, settings);
    out.UpdateFile();
    return ReadRaw(dir / "out.ini");
}

// Every key with a value other than its default, in the order and the form they are written.
std::string FullFile()
{
    return "[Editor.Preference]\r\n"
           "AutoIndent=1\r\nFreeCaret=1\r\nLockScroll=1\r\nSelMove=1\r\nSoftTab=1\r\nTabSpaceCount=4\r\n"
           "ChaeactorSpan=3\r\nLineSpan=2\r\nShowLineNumber=1\r\nShowRuler=1\r\n\r\n"
           "[Editor.Marks]\r\n"
           "DBSpace.Color=clRed\r\nDBSpace.Visible=1\r\nFindMark.Color=$00123456\r\nFindMark.Visible=1\r\n"
           "ParenMark.Color=clBlue\r\nParenMark.Visible=1\r\nSpace.Color=clGreen\r\nSpace.Visible=1\r\n"
           "TabMark.Color=clNone\r\nTabMark.Visible=0\r\nEofMark.Color=clNavy\r\nEofMark.Visible=1\r\n"
           "HideMark.Color=clPurple\r\nHideMark.Visible=1\r\nRetMark.Color=clTeal\r\nRetMark.Visible=1\r\n"
           "Underline.Color=clMaroon\r\nUnderline.Visible=1\r\nWrapMark.Color=clOlive\r\n"
           "WrapMark.Visible=1\r\n\r\n"
           "[Editor.TextMarkup]\r\n"
           "Font=128,255,Noto Sans Mono CJK JP,12,[fsBold]\r\nCommenter=//\r\nQuotation='\r\n"
           "Comment.BackColor=clNone\r\nComment.Color=clGreen\r\nComment.Style=[fsItalic]\r\n"
           "Mail.BackColor=clSilver\r\nMail.Color=clBlue\r\nMail.Style=[fsUnderline]\r\n"
           "Reserve.BackColor=clNone\r\nReserve.Color=clRed\r\n"
           "Reserve.Style=[fsBold,fsItalic,fsUnderline,fsStrikeOut]\r\n"
           "Str.BackColor=$00E0E0E0\r\nStr.Color=clMaroon\r\nStr.Style=[]\r\n"
           "Url.BackColor=clNone\r\nUrl.Color=clNavy\r\nUrl.Style=[fsStrikeOut]\r\n\r\n"
           "[Editor.WordWrap]\r\n"
           "WordWrap=1\r\nViewFormat=0\r\n" +
           "FollowStr=、。ー\r\nLeadStr=「（\r\nPunctionStr=、\r\n"_sj +
           "EnglishWordWrap=1\r\nWrapByte=60\r\n\r\n"
           "[Editor.ReserveWords]\r\n" +
           "予約語\r\nif\r\nwhile\r\n\r\n"_sj;
}

}  // namespace

// Catches a key read into the wrong field, written under another name or in another order, or
// a value whose text changes on the way (colour names, style sets, font record, code page).
TEST(EditorSettings, FileImageSurvivesLoadAndSaveByteForByte)
{
    TempDir dir;
    const TEditorSettings loaded = LoadEditorSettings(FromBytes(dir, FullFile()));
    EXPECT_EQ(SavedBytes(dir, loaded), FullFile());

    EXPECT_TRUE(loaded.AutoIndent && loaded.SoftTab && loaded.ShowRuler);
    EXPECT_EQ(loaded.TabSpaceCount, 4);
    EXPECT_EQ(loaded.CharacterSpan, 3);
    EXPECT_EQ(loaded.Mark(TEditorMark::Find), (TEditorMarkSetting{true, 0x00123456}));
    EXPECT_EQ(loaded.Mark(TEditorMark::Tab), (TEditorMarkSetting{false, clNone}));
    EXPECT_EQ(loaded.Font.Name, "Noto Sans Mono CJK JP");
    EXPECT_EQ(loaded.Font.Size, 12);
    EXPECT_TRUE(loaded.Font.Style.Bold);
    EXPECT_EQ(loaded.Token(TEditorToken::Reserve), (TEditorTokenColor{clNone, 0x000000FF, 15}));
    EXPECT_EQ(loaded.Token(TEditorToken::Str), (TEditorTokenColor{0x00E0E0E0, 0x00000080, 0}));
    EXPECT_EQ(loaded.WrapByte, 60);
    EXPECT_EQ(loaded.LeadStr, "「（"_sj);
    EXPECT_EQ(loaded.ReserveWords, (std::vector<std::string>{"予約語"_sj, "if", "while"}));
}

// Catches a field that is saved but not read back (or the other way round): every value,
// the defaults and one with every field changed, comes back equal.
TEST(EditorSettings, ValueSurvivesSaveAndLoad)
{
    TEditorSettings changed;
    changed.AutoIndent = changed.FreeCaret = changed.LockScroll = changed.SelMove = true;
    changed.SoftTab = changed.ShowLineNumber = changed.ShowRuler = true;
    changed.TabSpaceCount = 8;
    changed.CharacterSpan = 5;
    changed.LineSpan = 7;
    for (size_t i = 0; i < kEditorMarkCount; ++i)
        changed.Marks[i] = {i % 2 == 0, TColor(0x00010203 * (i + 1))};
    changed.HitText = changed.Mark(TEditorMark::Find).Color;  // read from the same key
    changed.Font = {128, 0x00336699, "IPAGothic", 14, {false, true, true, false}};
    changed.Commenter = "#";
    changed.Quotation = "\"";
    for (size_t i = 0; i < kEditorTokenCount; ++i)
        changed.Tokens[i] = {TColor(0x00102030 + i), TColor(0x00405060 + i), int(i)};
    changed.WordWrap = changed.EnglishWordWrap = true;
    changed.ViewFormat = false;
    changed.FollowStr = "ー"_sj;
    changed.LeadStr = "「"_sj;
    changed.PunctionStr = "。"_sj;
    changed.WrapByte = 72;
    changed.ReserveWords = {"ソ表"_sj, "for"};

    TempDir dir;
    for (const TEditorSettings& settings : {TEditorSettings{}, changed}) {
        TMemIniFileEx ini(dir / "settings.ini");
        SaveEditorSettings(ini, settings);
        TEditorSettings back = LoadEditorSettings(ini);
        // Hits without a colour of their own are drawn in the find mark's colour once written.
        TEditorSettings expected = settings;
        expected.HitText = settings.Mark(TEditorMark::Find).Color;
        EXPECT_EQ(back, expected);
    }
}

// Catches a missing key taking a fixed default where the value in use must stay, or the
// other way round: tab width, wrap column, line-breaking strings, font and reserved words
// stay as they are; everything else falls back to its default.
TEST(EditorSettings, MissingKeysKeepOnlyWhatHasNoFixedDefault)
{
    TEditorSettings current;
    current.TabSpaceCount = 6;
    current.WrapByte = 30;
    current.FollowStr = "x";
    current.LeadStr = "y";
    current.PunctionStr = "z";
    current.Font.Name = "Kept";
    current.ReserveWords = {"kept"};
    current.WordWrap = current.ShowLineNumber = current.AutoIndent = true;
    current.ViewFormat = false;
    current.LineSpan = 4;
    current.Marks.fill({true, 0x000000FF});
    current.Token(TEditorToken::Comment) = {0, 0, 1};
    current.Commenter = "#";

    TempDir dir;
    const TEditorSettings loaded = LoadEditorSettings(FromBytes(dir, "[Other]\r\nx=1\r\n"), current);

    TEditorSettings expected;
    expected.TabSpaceCount = 6;
    expected.WrapByte = 30;
    expected.FollowStr = "x";
    expected.LeadStr = "y";
    expected.PunctionStr = "z";
    expected.Font.Name = "Kept";
    expected.ReserveWords = {"kept"};
    EXPECT_EQ(loaded, expected);

    // Without anything in use, the memo pad's own values.
    const TEditorSettings fresh = LoadEditorSettings(FromBytes(dir, ""));
    EXPECT_EQ(fresh, TEditorSettings{});
    EXPECT_EQ(fresh.TabSpaceCount, 2);
    EXPECT_EQ(fresh.WrapByte, 45);
    EXPECT_TRUE(fresh.ViewFormat);
    EXPECT_EQ(fresh.Mark(TEditorMark::Space), (TEditorMarkSetting{false, 0x00808080}));
    EXPECT_EQ(fresh.PunctionStr, "、。，．,.｡､"_sj);
}

// Catches an emptied list read as a missing one (the old words would come back after the user
// cleared them), and a missing section clearing the list.
TEST(EditorSettings, ReserveWordSection)
{
    struct Case {
        const char* what;
        std::string section;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"present", "[Editor.ReserveWords]\r\nfor\r\n予約語\r\n"_sj, {"for", "予約語"_sj}},
        {"absent", "", {"old"}},
        {"present but empty", "[Editor.ReserveWords]\r\n", {}},
    };
    TempDir dir;
    TEditorSettings current;
    current.ReserveWords = {"old"};
    for (const Case& c : cases) {
        TMemIniFileEx ini = FromBytes(dir, "[Editor.Preference]\r\nSoftTab=0\r\n" + c.section);
        EXPECT_EQ(LoadEditorSettings(ini, current).ReserveWords, c.words) << c.what;
    }
}

// The find mark's colour key doubles as the hit text colour; the hit background is read and
// never written, and without the colour key hits have no text colour of their own.
TEST(EditorSettings, HitColouringIsReadNotWritten)
{
    TempDir dir;
    const TEditorSettings loaded = LoadEditorSettings(FromBytes(
        dir, "[Editor.Marks]\r\nFindMark.Color=clRed\r\nFindMark.BackColor=clYellow\r\n"
             "FindMark.Style=[fsUnderline]\r\n"));
    EXPECT_EQ(loaded.HitText, 0x000000FFu);
    EXPECT_EQ(loaded.HitBack, 0x0000FFFFu);
    TMemIniFileEx out(dir / "out.ini");
    SaveEditorSettings(out, loaded);
    EXPECT_TRUE(out.ValueExists("Editor.Marks", "FindMark.Color"));
    EXPECT_FALSE(out.ValueExists("Editor.Marks", "FindMark.BackColor"));
    EXPECT_FALSE(out.ValueExists("Editor.Marks", "FindMark.Style"));

    const TEditorSettings bare = LoadEditorSettings(FromBytes(dir, "[Editor.Marks]\r\nFindMark.Visible=1\r\n"));
    EXPECT_EQ(bare.HitText, clNone);
    EXPECT_EQ(bare.HitBack, clNone);
    EXPECT_EQ(bare.Mark(TEditorMark::Find), (TEditorMarkSetting{true, 0x00808080}));
}

// Catches a colour that cannot be read being taken as some colour, or half a file applied.
TEST(EditorSettings, UnreadableColourThrowsAndChangesNothing)
{
    TempDir dir;
    TEditorSettings current;
    current.TabSpaceCount = 8;
    const TMemIniFileEx ini =
        FromBytes(dir, "[Editor.Preference]\r\nTabSpaceCount=4\r\n[Editor.Marks]\r\nSpace.Color=reddish\r\n");
    EXPECT_THROW(current = LoadEditorSettings(ini, current), EConvertError);
    EXPECT_EQ(current.TabSpaceCount, 8);
}
