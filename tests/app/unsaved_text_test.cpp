// Text typed while its page cannot be written — a full disk, a page file that may not be
// written — is never dropped without the user knowing: the pad keeps it, the status line says so
// (one notice, not one box per key), it is written as soon as it can be, quitting asks, and a
// program ended without anyone to ask writes it to a recovery file that the next start reports.

#include "form_fixture.h"

#include "api/kavio_api.h"
#include "app/unsaved_text.h"
#include "base/file_system.h"
#include "support/small_disk.h"

#include <QCloseEvent>

#include <filesystem>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

namespace {

namespace stdfs = std::filesystem;

// Why the page cannot be written: a full disk under the personal folder, or a page file whose
// mode allows no writing (which holds root off as well).
enum class TBlock { FullDisk, ReadOnlyFile };

// The files in `folder` whose names mark them as recovery files.
std::vector<std::string> RecoveryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    if (!stdfs::is_directory(folder))
        return found;
    for (const auto& entry : stdfs::directory_iterator(folder))
        if (entry.path().filename().string().find(".unsaved-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

}  // namespace

Q_DECLARE_METATYPE(TBlock)

class UnsavedTextTest : public FormFixture {
    Q_OBJECT

    std::unique_ptr<SmallDisk> m_disk;

    // Starts with "before" written to the first page, then keeps the page from being written.
    // False (with the test skipped) where the block cannot be had.
    bool StartBlocked(TBlock block)
    {
        if (block == TBlock::FullDisk) {
            stdfs::create_directories(Personal());
            m_disk = std::make_unique<SmallDisk>(Personal());
            if (!m_disk->Skipped().empty()) {
                const std::string why = m_disk->Skipped();
                m_disk.reset();
                QTest::qSkip(why.c_str(), __FILE__, __LINE__);
                return false;
            }
        }
        Start();
        m_form->UnsavedText().SetFirstRetryMs(50);
        Type("before");
        if (block == TBlock::FullDisk)
            m_disk->Fill();
        else
            stdfs::permissions(PagePath(0), stdfs::perms::owner_read | stdfs::perms::group_read |
                                                stdfs::perms::others_read);
        return true;
    }
    void Unblock(TBlock block)
    {
        if (block == TBlock::FullDisk)
            m_disk->FreeAll();
        else
            stdfs::permissions(PagePath(0), stdfs::perms::owner_write, stdfs::perm_options::add);
    }
    void blocks()
    {
        QTest::addColumn<TBlock>("block");
        QTest::newRow("full disk") << TBlock::FullDisk;
        QTest::newRow("read-only page file") << TBlock::ReadOnlyFile;
    }

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup()
    {
        Stop();
        m_disk.reset();
        Cleanup();
    }

    // Catches a box per keystroke while the page cannot be written, and text that reached the
    // file only if the user typed again after the disk had room: one notice, the status line
    // says "未保存" until the text is written, and the timer writes it by itself.
    void textIsKeptShownAndWrittenWhenItCanBe_data() { blocks(); }
    void textIsKeptShownAndWrittenWhenItCanBe()
    {
        QFETCH(TBlock, block);
        if (!StartBlocked(block))
            return;
        const std::string page = PagePath(0);
        const std::string old = ReadRaw(page);
        Type(" one");
        Type(" two");
        Type(" three");
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_form->StatusReason().startsWith(QStringLiteral("未保存")));
        QVERIFY(m_form->HintLabel->text().startsWith(QStringLiteral("未保存")));
        QCOMPARE(ReadRaw(page), old);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"before one two three"});
        // A client is not told its text was saved.
        TKavioAPI api(m_form->Api());
        QVERIFY_THROWS_EXCEPTION(EKavioError, api.Call("SetSelText", Sj(" four")));
        QTest::qWait(200);  // the timer fails meanwhile, and says nothing more

        Unblock(block);
        QTRY_COMPARE(BodyOf(page), Lines{"before one two three four"});
        QVERIFY(!m_form->StatusReason().startsWith(QStringLiteral("未保存")));
        QCOMPARE(m_errors.size(), 1);
        m_errors.clear();
    }

    // Catches quitting with text not saved, without a word: every way of closing asks (the
    // answer Enter gives is not to quit); No keeps the window and the text; Yes ends and writes
    // the text into a recovery file beside the page.
    void quittingAsks_data()
    {
        QTest::addColumn<bool>("exitCommand");
        QTest::addColumn<bool>("answer");
        QTest::newRow("exit command, no") << true << false;
        QTest::newRow("exit command, yes") << true << true;
        QTest::newRow("window closed, no") << false << false;
        QTest::newRow("window closed, yes") << false << true;
    }
    void quittingAsks()
    {
        QFETCH(bool, exitCommand);
        QFETCH(bool, answer);
        if (!StartBlocked(TBlock::ReadOnlyFile))
            return;
        Type(" typed");
        m_errors.clear();
        m_answer = answer;
        bool ended = false;
        QObject listening;
        connect(m_form.get(), &TKavioForm::shutDown, &listening, [&ended] { ended = true; });
        if (exitCommand)
            m_form->Action(QStringLiteral("AppExit"))->trigger();
        else
            m_form->close();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions.front().contains(QStringLiteral("保存できていません")));
        QCOMPARE(ended, answer);
        const std::vector<std::string> recovered = RecoveryFiles(Personal());
        if (!answer) {
            QVERIFY(recovered.empty());
            QCOMPARE(m_form->MemoPad->GetLines(), Lines{"before typed"});
            QVERIFY(m_form->UnsavedText().Pending());
            return;
        }
        QCOMPARE(recovered.size(), size_t(1));
        QCOMPARE(ReadLines(recovered.front()), Lines{"before typed"});
    }

    // Catches text lost when the program is ended with no one to ask (SIGTERM, the session
    // ending): it goes into a recovery file — beside the page, or in the program's data folder
    // when the disk of the page is full — and the next start, once, says where.
    void endedWithoutAskingWritesARecoveryFile_data() { blocks(); }
    void endedWithoutAskingWritesARecoveryFile()
    {
        QFETCH(TBlock, block);
        if (!StartBlocked(block))
            return;
        Type(" typed");
        m_errors.clear();
        const std::string page = PagePath(0);
        const std::string old = ReadRaw(page);
        m_form->ShutDownNow();
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(ReadRaw(page), old);
        const std::string folder = block == TBlock::FullDisk ? AppFolder() : Personal();
        const std::vector<std::string> recovered = RecoveryFiles(folder);
        QCOMPARE(recovered.size(), size_t(1));
        QCOMPARE(ReadLines(recovered.front()), Lines{"before typed"});
        Stop();
        // On the full disk the window's settings could not be written either, and said so.
        m_errors.clear();
        if (block == TBlock::FullDisk)
            m_disk->FreeAll();

        Start();
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.front().contains(FromCp(recovered.front())));
        m_errors.clear();
        Stop();
        Start();
        QTest::qWait(100);
        QVERIFY(m_errors.isEmpty());
    }

    // Catches text that stayed only in the memory of a page the user turned away from: turning
    // to another page writes it once more, else into a recovery file, and says where.
    void turningToAnotherPageKeepsTheText()
    {
        Start();
        m_form->UnsavedText().SetFirstRetryMs(50);
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        m_form->cPageList->SetItemIndex(0);
        Type("before");
        const std::string page = PagePath(0);
        stdfs::permissions(page, stdfs::perms::owner_read);
        Type(" typed");
        m_errors.clear();
        m_form->cPageList->SetItemIndex(1);
        const std::vector<std::string> recovered = RecoveryFiles(Personal());
        QCOMPARE(recovered.size(), size_t(1));
        QCOMPARE(ReadLines(recovered.front()), Lines{"before typed"});
        QCOMPARE(m_errors.size(), 1);
        QVERIFY(m_errors.front().contains(FromCp(recovered.front())));
        QVERIFY(!m_form->UnsavedText().Pending());
        m_errors.clear();
    }
};

QTEST_MAIN(UnsavedTextTest)
#include "unsaved_text_test.moc"
