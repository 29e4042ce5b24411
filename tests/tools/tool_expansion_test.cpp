/*
 * Tests for ExpandToolArguments and PrepareToolLaunch: each test feeds a tool template through a
 * FakeContext whose values it sets beforehand, then checks the expanded text, the directives taken
 * out of it, and which temporary files appeared. The fixture points the context's text-file folder
 * at a fresh TempDir, so any file written for $TEXT lands there and TempFiles() can count it.
 * Expansion cases share one context object, so each case first writes every field it relies on.
 */
#include "tools/tool_expansion.h"

#include "support/temp_dir.h"

#include "base/error.h"
#include "tools/tool_context_port.h"
#include "tools/tool_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace kavio;
using namespace kavio::test;

namespace {

// Each override returns its field unchanged; page and book are optional so a test can reset one to
// stand for "nothing selected".
class FakeContext : public ToolContextPort {
public:
    std::optional<std::string> page = "/books/p.memo";
    std::optional<std::string> book = "/books/b.book";
    std::string text;
    std::string selection = "sel";
    std::string token = "tok";
    // Zero is the first line, as the "first line is 0" case expects.
    int line = 0;
    int port = 8200;
    std::string textFolder;

    std::optional<std::string> SelectedPagePath() const override { return page; }
    std::optional<std::string> SelectedBookPath() const override { return book; }
    std::string PageText() const override { return text; }
    std::string SelectedText() const override { return selection; }
    std::string TokenAtCaret() const override { return token; }
    int CaretLine() const override { return line; }
    int ApiPort() const override { return port; }
    std::string TextFileFolder() const override { return textFolder; }
};

class ToolExpansionTest : public testing::Test {
public:
    // Without this, $TEXT files would go to a folder the test cannot list, and the "no file"
    // checks would prove nothing.
    ToolExpansionTest() { context.textFolder = dir.path(); }

    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir dir;
    FakeContext context;
};

using D = TToolDirective;

// The defaults equal FakeContext's own, so a case names only the fields it changes, positionally
// in the order selection, token, line, page.
struct ExpandCase {
    const char* name;
    std::string tmpl;
    std::string expected;
    std::initializer_list<D> directives;
    std::string selection = "sel";
    std::string token = "tok";
    int line = 0;
    std::string page = "/books/p.memo";
};

// "表" is 95 5C, "　" (full-width blank) is 81 40: both must pass through and survive the trim.
const ExpandCase kCases[] = {
    {"paths", "$PAGE $BOOK", "/books/p.memo /books/b.book", {}},
    {"seltok before sel", "$SELTOK|$SEL|$SELTOKEN", "tok|sel|tokEN", {}},
    {"line and port", "-l $LINE -p $PORT", "-l 7 -p 8200", {}, "sel", "tok", 7},
    {"first line is 0", "$LINE", "0", {}},
    {"every occurrence", "$SEL$SEL $PAGE$PAGE", "selsel /books/p.memo/books/p.memo", {}},
    {"lower case is text", "$page $sel $line #wait #redir", "$page $sel $line #wait #redir", {}},
    {"second #WAIT stays", "#WAIT a #WAIT", "a #WAIT", {D::tdWait}},
    {"all directives", "x #WAIT#REDIR #LOADP #LOADB y", "x    y", {D::tdWait, D::tdRedir, D::tdLoadPage, D::tdLoadBook}},
    {"directives alone", "#REDIR #LOADB", "", {D::tdRedir, D::tdLoadBook}},
    {"selection expanded later", "$SEL", "at 3", {D::tdWait}, "at $LINE #WAIT", "tok", 3},
    {"token expanded later", "$SELTOK", "sel", {}, "sel", "$SEL"},
    {"page path expanded later", "$PAGE", "/x//books/b.book.memo", {}, "sel", "tok", 0, "/x/$BOOK.memo"},
    {"inserted text not searched again", "$SEL", "a$SELb", {}, "a$SELb"},
    {"trim bytes 0 to 32 only", "\t\r\n $SEL \x01\x7F", "sel \x01\x7F", {}},
    {"code-page bytes kept", " $SEL ", "\x81\x40\x95\x5C\x81\x40", {}, "\x81\x40\x95\x5C\x81\x40"},
    {"empty", "", "", {}},
    {"blank", " \t ", "", {}},
};

// Catches a wrong step order, replacing only once, case-insensitive matching, removing every
// directive occurrence, and a trim that eats code-page bytes.
TEST_F(ToolExpansionTest, ExpandsMacrosAndTakesDirectives)
{
    // The context outlives the loop, so all four fields are reset every case; a case's changed
    // page or selection would otherwise leak into the next. The book is never varied here.
    for (const ExpandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        context.selection = c.selection;
        context.token = c.token;
        context.line = c.line;
        context.page = c.page;
        std::string text = c.tmpl;
        TToolDirectives directives;
        ExpandToolArguments(text, directives, context);
        TToolDirectives expected;
        for (D d : c.directives)
            expected.Add(d);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(directives, expected);
    }
    EXPECT_TRUE(TempFiles().empty()) << "no $TEXT, no file";
}

// The file must hold the page text byte for byte and be written once however often $TEXT occurs.
TEST_F(ToolExpansionTest, TextWritesOneTemporaryFilePerLaunch)
{
    // The explicit length keeps the NUL byte: 4 code-page bytes, CR LF, "line", NUL and "two" make
    // 14; the plain C-string constructor would stop at the NUL.
    context.text = std::string("\x83\x7C\x95\x5C\r\nline\0two\r\n", 14);
    std::string text = "$TEXT|$TEXT";
    TToolDirectives directives;
    ExpandToolArguments(text, directives, context);

    const std::vector<std::string> files = TempFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string path = dir / files[0];
    // Both occurrences name the same file, which is what proves it was written once.
    EXPECT_EQ(text, path + "|" + path);
    EXPECT_EQ(files[0].substr(0, 3), "mem");
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".tmp");
    EXPECT_EQ(ReadRaw(path), context.text);

    // A second call counts as a new launch: it writes a second file under a different name, even
    // with the directives object reused.
    std::string again = "$TEXT";
    ExpandToolArguments(again, directives, context);
    EXPECT_EQ(TempFiles().size(), 2u);
    EXPECT_NE(again, path);
}

// The $TEXT path is itself subject to the later steps; a lower-case word writes nothing.
TEST_F(ToolExpansionTest, TextFileOnlyForTheExactWord)
{
    std::string text = "$text $Text";
    TToolDirectives directives;
    ExpandToolArguments(text, directives, context);
    EXPECT_EQ(text, "$text $Text");
    EXPECT_TRUE(TempFiles().empty());
}

// With no page or no book selected nothing may be written, even when $TEXT is asked for.
TEST_F(ToolExpansionTest, NoSelectionFailsBeforeAnythingIsWritten)
{
    for (int missing = 0; missing < 2; ++missing) {
        // A copy, so the fixture's context keeps both paths; pass 0 drops the page, pass 1 the
        // book.
        FakeContext c = context;
        (missing == 0 ? c.page : c.book).reset();
        std::string text = "$TEXT";
        TToolDirectives directives;
        EXPECT_THROW(ExpandToolArguments(text, directives, c), EListError);
        // The text must be left as it was when the call throws, not half expanded.
        EXPECT_EQ(text, "$TEXT") << "missing " << missing;
    }
    EXPECT_TRUE(TempFiles().empty());
}

// A folder that cannot take the file is an error, not a path to a file that does not exist.
TEST_F(ToolExpansionTest, UnwritableFolderIsReported)
{
    // A subfolder that was never created, so writing the file there fails.
    context.textFolder = dir / "missing/";
    std::string text = "$TEXT";
    TToolDirectives directives;
    EXPECT_THROW(ExpandToolArguments(text, directives, context), EKavioError);
}

// The program is used verbatim; only the template is expanded.
TEST_F(ToolExpansionTest, PrepareExpandsOnlyTheTemplate)
{
    context.line = 4;
    const TToolLaunch launch =
        PrepareToolLaunch(TToolEntry::FromLine("T\t/opt/$PAGE/tool|-n $LINE #WAIT"), context);
    EXPECT_EQ(launch.Program, "/opt/$PAGE/tool");
    EXPECT_EQ(launch.CommandLine(), "/opt/$PAGE/tool -n 4");
    EXPECT_EQ(launch.Mode(), TToolRunMode::Wait);

    // After #WAIT is taken out, the leftover blanks are trimmed to an empty argument text, so the
    // command line is the bare program with no trailing blank.
    const TToolLaunch bare = PrepareToolLaunch(TToolEntry::FromLine("T\tprog|  #WAIT "), context);
    EXPECT_EQ(bare.CommandLine(), "prog");
}

}  // namespace
