/*
 * Tests for the GNOME note import. ParseNote turns one note's XML into a title, plain text, a
 * notebook, a template flag and a creation time. ParseNoteTime reads the notes' zoned timestamps
 * as microseconds since the Unix epoch in UTC. ImportNoteFolder turns a data folder into books.
 * NoteFile builds a whole note document around a given title, content, tags and creation time, so
 * each test states only what differs. NotebookTag wraps a name in the system:notebook tag by which
 * the folder import groups notes.
 */
#include "exchange/note_import.h"

#include "exchange_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kavio;
using namespace kavio::test;

namespace {

// A note file as the GNOME note programs write it.
std::string NoteFile(const std::string& title, const std::string& content, const std::string& tags = {},
                     const std::string& created = "2020-01-01T10:00:00.0000000+09:00")
{
    std::string note =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<note version=\"0.3\" xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
        "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" xmlns=\"http://beatniksoftware.com/tomboy\">\n"
        "  <title>" + title + "</title>\n"
        "  <text xml:space=\"preserve\"><note-content version=\"0.1\">" + content + "</note-content></text>\n"
        "  <last-change-date>2024-05-01T12:00:00.0000000+02:00</last-change-date>\n"
        "  <last-metadata-change-date>2024-05-01T12:00:00.0000000+02:00</last-metadata-change-date>\n";
    // An empty created string leaves out create-date entirely, which is how tests reach a note
    // with no creation time.
    if (!created.empty())
        note += "  <create-date>" + created + "</create-date>\n";
    note += "  <cursor-position>0</cursor-position>\n  <width>450</width>\n  <height>360</height>\n"
            "  <x>0</x>\n  <y>0</y>\n";
    // Tags are pasted in as raw markup, so callers pass complete tag elements.
    if (!tags.empty())
        note += "  <tags>" + tags + "</tags>\n";
    note += "  <open-on-startup>False</open-on-startup>\n</note>\n";
    return note;
}

std::string NotebookTag(const std::string& name)
{
    return "<tag>system:notebook:" + name + "</tag>";
}

}  // namespace

// Catches markup left in the text or text lost with it: styles, sizes, links (their text kept),
// references, and lists flattened so that their items run together or lose their nesting.
TEST(NoteImport, ContentBecomesPlainText)
{
    // The content mixes several things: an entity, inline styles, a size, a two-level list whose
    // inner item is struck through, a last item with no newline of its own, and both kinds of
    // link.
    const std::string content =
        "Shopping &amp; more 😀\n"
        "Plain <bold>bold</bold> and <italic>italic</italic> <size:large>big</size:large>, café\n"
        "<list><list-item dir=\"ltr\">Milk\n</list-item><list-item dir=\"ltr\">Eggs\n"
        "<list><list-item dir=\"ltr\"><strikethrough>brown</strikethrough>\n</list-item></list></list-item>"
        "<list-item dir=\"ltr\">日本茶</list-item></list>"
        "See <link:url>https://example.org/a?b=1&amp;c=2</link:url> and <link:internal>Other note</link:internal>.\n";
    const TNote note = ParseNote(NoteFile("Shopping &amp; more 😀", content, NotebookTag("仕事")));
    EXPECT_EQ(note.Title, "Shopping & more 😀");
    // Each list item becomes a line starting with "- ", and a nested item is indented two more
    // spaces. The last item still ends its line, and links keep their text while the markup goes.
    EXPECT_EQ(note.Text,
              "Shopping & more 😀\n"
              "Plain bold and italic big, café\n"
              "- Milk\n"
              "- Eggs\n"
              "  - brown\n"
              "- 日本茶\n"
              "See https://example.org/a?b=1&c=2 and Other note.\n");
    EXPECT_EQ(note.Notebook, "仕事");
    EXPECT_FALSE(note.Template);
    // 10:00 at +09:00 is 01:00 UTC, so the creation time is compared as an instant.
    EXPECT_EQ(note.Created, ParseNoteTime("2020-01-01T01:00:00Z"));
}

TEST(NoteImport, TitleFallsBackToTheFirstLineAndTagsAreRead)
{
    // A blank title falls back to the first content line, the notebook name is trimmed, and the
    // empty created string drops the date.
    const TNote note = ParseNote(NoteFile("  ", "First line\nmore",
                                          "<tag>system:template</tag>" + NotebookTag("  Work  ") + "<tag>other</tag>", ""));
    EXPECT_EQ(note.Title, "First line");
    // The template tag is found among other tags, ahead of the notebook tag here.
    EXPECT_TRUE(note.Template);
    EXPECT_EQ(note.Notebook, "Work");
    EXPECT_FALSE(note.Created.has_value());
}

// Catches times compared as text: the notes' times carry their own zones.
TEST(NoteImport, TimesAreReadInUtc)
{
    struct Case {
        const char* text;
        std::optional<int64_t> micro;
    };
    // 19:00:00.5 at -05:00 is 00:00:00.5 UTC on 1 January 1970, so 500000. The seven digits
    // 9952430 give 995243 microseconds. A time with no zone is read as UTC, so 2000-02-29 gives
    // 951782400 seconds. Month 13, a space in place of T, and an offset without a colon give
    // nothing.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01T09:00:00+09:00", 0},
        {"1969-12-31T19:00:00.5-05:00", 500000},
        {"2008-09-02T11:55:24.9952430-07:00", int64_t(1220381724) * 1000000 + 995243},
        {"2000-02-29T00:00:00", int64_t(951782400) * 1000000},
        {"2000-13-01T00:00:00Z", std::nullopt},
        {"2000-01-01 00:00:00", std::nullopt},
        {"2000-01-01T00:00:00+0900", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNoteTime(c.text), c.micro) << c.text;
}

// A data folder with notes in two notebooks and in none, a template, files that are no notes and
// a backup folder: one book per notebook, pages in the order the notes were made (by the time,
// not its text), templates and broken files listed, nothing from the sub-folder.
TEST(NoteImport, FolderBecomesOneBookPerNotebook)
{
    TempDir dir;
    const std::string folder = dir / "notes";
    Put(folder, "a.note", NoteFile("Café ideas", "Café ideas\nCrème brûlée", NotebookTag("Work"),
                                   "2021-01-01T08:00:00.0000000+09:00"));
    Put(folder, "b.note", NoteFile("買い物", "買い物\n牛乳と卵", {}, "2020-03-01T10:00:00.0000000+09:00"));
    // As text c's 2020 date sorts before a's 2021. In UTC, though, a is 23:00 and c is 23:30 on 31
    // December 2020, so a comes first.
    Put(folder, "c.note", NoteFile("Zürich 😀", "Zürich 😀\nTrip", NotebookTag("Work"),
                                   "2020-12-31T23:30:00.0000000Z"));
    Put(folder, "d.note", NoteFile("Undated", "Undated", {}, ""));
    // A template is skipped and listed even though it carries a notebook tag.
    Put(folder, "e.note", NoteFile("新しいノート", "x", "<tag>system:template</tag>" + NotebookTag("Work")));
    Put(folder, "broken.note", "<note><title>Half");
    // Well-formed XML whose root is not a note is Unreadable, just like the truncated file above.
    Put(folder, "other.note", "<?xml version=\"1.0\"?><list/>");
    // A note in a sub-folder must not appear at all.
    Put(folder, "Backup/old.note", NoteFile("Old", "Old"));
    // The manifest and the hidden note appear neither as pages nor as problems.
    Put(folder, "manifest.xml", "<manifest/>");
    Put(folder, ".hidden.note", NoteFile("Hidden", "Hidden"));

    const TImportResult result = ImportNoteFolder(folder);
    // Notes without a notebook form a book titled with the folder's name "notes", and the undated
    // d follows b there.
    const std::vector<TImportedBook> expected{
        {"notes",
         {{"買い物", "買い物\n牛乳と卵", folder + "/b.note"}, {"Undated", "Undated", folder + "/d.note"}}},
        {"Work",
         {{"Café ideas", "Café ideas\nCrème brûlée", folder + "/a.note"},
          {"Zürich 😀", "Zürich 😀\nTrip", folder + "/c.note"}}},
    };
    EXPECT_EQ(result.Books, expected);
    std::vector<std::pair<std::string, TExchangeProblem::TKind>> problems;
    // Each path is cut to its name below the folder and the list sorted, so the import's reporting
    // order is not checked.
    for (const TExchangeProblem& p : result.Problems)
        problems.emplace_back(p.File.substr(folder.size() + 1), p.Kind);
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems, (std::vector<std::pair<std::string, TExchangeProblem::TKind>>{
                            {"broken.note", TExchangeProblem::TKind::Unreadable},
                            {"e.note", TExchangeProblem::TKind::Skipped},
                            {"other.note", TExchangeProblem::TKind::Unreadable},
                        }));
}
