// Notes brought in and taken out again come back as they went in.
#include "exchange/exporter.h"
#include "exchange/import_source.h"
#include "exchange/import_writer.h"

#include "exchange_support.h"
#include "storage/book_list.h"
#include "storage/storage_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kavio;
using namespace kavio::test;

namespace {

// Imports `source` into a new library in `personal` and exports that library to `out`.
TImportWriteReport ImportThenExport(const std::string& source, const std::string& personal, const std::string& out,
                                    TExportFormat format)
{
    std::filesystem::create_directories(personal);
    TBookList books(nullptr, personal);
    const TImportWriteReport written = WriteImport(ImportSources({source}), books);
    const TExportReport exported = ExportLibrary(personal, out, format);
    EXPECT_EQ(exported.Problems, TExchangeProblems{});
    EXPECT_EQ(exported.Stopped, "");
    return written;
}

}  // namespace

// A folder of Markdown files comes out file for file as it went in: names, text, line ends.
// Until pages can be UTF-8, a page with characters Shift_JIS cannot hold comes back with "?"
// in their place and is named in the import's report; then it is expected back whole.
TEST(RoundTrip, MarkdownFolderComesBackAsItWent)
{
    FixedNames names;
    TempDir dir;
    const std::string source = dir / "Notes";
    const std::map<std::string, std::string> kept{
        {"買い物.md", "# 買い物\n\n- 牛乳\n- [ ] 卵\n"},
        {"日記.md", "今日は晴れ。\n\n明日は  雨。\n"},
        {"Plain.md", "No heading, just text\n"},
    };
    for (const auto& [name, text] : kept)
        Put(source, name, text);
    Put(source, "Café.md", "# Café 😀\nZürich\n");
    Put(source, "Work/Plan.md", "Plan\n====\n1. one\n");
    const auto before = Snapshot(source);

    const std::string out = dir / "out";
    const TImportWriteReport report = ImportThenExport(source, dir / "personal/", out, TExportFormat::Markdown);
    EXPECT_EQ(Snapshot(source), before);
    EXPECT_EQ(report.Pages, 5);

    std::map<std::string, std::string> expected;
    for (const auto& [name, text] : kept)
        expected["Notes/" + name] = text;
    expected["Notes _ Work/Plan.md"] = "Plan\n====\n1. one\n";
    // Today's expectation: "Café 😀" stored in Shift_JIS as "Caf? ?".
    expected["Notes/Caf_ _.md"] = "# Caf? ?\nZ?rich\n";
    EXPECT_EQ(FilesBelow(out), expected);
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].File, source + "/Café.md");
}

// Notes of a GNOME note folder and of a Zim notebook, imported and exported as text: each file
// holds the page's text as the import read it.
TEST(RoundTrip, NotesAndZimPagesComeBackAsTheirText)
{
    TempDir dir;
    Put(dir / "gnote", "a.note",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><note version=\"0.3\" xmlns=\"http://beatniksoftware.com/tomboy\">"
        "<title>予定</title><text xml:space=\"preserve\"><note-content version=\"0.1\">予定\n"
        "<list><list-item dir=\"ltr\">会議\n</list-item></list>終わり</note-content></text></note>");
    Put(dir / "zim", "notebook.zim", "[Notebook]\nname=Wiki\n");
    Put(dir / "zim", "Start.txt",
        "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.6\n\n====== Start ======\n**太字** と [[リンク]]\n");
    for (const std::string kind : {"gnote", "zim"}) {
        FixedNames names;
        const std::string out = dir / (kind + "-out");
        const TImportResult imported = ImportSources({dir / kind});
        ImportThenExport(dir / kind, dir / (kind + "-personal/"), out, TExportFormat::Text);
        std::map<std::string, std::string> expected;
        for (const TImportedBook& book : imported.Books)
            for (const TImportedPage& page : book.Pages)
                expected[book.Title + "/" + page.Title + ".txt"] =
                    page.Text.ends_with('\n') ? page.Text : page.Text + "\n";
        EXPECT_EQ(FilesBelow(out), expected) << kind;
        EXPECT_EQ(expected.size(), 1u) << kind;
    }
}
