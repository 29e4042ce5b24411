// Finding from the window: the find bar opened on the word at the caret, a replacement written to
// the page file, and the library search that opens a page of another book at its hit.

#include "form_fixture.h"

#include "controls/find_bar.h"
#include "dialogs/library_search_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

class FindTest : public FormFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup() { Cleanup(); }

    void findBarFromTheWindow()
    {
        Start();
        Type("alpha beta alpha");
        m_form->MemoPad->setCursorPosition(0, 1);
        m_form->Action(QStringLiteral("Find"))->trigger();
        QVERIFY(!m_form->FindBar->isHidden());
        QCOMPARE(m_form->FindBar->FindField()->text(), QStringLiteral("alpha"));
        m_form->RunIdle();
        QVERIFY(m_form->Action(QStringLiteral("FindNext"))->isEnabled());
        m_form->Action(QStringLiteral("FindNext"))->trigger();
        QCOMPARE(m_form->MemoPad->SelStart(), 11);
        m_form->Action(QStringLiteral("FindPrevious"))->trigger();
        QCOMPARE(m_form->MemoPad->SelStart(), 0);

        m_form->Action(QStringLiteral("Replace"))->trigger();
        m_form->FindBar->ReplaceField()->setText(QStringLiteral("gamma"));
        QCOMPARE(m_form->FindBar->ReplaceAll(), 2);
        QCOMPARE(BodyOf(PagePath(0)), Lines{"gamma beta gamma"});
    }

    // A word on a page of another book is found, listed under its book, and opens there.
    void librarySearchOpensAHit()
    {
        Start();
        Type("nothing to see");
        m_form->Action(QStringLiteral("AddNewBook"))->trigger();
        m_form->MemoPad->SetSelTextCp("first line\r\nthe " + Sj("メモ") + " needle is here");
        m_form->cBookList->SetItemIndex(0);
        QCOMPARE(m_form->MemoPad->GetLines(), Lines{"nothing to see"});

        m_form->Action(QStringLiteral("SearchLibrary"))->trigger();
        TLibrarySearchDialog* search = m_form->LibrarySearch();
        QVERIFY(search && search->isVisible());
        QSignalSpy finished(search, &TLibrarySearchDialog::searchFinished);
        search->Field()->setText(QStringLiteral("needle"));
        search->Search();
        QVERIFY(finished.wait(5000));
        QCOMPARE(search->HitCount(), 1);
        QTreeWidgetItem* book = search->Results()->topLevelItem(0);
        QVERIFY(book->text(0).startsWith(QStringLiteral("名称未設定")));
        QTreeWidgetItem* hit = book->child(0);
        QVERIFY2(hit->text(0).contains(QStringLiteral("2行: the メモ 【needle】 is here")), qPrintable(hit->text(0)));

        emit search->Results()->itemActivated(hit, 0);
        QCOMPARE(m_form->cBookList->ItemIndex(), 1);
        QCOMPARE(m_form->MemoPad->selectedText(), QStringLiteral("needle"));
    }
};

QTEST_MAIN(FindTest)
#include "find_test.moc"
