// The page history: keeping a version (what the worker spends, and what the caller spends to
// queue it), comparing versions line by line, and reading a version back. Each figure is printed
// beside a floor measured in the same run.
#include "bench_support.h"

#include "base/codepage.h"
#include "base/file_system.h"
#include "history/history_keeper.h"
#include "history/history_store.h"
#include "history/line_diff.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace kavio;
using namespace kavio::history;
using kavio::bench::Median;
using kavio::bench::Milliseconds;
using kavio::bench::PrintFigure;

namespace {

constexpr int kRuns = 15;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// `count` versions of a page file of about `bytes` bytes, each with a few lines changed against
// the one before, as a user's rests leave them.
std::vector<std::string> Versions(size_t bytes, int count)
{
    std::string body = bench::SampleText(bytes, 11);
    std::vector<std::string> versions;
    std::mt19937 random(5);
    for (int n = 0; n < count; ++n) {
        for (int edit = 0; edit < 3; ++edit) {
            const size_t at = body.find("\r\n", random() % body.size());
            body.insert(at == std::string::npos ? body.size() : at, " edit " + std::to_string(n));
        }
        versions.push_back(bench::PageFile("page", body));
    }
    return versions;
}

void KeepingAVersion(const char* what, size_t bytes)
{
    bench::TempFolder folder;
    const std::vector<std::string> versions = Versions(bytes, 2 * kRuns + 1);
    THistoryStore store(folder.path() + "state");
    const TPageKey page{"/bench/Kavio", "page.memo"};
    const int64_t start = NowMs() - 10 * 60 * 1000;
    store.Keep(page, versions[0], TVersionReason::Rest, start);
    std::vector<double> keep, write;
    for (int n = 1; n <= 2 * kRuns; ++n) {
        keep.push_back(Milliseconds([&] { store.Keep(page, versions[n], TVersionReason::Rest, start + n); }));
        write.push_back(Milliseconds([&] { fs::WriteFileAtomic(folder.path() + "page.memo", versions[n]); }));
    }
    PrintFigure(std::string("Keeping a version of a ") + what + " page (worker: hash, compare, compress, store)",
                Median(keep), Median(write), "ms", "off the keystroke; floor: one atomic write of the page");
}

// What the caller spends to queue a version: with the bytes handed over (the save that made them
// no longer needs them) beside the atomic write the same keystroke makes anyway, and with the
// bytes copied beside a plain copy.
void QueuingAVersion(const char* what, size_t bytes, int batch)
{
    bench::TempFolder folder;
    const std::string version = Versions(bytes, 1)[0];
    THistoryKeeper keeper(folder.path() + "state");
    const TPageKey page{"/bench/Kavio", "page.memo"};
    std::vector<double> moved, write, copied, copy;
    for (int n = 0; n < kRuns; ++n) {
        std::vector<std::string> handed(batch, version);
        keeper.Flush();
        moved.push_back(Milliseconds([&] {
            for (int k = 0; k < batch; ++k)
                keeper.Keep(page, std::move(handed[k]), TVersionReason::Rest);
        }));
        write.push_back(Milliseconds([&] { fs::WriteFileAtomic(folder.path() + "page.memo", version); }));
        keeper.Flush();
        copied.push_back(Milliseconds([&] {
            for (int k = 0; k < batch; ++k)
                keeper.Keep(page, version, TVersionReason::Rest);
        }));
        keeper.Flush();
        std::vector<std::string> held(batch);
        copy.push_back(Milliseconds([&] {
            for (int k = 0; k < batch; ++k)
                held[k] = version;
        }));
    }
    keeper.Flush();
    PrintFigure(std::string("Queuing a version of a ") + what + " page, bytes handed over (the caller's cost)",
                1000 * Median(moved) / batch, 1000 * Median(write), "us",
                "far below 1x; floor: the atomic write of the page the keystroke makes anyway");
    PrintFigure(std::string("Queuing a version of a ") + what + " page, bytes copied (the caller's cost)",
                1000 * Median(copied) / batch, 1000 * Median(copy) / batch, "us",
                "near 1x; floor: copying the page's bytes");
}

void Comparing()
{
    const std::vector<std::string> versions = Versions(1 << 20, 2);
    const std::string& a = versions[0];
    const std::string& b = versions[1];
    std::vector<double> diff, split;
    size_t lines = 0;
    for (int n = 0; n < kRuns; ++n) {
        diff.push_back(Milliseconds([&] { lines += DiffLines(a, b).Added; }));
        split.push_back(Milliseconds([&] { lines += SplitLines(a).size() + SplitLines(b).size(); }));
    }
    PrintFigure("Line diff of a 1 MB page, three lines changed", Median(diff), Median(split), "ms",
                "a few x; floor: splitting both texts into lines");

    // Every line moved: the search gives up on the shortest diff and must still be quick.
    std::vector<std::string_view> shuffled = SplitLines(a);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
    std::string reordered;
    for (std::string_view line : shuffled)
        reordered.append(line).append("\r\n");
    std::vector<double> worst;
    for (int n = 0; n < 5; ++n)
        worst.push_back(Milliseconds([&] { lines += DiffLines(a, reordered).Added; }));
    PrintFigure("Line diff of a 1 MB page with every line moved", Median(worst), Median(split), "ms",
                "well under a second; floor: splitting both texts into lines");
    if (lines == 0)
        bench::Fail("no lines compared");
}

void ReadingAVersion()
{
    bench::TempFolder folder;
    const std::vector<std::string> versions = Versions(1 << 20, 1);
    THistoryStore store(folder.path() + "state");
    const TPageKey page{"/bench/Kavio", "page.memo"};
    const std::vector<std::string> next = Versions(1 << 20, 2);
    store.Keep(page, versions[0], TVersionReason::Rest, NowMs() - 1);
    const int64_t id = store.Versions(page).at(0).Id;
    // Kept after it: the store no longer holds the first one unpacked.
    store.Keep(page, next[1], TVersionReason::Rest, NowMs());
    fs::WriteFileAtomic(folder.path() + "page.memo", versions[0]);
    std::vector<double> read, floor;
    for (int n = 0; n < kRuns; ++n) {
        read.push_back(Milliseconds([&] {
            if (store.VersionBytes(page, id) != versions[0])
                bench::Fail("the version read back differs");
        }));
        floor.push_back(Milliseconds([&] { (void)fs::ReadFile(folder.path() + "page.memo"); }));
    }
    PrintFigure("Reading back a version of a 1 MB page", Median(read), Median(floor), "ms",
                "a few ms; floor: reading the page file");
}

// Why the texts are packed at zlib's level 6: the room and time of each level on Japanese prose
// (the program's manual, its markup taken out, in the code page).
void PackingLevels()
{
    const std::string html = bench::ReadBytes(KAVIO_MANUAL);
    std::string prose;
    bool inTag = false;
    for (char c : html) {
        if (c == '<' || c == '>')
            inTag = c == '<';
        else if (!inTag)
            prose += c;
    }
    const std::string text = cp932::FromUtf8(prose).bytes;
    for (int level : {1, 6, 9}) {
        std::vector<double> times;
        uLongf size = 0;
        std::string out(compressBound(text.size()), '\0');
        for (int n = 0; n < kRuns; ++n) {
            times.push_back(Milliseconds([&] {
                size = out.size();
                compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                          text.size(), level);
            }));
        }
        std::printf("zlib level %d on %zu KB of Japanese prose: %.1f ms per MB, %.1f%% of its size\n", level,
                    text.size() / 1024, Median(times) * double(1 << 20) / double(text.size()),
                    100.0 * double(size) / double(text.size()));
    }
}

}  // namespace

int main()
{
    KeepingAVersion("4 KB", 4 << 10);
    KeepingAVersion("1 MB", 1 << 20);
    QueuingAVersion("4 KB", 4 << 10, 100);
    QueuingAVersion("1 MB", 1 << 20, 10);
    Comparing();
    ReadingAVersion();
    PackingLevels();
    return 0;
}
