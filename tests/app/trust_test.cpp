// The window and files it does not own: a page or book from elsewhere is shown as a problem and
// left alone, a folder becomes trusted only by the user's choice here, clips from elsewhere are
// not opened or trashed unseen, and a deletion that cannot reach the trash deletes nothing.

#include "form_fixture.h"

#include "api/kavio_api.h"
#include "base/file_ops.h"
#include "base/file_system.h"
#include "config/trusted_folders.h"
#include "dialogs/dialog_base.h"
#include "support/canary.h"

#include <QFileDialog>
#include <QListWidget>

#include <cerrno>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

class TrustTest : public FormFixture {
    Q_OBJECT

    std::string Outside() const { return m_dir->path() + "home/private/"; }
    std::string Trash() const { return m_dir->path() + "home/.local/share/Trash/"; }
    std::string BookFile() { return Personal() + m_form->BookList().GetFileName(0); }
    std::vector<std::string> Trashed() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(Trash() + "files"))
            for (auto& entry : std::filesystem::directory_iterator(Trash() + "files"))
                names.push_back(entry.path().filename().string());
        return names;
    }
    // The first book of a fresh library gets `lines` appended to its page lines.
    void AppendToFirstBook(const std::string& lines)
    {
        Start();
        const std::string book = BookFile();
        Stop();
        WriteRaw(book, ReadRaw(book) + lines);
    }
    // Drops the box of load problems of a start, after checking that it names `what`.
    void ExpectProblemNaming(const std::string& what)
    {
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.front().contains(FromCp(what)), qPrintable(m_errors.front()));
        QVERIFY2(m_errors.front().contains(QStringLiteral("このコンピュータで選んだフォルダ")), qPrintable(m_errors.front()));
        m_errors.clear();
    }

private slots:
    void initTestCase() { InitTestCase(); }
    void init()
    {
        Init();
        std::filesystem::create_directories(Outside());
    }
    void cleanup()
    {
        SetDialogRunHook({});
        fs::ClearFault();
        Cleanup();
    }

    // Catches a book line naming a private file: it was shown in the pad and to API clients,
    // rewritten as the user typed, and trashed by Ctrl+Del. Now it is a load problem naming the
    // file and the rule, the pad is read-only with the reason, nothing reaches the file, and
    // deleting the page only takes its line out of the book.
    void hostilePageIsAProblemAndNeverTouched()
    {
        const Canary secret(Outside() + "secret.txt", "; Kavio Page File\r\nTitle=stolen\r\n[EOH]\r\nprivate text\r\n");
        AppendToFirstBook(secret.Path() + "\r\n");
        Start();
        ExpectProblemNaming(secret.Path());
        QCOMPARE(Pages().Count(), 2);
        m_form->cPageList->SetItemIndex(1);
        QVERIFY(!m_form->PageEditable());
        QVERIFY(m_form->PadStateReason().contains(FromCp(secret.Path())));
        QVERIFY(m_form->MemoPad->TextCp().find("private") == std::string::npos);
        TKavioAPI api(m_form->Api());
        QVERIFY(api.Call("GetText", "").value_or("").find("private") == std::string::npos);
        QVERIFY_THROWS_EXCEPTION(EKavioError, api.Call("SetText", "over it"));
        QTest::keyClicks(m_form->MemoPad, QStringLiteral("typed"));

        m_form->Action(QStringLiteral("RemovePage"))->trigger();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.front().contains(QStringLiteral("ファイルには触れません")));
        QCOMPARE(Pages().Count(), 1);
        QVERIFY(Trashed().empty());
        QCOMPARE(secret.Touched(), std::string());
        m_errors.clear();  // the API's failure
    }

    // Catches a book from another machine that is opened because its line is in the library.
    // At start-up it is shown as refused without a box; selecting it asks (No keeps it refused
    // and trusts nothing); Yes trusts its folder on this machine, and it opens then and at the
    // next start without a question.
    void bookFromElsewhereOpensOnlyWhenTrustedHere()
    {
        const Canary book(Outside() + "theirs.book",
                          "; Kavio Book File\r\nTitle=Theirs\r\nDirectory=" + Outside() + "\r\n[EOH]\r\nsecret.txt\r\n");
        const Canary secret(Outside() + "secret.txt", "; Kavio Page File\r\nTitle=stolen\r\n[EOH]\r\nprivate text\r\n");
        Start();
        const std::string list = Personal() + "BookFileList.lst";
        Stop();
        WriteRaw(list, ReadRaw(list) + book.Path() + "\r\n");
        // Remembered as the open book.
        WriteSettings("[Book]\r\nSaveBookIndex=1\r\nBookIndex=1");
        Start();
        ExpectProblemNaming(book.Path());
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(m_form->cBookList->ItemIndex(), 1);
        QCOMPARE(Pages().Count(), 0);
        QVERIFY(m_form->MemoPad->isHidden());
        QVERIFY(!m_form->PadStateReason().isEmpty());

        m_answer = false;
        m_form->cBookList->SetItemIndex(0);
        m_form->cBookList->SetItemIndex(1);
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.front().contains(FromCp(Outside())));
        QCOMPARE(Pages().Count(), 0);
        QVERIFY(!kavio::test::Exists(m_form->Paths().TrustedFoldersFile()));
        QCOMPARE(book.Touched(), std::string());
        QCOMPARE(secret.Touched(), std::string());

        m_answer = true;
        m_questions.clear();
        m_form->cBookList->SetItemIndex(0);
        m_form->cBookList->SetItemIndex(1);
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(Pages().Count(), 1);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"private text"});
        QVERIFY(ReadRaw(m_form->Paths().TrustedFoldersFile()).find(Outside()) != std::string::npos);

        Stop();
        m_questions.clear();
        Start();
        QCOMPARE(m_form->cBookList->ItemIndex(), 1);
        QCOMPARE(Pages().Count(), 1);
        QVERIFY(m_questions.isEmpty());
    }

    // The folder picked for "new book in a folder" is the user's: it is trusted here, and the
    // book and its pages work there after a restart as well.
    void newBookInAChosenFolderIsTrusted()
    {
        const std::string folder = m_dir->path() + "home/notes/";
        std::filesystem::create_directories(folder);
        Start();
        SetDialogRunHook([&](QDialog& dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(&dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            chooser->selectFile(QString::fromStdString(fs::ExcludeTrailingDelimiter(folder)));
            return int(QDialog::Accepted);
        });
        m_form->Action(QStringLiteral("AddNewBookAppointDirectory"))->trigger();
        QCOMPARE(m_form->BookList().Count(), 2);
        QCOMPARE(m_form->cBookList->ItemIndex(), 1);
        Type("in my folder");
        QCOMPARE(BodyOf(folder + Pages().GetFileName(0)), Lines{"in my folder"});
        Stop();
        Start();
        QVERIFY(m_form->BookList().Books(1).Refusal.empty());
        m_form->cBookList->SetItemIndex(1);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"in my folder"});
        QVERIFY(m_questions.isEmpty());
    }

    // Catches a clip from a page written elsewhere that is opened or trashed without the user
    // seeing where it points. Clips the user adds here are theirs and go to the trash.
    void clipsFromElsewhereAreNeitherOpenedNorTrashed()
    {
        const Canary secret(Outside() + "secret.txt");
        Start();
        const std::string page = PagePath(0);
        Stop();
        const std::string text = ReadRaw(page);
        WriteRaw(page, text.substr(0, text.find("[EOH]")) + ":clipfile:" + secret.Path() + "\r\n" +
                           text.substr(text.find("[EOH]")));
        Start();
        QCOMPARE(m_form->ClipFilesCount(), 1);
        QVERIFY(m_form->ClipFileList->item(0)->icon().isNull());
        m_form->ClipFileList->setCurrentRow(0);
        m_answer = false;
        m_form->Action(QStringLiteral("ClipFileOpen"))->trigger();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.front().contains(FromCp(secret.Path())));

        m_answer = true;
        m_checked = true;  // "ファイルを共に削除"
        m_form->Action(QStringLiteral("ClipFileDelete"))->trigger();
        QCOMPARE(m_form->ClipFilesCount(), 0);
        QVERIFY(Trashed().empty());
        QCOMPARE(secret.Touched(), std::string());

        // Added by the user here, the same file is theirs to trash.
        m_form->ClipFileTake(secret.Path(), false);
        m_form->ClipFileList->setCurrentRow(0);
        m_form->Action(QStringLiteral("ClipFileDelete"))->trigger();
        QVERIFY(!kavio::test::Exists(secret.Path()));
        QCOMPARE(Trashed(), std::vector<std::string>{"secret.txt"});
    }

    // Catches a check made only at load: a page file replaced by a link to a private file after
    // it was read is not written through; the pad turns read-only and says why, once.
    void pageSwappedForALinkTurnsReadOnly()
    {
        const Canary secret(Outside() + "secret.txt");
        Start();
        Type("mine");
        const std::string page = PagePath(0);
        std::filesystem::remove(page);
        std::filesystem::create_symlink(secret.Path(), page);
        Type(" and more");
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_form->MemoPad->isReadOnly());
        QVERIFY(m_form->PadStateReason().contains(FromCp(page)));
        QTest::keyClicks(m_form->MemoPad, QStringLiteral("x"));
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(secret.Touched(), std::string());
        m_errors.clear();
    }

    // Catches a reload (the API's, a tool's) that reads a book file replaced by a link to a file
    // elsewhere: it fails, and nothing of the book stays shown to be typed into.
    void bookSwappedForALinkIsNotReloaded()
    {
        const Canary theirs(Outside() + "theirs.book", "; Kavio Book File\r\nTitle=T\r\n[EOH]\r\n" +
                                                           Outside() + "secret.txt\r\n");
        Start();
        Type("mine");
        const std::string book = BookFile();
        std::filesystem::remove(book);
        std::filesystem::create_symlink(theirs.Path(), book);
        TKavioAPI api(m_form->Api());
        QVERIFY_THROWS_EXCEPTION(EKavioError, api.Call("ReloadBook", ""));
        QVERIFY(m_form->MemoPad->isHidden());
        QVERIFY(!m_form->PageEditable());
        QCOMPARE(theirs.Touched(), std::string());
        m_answer = false;
        Stop();
        QVERIFY(std::filesystem::is_symlink(book));
        QCOMPARE(theirs.Touched(), std::string());
        // The file watch may have told of the swapped book meanwhile.
        for (const QString& error : std::as_const(m_errors))
            QVERIFY2(error.contains(QStringLiteral("theirs.book")), qPrintable(error));
        m_errors.clear();
    }

    // Catches a deletion that drops the page when its file could not reach the trash: the page
    // stays listed, its file stays in place, and the user is told.
    void failedTrashKeepsThePage_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        QTest::newRow("info file not written") << int(fs::TFileOp::Write) << 1;
        QTest::newRow("info file not flushed") << int(fs::TFileOp::Fsync) << 1;
        QTest::newRow("rename into the trash") << int(fs::TFileOp::Rename) << 1;
    }
    void failedTrashKeepsThePage()
    {
        QFETCH(int, op);
        QFETCH(int, nth);
        Start();
        Type("first");
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        Type("second");
        const std::string page = PagePath(1);
        const std::string bytes = ReadRaw(page);
        fs::InjectFault(static_cast<fs::TFileOp>(op), nth, ENOSPC);
        m_form->Action(QStringLiteral("RemovePage"))->trigger();
        QVERIFY(fs::FaultFired());
        fs::ClearFault();
        QCOMPARE(m_errors.size(), 1);
        QCOMPARE(Pages().Count(), 2);
        QCOMPARE(ReadRaw(page), bytes);
        QVERIFY(Trashed().empty());
        QVERIFY(ReadRaw(BookFile()).find(Pages().GetFileName(1)) != std::string::npos);
        m_errors.clear();
    }
};

QTEST_MAIN(TrustTest)
#include "trust_test.moc"
