// Bringing a folder of notes in and taking the library out again, each against writing the same
// number of files of the same sizes atomically (flushed to disk), which neither can do without.
#include "base/codepage.h"
#include "base/native_files.h"
#include "exchange/exporter.h"
#include "exchange/import_source.h"
#include "exchange/import_writer.h"
#include "storage/book_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kavio;

namespace {

constexpr int kNotes = 500;
constexpr int kRuns = 3;

// Wall time of one call on the steady clock, in milliseconds as a double.
double Milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy and takes the element at size / 2; with kRuns = 3 that is index 1, the middle
// of the three.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `prepare` runs before each timed run of either and is not timed (fresh folders).
void Compare(const char* what, const std::function<void()>& prepare, const std::function<void()>& work,
             const std::function<void()>& floor)
{
    // Each run times the work and then the floor, each after its own `prepare`, so both start from
    // the same emptied folders and neither gains from the other's leftovers.
    std::vector<double> times, floors;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        times.push_back(Milliseconds(work));
        prepare();
        floors.push_back(Milliseconds(floor));
    }
    const double t = Median(times), f = Median(floors);
    // The ratio is work over floor: 120 ms against 80 ms prints "1.50x".
    std::printf("%s: %.1f ms (floor %.1f ms, %.2fx)\n", what, t, f, t / f);
}

std::string NoteText(int n)
{
    // Lines are added until the text reaches 1024 bytes, so every note ends just over 1 KB; each
    // line carries the text's size at that moment.
    std::string text = "# メモ " + std::to_string(n) + "\n\n";
    while (text.size() < 1024)
        text += "- 項目 " + std::to_string(text.size()) + " some text about the day\n";
    return text;
}

}  // namespace

int main()
{
    std::string root = (std::filesystem::temp_directory_path() / "kavio-bench-XXXXXX").string();
    // mkdtemp replaces the trailing "XXXXXX" in place, which is why the writable buffer of `root`
    // is passed.
    if (!::mkdtemp(root.data()))
        return 1;
    root += "/";
    const std::string source = root + "Notes";
    std::filesystem::create_directory(source);
    // The source notes are written once here and are not timed.
    for (int i = 0; i < kNotes; ++i)
        fs::native::WriteFileAtomic(source + "/note " + std::to_string(i) + ".md", NoteText(i));
    const std::string personal = root + "personal/";
    const std::string out = root + "out";
    const std::string floorDir = root + "floor/";

    // Recreating `personal` empty makes every import build a new book, so each run counts the same
    // 500 pages.
    const auto fresh = [&] {
        std::filesystem::remove_all(personal);
        std::filesystem::remove_all(out);
        std::filesystem::remove_all(floorDir);
        std::filesystem::create_directory(personal);
        std::filesystem::create_directory(floorDir);
    };
    // The floor writes as many files as there are notes, with the same texts, through the same
    // atomic writer.
    const auto writeFloor = [&](const std::string& extension) {
        for (int i = 0; i < kNotes; ++i)
            fs::native::WriteFileAtomic(floorDir + "mem" + std::to_string(i) + extension, NoteText(i));
    };

    Compare(
        "Import of 500 Markdown notes (read, written as pages of a new book)", fresh,
        [&] {
            // The book list is built inside the timed work, so reading the library counts toward
            // the import.
            TBookList books(nullptr, personal);
            const TImportWriteReport report = WriteImport(ImportSources({source}), books);
            if (report.Pages != kNotes)
                std::abort();
        },
        [&] { writeFloor(".memo"); });

    // A library of the imported notes to export, made once.
    fresh();
    {
        TBookList books(nullptr, personal);
        WriteImport(ImportSources({source}), books);
    }
    // Unlike `fresh`, this keeps `personal`, so the library imported once above survives every
    // export run.
    const auto freshOut = [&] {
        std::filesystem::remove_all(out);
        std::filesystem::remove_all(floorDir);
        std::filesystem::create_directory(floorDir);
    };
    Compare(
        "Export of a 500-page library to Markdown", freshOut,
        [&] {
            if (ExportLibrary(personal, out, TExportFormat::Markdown).Pages != kNotes)
                std::abort();
        },
        [&] { writeFloor(".md"); });

    std::filesystem::remove_all(root);
    return 0;
}
