// The command table on a bare window: the idle rules, the binding of handlers, the menus and
// the tool panel, without a notebook behind them.

#include "app/command_table.h"

#include "config/color_scheme.h"
#include "controls/frame_controls.h"

#include <QAction>
#include <QGridLayout>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

using namespace kavio;
using namespace kavio::qt;

namespace {

// A pad with an editable page, a selection and undo, in a book of three pages kept in a
// folder of its own, the second of three books selected: every rule allows its command.
TCommandState AllAllowed()
{
    TCommandState state;
    state.hasText = state.selection = state.editable = state.undo = state.redo = true;
    state.padShown = state.findText = true;
    state.pages = 3;
    state.books = 3;
    state.book = 1;
    state.bookOpen = state.bookFolder = state.conflictFiles = state.clipSelected = true;
    return state;
}

}  // namespace

class CommandTableTest : public QObject {
    Q_OBJECT

    struct Window {
        QWidget widget;
        QWidget padPanel{&widget};
        QGridLayout* padLayout = new QGridLayout(&padPanel);
        QWidget pad{&padPanel};
        QListWidget pageList{&widget};
        QListWidget bookList{&widget};
        QListWidget clipList{&widget};
        QStringList errors;
        TCommandTable table{widget, [this](const std::function<void()>& fn) {
                                try {
                                    fn();
                                } catch (const std::exception& e) {
                                    errors.append(QString::fromUtf8(e.what()));
                                }
                            }};
        QStringList books{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
        int openBook = 1;
        int movedTo = -1;

        Window()
        {
            // The pad in the middle of its panel, as the window lays it out.
            padLayout->addWidget(&pad, 1, 1);
            (new QVBoxLayout(&widget))->addWidget(&padPanel);
            table.BuildMenus({&pad, &pageList, &bookList, &clipList, [] {}, [this] { return books; },
                              [this] { return openBook; }, [this](int book) { movedTo = book; }});
            table.BuildToolPanel(&padPanel, padLayout, TColorScheme());
        }
        bool Enabled(const char* name) const { return table.Action(QString::fromLatin1(name))->isEnabled(); }
    };

private slots:
    // Each case takes one fact away from a state that allows everything: exactly the commands
    // that need it go off.
    void idleRules_data()
    {
        QTest::addColumn<std::function<void(TCommandState&)>>("change");
        QTest::addColumn<QStringList>("disabled");
        using F = std::function<void(TCommandState&)>;
        QTest::newRow("read-only page") << F([](TCommandState& s) { s.editable = false; })
            << QStringList{"Cut", "Delete", "Paste", "Undo", "Redo", "Replace", "AppendNewLine",
                           "InsertDate", "InsertTime", "SetFinishedMark", "SetSuspendedMark",
                           "SetCancelMark", "SetToggleMark"};
        QTest::newRow("no selection") << F([](TCommandState& s) { s.selection = false; })
                                      << QStringList{"Cut", "Copy", "Delete"};
        QTest::newRow("empty pad") << F([](TCommandState& s) { s.hasText = false; })
                                   << QStringList{"FileSaveAs", "PageWithCopy"};
        QTest::newRow("pad hidden") << F([](TCommandState& s) { s.padShown = false; })
                                    << QStringList{"Find", "FindNext", "FindPrevious"};
        QTest::newRow("nothing to find again") << F([](TCommandState& s) { s.findText = false; })
                                               << QStringList{"FindNext", "FindPrevious"};
        QTest::newRow("no book open")
            << F([](TCommandState& s) { s.bookOpen = false; s.bookFolder = false; })
            << QStringList{"AddNewPage", "AddNewPageWithCopy", "OpenBookDir"};
        QTest::newRow("one page") << F([](TCommandState& s) { s.pages = 1; })
            << QStringList{"RemovePage", "MoveUpPage", "MoveDownPage", "TurnUp", "TurnDown"};
        QTest::newRow("a full book") << F([](TCommandState& s) { s.pages = 32767; })
                                     << QStringList{"AddNewPage", "AddNewPageWithCopy"};
        QTest::newRow("one book") << F([](TCommandState& s) { s.books = 1; s.book = 0; })
            << QStringList{"RemoveBook", "NextBook", "PrevBook", "MoveUpBook", "MoveDownBook"};
        QTest::newRow("first book selected") << F([](TCommandState& s) { s.book = 0; })
                                             << QStringList{"MoveUpBook", "MoveDownBook"};
        QTest::newRow("a full library") << F([](TCommandState& s) { s.books = 32767; })
                                        << QStringList{"AddNewBook", "AddNewBookAppointDirectory"};
        QTest::newRow("no clip selected") << F([](TCommandState& s) { s.clipSelected = false; })
                                          << QStringList{"ClipFileDelete", "ClipFileOpen"};
        QTest::newRow("no conflict files") << F([](TCommandState& s) { s.conflictFiles = false; })
                                           << QStringList{"OpenConflictFiles"};
    }

    void idleRules()
    {
        QFETCH(std::function<void(TCommandState&)>, change);
        QFETCH(QStringList, disabled);
        Window window;
        TCommandState state = AllAllowed();
        // Paste also asks the clipboard, which the table follows itself: left out here.
        window.table.Enable(state);
        for (QAction* action : window.table.Actions())
            if (action->objectName() != QLatin1String("Paste"))
                QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        change(state);
        window.table.Enable(state);
        for (QAction* action : window.table.Actions()) {
            const QString name = action->objectName();
            if (name != QLatin1String("Paste") || disabled.contains(name))
                QVERIFY2(action->isEnabled() != disabled.contains(name), qPrintable(name));
        }
        // And back: nothing stays off once its reason is gone.
        window.table.Enable(AllAllowed());
        QVERIFY(window.Enabled("Cut"));
        QVERIFY(window.Enabled("RemovePage"));
    }

    // A bound handler runs through the window's runner, which sees what it throws; an unbound
    // command does nothing.
    void boundHandlersRunThroughTheRunner()
    {
        Window window;
        int runs = 0;
        window.table.Bind(QStringLiteral("AddNewPage"), [&runs] { ++runs; });
        window.table.Bind(QStringLiteral("RemovePage"), [] { throw std::runtime_error("refused"); });
        window.table.Action(QStringLiteral("AddNewPage"))->trigger();
        window.table.Action(QStringLiteral("RemovePage"))->trigger();
        window.table.Action(QStringLiteral("SetTitle"))->trigger();
        QCOMPARE(runs, 1);
        QCOMPARE(window.errors, QStringList{QStringLiteral("refused")});
    }

    // "ページの移動(&Y)": one item per book, the open one disabled, each moving the page there.
    void movePagesMenuOffersTheOtherBooks()
    {
        Window window;
        QMenu* move = window.table.PageMenu()->findChild<QMenu*>(QStringLiteral("MovePages"));
        QVERIFY(move);
        emit window.table.PageMenu()->aboutToShow();
        QCOMPARE(move->actions().size(), 3);
        QCOMPARE(move->actions().at(2)->text(), QStringLiteral("三"));
        QVERIFY(!move->actions().at(1)->isEnabled());
        move->actions().at(2)->trigger();
        QCOMPARE(window.movedTo, 2);
        // The books as they are when the menu opens again.
        window.books.removeLast();
        window.openBook = 0;
        emit window.table.PageMenu()->aboutToShow();
        QCOMPARE(move->actions().size(), 2);
        QVERIFY(!move->actions().at(0)->isEnabled());
        QVERIFY(move->actions().at(1)->isEnabled());
    }

    // With the panel on the right a bar opens to the left of its picture, overlapping it by
    // 10 pixels; on top the column of pictures is a row.
    void toolPanel()
    {
        Window window;
        window.widget.resize(400, 300);
        window.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
        auto* source = window.widget.findChild<THoverdImage*>(QStringLiteral("EditsPopup"));
        auto* bar = window.widget.findChild<QToolBar*>(QStringLiteral("EditsBar"));
        QVERIFY(source && bar);
        QCOMPARE(source->pos(), QPoint(1, 32));
        emit source->mouseEntered();
        QVERIFY(bar->isVisible());
        const QRect s(source->mapTo(&window.widget, QPoint(0, 0)), source->size());
        QCOMPARE(bar->geometry().right(), s.right() - 10);
        QCOMPARE(bar->actions().size(), 5);

        window.table.Action(QStringLiteral("ToolBarTop"))->trigger();
        QCOMPARE(source->pos(), QPoint(32, 1));
        QVERIFY(!bar->isVisible());
        window.table.Action(QStringLiteral("ToolBarBottom"))->trigger();
        QCOMPARE(source->pos(), QPoint(32, 1));
        window.table.Action(QStringLiteral("ToolBarHide"))->trigger();
        QVERIFY(source->parentWidget()->isHidden());
    }
};

QTEST_MAIN(CommandTableTest)
#include "command_table_test.moc"
