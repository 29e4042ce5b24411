// Finding text, each figure beside a floor measured in the same run:
//  - the library search over 10,000 pages of about 2 KB in 10 books, for a word that 1% of the
//    pages hold: the first result and all results, against `grep -rc` over the same files (the
//    page files are in the code page; the word is converted, not the pages);
//  - the next hit in a 1 MB page in the memo pad, against QByteArray::indexOf on the same bytes.

#include "bench_support.h"

#include "base/codepage.h"
#include "base/line_file.h"
#include "controls/memo_pad/memo_pad.h"
#include "storage/library_search.h"

#include <QApplication>
#include <QByteArray>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

using namespace kavio;
using namespace kavio::bench;
using kavio::qt::TEditorExMain;

namespace {

constexpr int kBooks = 10;
constexpr int kPagesPerBook = 1000;
constexpr int kRounds = 5;
const char kWord[] = "打ち合わせメモ";

// Writes the library: every page of SampleText, and every hundredth holds the word.
std::vector<TSearchBook> WriteSearchLibrary(const std::string& folder)
{
    const std::string word = cp932::FromUtf8(kWord).bytes;
    std::vector<TSearchBook> books;
    std::string list;
    for (int b = 0; b < kBooks; ++b) {
        const std::string bookName = "book" + std::to_string(b) + ".book";
        std::string book = "; Kavio Book File\r\nTitle=Book " + std::to_string(b) + "\r\n[EOH]\r\n";
        for (int p = 0; p < kPagesPerBook; ++p) {
            const std::string name = "p" + std::to_string(b) + "_" + std::to_string(p) + ".memo";
            std::string body = SampleText(2048, static_cast<unsigned>(b * kPagesPerBook + p));
            if ((b * kPagesPerBook + p) % 100 == 37)
                body.insert(body.size() / 2, " " + word + " ");
            WriteBytes(folder + name, PageFile("page " + std::to_string(p), body));
            book += name + "\r\n";
        }
        WriteBytes(folder + bookName, book);
        books.push_back({b, "Book " + std::to_string(b), folder + bookName, folder});
        list += bookName + "\r\n";
    }
    WriteBytes(folder + "BookFileList.lst", list);
    return books;
}

struct SearchTimes {
    double first = 0;
    double all = 0;
    int hits = 0;
};

SearchTimes RunSearch(const std::vector<TSearchBook>& books)
{
    std::mutex mutex;
    std::condition_variable done;
    SearchTimes times;
    bool finished = false;
    const auto start = Clock::now();
    TLibrarySearch search(
        books, {cp932::FromUtf8(kWord).bytes, true},
        [&](std::vector<TSearchHit> hits) {
            std::lock_guard lock(mutex);
            if (times.hits == 0)
                times.first = MillisecondsSince(start);
            times.hits += static_cast<int>(hits.size());
        },
        [&](bool) {
            std::lock_guard lock(mutex);
            times.all = MillisecondsSince(start);
            finished = true;
            done.notify_all();
        });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    return times;
}

double Grep(const std::string& folder, int& count)
{
    const std::string word = cp932::FromUtf8(kWord).bytes;
    const std::string command = "LC_ALL=C grep -rcF --include='*.memo' '" + word + "' '" + folder + "' | grep -vc ':0$'";
    count = 0;
    const double ms = Milliseconds([&] {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            Fail("grep could not be run");
        if (std::fscanf(pipe, "%d", &count) != 1)
            count = -1;
        ::pclose(pipe);
    });
    return ms;
}

void LibrarySearch()
{
    TempFolder folder;
    const std::vector<TSearchBook> books = WriteSearchLibrary(folder.path());
    int grepPages = 0;
    std::vector<double> firsts, alls, greps;
    int hits = 0;
    // A warm cache for both: one round each first.
    RunSearch(books);
    Grep(folder.path(), grepPages);
    for (int round = 0; round < kRounds; ++round) {
        const SearchTimes times = RunSearch(books);
        firsts.push_back(times.first);
        alls.push_back(times.all);
        hits = times.hits;
        greps.push_back(Grep(folder.path(), grepPages));
    }
    if (hits != kBooks * kPagesPerBook / 100 || grepPages != hits)
        Fail("the search found " + std::to_string(hits) + " hits and grep " + std::to_string(grepPages) +
             " pages; both should be " + std::to_string(kBooks * kPagesPerBook / 100));
    const double grep = Median(greps);
    PrintFigure("library search, all results (10,000 pages, floor: grep -rc)", Median(alls), grep, "ms",
                "<= 1.5x");
    std::printf("library search, first result: %.1f ms  (goal: within 50 ms)\n", Median(firsts));
}

void FindInPage()
{
    TEditorExMain pad;
    std::string text = SampleText(1 << 20, 7);
    const std::string word = cp932::FromUtf8(kWord).bytes;
    text += "\r\n" + word;  // the only hit, at the very end
    pad.SetLines(SplitLines(text));
    pad.SetFindQuery({QString::fromUtf8(kWord)});
    const QByteArray bytes = QByteArray::fromStdString(text);
    const QByteArray needle = QByteArray::fromStdString(word);
    std::vector<double> finds, floors;
    qsizetype found = -1;
    for (int round = 0; round < 20; ++round) {
        pad.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
        finds.push_back(Milliseconds([&] {
            if (!pad.FindNext(true))
                Fail("the pad found no hit");
        }));
        floors.push_back(Milliseconds([&] { found = bytes.indexOf(needle); }));
    }
    if (found < 0)
        Fail("indexOf found no hit");
    PrintFigure("find the next hit in a 1 MB page (floor: QByteArray::indexOf)", Median(finds), Median(floors),
                "ms", "<= 2x");
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LibrarySearch();
    FindInPage();
    return 0;
}
