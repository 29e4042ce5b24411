#include "history/line_diff.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace kavio::history {
namespace {

// Below this many steps the search always finds the shortest difference; above it, and above
// the square root of the lines compared, it settles for the furthest-reaching path it has.
constexpr long kMinCostLimit = 256;

// Myers' difference algorithm in linear space: each step finds the middle of a shortest path
// through the edit graph of a[off1, lim1) and b[off2, lim2) by searching from both ends, then
// both halves are compared in turn. Marks the lines that are not on the path.
class MiddleSnakeDiff {
public:
    MiddleSnakeDiff(const std::vector<int>& a, const std::vector<int>& b, std::vector<char>& changedA,
                    std::vector<char>& changedB)
        : m_a(a)
        , m_b(b)
        , m_changedA(changedA)
        , m_changedB(changedB)
        , m_offset(static_cast<long>(b.size()) + 1)
        , m_forward(a.size() + b.size() + 3)
        , m_backward(a.size() + b.size() + 3)
        , m_costLimit(std::max(kMinCostLimit, static_cast<long>(std::sqrt(double(a.size() + b.size() + 3)))))
    {
    }

    void Run() { Compare(0, static_cast<long>(m_a.size()), 0, static_cast<long>(m_b.size()), false); }

private:
    struct Split {
        long i1, i2;
        bool minimalLow, minimalHigh;
    };

    long& F(long d) { return m_forward[static_cast<size_t>(d + m_offset)]; }
    long& B(long d) { return m_backward[static_cast<size_t>(d + m_offset)]; }

    void Compare(long off1, long lim1, long off2, long lim2, bool needMinimal)
    {
        // The smaller half is compared by recursion and the larger in this loop, so that the depth
        // stays logarithmic however unevenly the texts split.
        for (;;) {
            while (off1 < lim1 && off2 < lim2 && m_a[off1] == m_b[off2]) {
                ++off1;
                ++off2;
            }
            while (off1 < lim1 && off2 < lim2 && m_a[lim1 - 1] == m_b[lim2 - 1]) {
                --lim1;
                --lim2;
            }
            if (off1 == lim1) {
                std::fill(m_changedB.begin() + off2, m_changedB.begin() + lim2, 1);
                return;
            }
            if (off2 == lim2) {
                std::fill(m_changedA.begin() + off1, m_changedA.begin() + lim1, 1);
                return;
            }
            const Split split = FindSplit(off1, lim1, off2, lim2, needMinimal);
            const long low = (split.i1 - off1) + (split.i2 - off2);
            const long high = (lim1 - split.i1) + (lim2 - split.i2);
            if (low <= high) {
                Compare(off1, split.i1, off2, split.i2, split.minimalLow);
                off1 = split.i1;
                off2 = split.i2;
                needMinimal = split.minimalHigh;
            } else {
                Compare(split.i1, lim1, split.i2, lim2, split.minimalHigh);
                lim1 = split.i1;
                lim2 = split.i2;
                needMinimal = split.minimalLow;
            }
        }
    }

    Split FindSplit(long off1, long lim1, long off2, long lim2, bool needMinimal)
    {
        const long dmin = off1 - lim2, dmax = lim1 - off2;
        const long fmid = off1 - off2, bmid = lim1 - lim2;
        const bool odd = ((fmid - bmid) & 1) != 0;
        long fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        F(fmid) = off1;
        B(bmid) = lim1;
        for (long cost = 1;; ++cost) {
            if (fmin > dmin)
                F(--fmin - 1) = -1;
            else
                ++fmin;
            if (fmax < dmax)
                F(++fmax + 1) = -1;
            else
                --fmax;
            for (long d = fmax; d >= fmin; d -= 2) {
                long i1 = F(d - 1) >= F(d + 1) ? F(d - 1) + 1 : F(d + 1);
                long i2 = i1 - d;
                while (i1 < lim1 && i2 < lim2 && m_a[i1] == m_b[i2]) {
                    ++i1;
                    ++i2;
                }
                F(d) = i1;
                if (odd && bmin <= d && d <= bmax && B(d) <= i1)
                    return {i1, i2, true, true};
            }

            if (bmin > dmin)
                B(--bmin - 1) = LONG_MAX;
            else
                ++bmin;
            if (bmax < dmax)
                B(++bmax + 1) = LONG_MAX;
            else
                --bmax;
            for (long d = bmax; d >= bmin; d -= 2) {
                long i1 = B(d - 1) < B(d + 1) ? B(d - 1) : B(d + 1) - 1;
                long i2 = i1 - d;
                while (i1 > off1 && i2 > off2 && m_a[i1 - 1] == m_b[i2 - 1]) {
                    --i1;
                    --i2;
                }
                B(d) = i1;
                if (!odd && fmin <= d && d <= fmax && i1 <= F(d))
                    return {i1, i2, true, true};
            }

            if (needMinimal || cost < m_costLimit)
                continue;
            // Too costly: split where one of the two searches got furthest.
            long forwardBest = -1, forwardI1 = -1;
            for (long d = fmax; d >= fmin; d -= 2) {
                long i1 = std::min(F(d), lim1);
                long i2 = i1 - d;
                if (lim2 < i2) {
                    i1 = lim2 + d;
                    i2 = lim2;
                }
                if (forwardBest < i1 + i2) {
                    forwardBest = i1 + i2;
                    forwardI1 = i1;
                }
            }
            long backwardBest = LONG_MAX, backwardI1 = LONG_MAX;
            for (long d = bmax; d >= bmin; d -= 2) {
                long i1 = std::max(off1, B(d));
                long i2 = i1 - d;
                if (i2 < off2) {
                    i1 = off2 + d;
                    i2 = off2;
                }
                if (i1 + i2 < backwardBest) {
                    backwardBest = i1 + i2;
                    backwardI1 = i1;
                }
            }
            if ((lim1 + lim2) - backwardBest < forwardBest - (off1 + off2))
                return {forwardI1, forwardBest - forwardI1, true, false};
            return {backwardI1, backwardBest - backwardI1, false, true};
        }
    }

    const std::vector<int>& m_a;
    const std::vector<int>& m_b;
    std::vector<char>& m_changedA;
    std::vector<char>& m_changedB;
    const long m_offset;
    std::vector<long> m_forward;
    std::vector<long> m_backward;
    const long m_costLimit;
};

// Marks the lines of `a` and `b` (line numbers) that are not in their common subsequence.
void MarkChanges(const std::vector<int>& a, const std::vector<int>& b, std::vector<char>& changedA,
                 std::vector<char>& changedB, int distinctLines)
{
    size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start])
        ++start;
    size_t endA = a.size(), endB = b.size();
    while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) {
        --endA;
        --endB;
    }
    // A line that the other text does not hold at all is changed whatever else happens; leaving
    // such lines out before the search keeps it short when most of a page was rewritten.
    std::vector<unsigned char> inA(static_cast<size_t>(distinctLines)), inB(static_cast<size_t>(distinctLines));
    for (size_t i = start; i < endA; ++i)
        inA[static_cast<size_t>(a[i])] = 1;
    for (size_t j = start; j < endB; ++j)
        inB[static_cast<size_t>(b[j])] = 1;
    std::vector<int> keptA, keptB;
    std::vector<size_t> whereA, whereB;
    for (size_t i = start; i < endA; ++i) {
        if (inB[static_cast<size_t>(a[i])]) {
            keptA.push_back(a[i]);
            whereA.push_back(i);
        } else {
            changedA[i] = 1;
        }
    }
    for (size_t j = start; j < endB; ++j) {
        if (inA[static_cast<size_t>(b[j])]) {
            keptB.push_back(b[j]);
            whereB.push_back(j);
        } else {
            changedB[j] = 1;
        }
    }
    std::vector<char> keptChangedA(keptA.size()), keptChangedB(keptB.size());
    MiddleSnakeDiff(keptA, keptB, keptChangedA, keptChangedB).Run();
    for (size_t k = 0; k < keptA.size(); ++k)
        changedA[whereA[k]] = keptChangedA[k];
    for (size_t k = 0; k < keptB.size(); ++k)
        changedB[whereB[k]] = keptChangedB[k];
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

TLineDiff DiffLines(std::string_view oldText, std::string_view newText)
{
    const std::vector<std::string_view> oldLines = SplitLines(oldText);
    const std::vector<std::string_view> newLines = SplitLines(newText);
    std::unordered_map<std::string_view, int> ids;
    ids.reserve(oldLines.size() + newLines.size());
    auto idsOf = [&ids](const std::vector<std::string_view>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (std::string_view line : lines)
            out.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
        return out;
    };
    const std::vector<int> a = idsOf(oldLines);
    const std::vector<int> b = idsOf(newLines);
    std::vector<char> changedA(a.size()), changedB(b.size());
    MarkChanges(a, b, changedA, changedB, static_cast<int>(ids.size()));

    TLineDiff diff;
    auto add = [&diff](TDiffKind kind, size_t oldLine, size_t newLine, size_t count) {
        if (count > 0)
            diff.Runs.push_back({kind, oldLine, newLine, count});
    };
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const size_t sameI = i, sameJ = j;
        while (i < a.size() && j < b.size() && !changedA[i] && !changedB[j]) {
            ++i;
            ++j;
        }
        add(TDiffKind::Same, sameI, sameJ, i - sameI);
        const size_t removedI = i;
        // A line left over on one side only is counted as changed, so that the walk always ends.
        while (i < a.size() && (changedA[i] || j == b.size()))
            ++i;
        add(TDiffKind::Removed, removedI, j, i - removedI);
        diff.Removed += i - removedI;
        const size_t addedJ = j;
        while (j < b.size() && (changedB[j] || i == a.size()))
            ++j;
        add(TDiffKind::Added, i, addedJ, j - addedJ);
        diff.Added += j - addedJ;
    }
    return diff;
}

}  // namespace kavio::history
