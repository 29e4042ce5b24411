#include "history/line_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace kavio::history;

namespace {

// The diff as a diff tool prints it: " " same, "-" removed, "+" added, one line each.
std::string Render(std::string_view oldText, std::string_view newText)
{
    const std::vector<std::string_view> a = SplitLines(oldText), b = SplitLines(newText);
    std::string out;
    for (const TDiffRun& run : DiffLines(oldText, newText).Runs) {
        for (size_t k = 0; k < run.Count; ++k) {
            if (run.Kind == TDiffKind::Added)
                out += "+" + std::string(b[run.NewLine + k]) + "\n";
            else
                out += (run.Kind == TDiffKind::Same ? " " : "-") + std::string(a[run.OldLine + k]) + "\n";
        }
    }
    return out;
}

std::string Join(const std::vector<int>& lines)
{
    std::string text;
    for (int line : lines)
        text += "line " + std::to_string(line) + "\r\n";
    return text;
}

// Rebuilds the new text's lines from the old ones and the runs, checking that the runs are in
// order, cover both texts without gaps, and never put two runs of one kind side by side.
std::vector<std::string_view> Apply(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b,
                                    const TLineDiff& diff)
{
    std::vector<std::string_view> out;
    size_t i = 0, j = 0, added = 0, removed = 0;
    const TDiffRun* previous = nullptr;
    for (const TDiffRun& run : diff.Runs) {
        EXPECT_GT(run.Count, 0u);
        EXPECT_EQ(run.OldLine, i);
        EXPECT_EQ(run.NewLine, j);
        if (previous) {
            EXPECT_NE(previous->Kind, run.Kind);
            EXPECT_FALSE(previous->Kind == TDiffKind::Added && run.Kind == TDiffKind::Removed);
        }
        previous = &run;
        for (size_t k = 0; k < run.Count; ++k) {
            if (run.Kind == TDiffKind::Same) {
                out.push_back(a[i++]);
                ++j;
            } else if (run.Kind == TDiffKind::Removed) {
                ++i;
                ++removed;
            } else {
                out.push_back(b[j++]);
                ++added;
            }
        }
    }
    EXPECT_EQ(i, a.size());
    EXPECT_EQ(j, b.size());
    EXPECT_EQ(diff.Added, added);
    EXPECT_EQ(diff.Removed, removed);
    return out;
}

size_t LongestCommon(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = a.size(); i-- > 0;) {
        for (size_t j = b.size(); j-- > 0;)
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    }
    return table[0][0];
}

}  // namespace

// Catches a line end split in two (CR LF as two lines), a last line without a line end lost,
// or an empty text read as one empty line.
TEST(LineDiff, LinesEndAtCrLfCrOrLf)
{
    struct Case {
        std::string text;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"\r\r", {"", ""}},
        {"\n\r", {"", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        // "ソ" is 83 5C and "ポ" 83 7C: second bytes are never line ends or anything else.
        {"\x83\x5C\r\n\x83\x7C", {"\x83\x5C", "\x83\x7C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// Catches runs in the wrong order or place: a replaced line shown as added before removed, a
// change at either end lost, line ends taken for differences.
TEST(LineDiff, ShowsChangesAsADiffToolDoes)
{
    struct Case {
        const char* what;
        std::string oldText, newText, shown;
    };
    const Case cases[] = {
        {"identical", "a\r\nb\r\n", "a\r\nb\r\n", " a\n b\n"},
        {"both empty", "", "", ""},
        {"all new", "", "a\r\nb", "+a\n+b\n"},
        {"all gone", "a\r\nb", "", "-a\n-b\n"},
        {"one inserted", "a\r\nc\r\n", "a\r\nb\r\nc\r\n", " a\n+b\n c\n"},
        {"one removed", "a\r\nb\r\nc\r\n", "a\r\nc\r\n", " a\n-b\n c\n"},
        {"one replaced", "a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n", " a\n-b\n+B\n c\n"},
        {"first and last changed", "a\r\nb\r\nc", "A\r\nb\r\nC", "-a\n+A\n b\n-c\n+C\n"},
        {"line ends only", "a\r\nb\r\n", "a\nb", " a\n b\n"},
        {"a line moved down", "a\r\nb\r\nc\r\nd\r\n", "b\r\nc\r\nd\r\na\r\n", "-a\n b\n c\n d\n+a\n"},
        {"select all and type", "first\r\nsecond\r\nthird\r\n", "x", "-first\n-second\n-third\n+x\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Render(c.oldText, c.newText), c.shown) << c.what;
}

// Catches a diff that does not lead from the old text to the new one, or one longer than the
// shortest, on many small random edits of texts with repeated lines (where choices abound).
TEST(LineDiff, RandomEditsGiveShortestDiffs)
{
    std::mt19937 random(20260311);
    for (int round = 0; round < 400; ++round) {
        std::vector<int> a(random() % 40), b;
        for (int& line : a)
            line = static_cast<int>(random() % 8);
        for (int line : a) {
            switch (random() % 6) {
            case 0:
                break;  // removed
            case 1:
                b.push_back(static_cast<int>(random() % 8));  // replaced
                break;
            case 2:
                b.push_back(line);
                b.push_back(static_cast<int>(random() % 8));  // one added after
                break;
            default:
                b.push_back(line);
            }
        }
        const std::string oldText = Join(a), newText = Join(b);
        const std::vector<std::string_view> oldLines = SplitLines(oldText), newLines = SplitLines(newText);
        const TLineDiff diff = DiffLines(oldText, newText);
        ASSERT_EQ(Apply(oldLines, newLines, diff), newLines) << "round " << round;
        const size_t common = LongestCommon(oldLines, newLines);
        ASSERT_EQ(diff.Added + diff.Removed, oldLines.size() + newLines.size() - 2 * common) << "round " << round;
    }
}

// Catches a search that runs for seconds or overflows the stack on pages of many thousands of
// lines that were reordered or rewritten: the search gives up on the shortest diff there and
// must still lead from the old text to the new one.
TEST(LineDiff, LargeReorderedPagesStillLeadToTheNewText)
{
    std::mt19937 random(7);
    struct Case {
        const char* what;
        std::vector<int> a, b;
    };
    std::vector<int> sorted(20000);
    for (int i = 0; i < 20000; ++i)
        sorted[i] = i;
    std::vector<int> shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<int> fewDistinctA(20000), fewDistinctB(20000);
    for (int& line : fewDistinctA)
        line = static_cast<int>(random() % 30);
    for (int& line : fewDistinctB)
        line = static_cast<int>(random() % 30);
    std::vector<int> everyOther = sorted;
    for (size_t i = 0; i < everyOther.size(); i += 2)
        everyOther[i] = -static_cast<int>(i) - 1;
    const Case cases[] = {
        {"shuffled", sorted, shuffled},
        {"few distinct lines", fewDistinctA, fewDistinctB},
        {"every other line changed", sorted, everyOther},
        {"reversed", sorted, std::vector<int>(sorted.rbegin(), sorted.rend())},
    };
    for (const Case& c : cases) {
        const std::string oldText = Join(c.a), newText = Join(c.b);
        const std::vector<std::string_view> oldLines = SplitLines(oldText), newLines = SplitLines(newText);
        EXPECT_EQ(Apply(oldLines, newLines, DiffLines(oldText, newText)), newLines) << c.what;
    }
}
