#include "exchange/text_folder_import.h"

#include "base/codepage.h"
#include "base/error.h"
#include "exchange_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kavio;
using namespace kavio::test;

namespace stdfs = std::filesystem;

// Catches a title taken from a heading that is not the text's first, from a "#tag", with its
// closing hashes, or a front matter's title missed.
TEST(TextFolderImport, MarkdownTitles)
{
    struct Case {
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"# Title\nbody\n", "Title"},
        {"## Closing ##\n", "Closing"},
        {"# Issue #5\n", "Issue #5"},
        {"# C#\n", "C#"},
        {"\n\n  # Indented\n", "Indented"},
        {"Setext\n======\n", "Setext"},
        {"Setext two\n---\n", "Setext two"},
        {"#hashtag\n", ""},
        {"#\n", ""},
        {"text first\n# Later\n", ""},
        {"---\ntitle: 'Quoted'\n---\n# Heading\n", "Quoted"},
        {"---\ndate: 2024-01-01\n---\n\n# After front matter\n", "After front matter"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownTitle(c.text), c.title) << c.text;
}

// A folder as a user keeps notes: Markdown and text files in UTF-8 (with and without a mark)
// and Shift_JIS, names a code page cannot hold, sub-folders, hidden tool folders, an image, a
// binary file, a file that cannot be read and a link that leads nowhere. Each text file is a
// page, compared one by one; what is left out is listed; the source is left as it was.
TEST(TextFolderImport, FolderBecomesBooksPageByPage)
{
    TempDir dir;
    const std::string root = dir / "Notes";
    Put(root, "a.md", "# Groceries 🛒\n\n- milk\n- café au lait\n");
    Put(root, "b.txt", "日本語のメモ\r\n二行目\r\n"_sj);
    Put(root, "c.txt", "\xEF\xBB\xBFZürich\r\nline\r\n");
    Put(root, "Café 😀.md", "plain start\n# Not a title\n");
    Put(root, "front.markdown", "---\ntitle: \"From front matter\"\n---\n# Heading\n");
    Put(root, "note 10.txt", "ten");
    Put(root, "note 2.txt", "two");
    Put(root, "photo.png", "\x89PNG\r\n");
    Put(root, "zero.txt", std::string("a\0b", 3));
    Put(root, ".hidden.txt", "hidden");
    Put(root, ".obsidian/workspace.md", "hidden");
    Put(root, "Work/x.md", "Work item\n");
    Put(root, "Empty/Deep/y.txt", "deep");
    stdfs::create_symlink("/proc/self/mem", root + "/locked.txt");  // exists, but every read fails
    stdfs::create_symlink(root + "/nowhere.txt", root + "/gone.txt");
    stdfs::create_directory_symlink(root + "/Work", root + "/linked");
    const auto before = Snapshot(dir.path());

    const TImportResult result = ImportTextFolder(root);
    const std::vector<TImportedBook> expected{
        {"Notes",
         {{"Café 😀", "plain start\n# Not a title\n", root + "/Café 😀.md"},
          {"Groceries 🛒", "# Groceries 🛒\n\n- milk\n- café au lait\n", root + "/a.md"},
          {"b", "日本語のメモ\n二行目\n", root + "/b.txt"},
          {"c", "Zürich\nline\n", root + "/c.txt"},
          {"From front matter", "---\ntitle: \"From front matter\"\n---\n# Heading\n", root + "/front.markdown"},
          {"note 2", "two", root + "/note 2.txt"},
          {"note 10", "ten", root + "/note 10.txt"}}},
        {"Notes / Empty / Deep", {{"y", "deep", root + "/Empty/Deep/y.txt"}}},
        {"Notes / Work", {{"x", "Work item\n", root + "/Work/x.md"}}},
    };
    EXPECT_EQ(result.Books, expected);
    EXPECT_EQ(result.PageCount(), 9u);

    std::vector<std::pair<std::string, TExchangeProblem::TKind>> problems;
    for (const TExchangeProblem& p : result.Problems) {
        problems.emplace_back(p.File.substr(root.size() + 1), p.Kind);
        EXPECT_FALSE(p.Message.empty()) << p.File;
    }
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems, (std::vector<std::pair<std::string, TExchangeProblem::TKind>>{
                            {"gone.txt", TExchangeProblem::TKind::Unreadable},
                            {"linked", TExchangeProblem::TKind::Skipped},
                            {"locked.txt", TExchangeProblem::TKind::Unreadable},
                            {"photo.png", TExchangeProblem::TKind::Skipped},
                            {"zero.txt", TExchangeProblem::TKind::Skipped},
                        }));
    EXPECT_EQ(Snapshot(dir.path()), before);
}

// Catches a source path ending in "/" or spelt with "." titling its book "" or ".".
TEST(TextFolderImport, BookIsTitledAfterTheFolderHoweverItIsSpelt)
{
    TempDir dir;
    Put(dir / "メモ", "a.txt", "a");
    for (const std::string& spelling : {dir / "メモ/", dir / "メモ/.", dir / "メモ/../メモ"}) {
        const TImportResult result = ImportTextFolder(spelling);
        ASSERT_EQ(result.Books.size(), 1u) << spelling;
        EXPECT_EQ(result.Books[0].Title, "メモ") << spelling;
    }
}

TEST(TextFolderImport, AFolderThatCannotBeReadIsAnError)
{
    TempDir dir;
    EXPECT_THROW(ImportTextFolder(dir / "missing"), EKavioError);
}
