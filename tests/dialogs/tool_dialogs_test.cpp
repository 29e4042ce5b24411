/*
 * Tests the external-tool settings dialogs without a user at the keyboard. Dialog-run and message
 * hooks stand in for each modal loop and confirmation box. Script feeds the modal runs in order,
 * including property dialogs opened from inside the list dialog's own run. The cases cover parsing
 * of settings lines, the argument pick list, loading and rewriting the [Tools] section of the
 * settings file, and the property dialog's separator, browse and insertion behaviour. cleanup
 * clears both hooks after every test function so no hook outlives its test.
 */
#include "base/codepage.h"
#include "config/app_settings.h"
#include "dialogs/dialog_base.h"
#include "dialogs/message_boxes.h"
#include "dialogs/tool_dialogs.h"
#include "support/paths_in.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <deque>
#include <functional>

using namespace kavio;
using namespace kavio::qt;
using kavio::test::PathsIn;
using kavio::test::ReadRaw;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace {

// Each modal run takes the next step; a run with no step left fails the test by rejecting.
class Script {
public:
    using Step = std::function<int(QDialog&)>;
    // The hook captures this, so a Script must outlive every modal run it serves; the destructor
    // clears the hook so it never calls into a destroyed object.
    explicit Script(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        SetDialogRunHook([this](QDialog& dialog) {
            if (m_steps.empty()) {
                ++m_unexpected;
                return int(QDialog::Rejected);
            }
            // The step is moved out and popped before it runs, so a dialog it opens (Add or Edit
            // inside the list step) is served by the following step, not by the one still running.
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            return step(dialog);
        });
    }
    ~Script() { SetDialogRunHook({}); }
    // True only when every step was used and no modal run came after the steps ran out.
    bool Done() const { return m_steps.empty() && m_unexpected == 0; }

private:
    std::deque<Step> m_steps;
    int m_unexpected = 0;
};

// A property dialog step: fills the fields it is given and presses OK.
Script::Step FillProperty(QString title, QString file, QString arguments)
{
    // Captures by value because the step runs later, after this function has returned; the
    // reference dynamic_cast throws std::bad_cast if the run is not a property dialog.
    return [=](QDialog& d) {
        auto& p = dynamic_cast<TKavioToolPropertyDialog&>(d);
        p.ToolTitle()->setText(title);
        p.ToolFile()->setText(file);
        p.Arguments()->setText(arguments);
        p.accept();
        return p.result();
    };
}

// Three CR LF sections; [Tools] holds a full row whose title goes through the _sj literal, a
// separator "-\t|", and a line without TAB.
const std::string kSettings =
    "[Window]\r\nTopMost=1\r\n\r\n"
    "[Tools]\r\n" + "メモ帳"_sj + "\tgedit|\"$PAGE\"\r\n-\t|\r\nNoTab\r\n\r\n"
    "[Other]\r\nA=1\r\n\r\n";

// Clears first so exactly one row is selected; the row must exist, since topLevelItem gives null
// past the end.
void SelectRow(QTreeWidget* list, int row)
{
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

}  // namespace

class ToolDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this after each test function, so hooks installed directly, without a Script, do
    // not leak into the next test.
    void cleanup()
    {
        SetDialogRunHook({});
        SetMessageHook({});
    }

    // Lines split at the first single-byte TAB and "|"; "ソ" ends in 0x5C and "ポ" in 0x7C.
    void rowsFromLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("arguments");
        // Only the first "|" after the TAB splits, so "a|b" stays whole as arguments; without a
        // TAB the whole line is the title and its "|" is kept.
        QTest::newRow("full") << QByteArray("t\tp|a|b") << "t" << "p" << "a|b";
        QTest::newRow("no tab") << QByteArray("t|x") << "t|x" << "" << "";
        QTest::newRow("no bar") << QByteArray("t\tp q") << "t" << "p q" << "";
        QTest::newRow("double byte") << QByteArray(("ポ\tソ|ポ"_sj).c_str()) << "ポ" << "ソ" << "ポ";
    }
    void rowsFromLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, title);
        QFETCH(QString, program);
        QFETCH(QString, arguments);
        // Bytes go in as they are; the double-byte row splits wrongly if the TAB and "|" are
        // searched byte by byte.
        const TToolRow row = TToolRow::FromLine(line.toStdString());
        QCOMPARE(row, (TToolRow{title, program, arguments}));
    }

    void pickListOrder()
    {
        QStringList names;
        for (const TToolArgumentPick& pick : ToolArgumentPicks())
            names << pick.Name;
        // Indices into this order are used by pickInsertion: 0 is "$PAGE", 2 is "$TEXT" with its
        // tab, 3 is $LINE, 6 is $SELTOK and 7 is #WAIT.
        QCOMPARE(names, (QStringList{"\"$PAGE\"", "\"$BOOK\"", "\"$TEXT\"\t", "$LINE", "$SEL",
                                     "$PORT", "$SELTOK", "#WAIT", "#REDIR", "#LOADP", "#LOADB"}));
        QCOMPARE(ToolArgumentPicks()[6].Explanation, QStringLiteral("カーソル位置の単語"));
    }

    void listLoadsTheSection()
    {
        TempDir dir;
        WriteRaw(dir / "Kavio.ini", kSettings);
        // Constructing the dialog already reads the settings file; no modal run is needed to
        // inspect the rows.
        TKavioToolPreferenceDialog dialog(PathsIn(dir.path()));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ツールの設定"));
        QCOMPARE(dialog.ToolList()->headerItem()->text(2), QStringLiteral("マクロ/コマンドライン"));
        const std::vector<TToolRow> expected{
            {"メモ帳", "gedit", "\"$PAGE\""}, {"-", "", ""}, {"NoTab", "", ""}};
        // "NoTab" has no TAB, so its program and arguments are empty; the separator line gives "-"
        // with empty fields.
        QCOMPARE(dialog.Rows(), expected);
        // Edit and remove need a selected row.
        QVERIFY(!dialog.RemoveButton()->isEnabled());
        QVERIFY(!dialog.EditButton()->isEnabled());
        SelectRow(dialog.ToolList(), 1);
        QVERIFY(dialog.RemoveButton()->isEnabled());
        QVERIFY(dialog.EditButton()->isEnabled());
    }

    // Add, edit and remove, then OK: the [Tools] section is rewritten whole in the table's
    // order, CP932 with CR LF, and the other sections are kept.
    void roundTripThroughTheSettingsFile()
    {
        TempDir dir;
        const std::string file = dir / "Kavio.ini";
        WriteRaw(file, kSettings);
        QStringList questions;
        // Records each question and answers yes, so Remove goes through; the bool out-parameter is
        // left alone.
        SetMessageHook([&](const TMessageRequest& r, bool&) {
            questions << r.Text;
            return true;
        });
        // Steps are used in the order the modal runs start: the list from ShowDialog, then the
        // property dialog from Add, then the one from Edit.
        Script script({
            [](QDialog& d) {
                auto& list = dynamic_cast<TKavioToolPreferenceDialog&>(d);
                list.AddButton()->click();                  // appends 検索
                SelectRow(list.ToolList(), 0);
                list.EditButton()->click();                 // renames row 0
                // After Add the rows are メモ帳, -, NoTab, 検索, so row 2 is NoTab.
                SelectRow(list.ToolList(), 2);
                list.RemoveButton()->click();               // removes NoTab
                list.accept();
                return list.result();
            },
            FillProperty("検索", "/usr/bin/grep", "  -n $SEL \t "),
            [](QDialog& d) {
                auto& p = dynamic_cast<TKavioToolPropertyDialog&>(d);
                // Editing starts from the selected row.
                if (p.ToolTitle()->text() != QStringLiteral("メモ帳") ||
                    p.ToolFile()->text() != QStringLiteral("gedit") ||
                    p.Arguments()->text() != QStringLiteral("\"$PAGE\""))
                    return int(QDialog::Rejected);
                p.ToolTitle()->setText(QStringLiteral("エディタ"));
                p.accept();
                return p.result();
            },
        });
        const int result = ShowDialog<TKavioToolPreferenceDialog>(0, nullptr, nullptr, PathsIn(dir.path()),
                                                                  nullptr);
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(script.Done());
        QCOMPARE(questions, QStringList{"このツールを削除してもいいですか？"});
        // [Tools] now comes after [Other], with the renamed row, the separator and the new row;
        // NoTab is gone.
        const std::string expected =
            "[Window]\r\nTopMost=1\r\n\r\n"
            "[Other]\r\nA=1\r\n\r\n"
            "[Tools]\r\n" + "エディタ"_sj + "\tgedit|\"$PAGE\"\r\n-\t|\r\n" + "検索"_sj +
            "\t/usr/bin/grep|-n $SEL\r\n\r\n";
        QCOMPARE(ReadRaw(file), expected);
    }

    // Every change is discarded by Cancel: the file keeps its bytes.
    void cancelWritesNothing()
    {
        TempDir dir;
        const std::string file = dir / "Kavio.ini";
        WriteRaw(file, kSettings);
        SetMessageHook([](const TMessageRequest&, bool&) { return true; });
        Script script({
            [](QDialog& d) {
                auto& list = dynamic_cast<TKavioToolPreferenceDialog&>(d);
                list.AddButton()->click();
                SelectRow(list.ToolList(), 0);
                list.RemoveButton()->click();
                // Escape rejects the dialog, so the row added by the FillProperty step and the
                // removal are both dropped.
                QTest::keyClick(&list, Qt::Key_Escape);
                return list.result();
            },
            FillProperty("x", "y", "z"),
        });
        QCOMPARE(ShowDialog<TKavioToolPreferenceDialog>(0, nullptr, nullptr, PathsIn(dir.path()), nullptr),
                 int(QDialog::Rejected));
        QVERIFY(script.Done());
        QCOMPARE(ReadRaw(file), kSettings);
    }

    // Answering No keeps the row.
    void removeAnsweredNoKeepsTheRow()
    {
        TempDir dir;
        WriteRaw(dir / "Kavio.ini", kSettings);
        TKavioToolPreferenceDialog dialog(PathsIn(dir.path()));
        // Answers no, so the confirmation declines and all three loaded rows stay.
        SetMessageHook([](const TMessageRequest&, bool&) { return false; });
        SelectRow(dialog.ToolList(), 0);
        dialog.RemoveButton()->click();
        QCOMPARE(dialog.Rows().size(), size_t(3));
    }

    // A write that fails is shown, and the dialog stays open with the user's rows.
    void failedWriteKeepsTheDialogOpen()
    {
        TempDir dir;
        // The folder is never created, so nothing is loaded and the write on OK fails.
        const TPaths paths = PathsIn(dir / "missing-folder/");
        const std::string file = paths.SettingsFile;
        TKavioToolPreferenceDialog dialog(paths);
        // Installed without a Script so that only the Add click is served; it is cleared at once
        // so the error box below is really shown.
        SetDialogRunHook(FillProperty("t", "p", "a"));
        dialog.AddButton()->click();
        SetDialogRunHook({});
        dialog.show();
        QString errorTitle;
        // The zero timer fires inside the error box's own modal loop, because accept() blocks
        // there; it records the title and closes the box. If no box appears, the title stays empty
        // and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                errorTitle = box->windowTitle();
                box->close();
            }
        });
        dialog.accept();
        QCOMPARE(errorTitle, QStringLiteral("エラー"));
        QVERIFY(dialog.isVisible());
        // The failed save leaves the result Rejected and the added row in place.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.Rows().size(), size_t(1));
        QVERIFY(!kavio::test::Exists(file));
    }

    // A title of "-" is a separator: program and arguments are switched off, and it is saved
    // as "-", TAB, "|".
    void separatorTitle()
    {
        QTreeWidget table;
        // Built with only a table, the dialog has no parent widget; accept appends its row to that
        // table.
        TKavioToolPropertyDialog dialog(table);
        QCOMPARE(dialog.parentWidget(), nullptr);
        dialog.ToolTitle()->setText(QStringLiteral("-"));
        for (QWidget* w : {static_cast<QWidget*>(dialog.ToolFile()), static_cast<QWidget*>(dialog.Arguments()),
                           static_cast<QWidget*>(dialog.AddArgument()),
                           static_cast<QWidget*>(dialog.BrowseButton())})
            QVERIFY(!w->isEnabled());
        dialog.accept();
        QCOMPARE(table.topLevelItemCount(), 1);
        QCOMPARE(TToolRow({"-", table.topLevelItem(0)->text(1), table.topLevelItem(0)->text(2)}).ToLine(),
                 std::string("-\t|"));
        // Only the exact title "-" is a separator; "--" turns the fields back on.
        dialog.ToolTitle()->setText(QStringLiteral("--"));
        QVERIFY(dialog.Arguments()->isEnabled());
    }

    // Catches the program's browse button opening in the working folder: it opens where the
    // program named in the field lies (quoted when its path has blanks), else in the home folder.
    void browseStartsAtTheProgramOrHome_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("folder");  // "" : the home folder
        QTest::newRow("empty") << "" << "";
        QTest::newRow("a program without a folder") << "gedit" << "";
        QTest::newRow("a program in a folder") << "$dir/prog" << "$dir";
        QTest::newRow("quoted, with blanks") << "\"$dir/with blank/prog\"" << "$dir/with blank";
        // The named folder does not exist, so browsing falls back to the home folder.
        QTest::newRow("a folder that is gone") << "$dir/gone/prog" << "";
    }
    void browseStartsAtTheProgramOrHome()
    {
        QFETCH(QString, field);
        QFETCH(QString, folder);
        kavio::test::TempDir dir;
        // Made absolute so it matches QFileDialog::directory().absolutePath() in the comparison.
        const QString root = QDir(QString::fromStdString(dir.path())).absolutePath();
        QDir(root).mkpath(QStringLiteral("with blank"));
        QTreeWidget table;
        TKavioToolPropertyDialog dialog(table);
        dialog.ToolFile()->setText(QString(field).replace(QStringLiteral("$dir"), root));
        QString opened;
        // Sees the file dialog before it would run, records where it starts and rejects, so no
        // file is chosen; any other dialog is rejected too.
        SetDialogRunHook([&opened](QDialog& d) {
            if (auto* files = qobject_cast<QFileDialog*>(&d))
                opened = files->directory().absolutePath();
            return int(QDialog::Rejected);
        });
        dialog.BrowseButton()->click();
        QCOMPARE(opened, folder.isEmpty() ? QDir::homePath() : QString(folder).replace(QStringLiteral("$dir"), root));
    }

    // The property dialog is a transient child of the tool list, not of the main window.
    void propertyDialogBelongsToTheList()
    {
        TKavioToolPreferenceDialog list(PathsIn("/nonexistent/"));
        // Unlike separatorTitle, the list is passed as the parent.
        TKavioToolPropertyDialog property(*list.ToolList(), &list);
        QCOMPARE(property.parentWidget(), &list);
        // Qt::Dialog with a parent makes a window of its own that stays over the list.
        QCOMPARE(property.windowType(), Qt::Dialog);
    }

    // Picks go in at the caret, one space from the text before them; the tab after "$TEXT"
    // stays between words and is trimmed off the end on OK.
    void pickInsertion_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");  // -1: the end
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("first word") << "" << -1 << QList<int>{6} << "$SELTOK" << "$SELTOK";
        QTest::newRow("second word") << "" << -1 << QList<int>{6, 7} << "$SELTOK #WAIT" << "$SELTOK #WAIT";
        QTest::newRow("quoted page") << "" << -1 << QList<int>{0} << "\"$PAGE\"" << "\"$PAGE\"";
        QTest::newRow("text last") << "x" << -1 << QList<int>{2} << "x \"$TEXT\"\t" << "x \"$TEXT\"";
        QTest::newRow("after text") << "" << -1 << QList<int>{2, 7} << "\"$TEXT\"\t #WAIT"
                                    << "\"$TEXT\"\t #WAIT";
        QTest::newRow("at the start") << "a b" << 0 << QList<int>{3} << "$LINE a b" << "$LINE a b";
        QTest::newRow("in the middle") << "a b" << 1 << QList<int>{3} << "a $LINE b" << "a $LINE b";
    }
    void pickInsertion()
    {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QList<int>, picks);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QTreeWidget table;
        TKavioToolPropertyDialog dialog(table);
        // The first pick is current before anything is chosen.
        QCOMPARE(dialog.ValueList()->currentItem(), dialog.ValueList()->topLevelItem(0));
        dialog.ToolTitle()->setText(QStringLiteral("t"));
        dialog.Arguments()->setText(start);
        // QLineEdit::setText leaves the caret at the end, so -1 needs no call.
        if (caret >= 0)
            dialog.Arguments()->setCursorPosition(caret);
        for (int pick : picks) {
            // For "in the middle", the caret at 1 sits after "a", and $LINE goes in there with one
            // space on each side, giving "a $LINE b" rather than doubled blanks.
            dialog.ValueList()->setCurrentItem(dialog.ValueList()->topLevelItem(pick));
            dialog.AddArgument()->click();
        }
        QCOMPARE(dialog.Arguments()->text(), shown);
        // For "text last" the shown "x \"$TEXT\"\t" is stored as "x \"$TEXT\"", with the trailing
        // tab trimmed; accept appends the row, and column 2 holds the arguments.
        dialog.accept();
        QCOMPARE(table.topLevelItem(0)->text(2), stored);
    }
};

// QTEST_MAIN builds the QApplication the widgets need; the moc include supplies the Q_OBJECT code
// for this class.
QTEST_MAIN(ToolDialogsTest)
#include "tool_dialogs_test.moc"
