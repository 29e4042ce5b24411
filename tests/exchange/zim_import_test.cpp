#include "exchange/zim_import.h"

#include "exchange_support.h"

#include <gtest/gtest.h>

using namespace kavio;
using namespace kavio::test;

namespace {

std::string ZimPage(const std::string& text)
{
    return "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\nCreation-Date: 2024-03-14T10:00:00+09:00\n\n" + text;
}

}  // namespace

TEST(ZimImport, PageNamesHeadersAndHeadings)
{
    EXPECT_EQ(ZimPageName("My_Page"), "My Page");
    EXPECT_EQ(ZimPageName("What%3F_now%2"), "What? now%2");
    EXPECT_EQ(ZimPageName("%FF"), "%FF");  // decodes to no UTF-8: kept as written
    EXPECT_EQ(ZimPageText(ZimPage("====== T ======\nbody\n")), "====== T ======\nbody\n");
    EXPECT_EQ(ZimPageText("Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n"), "");
    EXPECT_EQ(ZimPageText("no header\n\ntext"), "no header\n\ntext");
    EXPECT_EQ(ZimHeading("\n====== Title with = sign ======\ntext"), "Title with = sign");
    EXPECT_EQ(ZimHeading("==== Level 3 ====  \n"), "Level 3");
    EXPECT_EQ(ZimHeading("text\n====== Later ======\n"), "");
    EXPECT_EQ(ZimHeading("======"), "");
}

// A notebook with nested pages, namespaces without a page of their own (the journal's years and
// months), an attachment, an encoded file name, a page without header and the wiki's index cache:
// one book, pages in the index's order titled with their paths, markup kept.
TEST(ZimImport, NotebookBecomesOneBookWithPathTitles)
{
    TempDir dir;
    const std::string root = dir / "Wiki";
    Put(root, "notebook.zim", "[Notebook]\nversion=0.4\nname=My Wiki\nhome=Home\n");
    Put(root, "Home.txt", ZimPage("====== Home ======\nCreated Thursday 14 March 2024\n\nWelcome **bold** café 😀\n"));
    Put(root, "Projects.txt", ZimPage("====== Projects & Plans ======\n[[Projects:Kavio]]\n"));
    Put(root, "Projects/Kavio.txt", ZimPage("====== Kavio ======\n[ ] 日本語の課題\n[*] done\n"));
    Put(root, "Projects/Kavio/Ideas_and_Notes.txt", ZimPage("日本語のアイデア\n"));
    Put(root, "Projects/Kavio/diagram.png", "\x89PNG");
    Put(root, "Journal/2024/03/14.txt", ZimPage("====== Thursday 14 Mar 2024 ======\nZürich\n"));
    Put(root, "What%3F.txt", "plain text, no header\n");
    Put(root, ".zim/index.db", "cache");
    const auto before = Snapshot(dir.path());

    const TImportResult result = ImportZimNotebook(root);
    const std::vector<TImportedBook> expected{
        {"My Wiki",
         {{"Home", "====== Home ======\nCreated Thursday 14 March 2024\n\nWelcome **bold** café 😀\n",
           root + "/Home.txt"},
          {"Journal / 2024 / 03 / Thursday 14 Mar 2024", "====== Thursday 14 Mar 2024 ======\nZürich\n",
           root + "/Journal/2024/03/14.txt"},
          {"Projects & Plans", "====== Projects & Plans ======\n[[Projects:Kavio]]\n", root + "/Projects.txt"},
          {"Projects / Kavio", "====== Kavio ======\n[ ] 日本語の課題\n[*] done\n", root + "/Projects/Kavio.txt"},
          {"Projects / Kavio / Ideas and Notes", "日本語のアイデア\n", root + "/Projects/Kavio/Ideas_and_Notes.txt"},
          {"What?", "plain text, no header\n", root + "/What%3F.txt"}}},
    };
    EXPECT_EQ(result.Books, expected);
    ASSERT_EQ(result.Problems.size(), 1u);
    EXPECT_EQ(result.Problems[0].File, root + "/Projects/Kavio/diagram.png");
    EXPECT_EQ(result.Problems[0].Kind, TExchangeProblem::TKind::Skipped);
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(ZimImport, NotebookWithoutANameIsTitledAfterItsFolder)
{
    TempDir dir;
    Put(dir / "Notebook", "notebook.zim", "[Notebook]\nversion=0.4\n");
    Put(dir / "Notebook", "A.txt", ZimPage("a\n"));
    const TImportResult result = ImportZimNotebook(dir / "Notebook");
    ASSERT_EQ(result.Books.size(), 1u);
    EXPECT_EQ(result.Books[0].Title, "Notebook");
    EXPECT_TRUE(IsZimNotebook(dir / "Notebook"));
    EXPECT_FALSE(IsZimNotebook(dir.path()));
}
