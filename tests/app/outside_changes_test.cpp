// Files changed by another program while they are open — a synchronised folder, a second
// machine, an editor: the page is read again in place, typing after such a change keeps both
// versions, books and the library are read back joined, and a synchronisation engine's copies
// of a page can be taken into the book.

#include "form_fixture.h"

#include "api/kavio_api.h"
#include "app/outside_changes.h"
#include "desktop/file_watch.h"
#include "storage/book_details.h"

#include <cstdio>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

namespace {

// How synchronisation engines and Kavio itself write: a new file, renamed over the old one.
void ReplaceByRename(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".tmp-new";
    WriteRaw(temp, bytes);
    QVERIFY(std::rename(temp.c_str(), path.c_str()) == 0);
}

std::string PageBytes(const std::string& title, const std::string& text)
{
    return "; Kavio Page File\r\nTitle=" + title + "\r\nPriority=3\r\n[EOH]\r\n" + text + "\r\n";
}

// The index of the page of `book` (a book file) whose body is `body`, or -1.
int ListedWithBody(const std::string& folder, const std::string& book, const Lines& body)
{
    const Lines names = TBookDetails(book).Body;
    for (size_t i = 0; i < names.size(); ++i)
        if (kavio::test::Exists(folder + names[i]) && BodyOf(folder + names[i]) == body)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

class OutsideChangesTest : public FormFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    // Not edited here since it was written, the page shows the other program's version; the
    // history of what was typed before it does not reach over it.
    void pageChangedElsewhereIsReadInPlace()
    {
        Start();
        Type("mine");
        m_form->OutsideChanges().SetSameTimeSeconds(0);  // "mine" was written long ago
        WriteRaw(PagePath(0), PageBytes("t", "theirs\r\nsecond"));
        QTRY_COMPARE(m_form->MemoPad->GetLines(), (Lines{"theirs", "second"}));
        QVERIFY(!m_form->MemoPad->isUndoAvailable());
        QCOMPARE(Pages().GetTitle(0), std::string("t"));  // the title given there
        // The caret stays where it was (after "mine", four characters in).
        Type(" and mine");
        QCOMPARE(BodyOf(PagePath(0)), (Lines{"thei and miners", "second"}));
    }

    // The watch goes on after its file was replaced by a rename (the watcher drops such a file)
    // and after it was removed and written again.
    void watchOutlivesRenameReplace()
    {
        Start();
        TFileWatch watch;
        std::vector<std::string> seen;
        connect(&watch, &TFileWatch::changed, this, [&seen](const std::string& path) { seen.push_back(path); });
        const std::string file = Personal() + "watched.txt";
        WriteRaw(file, "1");
        watch.Watch({file});
        for (int round = 1; round <= 3; ++round) {
            ReplaceByRename(file, std::to_string(round));
            QTRY_COMPARE(seen.size(), size_t(round));
        }
        QVERIFY(std::remove(file.c_str()) == 0);
        QTRY_COMPARE(seen.size(), size_t(4));
        WriteRaw(file, "back");
        QTRY_COMPARE(seen.size(), size_t(5));
        QCOMPARE(seen.back(), file);
    }

    // The open page replaced twice by a synchronisation engine is read both times.
    void pageReplacedTwiceIsReadTwice()
    {
        Start();
        m_form->OutsideChanges().SetSameTimeSeconds(0);
        ReplaceByRename(PagePath(0), PageBytes("t", "first"));
        QTRY_COMPARE(m_form->MemoPad->GetLines(), Lines{"first"});
        ReplaceByRename(PagePath(0), PageBytes("t", "second"));
        QTRY_COMPARE(m_form->MemoPad->GetLines(), Lines{"second"});
    }

    // Typing here after a change there (before it was seen) writes over nothing: the other
    // version stays in the page file and is shown, what was typed here goes into a new page
    // right after it.
    void typingAfterAChangeThereKeepsBoth()
    {
        Start();
        Type("base");
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        m_form->cPageList->SetItemIndex(0);
        const std::string page = PagePath(0);
        WriteRaw(page, PageBytes("t", "theirs"));
        Type(" typed here");
        QTRY_COMPARE(Pages().Count(), 3);
        QCOMPARE(BodyOf(page), Lines{"theirs"});
        QCOMPARE(Pages().GetTitle(1), Sj("名称未設定（競合）"));
        QVERIFY(ReadRaw(PagePath(1)).find(Sj("Title=名称未設定（競合）")) != std::string::npos);
        QCOMPARE(BodyOf(PagePath(1)), Lines{" typed herebase"});
        QCOMPARE(m_form->cPageList->ItemIndex(), 0);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"theirs"});
        QVERIFY(m_sounds.contains(QStringLiteral("OnNewPage")));
    }

    // A version from elsewhere that comes right after a write here was made at the same time:
    // both are kept, as a synchronisation engine may have replaced ours with it.
    void changeRightAfterAWriteKeepsBoth()
    {
        Start();
        Type("mine");
        WriteRaw(PagePath(0), PageBytes("t", "theirs"));
        QTRY_COMPARE(Pages().Count(), 2);
        QCOMPARE(BodyOf(PagePath(0)), Lines{"theirs"});
        QCOMPARE(BodyOf(PagePath(1)), Lines{"mine"});
    }

    // The page and its book changed there at once (the book is read back first): what was
    // typed here is still what goes into the new page.
    void pageAndBookChangedAtOnceKeepsBoth()
    {
        Start();
        Type("mine");
        const std::string book = Personal() + m_form->BookList().GetFileName(0);
        WriteRaw(Personal() + "there.memo", PageBytes("from there", "x"));
        WriteRaw(book, "; Kavio Book File\r\nTitle=b\r\n[EOH]\r\n" + Pages().GetFileName(0) + "\r\nthere.memo\r\n");
        WriteRaw(PagePath(0), PageBytes("t", "theirs"));
        QTRY_COMPARE(Pages().Count(), 3);
        QCOMPARE(BodyOf(PagePath(0)), Lines{"theirs"});
        QCOMPARE(BodyOf(PagePath(1)), Lines{"mine"});
        QCOMPARE(Pages().GetFileName(2), std::string("there.memo"));
    }

    // The version of the book that lost at a synchronisation engine comes back as a copy beside
    // it: the pages only it lists are joined into the book (those whose files are there), the
    // copy goes.
    void bookConflictCopyIsJoined()
    {
        Start();
        const std::string book = Personal() + m_form->BookList().GetFileName(0);
        const std::string copy = book.substr(0, book.size() - 5) + ".sync-conflict-20261212-101500-ABCDEFG.book";
        WriteRaw(Personal() + "lost.memo", PageBytes("lost here", "x"));
        WriteRaw(copy, "; Kavio Book File\r\nTitle=b\r\n[EOH]\r\n" + Pages().GetFileName(0) +
                           "\r\nlost.memo\r\ngone.memo\r\n");
        QTRY_COMPARE(Pages().Count(), 2);
        QCOMPARE(Pages().GetFileName(1), std::string("lost.memo"));
        QCOMPARE(Pages().GetTitle(1), std::string("lost here"));
        QVERIFY(!kavio::test::Exists(copy));
        QVERIFY(ReadRaw(book).find("lost.memo") != std::string::npos);
    }

    // A page added to the book over there appears, the selection stays on its page.
    void bookChangedElsewhereIsReadBack()
    {
        Start();
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        QCOMPARE(m_form->cPageList->ItemIndex(), 1);
        const std::string selected = Pages().GetFileName(1);
        const std::string book = Personal() + m_form->BookList().GetFileName(0);
        WriteRaw(Personal() + "there.memo", PageBytes("from there", "x"));
        WriteRaw(book, "; Kavio Book File\r\nTitle=b\r\n[EOH]\r\nthere.memo\r\n" + Pages().GetFileName(0) +
                           "\r\n" + selected + "\r\n");
        QTRY_COMPARE(Pages().Count(), 3);
        QCOMPARE(Pages().GetTitle(0), std::string("from there"));
        QCOMPARE(Pages().GetFileName(m_form->cPageList->ItemIndex()), selected);
    }

    // A book added to the library over there appears; the open book stays open.
    void libraryChangedElsewhereIsReadBack()
    {
        Start();
        const std::string open = m_form->BookList().GetFileName(0);
        WriteRaw(Personal() + "there.book", "; Kavio Book File\r\nTitle=There\r\n[EOH]\r\n");
        WriteRaw(Personal() + "BookFileList.lst", "there.book\r\n" + open + "\r\n");
        QTRY_COMPARE(m_form->BookList().Count(), 2);
        QCOMPARE(m_form->BookList().GetTitle(0), std::string("There"));
        QCOMPARE(m_form->PageList().Book()->FileName, open);
        QCOMPARE(m_form->cBookList->ItemIndex(), 1);
    }

    // Catches a client answered "Successed" while its text was in no file: a SetText that found
    // the page changed elsewhere made the page for its text only after the answer. That page is
    // on disk, listed in the book, when the answer comes.
    void clientTextIsOnDiskBeforeItsAnswer()
    {
        Start();
        Type("base");
        WriteRaw(PagePath(0), PageBytes("t", "theirs"));
        TKavioAPI api(m_form->Api());
        QCOMPARE(api.Call("SetText", Sj("from a client")).value_or(""), std::string("Successed"));
        const std::string book = Personal() + m_form->BookList().GetFileName(0);
        QCOMPARE(ListedWithBody(Personal(), book, Lines{"from a client"}), 1);
        QCOMPARE(BodyOf(PagePath(0)), Lines{"theirs"});
    }

    // Catches a page written here while its book was removed on another machine ending in no
    // book at all: written within the same few seconds, the page stays, in the first book, and
    // is shown there — also when its file went with the book (then the pad's text is written
    // anew). A page written long before the removal was seen there, and goes with its book.
    void bookRemovedElsewhereKeepsThePageWrittenHere_data()
    {
        QTest::addColumn<bool>("pageFileGone");
        QTest::addColumn<bool>("writtenLongBefore");
        QTest::newRow("page file left") << false << false;
        QTest::newRow("page file gone too") << true << false;
        QTest::newRow("written long before") << false << true;
    }
    void bookRemovedElsewhereKeepsThePageWrittenHere()
    {
        QFETCH(bool, pageFileGone);
        QFETCH(bool, writtenLongBefore);
        Start();
        m_form->Action(QStringLiteral("AddNewBook"))->trigger();
        QCOMPARE(m_form->BookList().Count(), 2);
        Type("written here");
        const std::string page = PagePath(0);
        const std::string first = Personal() + m_form->BookList().GetFileName(0);
        const std::string firstName = m_form->BookList().GetFileName(0);
        if (writtenLongBefore)
            m_form->OutsideChanges().SetSameTimeSeconds(0);
        // Over there: the book removed with its page.
        std::filesystem::remove(Personal() + m_form->BookList().GetFileName(1));
        if (pageFileGone)
            std::filesystem::remove(page);
        ReplaceByRename(Personal() + "BookFileList.lst", firstName + "\r\n");
        QTRY_COMPARE(m_form->BookList().Count(), 1);
        QTRY_COMPARE(m_form->cBookList->ItemIndex(), 0);
        const int listed = ListedWithBody(Personal(), first, Lines{"written here"});
        if (writtenLongBefore) {
            QCOMPARE(listed, -1);
            return;
        }
        QVERIFY(listed >= 0);
        QCOMPARE(m_form->cPageList->ItemIndex(), listed);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"written here"});
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(kavio::test::Exists(Personal() + m_form->BookList().GetFileName(0)), true);
    }

    // Catches a question that holds every client up, and text that ends in no page, when the
    // page being typed into and its book file were removed before the library said so: the
    // text becomes a page of the first book, without asking.
    void typingIntoAPageWhoseBookFileIsGone()
    {
        Start();
        m_form->Action(QStringLiteral("AddNewBook"))->trigger();
        Type("first");
        const std::string first = Personal() + m_form->BookList().GetFileName(0);
        const std::string removed = Personal() + m_form->BookList().GetFileName(1);
        std::filesystem::remove(removed);
        std::filesystem::remove(PagePath(0));
        Type(" more");
        QTRY_VERIFY(ListedWithBody(Personal(), first, Lines{"first more"}) >= 0);
        QVERIFY(m_questions.isEmpty());
        QCOMPARE(m_form->cBookList->ItemIndex(), 0);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"first more"});
        QVERIFY(!kavio::test::Exists(removed));
    }

    // A synchronisation engine's copy beside a page is shown on the page's row and becomes a
    // page of the book right after it; no file disappears.
    void syncConflictCopiesBecomePages()
    {
        Start();
        Type("mine");
        const std::string page = PagePath(0);
        const std::string stem = page.substr(0, page.size() - 5);
        const std::string copy = stem + ".sync-conflict-20261212-101500-ABCDEFG.memo";
        WriteRaw(copy, PageBytes("t", "the other machine's"));
        m_form->ReloadOpenBook();
        QCOMPARE(Pages().Pages(0).ConflictFiles.size(), size_t(1));
        m_form->cPageList->SetItemIndex(0);
        m_form->RunIdle();
        QVERIFY(m_form->Action(QStringLiteral("OpenConflictFiles"))->isEnabled());
        m_form->Action(QStringLiteral("OpenConflictFiles"))->trigger();
        QCOMPARE(Pages().Count(), 2);
        QCOMPARE(Pages().GetFullPathOf(1), copy);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"the other machine's"});
        QVERIFY(kavio::test::Exists(page) && kavio::test::Exists(copy));
    }
};

QTEST_MAIN(OutsideChangesTest)
#include "outside_changes_test.moc"
