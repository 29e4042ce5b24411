#include "dialogs/help_viewer.h"

#include "dialogs/dialog_base.h"
#include "dialogs/help_contexts.h"
#include "dialogs/tool_dialogs.h"
#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

#include <memory>

using namespace kavio::qt;

class HelpViewerTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        delete THelpViewer::Instance();
        SetMainWindow(nullptr);
    }

    // Catches a help context the code uses without a section to open, which would leave the
    // reader at the top of the manual.
    void everyContextHasItsSection_data()
    {
        QTest::addColumn<int>("context");
        for (int context : help::kAllContexts)
            QTest::addRow("%d", context) << context;
    }
    void everyContextHasItsSection()
    {
        QFETCH(int, context);
        THelpViewer& viewer = THelpViewer::Open(context, nullptr);
        QCOMPARE(viewer.OpenedAnchor(), THelpViewer::AnchorOf(context));
        QVERIFY(viewer.HasAnchor(THelpViewer::AnchorOf(context)));
    }

    // Catches a link of the manual (its contents above all) that leads nowhere.
    void everyLinkOfTheManualLeadsToASection()
    {
        THelpViewer& viewer = THelpViewer::Open(-1, nullptr);
        static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
        int links = 0;
        for (const QRegularExpressionMatch& m : link.globalMatch(THelpViewer::DocumentHtml())) {
            ++links;
            QVERIFY2(viewer.HasAnchor(m.captured(1)), qPrintable(m.captured(1)));
        }
        QVERIFY(links > 20);
    }

    // The tables of keys and macros come from the running program: catches a placeholder left
    // in the text, and a table that lists something other than what the program has.
    void tablesComeFromTheProgram()
    {
        QWidget main;
        auto* command = new QAction(QStringLiteral("ページタイトル(&T)..."), &main);
        command->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_J));
        command->setProperty("tooltip", QStringLiteral("ページタイトルを設定"));
        main.addAction(command);
        main.addAction(new QAction(QStringLiteral("キーのないコマンド"), &main));
        SetMainWindow(&main);

        const QString html = THelpViewer::DocumentHtml();
        QVERIFY(!html.contains(QStringLiteral("<!--")));
        QVERIFY(html.contains(QStringLiteral("<td class=\"key\">Ctrl+Alt+J</td><td>ページタイトル</td>")));
        QVERIFY(!html.contains(QStringLiteral("キーのないコマンド")));
        for (const TToolArgumentPick& pick : ToolArgumentPicks())
            QVERIFY2(html.contains(pick.Name.trimmed().toHtmlEscaped()), qPrintable(pick.Name));
    }

    // One window: a second request brings the same one to the other section. Esc closes it.
    void oneWindowAndEscClosesIt()
    {
        QWidget main;
        main.setGeometry(40, 40, 300, 200);
        main.show();
        SetMainWindow(&main);
        THelpViewer* first = &THelpViewer::Open(help::kToolList, nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QCOMPARE(first->parentWidget(), &main);
        THelpViewer* second = &THelpViewer::Open(-1, nullptr);
        QCOMPARE(second, first);
        QCOMPARE(second->OpenedAnchor(), QString());

        QTest::keyClick(second->windowHandle(), Qt::Key_Escape);
        QVERIFY(!second->isVisible());
        QCOMPARE(THelpViewer::Instance(), second);
    }

    // Beside the small main window on its screen, whole, and readable.
    void placedBesideTheWindowOnItsScreen()
    {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget main;
        main.setGeometry(free.left(), free.top() + 20, 357, 205);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        THelpViewer& viewer = THelpViewer::Open(-1, &main);
        QVERIFY(free.contains(viewer.frameGeometry()));
        QVERIFY(!viewer.frameGeometry().intersects(main.frameGeometry()));
        QVERIFY(viewer.width() >= 400 && viewer.height() >= 400);
    }

    // The help asked from a dialog outlives the dialog: it moves to the main window instead of
    // being destroyed with it (or left pointing at it).
    void outlivesTheDialogItWasAskedFrom()
    {
        QWidget main;
        main.show();
        SetMainWindow(&main);
        auto dialog = std::make_unique<TKavioToolPreferenceDialog>(kavio::TPaths(), &main);
        dialog->show();
        dialog->findChild<QPushButton*>(QStringLiteral("Help"))->click();
        THelpViewer* viewer = THelpViewer::Instance();
        QVERIFY(viewer);
        QCOMPARE(viewer->parentWidget(), dialog.get());
        QCOMPARE(viewer->OpenedAnchor(), THelpViewer::AnchorOf(help::kToolList));

        dialog->hide();
        dialog.reset();
        QCOMPARE(THelpViewer::Instance(), viewer);
        QCOMPARE(viewer->parentWidget(), &main);
        QVERIFY(viewer->isVisible());
    }
};

QTEST_MAIN(HelpViewerTest)
#include "help_viewer_test.moc"
