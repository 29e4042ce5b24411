/*
 * Exercises the program's small dialogs one at a time with Qt Test: the folder chooser, the
 * ShowDialog runner, the common dialog base's look and placement, the page-title dialog and its
 * date items, the shortcut dialog, the book-delete dialog and the about box. Where possible, runs
 * go through hooks instead of real modal loops. SetDialogRunHook stands in for the modal run and
 * SetMessageHook answers message boxes. cleanup clears both hooks and the shared log after each
 * test, so no test sees another's hook or entries. LoggingDialog writes its construction and
 * destruction into that log, so the runner's order of calls can be compared as a list of strings.
 */
#include "config/app_settings.h"
#include "controls/labels.h"
#include "dialogs/about_dialog.h"
#include "dialogs/book_shortcut_dialog.h"
#include "dialogs/delete_book_dialog.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/help_viewer.h"
#include "dialogs/dialog_base.h"
#include "dialogs/message_boxes.h"
#include "dialogs/page_title_dialog.h"
#include "dialogs/shortcut_edit.h"
#include "qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.h"

using namespace kavio;
using namespace kavio::qt;

namespace {

// Shared by LoggingDialog, the runner's handlers and the run hooks; cleanup empties it, so each
// test's expected list starts from nothing.
QStringList g_log;

// A dialog that reports its life to the log.
class LoggingDialog : public TKavioDialogBase {
public:
    // The value is the last argument given to ShowDialog, so ShowDialog<LoggingDialog>(7, after,
    // before, 5) logs "create 5", while the 7 appears only through Tag() in the before handler.
    explicit LoggingDialog(int value) { g_log << QStringLiteral("create %1").arg(value); }
    // Logged from the destructor, so "destroy" as the last entry shows the runner ended the
    // dialog's life, both after a normal run and after a handler threw.
    ~LoggingDialog() override { g_log << QStringLiteral("destroy"); }
};

// Settings with only the sub-form opacity set; the dialogs report it as AlphaValue, so
// SubFormSettings(128) gives AlphaValue() 128 in titleDialog.
TAppSettings SubFormSettings(uint8_t alpha)
{
    TAppSettings settings;
    settings.AlphaValueSubForm = alpha;
    return settings;
}

}  // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function, so a hook left set by one test cannot answer
    // dialogs or messages in the next.
    void cleanup()
    {
        SetDialogRunHook({});
        SetMessageHook({});
        g_log.clear();
    }

    // The folder chooser takes a folder that does not exist yet: it asks first, makes it on Yes
    // and closes; on No it makes nothing and stays open.
    void folderChooserMakesANewFolder_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void folderChooserMakesANewFolder()
    {
        QFETCH(bool, answer);
        kavio::test::TempDir dir;
        const QString folder = QString::fromStdString(dir / "new folder");
        QStringList asked;
        // Answers every question with the row's answer and records its text; exactly one question
        // must be asked, and it must contain the chosen folder's full path.
        SetMessageHook([&](const TMessageRequest& request, bool&) {
            asked << request.Text;
            return answer;
        });
        TFolderDialog dialog(nullptr, QString::fromStdString(dir.path()));
        dialog.show();
        // The selected path does not exist yet, so accept has to ask first; on No the folder is
        // not made, the dialog stays shown and its result stays Rejected.
        dialog.selectFile(folder);
        dialog.accept();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.front().contains(folder));
        QCOMPARE(std::filesystem::is_directory(folder.toStdString()), answer);
        QCOMPARE(dialog.isVisible(), !answer);
        QCOMPARE(dialog.result(), answer ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    // The runner's order: create, tag, before, run, after only on a positive result, destroy.
    void showDialogOrder_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("accepted") << int(QDialog::Accepted)
                                  << QStringList{"create 5", "before tag 7", "run", "after", "destroy"};
        QTest::newRow("rejected") << int(QDialog::Rejected)
                                  << QStringList{"create 5", "before tag 7", "run", "destroy"};
    }
    void showDialogOrder()
    {
        QFETCH(int, result);
        QFETCH(QStringList, expected);
        // Stands in for the modal loop: it logs "run" and returns the row's result, which decides
        // whether the after handler is called at all.
        SetDialogRunHook([&](QDialog&) {
            g_log << QStringLiteral("run");
            return result;
        });
        // Arguments in order: tag 7, the after handler, the before handler, then 5, which is
        // forwarded to LoggingDialog's constructor.
        const int got = ShowDialog<LoggingDialog>(
            7, [](LoggingDialog&) { g_log << QStringLiteral("after"); },
            [](LoggingDialog& d) { g_log << QStringLiteral("before tag %1").arg(d.Tag()); }, 5);
        QCOMPARE(got, result);
        QCOMPARE(g_log, expected);
    }

    void showDialogDestroysWhenAHandlerThrows()
    {
        // The run reports Accepted, so the after handler runs and throws; the log must still end
        // with "destroy", so the dialog is destroyed while the exception leaves ShowDialog.
        SetDialogRunHook([](QDialog&) { return int(QDialog::Accepted); });
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            ShowDialog<LoggingDialog>(0, [](LoggingDialog&) { throw std::runtime_error("x"); },
                                      nullptr, 1));
        QCOMPARE(g_log, (QStringList{"create 1", "destroy"}));
    }

    // Fixed size, no minimise or maximise, the dialog font, centred over the owner.
    void baseLook()
    {
        QWidget owner;
        owner.setGeometry(100, 100, 600, 400);
        owner.show();
        TKavioDialogBase base(&owner);
        auto* filler = new QLabel(QStringLiteral("text"), &base);
        filler->resize(120, 40);
        base.show();
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(base.minimumSize(), base.maximumSize());
        QVERIFY(!(base.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(base.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(base.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(base.font().pixelSize(), 12);
        // Centres are compared with one pixel of slack, because halving an odd difference in size
        // can round either way.
        const QPoint ownerCentre = owner.frameGeometry().center();
        QVERIFY(qAbs(base.frameGeometry().center().x() - ownerCentre.x()) <= 1);
        QVERIFY(qAbs(base.frameGeometry().center().y() - ownerCentre.y()) <= 1);
        // A bare base built without settings stays fully opaque.
        QCOMPARE(base.windowOpacity(), 1.0);
    }

    // A dialog is a transient child of its owner, or of the main window when it has none, so
    // the window manager keeps it above a window that stays on top of the others.
    void dialogsBelongToAWindow()
    {
        QWidget owner;
        // Given an owner, the dialog takes it as its Qt parent and as Owner(), but keeps the
        // Dialog window type, so it is still its own top-level window.
        TKavioPageTitleDlg owned(QStringLiteral("ページ"), {}, SubFormSettings(255), &owner);
        QCOMPARE(owned.parentWidget(), &owner);
        QCOMPARE(owned.windowType(), Qt::Dialog);
        QCOMPARE(owned.Owner(), &owner);

        QWidget main;
        // The main window is registered only while the about box is built without an owner; the
        // box must take it as parent then, and resetting it afterwards must not undo that.
        SetMainWindow(&main);
        TKavioAbout about(SubFormSettings(255));
        SetMainWindow(nullptr);
        QCOMPARE(about.parentWidget(), &main);
        QCOMPARE(about.windowType(), Qt::Dialog);
    }

    void titleItemsForAFixedClock()
    {
        const QLocale japan(QLocale::Japanese, QLocale::Japan);
        // A fixed moment and an explicit locale keep the expected strings independent of the
        // machine's clock and language; 2004 is Heisei 16, which gives the third item.
        const QDateTime at(QDate(2004, 3, 5), QTime(9, 7, 2));
        const QStringList expected{
            "2004/03/05", "04年3月5日", "平成16年3月5日", "09:07", "09:07:02", "9時7分",
            "9時7分2秒", "午前 9時7分",
            japan.toString(at.date(), QLocale::ShortFormat) + " " +
                japan.toString(at.time(), QStringLiteral("H時mm分ss秒")),
        };
        // Nine items in this order: date forms, 24-hour times, the 12-hour form with its
        // designator, and last the locale's short date joined to an hour-minute-second time.
        QCOMPARE(TitleDateItems(at, japan), expected);
    }

    // The designator goes with the 12-hour clock: noon and midnight are 12, not 0.
    void titleItemsTwelveHourClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midnight") << QTime(0, 30) << QStringLiteral("午前 12時30分");
        QTest::newRow("noon") << QTime(12, 0) << QStringLiteral("午後 12時0分");
        QTest::newRow("afternoon") << QTime(13, 5) << QStringLiteral("午後 1時5分");
    }
    void titleItemsTwelveHourClock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        const QLocale japan(QLocale::Japanese, QLocale::Japan);
        // Index 7 is the 12-hour item, so 0:30 must read as 12:30 in the morning and 13:05 as 1:05
        // in the afternoon.
        QCOMPARE(TitleDateItems(QDateTime(QDate(2000, 1, 2), time), japan).at(7), expected);
    }

    // The first and last day of each era.
    void eraBoundaries_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("era");
        QTest::addColumn<int>("year");
        QTest::newRow("meiji first") << QDate(1868, 1, 25) << "明治" << 1;
        QTest::newRow("meiji last") << QDate(1912, 7, 29) << "明治" << 45;
        QTest::newRow("taisho first") << QDate(1912, 7, 30) << "大正" << 1;
        QTest::newRow("taisho last") << QDate(1926, 12, 24) << "大正" << 15;
        QTest::newRow("showa first") << QDate(1926, 12, 25) << "昭和" << 1;
        QTest::newRow("showa last") << QDate(1989, 1, 7) << "昭和" << 64;
        QTest::newRow("heisei first") << QDate(1989, 1, 8) << "平成" << 1;
        QTest::newRow("heisei last") << QDate(2019, 4, 30) << "平成" << 31;
        QTest::newRow("reiwa first") << QDate(2019, 5, 1) << "令和" << 1;
        QTest::newRow("reiwa 2024") << QDate(2024, 12, 31) << "令和" << 6;
        // A date before the first era in the table has an empty era and keeps its Western year as
        // the year.
        QTest::newRow("before the table") << QDate(1868, 1, 24) << "" << 1868;
    }
    void eraBoundaries()
    {
        QFETCH(QDate, date);
        QFETCH(QString, era);
        QFETCH(int, year);
        // Each era's first day is year 1; for example 2024 in Reiwa, which began in 2019, is 2024
        // − 2019 + 1 = 6.
        const TJapaneseEraDate got = JapaneseEra(date);
        QCOMPARE(got.Era, era);
        QCOMPARE(got.Year, year);
    }

    void titleDialog()
    {
        const QLocale japan(QLocale::Japanese, QLocale::Japan);
        const QDateTime at(QDate(2004, 3, 5), QTime(9, 7, 2));
        TKavioPageTitleDlg dialog(QStringLiteral("ブック"), QStringLiteral("買い物"),
                                  SubFormSettings(128), nullptr, at, japan);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ブックタイトル"));
        QCOMPARE(dialog.Title(), QStringLiteral("買い物"));
        QCOMPARE(dialog.AlphaValue(), 128);
        // The combo offers the same nine date items; choosing item 0 replaces the title with that
        // formatted date, and no completer is attached to the editable field.
        QCOMPARE(dialog.TitleEditor()->count(), 9);
        QCOMPARE(dialog.TitleEditor()->itemText(2), QStringLiteral("平成16年3月5日"));
        QVERIFY(!dialog.TitleEditor()->completer());
        dialog.TitleEditor()->setCurrentIndex(0);
        QCOMPARE(dialog.Title(), QStringLiteral("2004/03/05"));
    }

    // A real modal run: typing a title and pressing Enter accepts it.
    void titleDialogRealRun()
    {
        // Queued before the modal loop starts, so it runs once the dialog is the active modal
        // widget; it types a title into the editor and presses Return to accept.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                auto* dialog = static_cast<TKavioPageTitleDlg*>(box);
                QTest::keyClicks(dialog->TitleEditor()->lineEdit(), QStringLiteral("memo"));
                QTest::keyClick(dialog->TitleEditor()->lineEdit(), Qt::Key_Return);
            }
        });
        TKavioPageTitleDlg dialog(QStringLiteral("ページ"), QStringLiteral("名称未設定"),
                                  SubFormSettings(255));
        QCOMPARE(RunModal(dialog), int(QDialog::Accepted));
        QCOMPARE(dialog.Title(), QStringLiteral("memo"));  // the preset title was selected
    }

    // Keys typed into the field; a clash with a command's shortcut shows the warning.
    void shortcutClashWarning()
    {
        QAction newPage;
        newPage.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        QAction other;
        other.setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::ALT | Qt::Key_X)});
        // The preset Alt+X equals the second action's second shortcut, so the warning is already
        // shown before any key is typed.
        TKavioBookShortCutDlg dialog(kAlt | 'X', {&newPage, &other}, SubFormSettings(200));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ブックのショートカット"));
        QCOMPARE(dialog.AlphaValue(), 200);
        QVERIFY(!dialog.WarnLabel()->isHidden());  // the preset value clashes already
        QVERIFY(dialog.WarnLabel()->font().bold());

        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            TShortCut value;
            bool warned;
        };
        // Each step sends one key and checks the value and the warning: Ctrl+N clashes with the
        // first action, adding Shift does not, a lone Control press keeps the previous value, F2
        // clashes with the second action, and Backspace clears to 0, which the editor shows as no
        // shortcut.
        const Step steps[] = {
            {Qt::Key_N, Qt::ControlModifier, TShortCut(kCtrl | 'N'), true},
            {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, TShortCut(kCtrl | kShift | 'N'), false},
            {Qt::Key_Control, Qt::ControlModifier, TShortCut(kCtrl | kShift | 'N'), false},
            {Qt::Key_F2, Qt::NoModifier, TShortCut(0x71), true},
            {Qt::Key_Backspace, Qt::NoModifier, TShortCut(0), false},
        };
        for (const Step& step : steps) {
            QTest::keyClick(dialog.HotkeyEditor(), step.key, step.modifiers);
            QCOMPARE(dialog.ShortCut(), step.value);
            QCOMPARE(!dialog.WarnLabel()->isHidden(), step.warned);
        }
        QCOMPARE(dialog.HotkeyEditor()->text(), QStringLiteral("なし"));
    }

    void deleteDialog()
    {
        // 12 pages and a book name that contains "&"; the information text splits into three
        // lines, with the count in the second.
        TKavioDeleteCommandDialog dialog(12, QStringLiteral("仕事&家"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ブックの削除"));
        const QStringList lines = dialog.InfoLabel()->text().split(u'\n');
        QCOMPARE(lines, (QStringList{"ブックを削除します。", "中に12個のページがありますが、",
                                     "これらのページをどうしますか？"}));
        QCOMPARE(dialog.DeleteCommand(), 0);
        QCOMPARE(dialog.Choices()->button(1)->text(), QStringLiteral("全部'仕事&&家'ブックに移動"));  // "&" is no accelerator

        dialog.show();
        // Help opens the viewer at the delete section while the dialog stays shown; the viewer is
        // then deleted so that a later test starts without it.
        dialog.findChild<QPushButton*>(QStringLiteral("Help"))->click();
        QCOMPARE(THelpViewer::Instance()->OpenedAnchor(), THelpViewer::AnchorOf(35));
        QVERIFY(dialog.isVisible());  // help does not close the dialog
        delete THelpViewer::Instance();
    }

    // Run as the book command runs it: the after handler reads the user's choice.
    void deleteDialogChoiceThroughTheRunner()
    {
        // Clicks choice 2 and accepts, as a user would, then returns the dialog's own result in
        // place of a modal run.
        SetDialogRunHook([](QDialog& d) {
            static_cast<QRadioButton*>(static_cast<TKavioDeleteCommandDialog&>(d).Choices()->button(2))
                ->click();
            d.accept();
            return d.result();
        });
        int chosen = -1;
        // The page count 3, the name "A&B" and a null owner are forwarded to the dialog's
        // constructor; the after handler reads DeleteCommand while the dialog still exists.
        const int result = ShowDialog<TKavioDeleteCommandDialog>(
            0, [&](TKavioDeleteCommandDialog& d) { chosen = d.DeleteCommand(); }, nullptr, 3,
            QStringLiteral("A&B"), nullptr);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(chosen, 2);
    }

    // Addresses that are missing are hidden with their captions; with both gone OK is centred.
    void aboutBox_data()
    {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("web");
        QTest::addColumn<bool>("mailShown");
        QTest::addColumn<bool>("webShown");
        QTest::newRow("both") << "me@example.org" << "example.org/kavio" << true << true;
        // Only the first line of a multi-line mail value is shown, and an empty home page hides
        // both its label and its caption.
        QTest::newRow("no web") << "me@example.org\nsecond line" << "" << true << false;
        QTest::newRow("none") << "" << "" << false << false;
    }
    void aboutBox()
    {
        QFETCH(QString, mail);
        QFETCH(QString, web);
        QFETCH(bool, mailShown);
        QFETCH(bool, webShown);
        TAboutInfo info = BuiltInAboutInfo();
        info.MailAddress = mail;
        info.HomePage = web;
        TKavioAbout about(SubFormSettings(180), nullptr, info);
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(about.AlphaValue(), 180);
        QCOMPARE(about.ProductName()->text(), QStringLiteral("Kavio"));
        QCOMPARE(about.MailAddressLabel()->isVisible(), mailShown);
        QCOMPARE(about.MailCaption()->isVisible(), mailShown);
        QCOMPARE(about.HomePageLabel()->isVisible(), webShown);
        QCOMPARE(about.HomePageCaption()->isVisible(), webShown);
        if (mailShown) {
            QCOMPARE(about.MailAddressLabel()->text(), QStringLiteral("me@example.org"));
            QCOMPARE(about.MailAddressLabel()->LinkUrl(), QUrl(QStringLiteral("mailto:me@example.org")));
        }
        // With either address shown, OK sits right of centre; with neither it is centred within
        // one pixel.
        const int okCentre = about.OkButton()->geometry().center().x();
        if (!mailShown && !webShown)
            QVERIFY(qAbs(okCentre - about.width() / 2) <= 1);
        else
            QVERIFY(okCentre > about.width() / 2);
    }

    // Catches a dialog placed over its window where it is to stay beside it (the preferences,
    // whose previews show on the window), and one placed beside it that is not.
    void placedOverOrBesideTheOwner()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.setGeometry(screen.left(), screen.top(), 150, 120);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // One owner in the screen's top-left corner serves both placements; each must stay on the
        // screen, and the beside placement must also share the owner's top edge without
        // overlapping it.
        for (auto placement : {TKavioDialogBase::TPlacement::OverOwner, TKavioDialogBase::TPlacement::BesideOwner}) {
            TKavioDialogBase dialog(&owner);
            dialog.setFixedSize(200, 100);
            dialog.SetPlacement(placement);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const QRect at = dialog.frameGeometry();
            QVERIFY(screen.contains(at));
            if (placement == TKavioDialogBase::TPlacement::BesideOwner) {
                QVERIFY(!at.intersects(owner.frameGeometry()));
                QCOMPARE(at.top(), owner.frameGeometry().top());
            } else {
                QVERIFY(at.intersects(owner.frameGeometry()));
            }
        }
    }

    void aboutBoxShowsTheBuiltVersion()
    {
        const TAboutInfo info = BuiltInAboutInfo();
        // The version must be three dot-separated numbers, as in "1.2.3".
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(info.Version).hasMatch());
        QVERIFY(!info.LegalCopyright.isEmpty());
        TKavioAbout about(TAppSettings{});
        QCOMPARE(about.Version()->text(), info.Version);
        // The box says under which licence Kavio may be shared, and where its text is.
        QVERIFY(about.Copyright()->text().contains(QStringLiteral("GPL-3.0-or-later")));
        QCOMPARE(about.LicenseLabel()->LinkUrl(), QUrl(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html")));
    }
};

// QTEST_MAIN supplies main with a QApplication, which the widgets need; the moc include adds the
// meta-object code for the slots declared in this file.
QTEST_MAIN(SmallDialogsTest)
#include "small_dialogs_test.moc"
