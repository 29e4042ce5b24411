// Moving the personal folder: everything arrives, every stored path into the old folder names the
// new one (so the library reads back whole), and any failure before the move is recorded leaves
// the old folder as it was.

#include "storage/personal_folder_move.h"

#include "base/error.h"
#include "base/file_system.h"
#include "base/line_file.h"
#include "storage/book_list.h"
#include "storage_support.h"
#include "support/small_disk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace kavio;
using kavio::test::Crlf;
using kavio::test::ReadRaw;
using kavio::test::SmallDisk;
using kavio::test::TempDir;
using kavio::test::WriteRaw;

namespace stdfs = std::filesystem;

namespace {

// Every file below `folder` (links as "-> target"), by its path relative to the folder.
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    if (!stdfs::exists(folder))
        return tree;
    const std::string root = folder.back() == '/' ? folder : folder + "/";
    for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator(); ++it) {
        // Spelled out: stdfs::relative would resolve a link to the file it names.
        const std::string rel = it->path().string().substr(root.size());
        if (it->is_symlink())
            tree[rel] = "-> " + stdfs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[rel + "/"] = "";
        else if (it->is_fifo())
            tree[rel] = "(fifo)";
        else
            tree[rel] = ReadRaw(it->path().string());
    }
    return tree;
}

// A personal folder as years of use leave it: a book made in it (which names the folder as its
// Directory), a book in a folder of its own inside it, a book outside it that took in a page
// from it, pages clipping files by bare name and by full path, a link, and a file whose name
// the code page cannot hold.
struct Library {
    TempDir dir;
    std::string old = dir / "old/";
    std::string elsewhere = dir / "elsewhere/";

    Library()
    {
        stdfs::create_directories(old + "sub");
        stdfs::create_directories(elsewhere);
        WriteRaw(old + "Kavio.ini", Crlf({"[Window]", "TopMost=1"}));
        WriteRaw(old + "BookFileList.lst",
                 Crlf({"mem    1.book", old + "sub/mem    2.book", elsewhere + "mem    3.book"}));
        WriteRaw(old + "mem    1.book", Crlf({"; Kavio Book File", "Title=One", "Directory=" + old,
                                              "LastIndex=1", "[EOH]", "mem    1.memo", old + "sub/x.memo"}));
        WriteRaw(old + "mem    1.memo",
                 Crlf({"; Kavio Page File", "Title=p1", ":clipfile:clip.txt", ":clipfile:" + old + "sub/clip2.txt",
                       ":clipfile:/usr/share/doc", "[EOH]", "text with " + old + " in it"}));
        WriteRaw(old + "sub/x.memo", Crlf({"; Kavio Page File", "Title=x", "[EOH]", "x"}));
        WriteRaw(old + "sub/mem    2.book",
                 Crlf({"; Kavio Book File", "Title=Two", "directory=" + old + "sub", "[EOH]", "a.memo"}));
        WriteRaw(old + "sub/a.memo", Crlf({"; Kavio Page File", "Title=a", "[EOH]", "a"}));
        WriteRaw(old + "sub/clip2.txt", "clip two");
        WriteRaw(old + "clip.txt", "clip");
        WriteRaw(old + "\xF0\x9F\x98\x80.txt", "a name outside the code page");
        stdfs::create_symlink("clip.txt", old + "link");
        WriteRaw(elsewhere + "mem    3.book",
                 Crlf({"; Kavio Book File", "Title=Three", "Directory=" + elsewhere, "[EOH]", "own.memo",
                       old + "taken.memo"}));
        WriteRaw(elsewhere + "own.memo", Crlf({"; Kavio Page File", "Title=own", ":clipfile:" + old + "clip.txt",
                                               "[EOH]", "own"}));
        WriteRaw(old + "taken.memo", Crlf({"; Kavio Page File", "Title=taken", "[EOH]", "t"}));
    }

    // The user chose "elsewhere" on this machine for the book kept there.
    TTrustedFolders Trusted() const
    {
        TTrustedFolders trusted(old);
        trusted.AddFolder(elsewhere);
        return trusted;
    }

    // The files as they must read after a move to `to`: the old tree with its paths rewritten.
    std::map<std::string, std::string> Moved(const std::string& to) const
    {
        std::map<std::string, std::string> tree = Tree(old);
        tree["BookFileList.lst"] =
            Crlf({"mem    1.book", to + "sub/mem    2.book", elsewhere + "mem    3.book"});
        tree["mem    1.book"] = Crlf({"; Kavio Book File", "Title=One", "Directory=" + to, "LastIndex=1", "[EOH]",
                                     "mem    1.memo", to + "sub/x.memo"});
        // The text of a page is the user's: only the header's clip lines are paths.
        tree["mem    1.memo"] = Crlf({"; Kavio Page File", "Title=p1", ":clipfile:clip.txt",
                                     ":clipfile:" + to + "sub/clip2.txt", ":clipfile:/usr/share/doc", "[EOH]",
                                     "text with " + old + " in it"});
        tree["sub/mem    2.book"] =
            Crlf({"; Kavio Book File", "Title=Two", "Directory=" + to + "sub", "[EOH]", "a.memo"});
        return tree;
    }
};

}  // namespace

// Catches a move that leaves a file behind or alters one, a book whose pages would all appear
// missing afterwards (Directory or page lines still naming the old folder), a clip that points
// at the old folder, and a move that only works within one file system (rename instead of copy).
TEST(PersonalFolderMove, EverythingArrivesAndNamesTheNewFolder)
{
    for (const bool otherFileSystem : {false, true}) {
        SCOPED_TRACE(otherFileSystem ? "onto a tmpfs" : "within one file system");
        Library lib;
        std::unique_ptr<SmallDisk> disk;
        std::string to = lib.dir / "new/deeper/";
        if (otherFileSystem) {
            disk = std::make_unique<SmallDisk>(lib.dir / "mnt", "4m");
            if (!disk->Skipped().empty()) {
                std::printf("[  SKIPPED ] onto a second file system: %s\n", disk->Skipped().c_str());
                continue;
            }
            to = disk->Root() + "notes/";
        }
        const auto expected = lib.Moved(to);
        int commits = 0;
        const TPersonalFolderMoveResult result = MovePersonalFolder(
            lib.old, to,
            [&] {
                ++commits;
                // The move is recorded only once everything is in place.
                EXPECT_EQ(Tree(to), expected);
            },
            lib.Trusted());
        EXPECT_EQ(commits, 1);
        EXPECT_TRUE(result.LeftBehind.empty());
        EXPECT_EQ(Tree(to), expected);
        EXPECT_TRUE(Tree(lib.old).empty());
        EXPECT_EQ(ReadRaw(lib.elsewhere + "mem    3.book"),
                  Crlf({"; Kavio Book File", "Title=Three", "Directory=" + lib.elsewhere, "[EOH]", "own.memo",
                        to + "taken.memo"}));
        EXPECT_EQ(ReadRaw(lib.elsewhere + "own.memo"),
                  Crlf({"; Kavio Page File", "Title=own", ":clipfile:" + to + "clip.txt", "[EOH]", "own"}));

        // The library of the new folder finds every page of every book.
        TBookList books(nullptr, to, lib.Trusted());
        ASSERT_EQ(books.Count(), 3);
        for (int i = 0; i < books.Count(); ++i) {
            const std::string bookPath = books.GetFullPathOf(i);
            const std::string folder = GetBookDirectory(books.Books(i), to);
            EXPECT_EQ(folder.rfind(lib.old, 0), std::string::npos) << folder;
            bool body = false;
            for (const std::string& line : SplitLines(ReadRaw(bookPath))) {
                if (body)
                    EXPECT_TRUE(fs::FileExists(line.find('/') != std::string::npos ? line : folder + line)) << line;
                body = body || line == "[EOH]";
            }
        }
    }
}

// Catches a failed move that deletes anything of the old folder, leaves a half copy in the new
// one, or keeps a rewritten book outside the folder pointing at a folder that is not in use.
TEST(PersonalFolderMove, AFailureLeavesTheOldFolderInUse)
{
    struct Case {
        const char* what;
        bool needsSmallDisk;
    };
    for (const Case c : {Case{"the move cannot be recorded", false}, Case{"a FIFO cannot be copied", false},
                         Case{"the new file system is full", true}}) {
        SCOPED_TRACE(c.what);
        Library lib;
        std::string to = lib.dir / "new/deeper/";
        std::unique_ptr<SmallDisk> disk;
        if (c.needsSmallDisk) {
            disk = std::make_unique<SmallDisk>(lib.dir / "mnt", "64k");
            if (!disk->Skipped().empty()) {
                std::printf("[  SKIPPED ] a full file system: %s\n", disk->Skipped().c_str());
                continue;
            }
            to = disk->Root() + "notes/";
            WriteRaw(lib.old + "sub/big.bin", std::string(200 * 1024, 'b'));
        }
        if (std::string(c.what).find("FIFO") != std::string::npos)
            ASSERT_EQ(::mkfifo((lib.old + "sub/zz.fifo").c_str(), 0600), 0);
        const auto before = Tree(lib.old);
        const std::string outsideBook = ReadRaw(lib.elsewhere + "mem    3.book");
        const std::string outsidePage = ReadRaw(lib.elsewhere + "own.memo");
        bool committed = false;
        const auto commit = [&] {
            if (std::string(c.what).find("recorded") != std::string::npos)
                throw EKavioError("location file not writable");
            committed = true;
        };
        EXPECT_THROW(MovePersonalFolder(lib.old, to, commit, lib.Trusted()), EKavioError);
        EXPECT_FALSE(committed);
        EXPECT_EQ(Tree(lib.old), before);
        EXPECT_EQ(ReadRaw(lib.elsewhere + "mem    3.book"), outsideBook);
        EXPECT_EQ(ReadRaw(lib.elsewhere + "own.memo"), outsidePage);
        // The folders the move made are gone again; a mounted one stays, empty.
        EXPECT_TRUE(Tree(c.needsSmallDisk ? disk->Root() : lib.dir / "new").empty());
        if (!c.needsSmallDisk)
            EXPECT_FALSE(stdfs::exists(lib.dir / "new"));
    }
}

// Catches a move that merges into a folder holding another library (or anything of the same
// name), copies a folder into itself, or takes a relative path; none of them changes anything.
TEST(PersonalFolderMove, TargetsThatAreRefused)
{
    struct Case {
        const char* target;   // under the test folder; "OLD/..." lies inside the old folder
        const char* present;  // a file put there first, or ""
        const char* message;  // part of the message the user reads
    };
    const Case cases[] = {
        {"other/", "Kavio.ini", "Kavio のファイル (Kavio.ini)"},
        {"other/", "BookFileList.lst", "Kavio のファイル"},
        {"other/", "notes.memo", "Kavio のファイル (notes.memo)"},
        {"other/", "mem 9.book", "Kavio のファイル"},
        {"other/", "clip.txt", "同じ名前の「clip.txt」"},
        {"OLD/sub/inner/", "", "今の個人用フォルダの中"},
        {"afile", "", "同じ名前のファイル"},
        {"relative/", "", "「/」で始まる"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + std::string(" ") + c.present);
        Library lib;
        std::string to = std::string(c.target).starts_with("OLD/") ? lib.old + (c.target + 4)
                         : std::string(c.target) == "relative/" ? std::string(c.target)
                                                                 : lib.dir / c.target;
        if (std::string(c.target) == "afile")
            WriteRaw(to, "x");
        if (*c.present) {
            stdfs::create_directories(to);
            WriteRaw(to + c.present, "someone else's");
        }
        const auto before = Tree(lib.dir.path());
        bool committed = false;
        try {
            MovePersonalFolder(lib.old, to, [&] { committed = true; });
            ADD_FAILURE() << "moved";
        } catch (const EKavioError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(Tree(lib.dir.path()), before);
    }
}

// Catches a move of a folder onto itself by another spelling, which would copy nothing and then
// remove everything.
TEST(PersonalFolderMove, TheSameFolderByAnotherSpellingIsOnlyRecorded)
{
    Library lib;
    stdfs::create_directory_symlink(lib.old, lib.dir / "alias");
    const auto before = Tree(lib.old);
    int commits = 0;
    MovePersonalFolder(lib.old, lib.dir / "alias/", [&] { ++commits; });
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(Tree(lib.old), before);
}

// Catches a rewrite that takes "/home/u/Kavio2/..." for a path inside "/home/u/Kavio/".
TEST(PersonalFolderMove, MovedPathMatchesWholeFolders)
{
    EXPECT_EQ(MovedPath("/a/Kavio/x.memo", "/a/Kavio/", "/b/N/"), "/b/N/x.memo");
    EXPECT_EQ(MovedPath("/a/Kavio", "/a/Kavio/", "/b/N/"), "/b/N");
    EXPECT_EQ(MovedPath("/a/Kavio2/x.memo", "/a/Kavio/", "/b/N/"), "/a/Kavio2/x.memo");
    EXPECT_EQ(MovedPath("x.memo", "/a/Kavio/", "/b/N/"), "x.memo");
}
