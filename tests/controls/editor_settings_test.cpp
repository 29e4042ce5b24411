/*
 * Checks that ApplyEditorSettings carries each field of a stored TEditorSettings record onto a
 * TEditorExMain pad, and that the pad's own setters drive the underlying Scintilla editor. Each
 * test builds a pad and changes it through a settings record or a setter. It then reads the result
 * back through the pad's accessors, through Scintilla queries sent with SendScintilla, or from
 * pixels grabbed off the painted viewport. Tests that look at pixels show the pad and wait for it
 * to be exposed first, because nothing is painted before that. Colours that Scintilla reports come
 * back as BGR longs and pass through FromBgr before they are compared.
 */
#include "controls/editor_settings.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad.h"

#include <QApplication>
#include <QTest>

#include <cmath>

using kavio::operator""_sj;
using kavio::TEditorMark;
using kavio::TEditorSettings;
using kavio::TEditorToken;
using kavio::qt::MarkSetting;
using kavio::qt::TEditorExMain;
using kavio::qt::TokenColor;
using Mark = TEditorExMain::Mark;
using Token = TEditorExMain::Token;

namespace {

// Turns a Scintilla colour long into a QColor: red is the low byte, green the next, blue the
// third, and higher bits are dropped. For example, 0x00123456 becomes QColor(0x56, 0x34, 0x12).
QColor FromBgr(long value)
{
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

}  // namespace

// Each private slot is one QTest case, run in order. showLineNumber_data feeds its rows to
// showLineNumber.
class EditorSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void everyFieldReachesThePad();
    void defaultsResetAUsedPad();
    void showLineNumber_data();
    void showLineNumber();
    void barColors();
    void rulerMarkFollowsCaretAndScroll();
    void currentLineColor();
    void evenLinesFollowEdits();
    void findStringMarksHits();
};

// Catches a field that is not shown, shown on the wrong property, or converted wrongly on the
// way (colour byte order, code page, font record).
void EditorSettingsTest::everyFieldReachesThePad()
{
    TEditorSettings s;
    s.AutoIndent = s.FreeCaret = s.LockScroll = s.SelMove = s.SoftTab = true;
    s.TabSpaceCount = 4;
    s.CharacterSpan = 3;
    s.LineSpan = 2;
    s.ShowRuler = true;
    // Settings colours are BGR longs, so 0x000000FF is pure red and is read back as QColor(255, 0,
    // 0).
    s.Mark(TEditorMark::DBSpace) = {true, 0x000000FF};
    s.Mark(TEditorMark::Find) = {true, 0x00123456};
    // clNone must come out as an invalid QColor, not as some numeric colour.
    s.Mark(TEditorMark::Tab) = {false, kavio::clNone};
    s.HitText = 0x000000FF;
    s.HitBack = 0x0000FFFF;
    // The font record's second field becomes the pad's text colour (red), and the first flag of
    // the last group becomes bold.
    s.Font = {128, 0x000000FF, "Noto Sans Mono CJK JP", 12, {true, false, false, false}};
    s.Commenter = "//";
    s.Quotation = "'";
    // A token record lists its background first, while TokenColor lists its foreground first.
    // Reserve {clNone, red, 15} must therefore read back as {red, invalid, 15}.
    s.Token(TEditorToken::Reserve) = {kavio::clNone, 0x000000FF, 15};
    s.Token(TEditorToken::Str) = {0x00E0E0E0, 0x00000080, 0};
    s.WordWrap = s.EnglishWordWrap = true;
    s.ViewFormat = false;
    s.WrapByte = 60;
    // The _sj literals hold the text in the settings' code page, while the pad holds Unicode
    // QStrings. The checks on FollowStr, LeadStr, PunctuationStr and ReserveWordList test that
    // conversion.
    s.FollowStr = "、。ー"_sj;
    s.LeadStr = "「（"_sj;
    s.PunctionStr = "、"_sj;
    s.ReserveWords = {"予約語"_sj, "if", "while"};

    TEditorExMain pad;
    kavio::qt::ApplyEditorSettings(s, pad);

    // LockScroll, SelMove and ViewFormat are plain fields on the pad, not accessors.
    QVERIFY(pad.AutoIndentOn() && pad.FreeCaret() && pad.LockScroll && pad.SelMove && pad.SoftTab());
    QCOMPARE(pad.TabSpaceCount(), 4);
    QCOMPARE(pad.CharacterSpan(), 3);
    QCOMPARE(pad.LineSpan(), 2);
    // ShowLineNumber is left at its default in the record, so it must stay off on the pad.
    QVERIFY(!pad.ShowLineNumber() && pad.ShowRuler());
    QCOMPARE(pad.MarkAt(Mark::DBSpace), (MarkSetting{true, QColor(255, 0, 0)}));
    QCOMPARE(pad.MarkAt(Mark::Find), (MarkSetting{true, QColor(0x56, 0x34, 0x12)}));
    QCOMPARE(pad.MarkAt(Mark::Tab), (MarkSetting{false, QColor()}));
    // The Wrap mark is never set in the record, so it keeps the default the reset test also
    // expects: off, mid grey.
    QCOMPARE(pad.MarkAt(Mark::Wrap), (MarkSetting{false, QColor(128, 128, 128)}));
    QCOMPARE(pad.EditorFont().family(), QString("Noto Sans Mono CJK JP"));
    QCOMPARE(pad.EditorFont().pointSize(), 12);
    QVERIFY(pad.EditorFont().bold());
    QCOMPARE(pad.TextColor(), QColor(255, 0, 0));  // the font's colour
    // Hits are drawn in the font's style.
    QCOMPARE(pad.HitColor(), (TokenColor{QColor(255, 0, 0), QColor(255, 255, 0), 1}));
    QCOMPARE(pad.Commenter(), QString("//"));
    QCOMPARE(pad.Quotation(), QString("'"));
    QCOMPARE(pad.TokenColorAt(Token::Reserve), (TokenColor{QColor(255, 0, 0), QColor(), 15}));
    // Str foreground 0x00000080 decodes to QColor(128, 0, 0), and its background 0x00E0E0E0 to
    // light grey.
    QCOMPARE(pad.TokenColorAt(Token::Str), (TokenColor{QColor(128, 0, 0), QColor(0xE0, 0xE0, 0xE0), 0}));
    QVERIFY(pad.WordWrapEnabled() && pad.EnglishWordWrap() && !pad.ViewFormat);
    QCOMPARE(pad.WrapByte(), 60);
    QCOMPARE(pad.FollowStr, QString::fromUtf8("、。ー"));
    QCOMPARE(pad.LeadStr, QString::fromUtf8("「（"));
    QCOMPARE(pad.PunctuationStr, QString::fromUtf8("、"));
    QCOMPARE(pad.ReserveWordList(), (QStringList{QString::fromUtf8("予約語"), "if", "while"}));
}

// Catches a setting that outlives the settings shown after it: the defaults undo everything a
// pad was given, the bars and the guide line included.
void EditorSettingsTest::defaultsResetAUsedPad()
{
    // The untouched pad stands in for defaults that the test does not spell out as numbers.
    TEditorExMain fresh;
    TEditorExMain used;
    used.SetTabSpaceCount(6);
    used.SetWrapByte(30);
    used.SetWordWrapEnabled(true);
    used.SetShowLineNumber(true);
    used.SetShowRuler(true);
    used.SetAutoIndentOn(true);
    used.SetLineSpan(4);
    used.ViewFormat = false;
    used.FollowStr = "x";
    // Every mark is switched on in red, so a mark the reset skips would show up as on.
    for (int i = 0; i < int(Mark::Count); ++i)
        used.SetMark(Mark(i), {true, Qt::red});
    used.SetTokenColor(Token::Comment, {Qt::green, Qt::black, 1});
    used.SetCommenter("#");
    used.SetReserveWordList({"old"});
    used.SetEditorFont(QFont("IPAGothic", 15));
    // A value-initialised record is the set of defaults, and applying it must undo every earlier
    // setter.
    kavio::qt::ApplyEditorSettings(TEditorSettings{}, used);

    QCOMPARE(used.TabSpaceCount(), fresh.TabSpaceCount());
    QCOMPARE(used.WrapByte(), fresh.WrapByte());
    QCOMPARE(used.FollowStr, fresh.FollowStr);
    QCOMPARE(used.LeadStr, fresh.LeadStr);
    QCOMPARE(used.PunctuationStr, fresh.PunctuationStr);
    QCOMPARE(used.EditorFont().family(), fresh.EditorFont().family());
    QCOMPARE(used.EditorFont().pointSize(), fresh.EditorFont().pointSize());
    QVERIFY(!used.WordWrapEnabled());
    QVERIFY(!used.ShowLineNumber());
    QVERIFY(!used.ShowRuler());
    QVERIFY(!used.AutoIndentOn());
    QCOMPARE(used.LineSpan(), 0);
    QVERIFY(used.ViewFormat);
    for (int i = 0; i < int(Mark::Count); ++i)
        QCOMPARE(used.MarkAt(Mark(i)), (MarkSetting{false, QColor(128, 128, 128)}));
    QCOMPARE(used.TokenColorAt(Token::Comment), TokenColor{});
    QCOMPARE(used.Commenter(), QString());
    QCOMPARE(used.ReserveWordList(), QStringList{});
    // Margin 1 holds the line numbers, so a zero width means the number bar is gone. The edge mode
    // check covers the guide line.
    QCOMPARE(int(used.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1)), 0);
    QCOMPARE(int(used.SendScintilla(QsciScintillaBase::SCI_GETEDGEMODE)), int(QsciScintilla::EdgeNone));
}

void EditorSettingsTest::showLineNumber_data()
{
    // Two rows run showLineNumber once with the bar switched on and once with it switched off.
    QTest::addColumn<bool>("shown");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// On: a bar of three digit columns; off: no number column at all.
void EditorSettingsTest::showLineNumber()
{
    QFETCH(bool, shown);
    TEditorExMain pad;
    // The pad starts in the opposite state, so the test sees the settings switch it and not a
    // default that happened to match.
    pad.SetShowLineNumber(!shown);
    pad.SetLines({"a", "b"});
    TEditorSettings settings;
    settings.ShowLineNumber = shown;
    kavio::qt::ApplyEditorSettings(settings, pad);
    QCOMPARE(pad.ShowLineNumber(), shown);
    // Measures text in the line-number style, so the widths use the same font as the margin
    // itself.
    auto textWidth = [&pad](const char* text) {
        return int(pad.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                     QsciScintillaBase::STYLE_LINENUMBER, text));
    };
    int width = int(pad.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1));
    if (!shown) {
        QCOMPARE(width, 0);
        return;
    }
    // Two lines need only one digit. A width between three and four zeros shows the bar is sized
    // to a fixed three columns and not fitted to the line count.
    QVERIFY2(width > textWidth("000") && width < textWidth("0000"), qPrintable(QString::number(width)));
}

// The line-number bar, the image bar and the ruler take the bar colours, and keep them when
// the editor's font and paper change.
void EditorSettingsTest::barColors()
{
    TEditorExMain pad;
    pad.resize(400, 200);
    pad.SetShowLineNumber(true);
    pad.SetShowRuler(true);
    pad.SetLines({"abc"});
    // Pixels exist only after the window is shown and exposed, so the grab below waits for it.
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    const QColor back(10, 40, 70);
    const QColor text(200, 210, 220);
    // Bar colours are set before paper and font so that the later two setters get the chance to
    // overwrite them.
    pad.SetBarColors(back, text);
    pad.SetPaperColor(QColor(250, 250, 240));
    pad.SetEditorFont(QFont("Noto Sans Mono CJK JP", 11));
    const long numberStyle = QsciScintillaBase::STYLE_LINENUMBER;
    QCOMPARE(FromBgr(pad.SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, numberStyle)), back);
    QCOMPARE(FromBgr(pad.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, numberStyle)), text);

    QImage view = pad.viewport()->grab().toImage();
    QCOMPARE(QColor(view.pixel(2, 2)), back);    // image bar
    QCOMPARE(QColor(view.pixel(14, 40)), back);  // number bar below the last line
    // The ruler is its own child widget, found by object name, so it is grabbed separately from
    // the viewport.
    auto* ruler = pad.findChild<QWidget*>("ruler");
    QVERIFY(ruler && ruler->isVisible());
    QCOMPARE(QColor(ruler->grab().toImage().pixel(2, 2)), back);
}

// The caret's column is marked on the ruler in the ruler-mark colour, and the mark moves with
// the caret and with horizontal scrolling.
void EditorSettingsTest::rulerMarkFollowsCaretAndScroll()
{
    TEditorExMain pad;
    pad.resize(500, 200);
    pad.SetShowRuler(true);
    // A 300-character line is wider than the 500-pixel view, which makes horizontal scrolling
    // possible.
    pad.SetLines({std::string(300, 'x')});
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    const QColor mark(200, 0, 100);
    pad.SetRulerMarkColor(mark);
    auto* ruler = pad.findChild<QWidget*>("ruler");
    QVERIFY(ruler && ruler->isVisible());
    // The ruler must sit directly on top of the viewport, with no gap or overlap.
    QCOMPARE(ruler->geometry().bottom() + 1, pad.viewport()->geometry().top());

    // Averages the column width over 100 zeros, so rounding in a single glyph width does not drift
    // the sampled positions.
    const double column = pad.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                            QsciScintillaBase::STYLE_DEFAULT,
                                            std::string(100, '0').c_str()) / 100.0;
    // The text starts after margin 0 and the left text margin, and the ruler's columns are
    // measured from there.
    const int textLeft = int(pad.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0) +
                             pad.SendScintilla(QsciScintillaBase::SCI_GETMARGINLEFT));
    // Samples the middle of the column at three quarters of the ruler's height, where the caret
    // mark is painted.
    auto markAt = [&](int col, int xOffset) {
        QImage image = ruler->grab().toImage();
        int x = int(std::lround(textLeft - xOffset + (col + 0.5) * column));
        return QColor(image.pixel(x, image.height() * 3 / 4)) == mark;
    };
    // Only the ticks of every tenth column reach the top of the ruler.
    auto tenthTickAt = [&](int col, int xOffset) {
        QImage image = ruler->grab().toImage();
        int x = int(std::floor(textLeft - xOffset + col * column));
        return QColor(image.pixel(x, 3)) == pad.BarTextColor();
    };
    pad.setCursorPosition(0, 7);
    QTRY_VERIFY(markAt(7, 0));
    // Columns 10 and 20 carry tall ticks, and column 15 shows that the in-between ticks stay
    // short.
    QVERIFY(tenthTickAt(10, 0) && tenthTickAt(20, 0) && !tenthTickAt(15, 0));
    QVERIFY(!markAt(6, 0) && !markAt(8, 0));
    pad.setCursorPosition(0, 12);
    QTRY_VERIFY(markAt(12, 0));
    QVERIFY(!markAt(7, 0));
    // Scrolling by five columns shifts both the mark and the ticks left by the same number of
    // pixels. The failing unshifted tick check proves that the ticks moved.
    const int scrolled = int(std::lround(5 * column));
    pad.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, scrolled);
    QTRY_VERIFY(markAt(12, scrolled));
    QVERIFY(tenthTickAt(10, scrolled) && !tenthTickAt(10, 0));

    // Hiding the ruler must give its height back to the viewport.
    pad.SetShowRuler(false);
    QVERIFY(ruler->isHidden());
    QCOMPARE(pad.viewport()->geometry().top(), pad.contentsRect().top());
}

void EditorSettingsTest::currentLineColor()
{
    TEditorExMain pad;
    const QColor color(255, 240, 200);
    // A valid colour turns the caret-line highlight on. Visible-always keeps it drawn even while
    // the pad lacks focus.
    pad.SetCurrentLineColor(color);
    QVERIFY(pad.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    QVERIFY(pad.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLEALWAYS));
    QCOMPARE(FromBgr(pad.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK)), color);
    // The underline mark is drawn on its own; it does not switch the line colour on.
    pad.SetCurrentLineColor(QColor());
    pad.SetMark(Mark::Underline, {true, Qt::red});
    QVERIFY(!pad.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
}

// Every second line in view carries the even-line background, and stays right when lines are
// added above; row marks are not disturbed.
void EditorSettingsTest::evenLinesFollowEdits()
{
    TEditorExMain pad;
    pad.resize(500, 400);
    pad.SetLines({"0", "1", "2", "3", "4", "5", "6", "7"});
    pad.AddRowMark(2, kavio::kMarkFinished);
    pad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pad));
    const QColor even(220, 230, 255);
    pad.SetEvenLineColor(even);
    // Collects the lines whose marker mask has the even-line bit set, counting lines from zero.
    auto evenLines = [&pad] {
        QList<int> result;
        for (int line = 0; line < pad.lines(); ++line)
            if (pad.SendScintilla(QsciScintillaBase::SCI_MARKERGET, line) &
                (1L << TEditorExMain::kEvenLineMarker))
                result << line;
        return result;
    };
    QCOMPARE(evenLines(), (QList<int>{1, 3, 5, 7}));

    auto lineY = [&pad](int line) {
        long pos = pad.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        // Adds 2 to the line's top y so that the sampled pixel lies inside the row.
        return int(pad.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos) + 2);
    };
    QTRY_COMPARE(QColor(pad.viewport()->grab().toImage().pixel(300, lineY(1))), even);
    QCOMPARE(QColor(pad.viewport()->grab().toImage().pixel(300, lineY(0))), pad.PaperColor());

    pad.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "new\n");
    QTRY_COMPARE(evenLines(), (QList<int>{1, 3, 5, 7}));
    QCOMPARE(pad.RowMarkSet(3), uint16_t(1 << kavio::kMarkFinished));
    QCOMPARE(pad.RowMarkSet(1), uint16_t(0));
    // Selects the four bytes "new\n" and deletes them, so the lines go back where they were.
    pad.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 4L);
    pad.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, "");
    QTRY_COMPARE(evenLines(), (QList<int>{1, 3, 5, 7}));

    pad.SetEvenLineColor(QColor());
    QCOMPARE(evenLines(), QList<int>{});
    QCOMPARE(pad.RowMarkSet(2), uint16_t(1 << kavio::kMarkFinished));
}

// Hits are marked in every line, follow edits and a new find string, and show only while the
// find mark is visible.
void EditorSettingsTest::findStringMarksHits()
{
    TEditorExMain pad;
    pad.SetLines({"abc xabc ab", "ab", "漢字abc"_sj});
    pad.SetFindString("abc");
    QCOMPARE(pad.FindString(), QString("abc"));
    // Collects the start of each run of the find indicator: a position where it is set and the
    // position before it is not.
    auto hits = [&pad] {
        QList<int> starts;
        for (int pos = 0; pos < pad.length(); ++pos)
            if (pad.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                  TEditorExMain::kFindIndicator, pos) &&
                (pos == 0 || !pad.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                                TEditorExMain::kFindIndicator, pos - 1)))
                starts << pos;
        return starts;
    };
    const int line2 = 15;  // "abc xabc ab\n" + "ab\n"; 漢字 are 6 UTF-8 bytes
    QCOMPARE(hits(), (QList<int>{0, 5, line2 + 6}));

    pad.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 14UL, "c");  // line 1 becomes "abc"
    QTRY_COMPARE(hits(), (QList<int>{0, 5, 12, line2 + 7}));
    pad.SetFindString("ab");
    QCOMPARE(hits(), (QList<int>{0, 5, 9, 12, line2 + 7}));
    pad.SetFindString(QString());
    QCOMPARE(hits(), QList<int>{});

    auto style = [&pad](int indicator) {
        return int(pad.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, indicator));
    };
    auto fore = [&pad](int indicator) {
        return FromBgr(pad.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, indicator));
    };
    const int text = TEditorExMain::kFindIndicator;
    const int back = TEditorExMain::kFindBackIndicator;
    // The find mark is off by default, so the text indicator is hidden even though hits are
    // recorded.
    QCOMPARE(style(text), int(QsciScintillaBase::INDIC_HIDDEN));
    pad.SetMark(Mark::Find, {true, QColor(0, 128, 0)});
    QCOMPARE(style(text), int(QsciScintillaBase::INDIC_TEXTFORE));
    QCOMPARE(fore(text), QColor(0, 128, 0));
    // The background indicator stays hidden until a hit colour is set.
    QCOMPARE(style(back), int(QsciScintillaBase::INDIC_HIDDEN));
    // The hit foreground replaces the mark colour on the text indicator, and its background turns
    // on a straight box in yellow.
    pad.SetHitColor({QColor(255, 0, 0), QColor(255, 255, 0), 0});
    QCOMPARE(fore(text), QColor(255, 0, 0));
    QCOMPARE(style(back), int(QsciScintillaBase::INDIC_STRAIGHTBOX));
    QCOMPARE(fore(back), QColor(255, 255, 0));
}

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(EditorSettingsTest)
#include "editor_settings_test.moc"
