/*
 * Tests for how paths are told apart and how several paths are imported together. The helpers
 * create temporary folders and fill them with small files. The first test checks that
 * DetectImportSource gives the right kind for each sort of path. The second checks three things
 * about ImportSources: it keeps going past bad paths, it lists them as problems in the order
 * given, and it puts files named one by one into a book for their folder.
 */
#include "exchange/import_source.h"

#include "exchange_support.h"

#include <gtest/gtest.h>

using namespace kavio;
using namespace kavio::test;

TEST(ImportSource, KindIsToldByWhatThePathHolds)
{
    TempDir dir;
    // A notebook.zim file makes the folder a Zim notebook even with a .txt page beside it, and the
    // notebook.zim file itself is detected the same way.
    Put(dir / "zim", "notebook.zim", "[Notebook]\n");
    Put(dir / "zim", "Page.txt", "x");
    // One .note file makes the folder a note folder despite the readme.txt next to it.
    Put(dir / "gnote", "0a1b.note", "<note/>");
    Put(dir / "gnote", "readme.txt", "x");
    Put(dir / "texts", "a.txt", "x");
    // An empty folder counts as a text folder, not Unknown.
    std::filesystem::create_directory(dir / "empty");
    // The upper-case extension expects ".MD" to be matched regardless of case.
    Put(dir.path(), "loose.MD", "x");
    Put(dir.path(), "one.note", "x");
    Put(dir.path(), "paper.pdf", "x");
    struct Case {
        std::string path;
        TImportSourceKind kind;
    };
    const Case cases[] = {
        {dir / "zim", TImportSourceKind::ZimNotebook},
        {dir / "zim/notebook.zim", TImportSourceKind::ZimNotebook},
        {dir / "gnote", TImportSourceKind::NoteFolder},
        {dir / "texts", TImportSourceKind::TextFolder},
        {dir / "empty", TImportSourceKind::TextFolder},
        {dir / "loose.MD", TImportSourceKind::TextFile},
        {dir / "one.note", TImportSourceKind::NoteFile},
        {dir / "paper.pdf", TImportSourceKind::Unknown},
        {dir / "missing", TImportSourceKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectImportSource(c.path), c.kind) << c.path;
}

// Catches one bad path ending the whole import, and files named singly landing in a book each.
TEST(ImportSource, EachPathComesAndBadOnesAreListed)
{
    TempDir dir;
    Put(dir / "Texts", "a.txt", "A");
    Put(dir / "Loose", "one.md", "# One\n");
    Put(dir / "Loose", "two.txt", "two");
    Put(dir / "Loose", "paper.pdf", "%PDF");
    // The paths come mixed: a folder, a missing path, and three files from one folder with the PDF
    // between the two text files.
    const TImportResult result = ImportSources(
        {dir / "Texts", dir / "missing", dir / "Loose/two.txt", dir / "Loose/paper.pdf", dir / "Loose/one.md"});
    // The two text files named singly share one book titled after their folder, in the order
    // given. The Markdown page is titled "One" from its heading, while two.txt keeps its file
    // name.
    const std::vector<TImportedBook> expected{
        {"Texts", {{"a", "A", dir / "Texts/a.txt"}}},
        {"Loose", {{"two", "two", dir / "Loose/two.txt"}, {"One", "# One\n", dir / "Loose/one.md"}}},
    };
    EXPECT_EQ(result.Books, expected);
    // Problems follow input order: the missing path is Unreadable and the PDF is Skipped.
    ASSERT_EQ(result.Problems.size(), 2u);
    EXPECT_EQ(result.Problems[0].File, dir / "missing");
    EXPECT_EQ(result.Problems[0].Kind, TExchangeProblem::TKind::Unreadable);
    EXPECT_EQ(result.Problems[1].File, dir / "Loose/paper.pdf");
    EXPECT_EQ(result.Problems[1].Kind, TExchangeProblem::TKind::Skipped);
}
