#include "exchange/exporter.h"

#include "base/codepage.h"
#include "base/error.h"
#include "exchange/file_names.h"
#include "exchange_support.h"
#include "storage/storage_support.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kavio;
using namespace kavio::test;

namespace stdfs = std::filesystem;

namespace {

const std::string kPage = "; Kavio Page File";
const std::string kBook = "; Kavio Book File";

// A library as its files hold it: a book of the personal folder with marked lines, a UTF-8
// page, titles that are no file names, a duplicate title, a page without a title, a plain text
// file listed as a page and a page whose file is gone; a book in a folder of its own; a book
// whose file is gone.
struct Library {
    TempDir dir;
    std::string personal = dir / "personal/";
    std::string own = dir / "own/";

    Library()
    {
        Put(personal, "BookFileList.lst", Crlf({"mem    1.book", own + "mem    9.book", "missing.book"}));
        Put(personal, "mem    1.book",
            Crlf({kBook, "Title=" + "日記"_sj, "LastIndex=2", "[EOH]", "p1.memo", "p2.memo", "p3.memo", "p4.memo",
                  "gone.memo", "plain.txt"}));
        Put(personal, "p1.memo",
            Crlf({kPage, "Title=" + "買い物"_sj, "Priority=3", "RowMarks=1=11;2=10;9=11", "[EOH]", "買い物"_sj,
                  "牛乳"_sj, "  * 卵"_sj, "パン"_sj}));
        Put(personal, "p2.memo",
            Crlf({kPage, "Title=Café 😀", "Encoding=UTF-8", "RowMarks=1=11", "[EOH]", "Zürich 😀", "- [ ] task"}));
        Put(personal, "p3.memo", Crlf({kPage, "Title=../secret/.hidden:name", "[EOH]", "x"}));
        Put(personal, "p4.memo", Crlf({kPage, "Title=" + "買い物"_sj, "[EOH]", "second"}));
        Put(personal, "plain.txt", "plain ünïcode\n");
        Put(own, "mem    9.book", Crlf({kBook, "Title=Work", "Directory=" + own, "[EOH]", "w.memo"}));
        Put(own, "w.memo", Crlf({kPage, "Priority=3", "[EOH]", "", "first <line> & title", "more"}));
    }
};

std::vector<std::string> Relative(const std::vector<std::string>& files, std::string root)
{
    if (!root.ends_with('/'))
        root += '/';
    std::vector<std::string> out;
    for (const std::string& file : files)
        out.push_back(file.starts_with(root) ? file.substr(root.size()) : file);
    return out;
}

}  // namespace

// Catches a line mark lost or doubled in Markdown: a list item keeps its bullet, a box it has is
// replaced, a line without a mark is left alone.
TEST(Exporter, LineMarksBecomeTaskListItems)
{
    struct Case {
        const char* line;
        int mark;
        const char* markdown;
    };
    const Case cases[] = {
        {"buy milk", kMarkFinished, "- [x] buy milk"},
        {"buy milk", kMarkSuspended, "- [ ] (保留) buy milk"},
        {"buy milk", 0, "buy milk"},
        {"  * nested", kMarkFinished, "  * [x] nested"},
        {"12. step", kMarkFinished, "12. [x] step"},
        {"- [ ] open", kMarkFinished, "- [x] open"},
        {"- [x]", kMarkSuspended, "- [ ] (保留) "},
        {"", kMarkFinished, "- [x] "},
        {"-not a bullet", kMarkFinished, "- [x] -not a bullet"},
        {"# heading", 7, "# heading"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownTaskLine(c.line, c.mark), c.markdown) << c.line;
}

// Catches file names that escape their folder, hide themselves, break on other systems, run past
// the name limit or cut a character in two.
TEST(Exporter, TitlesBecomeSafeFileNames)
{
    struct Case {
        std::string title;
        std::string name;
    };
    const Case cases[] = {
        {"買い物", "買い物"},
        {"a/b\\c", "a_b_c"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..", "名称未設定"},
        {".hidden", "hidden"},
        {"end. . ", "end"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"tab\there\nnewline", "tab_here_newline"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"CON", "_CON"},
        {"com1.txt", "_com1.txt"},
        {"console", "console"},
        {"bad \xFF byte", "bad _ byte"},
        {"", "名称未設定"},
        {std::string(300, 'a'), std::string(kMaxStemBytes, 'a')},
        // 67 characters of three bytes: cut after the 66th, not inside the 67th.
        {[] { std::string s; for (int i = 0; i < 67; ++i) s += "語"; return s; }(),
         [] { std::string s; for (int i = 0; i < 66; ++i) s += "語"; return s; }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(c.title, "名称未設定"), c.name) << c.title;

    TFileNames names;
    EXPECT_EQ(names.Take("Note", ".md", "x"), "Note.md");
    EXPECT_EQ(names.Take("note", ".md", "x"), "note (2).md");  // one file on a case-blind system
    EXPECT_EQ(names.Take("NOTE", ".md", "x"), "NOTE (3).md");
    EXPECT_EQ(names.Take("Note", ".txt", "x"), "Note.txt");
    EXPECT_EQ(names.Take("a/b", ".md", "x"), "a_b.md");
    EXPECT_EQ(names.Take("a_b", ".md", "x"), "a_b (2).md");
}

// The library to Markdown, compared file by file: a folder per book, a file per page named after
// its title, UTF-8 with LF, marks as task items; what could not be read is listed; the personal
// folder is not touched.
TEST(Exporter, LibraryToMarkdownFileByFile)
{
    Library library;
    const auto before = Snapshot(library.dir.path());
    const std::string out = library.dir / "out";
    const TExportReport report = ExportLibrary(library.personal, out, TExportFormat::Markdown);

    const std::map<std::string, std::string> expected{
        {"日記/買い物.md", "買い物\n- [x] 牛乳\n  * [ ] (保留) 卵\nパン\n"},
        {"日記/Café 😀.md", "Zürich 😀\n- [x] task\n"},
        {"日記/_secret_.hidden_name.md", "x\n"},
        {"日記/買い物 (2).md", "second\n"},
        {"日記/plain ünïcode.md", "plain ünïcode\n"},
        {"Work/first _line_ & title.md", "\nfirst <line> & title\nmore\n"},
    };
    EXPECT_EQ(FilesBelow(out), expected);
    EXPECT_EQ(Relative(report.Files, out),
              (std::vector<std::string>{"日記/買い物.md", "日記/Café 😀.md", "日記/_secret_.hidden_name.md",
                                        "日記/買い物 (2).md", "日記/plain ünïcode.md", "Work/first _line_ & title.md"}));
    EXPECT_EQ(report.Books, 2);
    EXPECT_EQ(report.Pages, 6);
    EXPECT_EQ(report.Stopped, "");
    ASSERT_EQ(report.Problems.size(), 2u);
    EXPECT_EQ(report.Problems[0].File, library.personal + "gone.memo");
    EXPECT_EQ(report.Problems[1].File, "missing.book");
    for (const TExchangeProblem& problem : report.Problems)
        EXPECT_EQ(problem.Kind, TExchangeProblem::TKind::Unreadable);

    auto after = Snapshot(library.dir.path());
    std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("out"); });
    EXPECT_EQ(after, before);
}

TEST(Exporter, LibraryToTextAndHtml)
{
    Library library;
    const std::string text = library.dir / "text";
    ExportLibrary(library.personal, text, TExportFormat::Text);
    EXPECT_EQ(ReadRaw(text + "/日記/買い物.txt"), "買い物\n牛乳\n  * 卵\nパン\n");
    EXPECT_EQ(ReadRaw(text + "/日記/Café 😀.txt"), "Zürich 😀\n- [ ] task\n");

    const std::string html = library.dir / "html";
    const TExportReport report = ExportLibrary(library.personal, html, TExportFormat::Html);
    EXPECT_EQ(Relative(report.Files, html), (std::vector<std::string>{"日記.html", "Work.html"}));
    EXPECT_EQ(ReadRaw(html + "/Work.html"),
              "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Work</title>\n<style>\n"
              "body { font-family: sans-serif; max-width: 48em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }\n"
              ".text { white-space: pre-wrap; overflow-wrap: anywhere; }\n"
              "</style>\n</head>\n<body>\n<h1>Work</h1>\n"
              "<nav>\n<ol>\n<li><a href=\"#page-1\">first &lt;line&gt; &amp; title</a></li>\n</ol>\n</nav>\n"
              "<section id=\"page-1\">\n<h2>first &lt;line&gt; &amp; title</h2>\n"
              "<div class=\"text\">\nfirst &lt;line&gt; &amp; title\nmore</div>\n</section>\n"
              "</body>\n</html>\n");
    const std::string diary = ReadRaw(html + "/日記.html");
    EXPECT_NE(diary.find("<input type=\"checkbox\" checked disabled aria-label=\"済\"> 牛乳\n"
                         "<input type=\"checkbox\" disabled aria-label=\"保留\"> (保留)   * 卵\n"),
              std::string::npos);
    EXPECT_NE(diary.find("<h2>../secret/.hidden:name</h2>"), std::string::npos);
    EXPECT_EQ(report.Pages, 6);
}

// Catches an export that writes into the personal folder however the target is spelt (a link,
// ".."), or straight among a book's page files; nothing is made before the refusal.
TEST(Exporter, TargetsInsideTheLibraryAreRefused)
{
    Library library;
    stdfs::create_directory_symlink(library.personal, library.dir / "link");
    const std::string refused[] = {
        library.personal,
        library.personal + "export",
        library.dir / "link/export",
        library.dir / "elsewhere/../personal/new/deeper",
        library.own,
    };
    for (const std::string& target : refused) {
        const auto before = Snapshot(library.dir.path());
        EXPECT_THROW(ExportLibrary(library.personal, target, TExportFormat::Markdown), EKavioError) << target;
        EXPECT_THROW(ExportBook(library.personal, "mem    1.book", target, TExportFormat::Markdown), EKavioError)
            << target;
        EXPECT_THROW(ExportPage(library.personal, library.personal + "p1.memo", target + "/p.md", TExportFormat::Text),
                     EKavioError)
            << target;
        EXPECT_EQ(Snapshot(library.dir.path()), before) << target;
    }
    // Below a book's own folder is elsewhere: the export goes into folders of its own there.
    EXPECT_EQ(ExportLibrary(library.personal, library.own + "export", TExportFormat::Markdown).Pages, 6);
}

// A book titled like the personal folder, exported into the folder that holds it, would land in
// the personal folder: that book is refused and listed, the others go out.
TEST(Exporter, ABookWhoseFolderWouldBeThePersonalFolderIsRefused)
{
    TempDir dir;
    const std::string personal = dir / "Kavio/";
    Put(personal, "BookFileList.lst", Crlf({"a.book", "b.book"}));
    Put(personal, "a.book", Crlf({kBook, "Title=Kavio", "[EOH]", "a.memo"}));
    Put(personal, "b.book", Crlf({kBook, "Title=Other", "[EOH]", "a.memo"}));
    Put(personal, "a.memo", Crlf({kPage, "Title=A", "[EOH]", "a"}));
    const auto before = Snapshot(personal);
    const TExportReport report = ExportLibrary(personal, dir.path(), TExportFormat::Markdown);
    EXPECT_EQ(Snapshot(personal), before);
    EXPECT_EQ(Relative(report.Files, dir.path()), (std::vector<std::string>{"Other/A.md"}));
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_EQ(report.Problems[0].File, dir / "Kavio");
    EXPECT_EQ(report.Problems[0].Kind, TExchangeProblem::TKind::NotWritten);
}

// Catches a second export into the same folder numbering every file anew ("買い物 (2) (2).md")
// instead of replacing what the first one wrote.
TEST(Exporter, ExportingAgainReplacesTheFiles)
{
    Library library;
    const std::string out = library.dir / "out";
    ExportLibrary(library.personal, out, TExportFormat::Markdown);
    Put(library.personal, "p4.memo", Crlf({kPage, "Title=" + "買い物"_sj, "[EOH]", "changed"}));
    ExportLibrary(library.personal, out, TExportFormat::Markdown);
    const auto files = FilesBelow(out);
    EXPECT_EQ(files.size(), 6u);
    EXPECT_EQ(files.at("日記/買い物 (2).md"), "changed\n");
}

TEST(Exporter, OneBookAndOnePage)
{
    Library library;
    const std::string out = library.dir / "out";
    const TExportReport book = ExportBook(library.personal, library.own + "mem    9.book", out, TExportFormat::Text);
    EXPECT_EQ(FilesBelow(out), (std::map<std::string, std::string>{
                                   {"Work/first _line_ & title.txt", "\nfirst <line> & title\nmore\n"}}));
    EXPECT_EQ(book.Books, 1);

    const std::string page = library.dir / "page.md";
    ExportPage(library.personal, library.personal + "p1.memo", page, TExportFormat::Markdown);
    EXPECT_EQ(ReadRaw(page), "買い物\n- [x] 牛乳\n  * [ ] (保留) 卵\nパン\n");
    TExchangeProblems problems;
    EXPECT_EQ(ExportFileName(ReadPageImage(library.personal + "p3.memo", problems), TExportFormat::Html),
              "_secret_.hidden_name.html");
    EXPECT_THROW(ExportPage(library.personal, library.personal + "gone.memo", page, TExportFormat::Text), EKavioError);
    EXPECT_EQ(ReadRaw(page), "買い物\n- [x] 牛乳\n  * [ ] (保留) 卵\nパン\n");
}

// Catches an export onto a full disk that leaves torn files or temporary files behind, or that
// reports success: it stops, names the file, and every file it lists is whole.
TEST(Exporter, FullDiskStopsAndNamesTheFile)
{
    SmallDisk disk(std::string(), "128k");
    if (!disk.Skipped().empty())
        GTEST_SKIP() << disk.Skipped();
    TempDir dir;
    const std::string personal = dir / "personal/";
    Lines pages;
    for (int i = 0; i < 100; ++i) {
        Put(personal, "p" + std::to_string(i) + ".memo",
            Crlf({kPage, "Title=p" + std::to_string(i), "[EOH]", std::string(3000, 'x')}));
        pages.push_back("p" + std::to_string(i) + ".memo");
    }
    Lines book{kBook, "Title=Big", "[EOH]"};
    book.insert(book.end(), pages.begin(), pages.end());
    std::string bookBytes;
    AppendLines(bookBytes, book);
    Put(personal, "big.book", bookBytes);
    Put(personal, "BookFileList.lst", Crlf({"big.book"}));
    disk.Fill(4);

    const TExportReport report = ExportLibrary(personal, disk.Root() + "out", TExportFormat::Text);
    EXPECT_NE(report.Stopped, "");
    EXPECT_LT(report.Pages, 100);
    ASSERT_FALSE(report.Problems.empty());
    EXPECT_EQ(report.Problems.back().Kind, TExchangeProblem::TKind::NotWritten);
    EXPECT_NE(report.Problems.back().Message.find(report.Problems.back().File), std::string::npos);
    for (const std::string& file : report.Files)
        EXPECT_EQ(ReadRaw(file), std::string(3000, 'x') + "\n") << file;
    for (const auto& entry : stdfs::recursive_directory_iterator(disk.Root() + "out"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kavio-tmp")) << entry.path();
}

// Catches a page read in the wrong encoding (a UTF-8 page as Shift_JIS, or the other way round),
// and bytes no encoding defines written out as private-use characters without a word.
TEST(Exporter, PagesAreReadInTheirEncoding)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string title;
        std::vector<std::string> lines;
        bool listed;  // a problem names the page
    };
    const Case cases[] = {
        {"Shift_JIS page", Crlf({kPage, "Title=" + "題"_sj, "[EOH]", "本文"_sj}), "題", {"本文"}, false},
        {"UTF-8 page, key in any case", Crlf({kPage, "Title=Ünï 😀", "encoding=utf-8", "[EOH]", "é"}), "Ünï 😀", {"é"},
         false},
        {"plain UTF-8 file", "é\n😀", "", {"é", "😀"}, false},
        {"plain Shift_JIS file", "日本\r\n"_sj, "", {"日本"}, false},
        {"Shift_JIS page with a byte it does not define", Crlf({kPage, "[EOH]", "a\x80" "b"}), "", {"a\xEF\xBF\xBD" "b"},
         true},
        {"UTF-8 page with a broken byte", Crlf({kPage, "Encoding=UTF-8", "Title=x\xFF", "[EOH]", "ok"}), "x\xEF\xBF\xBD",
         {"ok"}, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteRaw(dir / "p.memo", c.bytes);
        TExchangeProblems problems;
        const TPageImage page = ReadPageImage(dir / "p.memo", problems);
        EXPECT_EQ(page.Title, c.title) << c.what;
        EXPECT_EQ(page.Lines, c.lines) << c.what;
        EXPECT_EQ(problems.size(), c.listed ? 1u : 0u) << c.what;
    }
    WriteRaw(dir / "p.memo", Crlf({kPage, "Title=no end"}));
    TExchangeProblems problems;
    EXPECT_THROW(ReadPageImage(dir / "p.memo", problems), EKavioError);
}

// Catches a book file from another machine making an export copy out a file that is no page of
// this library: named by a full path, or reached through a link in the personal folder.
TEST(Exporter, FilesOutsideTheLibraryAreNotReadAsPages)
{
    Library library;
    Put(library.dir.path(), "secret/key", "SECRET");
    stdfs::create_symlink(library.dir / "secret/key", library.personal + "link.memo");
    Put(library.personal, "BookFileList.lst", Crlf({"x.book"}));
    Put(library.personal, "x.book",
        Crlf({kBook, "Title=X", "Directory=" + library.own, "[EOH]", library.dir / "secret/key",
              library.personal + "link.memo", "w.memo"}));
    const std::string out = library.dir / "out";
    const TExportReport report = ExportLibrary(library.personal, out, TExportFormat::Text);
    EXPECT_EQ(FilesBelow(out), (std::map<std::string, std::string>{
                                   {"X/first _line_ & title.txt", "\nfirst <line> & title\nmore\n"}}));
    ASSERT_EQ(report.Problems.size(), 2u);
    EXPECT_EQ(report.Problems[0].File, library.dir / "secret/key");
    EXPECT_EQ(report.Problems[1].File, library.personal + "link.memo");
    for (const TExchangeProblem& problem : report.Problems)
        EXPECT_EQ(problem.Kind, TExchangeProblem::TKind::Skipped);
    EXPECT_THROW(ExportPage(library.personal, library.personal + "link.memo", out + "/p.txt", TExportFormat::Text),
                 EKavioError);
}
