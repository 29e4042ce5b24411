#include "dialogs/message_boxes.h"

#include "desktop/focus_return.h"
#include "dialogs/dialog_base.h"
#include "dialogs/help_contexts.h"
#include "dialogs/help_viewer.h"
#include "qt/error_box.h"
#include "qt/help_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

using namespace kavio::qt;

Q_DECLARE_METATYPE(TMsgDlgBtn)
Q_DECLARE_METATYPE(std::vector<TMsgDlgBtn>)

namespace {

// Runs `act` on the modal box as soon as it is up.
void OnModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)]() mutable {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            OnModal(std::move(act));
            return;
        }
        act(box);
    });
}

}  // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetMessageHook({}); }

    void titles()
    {
        QCOMPARE(MessageTitle(TMsgDlgType::mtWarning), QStringLiteral("警告"));
        QCOMPARE(MessageTitle(TMsgDlgType::mtError), QStringLiteral("エラー"));
        QCOMPARE(MessageTitle(TMsgDlgType::mtInformation), QStringLiteral("情報"));
        QCOMPARE(MessageTitle(TMsgDlgType::mtConfirmation), QStringLiteral("確認"));
        QCOMPARE(MessageTitle(TMsgDlgType::mtCustom), QGuiApplication::applicationDisplayName());
    }

    // The hook sees what the user would see, and its answer comes back unchanged.
    void hookAnswersTheHelpers()
    {
        QList<TMessageRequest> seen;
        SetMessageHook([&](const TMessageRequest& r, bool& checked) {
            seen.append(r);
            checked = !r.CheckBoxCaption.isEmpty();
            return r.Text.startsWith(QStringLiteral("yes"));
        });
        QVERIFY(ConfirmYesNo(QStringLiteral("yes?")));
        QVERIFY(!ConfirmYesNo(QStringLiteral("no?")));
        ShowInformation(QStringLiteral("info"));
        const TCheckedAnswer a = ConfirmWithCheckBox(QStringLiteral("yes, remove"),
                                                     QStringLiteral("ファイルを共に削除"));
        QVERIFY(a.Yes);
        QVERIFY(a.Checked);

        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0].Type, TMsgDlgType::mtConfirmation);
        QVERIFY(seen[0].CheckBoxCaption.isEmpty());
        QCOMPARE(seen[2].Type, TMsgDlgType::mtInformation);
        QCOMPARE(seen[2].Text, QStringLiteral("info"));
        QCOMPARE(seen[3].CheckBoxCaption, QStringLiteral("ファイルを共に削除"));
    }

    // Enter picks the default button and Esc the cancel button by the fixed precedence.
    void hookPicksDefaultAndCancelButtons_data()
    {
        QTest::addColumn<std::vector<TMsgDlgBtn>>("buttons");
        QTest::addColumn<TMsgDlgBtn>("onYes");
        QTest::addColumn<TMsgDlgBtn>("onNo");
        using B = TMsgDlgBtn;
        using V = std::vector<TMsgDlgBtn>;
        QTest::newRow("yes/no") << V{B::mbYes, B::mbNo} << B::mbYes << B::mbNo;
        QTest::newRow("ok/cancel") << V{B::mbOK, B::mbCancel} << B::mbOK << B::mbCancel;
        QTest::newRow("yes/no/cancel") << V{B::mbYes, B::mbNo, B::mbCancel} << B::mbYes << B::mbNo;
        QTest::newRow("abort/retry/ignore")
            << V{B::mbAbort, B::mbRetry, B::mbIgnore} << B::mbRetry << B::mbAbort;
        QTest::newRow("all/no-to-all/yes-to-all")
            << V{B::mbAll, B::mbNoToAll, B::mbYesToAll} << B::mbYesToAll << B::mbNoToAll;
        QTest::newRow("retry/ignore") << V{B::mbRetry, B::mbIgnore} << B::mbRetry << B::mbIgnore;
    }
    void hookPicksDefaultAndCancelButtons()
    {
        QFETCH(std::vector<TMsgDlgBtn>, buttons);
        QFETCH(TMsgDlgBtn, onYes);
        QFETCH(TMsgDlgBtn, onNo);
        for (bool yes : {true, false}) {
            SetMessageHook([yes](const TMessageRequest&, bool&) { return yes; });
            QCOMPARE(MessageDlg(QStringLiteral("t"), TMsgDlgType::mtWarning, buttons),
                     yes ? onYes : onNo);
        }
    }

    // A real box: the captions, the order of the buttons, and Esc answering No.
    void realConfirmationEscIsNo()
    {
        QString title, yesText, noText;
        bool yesLeftOfNo = false;
        OnModal([&](QWidget* box) {
            title = box->windowTitle();
            auto* yes = box->findChild<QPushButton*>(QStringLiteral("Yes"));
            auto* no = box->findChild<QPushButton*>(QStringLiteral("No"));
            if (yes && no) {
                yesText = yes->text();
                noText = no->text();
                yesLeftOfNo = yes->mapTo(box, QPoint()).x() < no->mapTo(box, QPoint()).x();
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(!ConfirmYesNo(QStringLiteral("Kavioを終了しますか？")));
        QCOMPARE(title, QStringLiteral("確認"));
        QCOMPARE(yesText, QStringLiteral("はい(&Y)"));
        QCOMPARE(noText, QStringLiteral("いいえ(&N)"));
        QVERIFY(yesLeftOfNo);
    }

    void realConfirmationEnterIsYesAndCloseIsNo()
    {
        OnModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        QVERIFY(ConfirmYesNo(QStringLiteral("q")));
        OnModal([](QWidget* box) { box->close(); });
        QVERIFY(!ConfirmYesNo(QStringLiteral("q")));
    }

    // A question whose Yes gives something away keeps No on Enter; Yes needs the button.
    void realSafeConfirmationEnterIsNo()
    {
        OnModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        QVERIFY(!ConfirmYesNoSafe(QStringLiteral("q")));
        OnModal([](QWidget* box) { box->findChild<QPushButton*>(QStringLiteral("Yes"))->click(); });
        QVERIFY(ConfirmYesNoSafe(QStringLiteral("q")));
    }

    void realCheckBoxIsReported()
    {
        QString caption;
        OnModal([&](QWidget* box) {
            auto* check = box->findChild<QCheckBox*>();
            if (check) {
                caption = check->text();
                check->setChecked(true);
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        const TCheckedAnswer a = ConfirmWithCheckBox(QStringLiteral("クリップから取り除きますか？"),
                                                     QStringLiteral("ファイルを共に削除"));
        QCOMPARE(caption, QStringLiteral("ファイルを共に削除"));
        QVERIFY(a.Yes);
        QVERIFY(a.Checked);
    }

    void realInformationClosesWithEsc()
    {
        QString okText;
        OnModal([&](QWidget* box) {
            if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("OK")))
                okText = ok->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        ShowInformation(QStringLiteral("Kavioはもう起動しています。"));
        QCOMPARE(okText, QStringLiteral("OK"));
    }

    // The box that does not wait: it is up and modal when the call returns, events go on being
    // served, and `closed` comes once, when a key closes it; the focus is back where it was
    // through the program's mechanism for closing windows. Catches a box run in a loop of its
    // own, which held every other event until it closed, and a box without the owner that
    // mechanism gives the keys back to.
    void openInformationDoesNotWait()
    {
        ReturnFocusAfterWindows();
        QWidget window;
        auto* edit = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        int closed = 0;
        QWidget* box = OpenInformation(QStringLiteral("Echo から"), &window, [&closed] { ++closed; });
        QVERIFY(box && box->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), box);
        bool served = false;
        QTimer::singleShot(0, [&served] { served = true; });
        QTRY_VERIFY(served);
        QCOMPARE(closed, 0);

        QPointer<QWidget> gone = box;
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(closed, 1);
        QTRY_VERIFY(!gone);  // freed once closed
        QTRY_VERIFY(edit->hasFocus());
        QTest::qWait(50);
        QCOMPARE(closed, 1);
    }

    // A box with a help context: "ヘルプ(&H)" comes last, opens the help at the context and
    // leaves the box waiting; Enter and Esc still give the box's own answers. Catches a help
    // button that closes the box (and so answers it), that is taken as the default, or that
    // takes Esc away from the box.
    void helpButtonOpensHelpAndLeavesTheBoxOpen_data()
    {
        QTest::addColumn<std::vector<TMsgDlgBtn>>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<TMsgDlgBtn>("answer");
        using B = TMsgDlgBtn;
        using V = std::vector<TMsgDlgBtn>;
        QTest::newRow("ok, Esc") << V{B::mbOK} << int(Qt::Key_Escape) << B::mbOK;
        QTest::newRow("yes/no/help, Enter") << V{B::mbYes, B::mbNo, B::mbHelp} << int(Qt::Key_Return) << B::mbYes;
        QTest::newRow("yes/no, Esc") << V{B::mbYes, B::mbNo} << int(Qt::Key_Escape) << B::mbNo;
        QTest::newRow("abort/retry/ignore, Enter")
            << V{B::mbAbort, B::mbRetry, B::mbIgnore} << int(Qt::Key_Return) << B::mbRetry;
    }
    void helpButtonOpensHelpAndLeavesTheBoxOpen()
    {
        QFETCH(std::vector<TMsgDlgBtn>, buttons);
        QFETCH(int, key);
        QFETCH(TMsgDlgBtn, answer);
        bool checked = false;
        OnModal([&](QWidget* box) {
            [&] {
                auto* help = box->findChild<QPushButton*>(QStringLiteral("Help"));
                QVERIFY(help);
                QCOMPARE(help->text(), QStringLiteral("ヘルプ(&H)"));
                QVERIFY(!help->isDefault());
                for (QPushButton* other : box->findChildren<QPushButton*>())
                    QVERIFY(other == help || other->mapTo(box, QPoint()).x() < help->mapTo(box, QPoint()).x());
                help->click();
                THelpViewer* viewer = THelpViewer::Instance();
                QVERIFY(viewer && viewer->isVisible());
                QCOMPARE(viewer->OpenedAnchor(), THelpViewer::AnchorOf(help::kApi));
                QVERIFY(box->isVisible());
                QCOMPARE(QApplication::activeModalWidget(), box);
                checked = true;
            }();
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(MessageDlg(QStringLiteral("ポート 8200 を開けません。"), TMsgDlgType::mtError, buttons, nullptr,
                            help::kApi),
                 answer);
        QVERIFY(checked);
        // The help outlives the box it was asked from.
        QVERIFY(THelpViewer::Instance() && THelpViewer::Instance()->isVisible());
        delete THelpViewer::Instance();
    }

    // Help needs a context: mbHelp alone adds no button and is never an answer; the hook sees
    // the context a box has.
    void helpWithoutContextAndThroughTheHook()
    {
        bool hasHelp = true;
        OnModal([&](QWidget* box) {
            hasHelp = box->findChild<QPushButton*>(QStringLiteral("Help")) != nullptr;
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(MessageDlg(QStringLiteral("t"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbOK}),
                 TMsgDlgBtn::mbOK);
        QVERIFY(!hasHelp);

        QList<int> contexts;
        SetMessageHook([&](const TMessageRequest& r, bool&) {
            contexts.append(r.HelpContext);
            return false;
        });
        QCOMPARE(MessageDlg(QStringLiteral("t"), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbOK},
                            nullptr, help::kPreferencesHotkeys),
                 TMsgDlgBtn::mbOK);
        ShowInformation(QStringLiteral("t"));
        QCOMPARE(contexts, (QList<int>{help::kPreferencesHotkeys, -1}));
    }

    // The error boxes below the dialogs reach the help through the handler the program sets:
    // the notice (which does not wait) and the modal box both keep OK for Enter, Esc and the
    // close button once they carry a second button.
    void errorBoxesOfferHelp()
    {
        SetHelpHandler([](int context, QWidget* from) { ShowHelpContext(context, from); });
        ShowErrorNotice(QStringLiteral("ホットキーを登録できません。"), nullptr, QStringLiteral("hotkeys"),
                        help::kPreferencesHotkeys);
        QMessageBox* notice = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                notice = box;
        QVERIFY(notice);
        notice->findChild<QPushButton*>(QStringLiteral("Help"))->click();
        QCOMPARE(THelpViewer::Instance()->OpenedAnchor(), THelpViewer::AnchorOf(help::kPreferencesHotkeys));
        QVERIFY(notice->isVisible());
        QTest::keyClick(notice, Qt::Key_Escape);
        QVERIFY(!notice->isVisible());

        bool closedByEsc = false;
        OnModal([&](QWidget* box) {
            QVERIFY(box->findChild<QPushButton*>(QStringLiteral("Help")));
            QTest::keyClick(box, Qt::Key_Escape);
            closedByEsc = !box->isVisible();
            if (!closedByEsc)
                static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        ShowErrorBox(QStringLiteral("ツールを起動できません。"), nullptr, help::kToolList);
        QVERIFY(closedByEsc);
        SetHelpHandler({});
        delete THelpViewer::Instance();
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
