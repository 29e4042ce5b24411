#pragma once

#include "base/error.h"

#include <string>
#include <vector>

namespace kavio {

// A file lies outside the folders this machine trusts, so Kavio neither reads, writes nor trashes
// it. The message names the file, where a link leads, and the rule.
class EOutsideTrustedFolders : public EKavioError {
public:
    using EKavioError::EKavioError;
};

// The folders whose files a book, the library list or a page may name on this machine: the
// personal folder, and the folders the user chose here (the folder of a book made with "new book
// in a folder", a folder the user agreed to trust). Files the user clipped here are trusted one
// by one, wherever they lie.
//
// Book files and the library list may come from another machine through a synchronised personal
// folder, so nothing they say adds to this list: it grows only by a choice made here, and it is
// kept per machine and per user in the program-data folder (never in the personal folder).
//
// Paths are compared as the file system finally reaches them (fs::ResolvedPath): "..", an
// absolute path elsewhere, a link to a file or to a folder outside all stay outside, and a
// personal folder reached through a link still holds its own files. A folder counts as inside
// itself.
class TTrustedFolders {
public:
    explicit TTrustedFolders(const std::string& personalFolder = {});

    const std::string& PersonalFolder() const { return m_personal.Path; }
    void SetPersonalFolder(const std::string& folder);

    // The folders chosen on this machine (ending with "/") and the clipped files, as chosen.
    std::vector<std::string> Folders() const;
    std::vector<std::string> Files() const;

    // Whether `path` lies in the personal folder or in a trusted folder.
    bool Contains(const std::string& path) const;
    // Contains, or `path` is a file the user chose on this machine.
    bool ContainsFile(const std::string& path) const;
    // Contains for the many files of a book or a library: each folder is resolved once, and a
    // file in a folder inside is looked at only to see whether it is a link. For one reading of
    // a book; one per thread.
    class TBatch {
    public:
        explicit TBatch(const TTrustedFolders& trusted) : m_trusted(trusted) {}
        bool Contains(const std::string& path);

    private:
        const TTrustedFolders& m_trusted;
        std::string m_folder;  // the last folder asked about, and whether it lies inside
        bool m_folderInside = false;
    };

    // Throws EOutsideTrustedFolders (OutsideMessage) unless Contains(path).
    void Check(const std::string& path) const;
    // The message that refuses `path` (code-page bytes).
    static std::string OutsideMessage(const std::string& path);

    // Trusts a folder or a file the user chose on this machine and writes the list (when it has
    // a store). Whether it was new. When the list cannot be written the choice is not kept and
    // the error is thrown.
    bool AddFolder(const std::string& folder);
    bool AddFile(const std::string& file);
    // The personal folder moved from `from` to `to` (both ending with "/"): trusted folders and
    // files that lay inside it move with it.
    void MoveInside(const std::string& from, const std::string& to);

    // Where the list is kept: the user's section (the location file's key,
    // TPaths::PersonalDirectoryKey) of `storeFile`. Load reads it (a missing file is an empty list); later changes are written.
    void Load(const std::string& storeFile, const std::string& user);
    // The links and folders on the way to each trusted folder resolved again (a folder made or
    // replaced since). Cheap: one look per folder.
    void Refresh();

private:
    struct TEntry {
        std::string Path;      // as chosen, code-page bytes
        std::string Resolved;  // fs::ResolvedPath, "" when it cannot be resolved
    };
    static TEntry Make(const std::string& path);
    bool Inside(const std::string& resolved) const;
    void Store() const;

    TEntry m_personal;
    std::vector<TEntry> m_folders;
    std::vector<TEntry> m_files;
    std::string m_storeFile;
    std::string m_user;
};

}  // namespace kavio
