// Every user operation that writes files, failing at each of its file operations in turn: the
// Nth open, write, fsync, rename, unlink or mkdir fails (EIO or ENOSPC), for N = 1, 2, ... until
// the operation no longer reaches an Nth one. After each run (and after the window was closed,
// which writes what it holds) nothing is lost or torn, and a failure that kept the operation
// from completing reached the user.
//
// What "old" and "new" are comes from the operation itself: the files before it, and the files
// after it ran without a fault. Every file must be one or the other byte for byte (a trash info
// file up to its deletion date), no temporary file may be left, every trash entry has its info
// file and the other way round, and every page text from before is still in a listed page or in
// the trash.

#include "form_fixture.h"

#include "base/file_ops.h"
#include "base/file_system.h"
#include "config/file_naming.h"
#include "dialogs/dialog_base.h"
#include "storage/book_details.h"

#include <QFileDialog>

#include <cerrno>
#include <map>
#include <set>

using namespace kavio;
using namespace kavio::qt;
using namespace kavio::test;

namespace {

namespace stdfs = std::filesystem;

using Tree = std::map<std::string, std::string>;  // path under the test folder -> bytes

const char* const kOps[] = {"open", "write", "fsync", "rename", "unlink", "mkdir"};

// Trash info files differ in their deletion date from run to run.
std::string Normal(const std::string& path, const std::string& bytes)
{
    if (!path.ends_with(".trashinfo"))
        return bytes;
    const size_t date = bytes.find("DeletionDate=");
    return date == std::string::npos ? bytes : bytes.substr(0, date);
}

Tree Snapshot(const std::string& root)
{
    Tree tree;
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().string().substr(root.size());
        if (it->is_symlink())
            tree[rel] = "-> " + stdfs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            tree[rel] = Normal(rel, ReadRaw(it->path().string()));
    }
    return tree;
}

}  // namespace

class FaultWalkTest : public FormFixture {
    Q_OBJECT

    struct TOperation {
        // Makes the library the operation starts from (the window is running; the test stops it).
        std::function<void(FaultWalkTest&)> Prepare;
        // The operation, on a freshly started window.
        std::function<void(FaultWalkTest&)> Run;
    };

    TempDir m_golden;
    std::set<std::string> m_texts;  // every page text before the operation

    std::string Root() const { return m_dir->path(); }

    void Restore()
    {
        Stop();
        for (auto& entry : stdfs::directory_iterator(Root()))
            stdfs::remove_all(entry.path());
        stdfs::copy(m_golden.path(), Root(), stdfs::copy_options::recursive | stdfs::copy_options::copy_symlinks);
        m_errors.clear();
        m_questions.clear();
        SetNameRandomSource([] { return 0x100u; });
    }

    // Page texts (body lines joined) of every listed page and of every page in the trash; a
    // listed page whose file is missing or torn fails the test.
    std::multiset<std::string> TextsNow(const std::string& personal, QStringList& problems)
    {
        const auto problem = [&problems](const std::string& what) { problems << QString::fromStdString(what); };
        std::multiset<std::string> texts;
        const std::string list = personal + "BookFileList.lst";
        for (const std::string& line : SplitLines(ReadRaw(list))) {
            if (line.empty())
                continue;
            const std::string bookPath = line.find('/') != std::string::npos ? line : personal + line;
            TBookDetails book;
            try {
                book.LoadFromFile(bookPath);
            } catch (const std::exception& e) {
                problem("torn book " + bookPath + ": " + e.what());
                continue;
            }
            const std::string directory = GetKeyValue(book.Header, "Directory");
            for (const std::string& page : book.Body) {
                const std::string pagePath = page.find('/') != std::string::npos ? page
                                             : directory.empty()                 ? personal + page
                                                                                 : fs::IncludeTrailingDelimiter(directory) + page;
                if (!kavio::test::Exists(pagePath)) {
                    problem("listed page missing: " + pagePath);
                    continue;
                }
                try {
                    texts.insert(JoinLines(TPageDetails(pagePath).Body));
                } catch (const std::exception& e) {
                    problem("torn page " + pagePath + ": " + e.what());
                }
            }
        }
        const std::string trash = Root() + "home/.local/share/Trash/";
        if (stdfs::exists(trash + "files")) {
            stdfs::create_directories(trash + "info");  // an empty trash may lack it (its making failed)
            for (auto& entry : stdfs::directory_iterator(trash + "files")) {
                const std::string name = entry.path().filename().string();
                if (!kavio::test::Exists(trash + "info/" + name + ".trashinfo"))
                    problem("trashed without its info: " + name);
                if (name.ends_with(".memo"))
                    texts.insert(JoinLines(TPageDetails(entry.path().string()).Body));
            }
            for (auto& entry : stdfs::directory_iterator(trash + "info")) {
                const std::string name = entry.path().filename().string();
                if (!kavio::test::Exists(trash + "files/" + name.substr(0, name.size() - 10)))
                    problem("trash info without its file: " + name);
            }
        }
        return texts;
    }

    // The personal folder the location file names now (it moves with the personal-folder move).
    std::string PersonalNow()
    {
        const std::string location = AppFolder() + "Kavio.ini";
        const size_t at = ReadRaw(location).find(Root() + "moved/");
        return at == std::string::npos ? Personal() : Root() + "moved/";
    }

    void Walk(const TOperation& op)
    {
        // The starting library, kept to start every run from it.
        for (auto& entry : stdfs::directory_iterator(m_golden.path()))
            stdfs::remove_all(entry.path());
        SetNameRandomSource([] { return 0x100u; });
        Start();
        op.Prepare(*this);
        Stop();
        stdfs::copy(Root(), m_golden.path(), stdfs::copy_options::recursive | stdfs::copy_options::copy_symlinks);
        const Tree old = Snapshot(Root());
        QStringList problems;
        const std::multiset<std::string> textsBefore = TextsNow(Personal(), problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

        // The operation without a fault gives the new files.
        Restore();
        Start();
        op.Run(*this);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
        Stop();
        const Tree fresh = Snapshot(Root());
        QVERIFY2(fresh != old, "the operation changed no file");
        const std::multiset<std::string> textsAfter = TextsNow(PersonalNow(), problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

        int runs = 0;
        for (int kind = 0; kind < 6; ++kind) {
            for (int nth = 1;; ++nth) {
                const QByteArray where = QByteArray(kOps[kind]) + " #" + QByteArray::number(nth);
                Restore();
                Start();
                fs::InjectFault(static_cast<fs::TFileOp>(kind), nth, nth % 2 ? EIO : ENOSPC);
                try {
                    op.Run(*this);
                } catch (const std::exception& e) {
                    m_errors.append(QString::fromStdString(e.what()));
                }
                const bool fired = fs::FaultFired();
                fs::ClearFault();
                Stop();
                ++runs;
                const Tree now = Snapshot(Root());
                // Each file old or new, byte for byte; no temporary file left. A book file or
                // the library list may also stand between the two (an operation of several
                // steps stopped after some): it must then read whole and name only pages that
                // are there, which TextsNow checks.
                std::set<std::string> paths;
                for (const Tree* tree : {&old, &fresh, &now})
                    for (const auto& [path, bytes] : *tree)
                        paths.insert(path);
                for (const std::string& path : paths) {
                    QVERIFY2(path.find(".kavio-tmp.") == std::string::npos, (where + ": left " + path.c_str()).constData());
                    const auto was = old.find(path);
                    const auto will = fresh.find(path);
                    const auto is = now.find(path);
                    const bool asBefore = (was == old.end()) == (is == now.end()) && (is == now.end() || was->second == is->second);
                    const bool asAfter = (will == fresh.end()) == (is == now.end()) && (is == now.end() || will->second == is->second);
                    const bool list = (path.ends_with(".book") || path.ends_with("BookFileList.lst")) &&
                                      path.find("/Trash/") == std::string::npos;
                    QVERIFY2(asBefore || asAfter || (list && is != now.end()),
                             (where + ": torn or stray " + path.c_str() + "\n" + (is == now.end() ? "(missing)" : is->second.c_str()) + "\nerrors: " +
                              m_errors.join(QLatin1Char(' ')).toUtf8())
                                 .constData());
                }
                // Nothing lost: every page text from before is in a listed page or in the trash,
                // unless the operation itself changed it (then the new text is there).
                QStringList problems;
                const std::multiset<std::string> texts = TextsNow(PersonalNow(), problems);
                QVERIFY2(problems.isEmpty(), (where + ": " + problems.join(QLatin1Char(' ')).toUtf8()).constData());
                bool changedAsAfter = true;
                for (const std::string& text : textsAfter)
                    if (!textsBefore.count(text) && !texts.count(text))
                        changedAsAfter = false;
                for (const std::string& text : textsBefore) {
                    size_t need = textsBefore.count(text);
                    if (changedAsAfter)
                        need = std::min(need, textsAfter.count(text));
                    QVERIFY2(texts.count(text) >= need, (where + ": lost \"" + text.c_str() + "\"").constData());
                }
                // A failure that kept the operation from its end was shown.
                if (fired && now != fresh && m_errors.isEmpty()) {
                    QByteArray differs;
                    for (const std::string& path : paths)
                        if (fresh.count(path) != now.count(path) || (now.count(path) && fresh.at(path) != now.at(path)))
                            differs += QByteArray(" ") + path.c_str() + "\n[now]\n" + (now.count(path) ? now.at(path).c_str() : "-") + "\n[fresh]\n" + (fresh.count(path) ? fresh.at(path).c_str() : "-");
                    QFAIL((where + ": failed without a word; differs:" + differs).constData());
                }
                if (!fired)
                    break;
            }
        }
        qInfo("%d runs", runs);
        m_errors.clear();
    }

    void Select(int book, int page)
    {
        m_form->cBookList->SetItemIndex(book);
        if (page >= 0)
            m_form->cPageList->SetItemIndex(page);
    }
    // Two pages in the first book; a second book in a folder of its own with one page.
    void TwoBooks()
    {
        Type("first page");
        m_form->Action(QStringLiteral("AddNewPage"))->trigger();
        Type("second page");
        const std::string folder = Root() + "home/notes/";
        stdfs::create_directories(folder);
        BookList().Trusted().AddFolder(folder);
        m_form->cBookList->SetItemIndex(BookList().NewBook(folder));
        Type("third page");
        Select(0, 0);
    }
    TBookList& BookList() { return m_form->BookList(); }

private slots:
    void initTestCase() { InitTestCase(); }
    void init() { Init(); }
    void cleanup()
    {
        fs::ClearFault();
        SetDialogRunHook({});
        SetNameRandomSource({});
        Cleanup();
    }

    void typing() { Walk({[](FaultWalkTest& t) { t.Type("before"); }, [](FaultWalkTest& t) { t.Type(" typed"); }}); }

    void newPage()
    {
        Walk({[](FaultWalkTest& t) { t.Type("before"); },
              [](FaultWalkTest& t) { t.m_form->Action(QStringLiteral("AddNewPage"))->trigger(); }});
    }

    void importTextFile()
    {
        Walk({[](FaultWalkTest& t) {
                  t.Type("before");
                  WriteRaw(t.Root() + "import.txt", "imported text\r\n");
              },
              [](FaultWalkTest& t) { t.m_form->ImportTextFile(t.Root() + "import.txt"); }});
    }

    void newBook()
    {
        Walk({[](FaultWalkTest& t) { t.Type("before"); },
              [](FaultWalkTest& t) { t.m_form->Action(QStringLiteral("AddNewBook"))->trigger(); }});
    }

    // The folder's trust is written too.
    void newBookInAFolder()
    {
        Walk({[](FaultWalkTest& t) {
                  t.Type("before");
                  stdfs::create_directories(t.Root() + "home/chosen");
              },
              [](FaultWalkTest& t) {
                  SetDialogRunHook([&t](QDialog& dialog) {
                      auto* chooser = qobject_cast<QFileDialog*>(&dialog);
                      if (!chooser)
                          return int(QDialog::Rejected);
                      chooser->selectFile(QString::fromStdString(t.Root() + "home/chosen"));
                      return int(QDialog::Accepted);
                  });
                  t.m_form->Action(QStringLiteral("AddNewBookAppointDirectory"))->trigger();
              }});
    }

    void deletePage()
    {
        Walk({[](FaultWalkTest& t) { t.TwoBooks(); },
              [](FaultWalkTest& t) {
                  t.Select(0, 1);
                  t.m_form->Action(QStringLiteral("RemovePage"))->trigger();
              }});
    }

    void deleteBookWithItsPages()
    {
        Walk({[](FaultWalkTest& t) {
                  t.TwoBooks();
                  t.Select(1, -1);
                  t.m_form->Action(QStringLiteral("AddNewPage"))->trigger();
                  t.Type("fourth page");
              },
              [](FaultWalkTest& t) {
                  t.Select(1, 0);
                  t.m_form->RemoveBookPages(TBookRemoval::DeletePages);
              }});
    }

    void movePageToAnotherBook()
    {
        Walk({[](FaultWalkTest& t) { t.TwoBooks(); },
              [](FaultWalkTest& t) {
                  t.Select(0, 1);
                  t.m_form->MovePageToBook(1);
              }});
    }

    void moveBook()
    {
        Walk({[](FaultWalkTest& t) {
                  t.TwoBooks();
                  t.m_form->Action(QStringLiteral("AddNewBook"))->trigger();
                  t.Type("fourth page");
              },
              [](FaultWalkTest& t) {
                  t.Select(2, -1);
                  t.m_form->Action(QStringLiteral("MoveUpBook"))->trigger();
              }});
    }

    void movePersonalFolder()
    {
        Walk({[](FaultWalkTest& t) { t.TwoBooks(); },
              [](FaultWalkTest& t) { t.m_form->MovePersonalFolderTo(t.Root() + "moved/"); }});
    }

    // The settings are written when the window closes (with the open book).
    void settingsWrite()
    {
        Walk({[](FaultWalkTest& t) { t.Type("before"); },
              [](FaultWalkTest& t) {
                  t.m_form->Action(QStringLiteral("TopMost"))->trigger();
                  t.Stop();
              }});
    }
};

QTEST_MAIN(FaultWalkTest)
#include "fault_walk_test.moc"
