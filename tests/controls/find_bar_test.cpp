// The find bar and the pad's find queries: which hits a query finds (plain, letter case, whole
// words, regular expressions, double-byte text, line ends), stepping through them, replacing,
// and keys.

#include "controls/find_bar.h"
#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace kavio;
using namespace kavio::qt;

namespace {

// The hits as the find mark shows them: the marked runs of the text, in order.
QStringList MarkedRuns(TEditorExMain& pad)
{
    QStringList runs;
    const int length = pad.length();
    for (int pos = 0; pos < length;) {
        const long value = pad.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                             static_cast<unsigned long>(TEditorExMain::kFindIndicator),
                                             static_cast<long>(pos));
        const int end = static_cast<int>(pad.SendScintilla(QsciScintillaBase::SCI_INDICATOREND,
                                                           static_cast<unsigned long>(TEditorExMain::kFindIndicator),
                                                           static_cast<long>(pos)));
        const int next = end > pos ? end : pos + 1;
        if (value) {
            std::string bytes(next - pos + 1, '\0');
            pad.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, pos, next, bytes.data());
            bytes.resize(next - pos);
            runs << QString::fromStdString(bytes);
        }
        pos = next;
    }
    return runs;
}

std::string Sj(const char* utf8)
{
    return cp932::FromUtf8(utf8).bytes;
}

}  // namespace

class FindBarTest : public QObject {
    Q_OBJECT

private slots:
    void hits_data();
    void hits();
    void stepsRoundTheEnd();
    void replaceAllIsOneUndoStep();
    void replaceWithGroups();
    void keys();
    void highlightFromElsewhereShows();
    void fitsThePadOfTheDesignWidth();
    void hitsShowWhileTheBarIsOpen();
    void messageNeverWidensTheBar();
};

// Catches a one-byte needle matching the second byte of a double-byte character ("ソ" is 83 5C,
// "ポ" is 83 7C), hits across line ends, and options that do not change what is found.
void FindBarTest::hits_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << "memo" << true << false << false << QStringList{"memo", "memo", "memo"};
    QTest::newRow("letter case") << "memo" << false << false << false
                                 << QStringList{"memo", "memo", "Memo", "memo"};
    QTest::newRow("whole word") << "memo" << false << true << false << QStringList{"memo", "Memo", "memo"};
    QTest::newRow("backslash is no second byte") << "\\" << true << false << false << QStringList{"\\"};
    QTest::newRow("bar is no second byte") << "|" << true << false << false << QStringList{"|"};
    QTest::newRow("double-byte") << "ソフト" << true << false << false << QStringList{"ソフト"};
    QTest::newRow("full-width letters, any case") << "ｋａｖｉｏ" << false << false << false
                                                  << QStringList{"ＫＡＶＩＯ"};
    QTest::newRow("regex") << "m[a-z]+o" << true << false << true << QStringList{"memo", "memo", "memo"};
    QTest::newRow("regex with groups") << "(\\d+)-(\\d+)" << true << false << true << QStringList{"03-12"};
    QTest::newRow("no hit over a line end") << "end\nnext" << true << false << false << QStringList{};
    QTest::newRow("bad regex") << "(" << true << false << true << QStringList{};
}

void FindBarTest::hits()
{
    QFETCH(QString, needle);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWord);
    QFETCH(bool, regex);
    QFETCH(QStringList, expected);
    TEditorExMain pad;
    pad.SetLines({Sj("memos and a memo ソフト"), Sj("Memo: \\ | ＫＡＶＩＯ 03-12"), "end", "next", "memo"});
    pad.SetMark(TEditorExMain::Mark::Find, {true, Qt::red});
    pad.SetFindQuery({needle, caseSensitive, wholeWord, regex});
    QCOMPARE(MarkedRuns(pad), expected);
    QCOMPARE(pad.CountHits(), MarkedRuns(pad).size());
}

void FindBarTest::stepsRoundTheEnd()
{
    TEditorExMain pad;
    TFindBar bar(pad);
    pad.SetLines({"one two", "two three", "two"});
    bar.Open(false, QStringLiteral("two"));
    QCOMPARE(bar.Status()->text(), QStringLiteral("3 件"));
    QList<int> starts;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(bar.Find(true));
        starts << pad.SelStart();
    }
    QCOMPARE(starts, (QList<int>{4, 9, 20, 4}));
    QVERIFY(bar.Find(false));
    QCOMPARE(pad.SelStart(), 20);
    bar.FindField()->setText(QStringLiteral("absent"));
    QVERIFY(!bar.Find(true));
    QCOMPARE(bar.Status()->text(), QStringLiteral("見つかりません"));
}

// Replace-all is one edit: one change notification (one page write) and one undo step.
void FindBarTest::replaceAllIsOneUndoStep()
{
    TEditorExMain pad;
    TFindBar bar(pad);
    pad.SetLines({Sj("ソフトと ソフト"), "soft"});
    bar.Open(true, QString::fromUtf8("ソフト"));
    bar.ReplaceField()->setText(QString::fromUtf8("ハード"));
    int changes = 0;
    QObject::connect(&pad, &TEditorExMain::changed, &pad, [&changes](const void*) { ++changes; });
    QCOMPARE(bar.ReplaceAll(), 2);
    QCOMPARE(changes, 1);
    QCOMPARE(pad.GetLines(), (Lines{Sj("ハードと ハード"), "soft"}));
    pad.undo();
    QCOMPARE(pad.GetLines(), (Lines{Sj("ソフトと ソフト"), "soft"}));
    QVERIFY(!pad.isUndoAvailable());
}

void FindBarTest::replaceWithGroups()
{
    TEditorExMain pad;
    TFindBar bar(pad);
    pad.SetLines({"03-12 and 04-30"});
    bar.RegexBox()->setChecked(true);
    bar.Open(true, QStringLiteral("(\\d+)-(\\d+)"));
    bar.ReplaceField()->setText(QStringLiteral("\\2/\\1"));
    QVERIFY(bar.ReplaceNext());  // nothing selected yet: selects the first hit
    QCOMPARE(pad.GetLines(), Lines{"03-12 and 04-30"});
    QVERIFY(bar.ReplaceNext());  // replaces it, selects the next
    QCOMPARE(pad.GetLines(), Lines{"12/03 and 04-30"});
    QCOMPARE(bar.ReplaceAll(), 1);
    QCOMPARE(pad.GetLines(), Lines{"12/03 and 30/04"});
}

void FindBarTest::keys()
{
    QWidget window;
    TEditorExMain pad(&window);
    TFindBar bar(pad, &window);
    window.show();
    pad.SetLines({"a b a"});
    bar.Open(false, QStringLiteral("a"));
    QTest::keyClick(bar.FindField(), Qt::Key_Return);
    QCOMPARE(pad.SelStart(), 0);
    QTest::keyClick(bar.FindField(), Qt::Key_Return);
    QCOMPARE(pad.SelStart(), 4);
    QTest::keyClick(bar.FindField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(pad.SelStart(), 0);
    QSignalSpy closed(&bar, &TFindBar::closed);
    QTest::keyClick(bar.FindField(), Qt::Key_Escape);
    QCOMPARE(closed.count(), 1);
    QVERIFY(bar.isHidden());
}

// The API's highlight string is the find query: the bar shows it when it is opened next.
void FindBarTest::highlightFromElsewhereShows()
{
    TEditorExMain pad;
    TFindBar bar(pad);
    QObject::connect(&pad, &TEditorExMain::findQueryChanged, &bar, &TFindBar::ShowQuery);
    bar.CaseBox()->setChecked(false);
    pad.SetFindString(QStringLiteral("from a client"));
    QCOMPARE(bar.FindField()->text(), QStringLiteral("from a client"));
    QVERIFY(bar.CaseBox()->isChecked());
}

// Catches options squeezed until their texts are cut off: in a pad as wide as the window's
// design size leaves it (593 pixels less the page list and the tool panel), every control of
// the open bar, replace row included, gets the room its text needs.
void FindBarTest::fitsThePadOfTheDesignWidth()
{
    QWidget area;
    auto* layout = new QVBoxLayout(&area);
    layout->setContentsMargins(0, 0, 0, 0);
    TEditorExMain pad;
    layout->addWidget(&pad, 1);
    TFindBar bar(pad);
    layout->addWidget(&bar);
    area.setFixedSize(430, 300);
    area.show();
    bar.Open(true, QStringLiteral("牛乳"));
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QStringList cut;
    for (QWidget* control : bar.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&bar) || !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLabel*>(control)))
            continue;
        if (control->width() < control->sizeHint().width())
            cut << control->objectName() + QLatin1Char('/') +
                       (qobject_cast<QAbstractButton*>(control) ? qobject_cast<QAbstractButton*>(control)->text()
                                                                : qobject_cast<QLabel*>(control)->text());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

namespace {

// How many pixels of the pad's text area differ between two pictures of it.
int DifferingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

}  // namespace

// Catches hits left unmarked while the bar is open because the find mark of the editor
// settings is off (its default), and marks left behind once the bar is closed. The user's own
// find mark, when on, keeps its colours.
void FindBarTest::hitsShowWhileTheBarIsOpen()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    TEditorExMain pad(&window);
    TFindBar bar(pad, &window);
    layout->addWidget(&pad);
    layout->addWidget(&bar);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pad.SetLines({"apple pie", "no fruit here", "apple"});
    // No blinking caret between the pictures.
    pad.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, 0L);
    auto picture = [&pad] {
        QCoreApplication::processEvents();
        return pad.viewport()->grab().toImage();
    };
    const QImage before = picture();
    bar.Open(false, QStringLiteral("apple"));
    const QImage open = picture();
    QVERIFY2(DifferingPixels(before, open) > 100, "no hit is marked");
    // Only the hits: the line without one looks as it did.
    const int rowHeight = pad.textHeight(0);
    QCOMPARE(DifferingPixels(before.copy(0, rowHeight, before.width(), rowHeight),
                             open.copy(0, rowHeight, open.width(), rowHeight)),
             0);
    bar.Close();
    QCOMPARE(DifferingPixels(before, picture()), 0);

    pad.SetMark(TEditorExMain::Mark::Find, {true, Qt::red});
    pad.SetHitColor({Qt::white, Qt::darkGreen, 0});
    const QImage own = picture();
    bar.Open(false, QStringLiteral("apple"));
    QCOMPARE(DifferingPixels(own, picture()), 0);
}

// Catches a message that holds the bar wider than before (a long one after a
// bad expression): the pad would push the page list beside it narrower.
void FindBarTest::messageNeverWidensTheBar()
{
    TEditorExMain pad;
    TFindBar bar(pad);
    bar.Open(false, QStringLiteral("a"));
    const int width = bar.minimumSizeHint().width();
    bar.RegexBox()->setChecked(true);
    bar.FindField()->setText(QStringLiteral("(unclosed"));
    QCOMPARE(bar.Status()->text(), QStringLiteral("正規表現の誤り"));
    QCOMPARE(bar.Status()->toolTip(), bar.Status()->text());
    QCOMPARE(bar.minimumSizeHint().width(), width);
}

QTEST_MAIN(FindBarTest)
#include "find_bar_test.moc"
