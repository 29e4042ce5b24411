// No write reaches a page it was not meant for, nothing typed vanishes without the user being
// told, and problems reach the user: a page whose file is missing, one that cannot be read, one
// whose file is deleted while it is open, files the library could not read, and failing API
// requests.

#include "form_fixture.h"

#include "api/api_server.h"
#include "api/kavio_api.h"
#include "storage/page_data.h"
#include "base/file_system.h"
#include "qt/trash.h"
#include "support/small_disk.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTcpSocket>

#include <sys/mount.h>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

class PageGuardTest : public FormFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    // The page shown before stays untouched while a page without a file is selected: text from
    // the API, a tool's output and the edit commands have nowhere to go and say so.
    void missingPageTakesNoWrites()
    {
        Start();
        Type("keep me");
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        const std::string first = ReadRaw(PagePath(0));
        std::filesystem::remove(PagePath(1));
        m_form->cPageList->SetItemIndex(0);
        m_form->cPageList->SetItemIndex(1);
        QVERIFY(m_form->MemoPad->isHidden());

        QVERIFY_THROWS_EXCEPTION(EKavioError, m_form->Api().SetText(Sj("from a client")));
        QVERIFY_THROWS_EXCEPTION(EKavioError, m_form->Api().ReplaceSelection(Sj("from a client")));
        QVERIFY_THROWS_EXCEPTION(EKavioError, m_form->RunTool("/bin/echo|tool output #WAIT #REDIR"));
        m_form->RunIdle();
        for (const char* name : {"Paste", "Undo", "InsertDate", "SetToggleMark", "AppendNewLine"})
            QVERIFY2(!m_form->Action(QString::fromLatin1(name))->isEnabled(), name);
        QCOMPARE(ReadRaw(PagePath(0)), first);
        QVERIFY(!kavio::test::Exists(PagePath(1)));
        QVERIFY(m_form->PadStateReason().contains(FromCp(PagePath(1))));
    }

    // A page that cannot be read is shown read-only, with the reason in the status line; typing
    // changes nothing and the file is never rewritten.
    void unreadablePageIsReadOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("header without [EOH]") << "header";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("larger than a page may be") << "large";
    }
    void unreadablePageIsReadOnly()
    {
        QFETCH(QString, kind);
        Start();
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        const std::string path = PagePath(1);
        std::string before;
        if (kind == QLatin1String("header")) {
            before = "; Kavio Page File\r\nTitle=broken\r\nsome text\r\n";
            WriteRaw(path, before);
        } else if (kind == QLatin1String("large")) {
            WriteRaw(path, "; Kavio Page File\r\nTitle=large\r\n[EOH]\r\n");
            std::filesystem::resize_file(path, kMaxPageFileSize + 1);  // sparse
            before = fs::FileStamp(path);
        } else {
            std::filesystem::remove(path);
            std::filesystem::create_directory(path);
        }
        m_form->cPageList->SetItemIndex(0);
        m_form->cPageList->SetItemIndex(1);
        QVERIFY(!m_form->MemoPad->isHidden());
        QVERIFY(m_form->MemoPad->isReadOnly());
        QVERIFY(!m_form->PageEditable());
        QVERIFY(m_form->HintLabel->text().startsWith(QStringLiteral("読み取り専用")));
        if (kind == QLatin1String("header"))
            QCOMPARE(m_form->MemoPad->GetLines().front(), std::string("; Kavio Page File"));

        QTest::keyClicks(m_form->MemoPad, QStringLiteral("typed"));
        QVERIFY_THROWS_EXCEPTION(EKavioError, m_form->Api().SetText("x"));
        QVERIFY(!m_form->MemoPad->TextCp().ends_with("typed"));
        if (kind == QLatin1String("header"))
            QCOMPARE(ReadRaw(path), before);
        else if (kind == QLatin1String("large"))
            QCOMPARE(fs::FileStamp(path), before);
        else
            QVERIFY(std::filesystem::is_directory(path));

        // A readable page is editable again.
        m_form->cPageList->SetItemIndex(0);
        QVERIFY(m_form->PageEditable());
        QVERIFY(m_form->HintLabel->text().isEmpty());
    }

    // A page file deleted while its page is open: the next change asks once; Yes writes the page
    // anew, No leaves the file missing and turns the page read-only.
    void deletedWhileOpenAsksOnce_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("write it anew") << true;
        QTest::newRow("leave it") << false;
    }
    void deletedWhileOpenAsksOnce()
    {
        QFETCH(bool, answer);
        Start();
        Type("first");
        const std::string path = PagePath(0);
        std::filesystem::remove(path);
        m_answer = answer;
        Type(" second");
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.front().contains(FromCp(path)));
        if (answer) {
            QCOMPARE(BodyOf(path), Lines{"first second"});
            Type(" third");
            QCOMPARE(BodyOf(path), Lines{"first second third"});
        } else {
            QVERIFY(!kavio::test::Exists(path));
            QVERIFY(m_form->MemoPad->isReadOnly());
            QVERIFY_THROWS_EXCEPTION(EKavioError, m_form->Api().SetText("x"));
            QVERIFY(!kavio::test::Exists(path));
        }
        QCOMPARE(m_questions.size(), 1);
    }

    // Files the library or the open book could not read are listed together in one box once the
    // window is up, not one box per file while start-up waits.
    void loadProblemsInOneBox()
    {
        Start();
        const std::string book = Personal() + m_form->BookList().GetFileName(0);
        Stop();
        std::string lines;
        for (const char* name : {"bad1.memo", "bad2.memo", "bad3.memo"}) {
            WriteRaw(Personal() + name, "; Kavio Page File\r\nTitle=x\r\n");
            lines += std::string(name) + "\r\n";
        }
        const std::string text = ReadRaw(book);
        WriteRaw(book, text + lines);
        Start();
        QTRY_COMPARE(m_errors.size(), 1);
        for (const char* name : {"bad1.memo", "bad2.memo", "bad3.memo"})
            QVERIFY2(m_errors.front().contains(QString::fromLatin1(name)), name);
        m_errors.clear();
    }

    // A request that fails answers "Function Failed" to the client and is shown to the user.
    void failingRequestIsShown()
    {
        Start();
        std::filesystem::remove(PagePath(0));
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        m_form->cPageList->SetItemIndex(0);
        QVERIFY(m_form->ApiServer().Open(0));
        // Server and client share this thread: wait by running its events.
        QTcpSocket client;
        client.connectToHost(QStringLiteral("127.0.0.1"), m_form->ApiServer().Port());
        QTRY_VERIFY(client.canReadLine());
        client.readLine();  // the greeting
        client.write("SetText lost\r\n");
        QTRY_VERIFY(client.canReadLine());
        QCOMPARE(client.readLine(), QByteArray("Function Failed\r\n"));
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.front().contains(QStringLiteral("ページファイルが見つかりません")));
        m_errors.clear();
    }

    // A tool that cannot be started says so, whether or not the run waits for it.
    void toolThatCannotStartIsReported_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::newRow("started and left") << "/nonexistent/tool|arg";
        QTest::newRow("waited for") << "/nonexistent/tool|arg #WAIT";
    }
    void toolThatCannotStartIsReported()
    {
        QFETCH(QString, hint);
        Start();
        QVERIFY_THROWS_EXCEPTION(EKavioError, m_form->RunTool(hint.toStdString()));
        QVERIFY(m_form->isEnabled());
    }

    // Text from a client with NUL bytes and bytes the code page does not define reaches the page
    // file whole, and an edit of other text keeps them byte for byte.
    void oddBytesReachThePageFile()
    {
        Start();
        static const char kOdd[] = "nul\0inside\rundefined \x81 \xFD\xFE\xFF end";
        const std::string odd(kOdd, sizeof kOdd - 1);
        TKavioAPI api(m_form->Api());
        QCOMPARE(api.Call("SetText", odd).value_or(""), std::string("Successed"));
        const Lines expected{std::string("nul\0inside", 10), "undefined \x81 \xFD\xFE\xFF end"};
        QCOMPARE(BodyOf(PagePath(0)), expected);
        QCOMPARE(api.Call("GetText", "").value_or(""), odd);
        m_form->MemoPad->setCursorPosition(1, 0);
        Type("more ");
        QCOMPARE(BodyOf(PagePath(0)), (Lines{expected[0], "more " + expected[1]}));
    }

    // Catches a client's text written twice or answered as written when it was not: SetText and
    // SetSelText are each one edit of the pad (one change notification, so one write), and on a
    // full disk the client hears of the failure while the old page file stays.
    void clientEditIsOneWriteAndItsFailureTheClients()
    {
        std::filesystem::create_directories(Personal());
        SmallDisk disk(Personal());
        if (!disk.Skipped().empty())
            QSKIP(disk.Skipped().c_str());
        Start();
        TKavioAPI api(m_form->Api());
        QSignalSpy changes(m_form->MemoPad, &TEditorExMain::changed);
        QCOMPARE(api.Call("SetText", "first\rsecond").value_or(""), std::string("Successed"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(BodyOf(PagePath(0)), (Lines{"first", "second"}));
        QCOMPARE(api.Call("SetSelText", "> ").value_or(""), std::string("Successed"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(BodyOf(PagePath(0)), (Lines{"> first", "second"}));

        const std::string pageBytes = ReadRaw(PagePath(0));
        disk.Fill();
        QVERIFY_THROWS_EXCEPTION(EKavioError, api.Call("SetText", "on a full disk"));
        QCOMPARE(ReadRaw(PagePath(0)), pageBytes);
        m_errors.clear();

        disk.FreeAll();
        QCOMPARE(api.Call("SetText", "with room again").value_or(""), std::string("Successed"));
        QCOMPARE(BodyOf(PagePath(0)), Lines{"with room again"});
        m_errors.clear();
        Stop();
    }

    // On a full disk a new page leaves the book, the list and the selection as they were and
    // says why; an edit keeps the old page file and says why; with room again, edits are saved.
    void fullDisk()
    {
        std::filesystem::create_directories(Personal());
        SmallDisk disk(Personal());
        if (!disk.Skipped().empty())
            QSKIP(disk.Skipped().c_str());
        Start();
        Type("before");
        const std::string book = Personal() + m_form->BookList().GetFileName(0);
        const std::string bookBytes = ReadRaw(book);
        const std::string pageBytes = ReadRaw(PagePath(0));
        disk.Fill();

        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(Pages().Count(), 1);
        QCOMPARE(m_form->cPageList->ItemIndex(), 0);
        QCOMPARE(ReadRaw(book), bookBytes);
        QVERIFY(m_form->PageEditable());

        Type(" typed on a full disk");
        QCOMPARE(m_errors.size(), 2);
        QCOMPARE(ReadRaw(PagePath(0)), pageBytes);

        disk.FreeAll();
        Type(" and more");
        QCOMPARE(BodyOf(PagePath(0)), Lines{"before typed on a full disk and more"});
        m_errors.clear();
        Stop();
    }

    // Deleted pages, books and clipped files go to the desktop's trash, with their trash info, so
    // that the user can get them back.
    void deletedFilesGoToTheTrash()
    {
        const std::string data = m_dir->path() + "home/.local/share";
        Start();
        Type("kept in the trash");
        const std::string page = PagePath(0);
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        m_form->cPageList->SetItemIndex(0);
        m_form->Action(QStringLiteral("RemovePage"))->trigger();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(!m_questions.front().contains(QStringLiteral("ゴミ箱")), qPrintable(m_questions.front()));
        QVERIFY(!kavio::test::Exists(page));
        const std::string trashed = data + "/Trash/files/" + std::filesystem::path(page).filename().string();
        QVERIFY2(kavio::test::Exists(trashed), trashed.c_str());
        QCOMPARE(BodyOf(trashed), Lines{"kept in the trash"});
        QVERIFY(kavio::test::Exists(data + "/Trash/info/" + std::filesystem::path(page).filename().string() +
                                    ".trashinfo"));

        const std::string clip = m_dir->path() + "clip.txt";
        WriteRaw(clip, "clipped");
        m_form->ClipFileTake(clip, false);
        m_form->ClipFileList->setCurrentRow(0);
        m_checked = true;  // "ファイルを共に削除"
        m_form->Action(QStringLiteral("ClipFileDelete"))->trigger();
        QVERIFY(!kavio::test::Exists(clip));
        QVERIFY(kavio::test::Exists(data + "/Trash/files/clip.txt"));
    }

    // Where a file's file system has no trash the question says that the file cannot be deleted.
    void noTrashIsSaid()
    {
        kavio::test::TempDir dir;
        SmallDisk disk(dir / "ro");
        if (!disk.Skipped().empty())
            QSKIP(disk.Skipped().c_str());
        WriteRaw(disk.Root() + "page.memo", "x");
        QVERIFY(fs::TrashAvailable(disk.Root() + "page.memo"));
        QVERIFY(::mount(nullptr, disk.Root().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        QVERIFY(!fs::TrashAvailable(disk.Root() + "page.memo"));
        QVERIFY(NoTrashNote(disk.Root() + "page.memo").contains(QStringLiteral("削除できません")));
    }

    // The time F7 inserts is the time of day, without the zone some locales add to it.
    void insertedTimeHasNoZone()
    {
        const QLocale locale(QLocale::English, QLocale::UnitedStates);
        const QString text = TKavioForm::LongTimeText(QTime(15, 4, 5), locale);
        QVERIFY2(text.startsWith(QStringLiteral("3:04:05")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char('T')) && !text.contains(QStringLiteral("UTC")), qPrintable(text));
    }
};

QTEST_MAIN(PageGuardTest)
#include "page_guard_test.moc"
