#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one place where Kavio touches the file system. Paths inside Kavio are code-page bytes, as
// they are stored in book files and settings; every routine here converts them to the file
// system's UTF-8 first. A path the conversion cannot carry is an error, never a wrong file.
namespace kavio::fs {

constexpr char kDelimiter = '/';

// Code-page path to the file system's UTF-8, or EKavioError when the path holds bytes the code
// page does not define.
std::string ToNative(std::string_view path);
// File-system name to code-page bytes; false when the name holds a character the code page cannot.
bool FromNative(std::string_view native, std::string& path);

// True for an existing file that is not a folder.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Whether the path names a symbolic link (whatever it points to, or nothing).
bool IsSymbolicLink(const std::string& path);
// Whether anything (a file, a folder, a link to either) is found at the path.
bool PathExists(const std::string& path);
// The size of a file in bytes; throws ESystemError naming the file when it cannot be found.
uint64_t FileSize(const std::string& path);
// Makes one folder level; false when it cannot (parent missing, no permission, ...).
bool CreateDirectory(const std::string& path);
// Removes an empty folder; false when it cannot (not empty, missing, no permission, ...).
bool RemoveDirectory(const std::string& path);
// Whether files can be created in the folder.
bool IsWritableDirectory(const std::string& path);

// Removes a file. A missing file is no error (returns false); any other failure throws.
bool RemoveFile(const std::string& path);
// Removes a file the user deleted into the desktop's trash (the freedesktop trash), and only
// there: it leaves its place only once its copy and its info file are complete in the trash.
// Where there is no trash for it, or a step fails, the file stays where it was and EKavioError
// says why; nothing is ever deleted for good. A missing file is no error.
enum class TDiscarded { Missing, Trashed };
TDiscarded DiscardFile(const std::string& path);
// Whether DiscardFile can put the file into a trash.
bool TrashAvailable(const std::string& path);

// Renames or moves a file on the same file system; throws on failure.
void RenameFile(const std::string& from, const std::string& to);

// No file Kavio reads comes near this size; a read that passes it is refused, so a file that
// never ends (a link to /dev/zero, a huge download) cannot eat the memory. The readers of pages,
// books, the library list and INI files pass lower caps of their own, sized to their real use.
constexpr uint64_t kMaxFileSize = uint64_t(256) << 20;

// A regular file open for reading. Only regular files are read: a FIFO, a device or a socket is
// an error naming the file, found without blocking (opened non-blocking, checked on the open
// descriptor before a byte is read). A missing file or a folder is not an error here: Missing()
// tells, and the caller decides what that means.
class InputFile {
public:
    // Throws EKavioError naming the file for a file that is not regular or larger than `limit`
    // (the message names the limit too), ESystemError for any other failure to open it.
    explicit InputFile(const std::string& path, uint64_t limit = kMaxFileSize);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // No such file, or a folder in its place.
    bool Missing() const { return m_fd < 0; }
    bool IsFolder() const { return m_folder; }
    // The size the file had when it was opened.
    uint64_t Size() const { return m_size; }
    // FileIdentity of the open file; "" when Missing().
    std::string Identity() const;
    // Up to `size` bytes; 0 at the end of the file. Throws ESystemError naming the file when it
    // cannot be read, and EKavioError once more than the limit was read in all.
    size_t Read(char* buffer, size_t size);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_folder = false;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    uint64_t m_size = 0;
    uint64_t m_read = 0;
    uint64_t m_limit;
};

// Whole file as bytes. A missing file throws ESystemError (ENOENT), anything that is not a
// regular file or is larger than `limit` throws EKavioError; every message names the file.
std::string ReadFile(const std::string& path, uint64_t limit = kMaxFileSize);
// "上限 64 MB" for a limit of whole megabytes, "上限 256 KB" for one of kilobytes.
std::string LimitText(uint64_t limit);
// Replaces the file with `bytes` atomically: a hidden temporary file (TempFileName) beside the
// file is written, flushed to disk and renamed over the old one. On any failure the old file is
// left as it was, the temporary file is removed and ESystemError is thrown.
// - A symbolic link stays a link: its target is rewritten (the temporary file lies beside the
//   target), also when the target does not exist yet.
// - The file's mode is kept, and its owner and group where the system permits.
// - A file that may not be written is refused (ESystemError EACCES naming it) and left untouched:
//   one whose mode has no write bit at all, which protects it from root as well, and one the
//   process has no write permission for. So is a target that is not a regular file.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
// WriteFileAtomic, unless the file holds `bytes` already: a file rewritten unchanged would still
// travel to every machine a synchronisation engine keeps in step. Whether it was written.
// Adds `bytes` at the end of a log file, creating it; for diagnostics only, never for data a
// user keeps (those are rewritten whole, atomically). False when it could not be written.
bool AppendToLog(const std::string& path, std::string_view bytes);

bool WriteFileAtomicIfChanged(const std::string& path, std::string_view bytes);

// The name of the temporary file WriteFileAtomic writes beside a file named `name`: hidden,
// with a prefix no file of the user carries, ending in the six characters mkstemp fills in.
std::string TempFileName(const std::string& name);
// Whether `name` is a temporary file of Kavio's own: the present form (TempFileName), or the
// earlier ".<name>.XXXXXX" where <name> ends in ".memo", ".book", ".lst" or ".ini".
bool IsKavioTempName(const std::string& name);
// Removes Kavio's own temporary files that a killed write left in `folder` (not its
// sub-folders): regular files of this user whose names IsKavioTempName accepts, nothing else.
// Best effort: a file that cannot be removed stays (it harms nothing). Returns the names removed.
// Call it only while no write of this process is under way.
std::vector<std::string> RemoveStaleTempFiles(const std::string& folder);

// A key that two spellings of the same file share: "./", "..", symbolic links, hard links and
// a second spelling of a folder all give the same key. For an existing file its device and
// inode; for a missing one the path with every existing folder and link resolved.
std::string FileIdentity(const std::string& path);
// The path as the file system finally reaches it, in the file system's spelling (UTF-8): every
// symbolic link followed, every ".", ".." and doubled "/" taken out, a relative path taken from
// the working folder. Also for a file or folder that does not exist yet: its nearest existing
// folder is resolved and the rest kept as written. "" when it cannot be told: a loop of links, a
// ".." below a folder that does not exist, a path the code page cannot carry.
std::string ResolvedPath(const std::string& path);

// A file's version: device, inode, size and modification time. It changes whenever the file is
// replaced (every atomic rewrite makes a new inode) or written in place; "" for a missing file.
std::string FileStamp(const std::string& path);

// Names (not paths) of the files in `folder` whose names match `pattern` ("*" and "?",
// case-sensitive). Names the code page cannot hold are skipped.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& pattern = "*");

// Folder trees, for moving the personal folder. Folders are code-page paths; the entries in
// them are named as the file system spells them (UTF-8), so that an entry whose name the code
// page cannot hold is moved all the same. Links are never followed.
enum class TEntryKind { File, Folder, Link, Other };
struct TFolderEntry {
    std::string NativeName;
    TEntryKind Kind = TEntryKind::Other;
    bool operator==(const TFolderEntry&) const = default;
};
// The entries of a folder (without "." and ".."), in the order the file system gives them.
// Throws ESystemError naming the folder when it cannot be read.
std::vector<TFolderEntry> ListEntries(const std::string& folder);
// Makes the folder and every missing folder above it; returns the folders it made, outermost
// first. When one cannot be made, those it made are removed again and ESystemError naming the
// folder is thrown.
std::vector<std::string> CreateDirectories(const std::string& folder);
// Removes an empty folder; false when it is missing, not empty or cannot be removed.
bool RemoveEmptyDirectory(const std::string& folder);
// Copies entry `nativeName` of folder `from` into folder `to`, where nothing of that name may
// exist yet: a regular file byte for byte with its mode and times, flushed to disk and then read
// back and compared with the original; a folder with everything in it; a symbolic link as a link
// to the same target. Other kinds (FIFOs, devices, sockets) are refused. Throws naming the entry;
// whatever was copied before the failure stays for the caller to remove.
void CopyEntry(const std::string& from, const std::string& to, const std::string& nativeName);
// Removes entry `nativeName` of `folder` with everything in it (a link itself, never what it
// points to). Throws ESystemError naming what could not be removed.
void RemoveEntry(const std::string& folder, const std::string& nativeName);

// An advisory lock on a folder (flock on the folder itself, so no file is added to it) that
// Kavio holds while it compares a file's stamp with the one it knows and replaces the file: two
// Kavio programs writing in one folder then take turns, and the second finds the first one's
// change instead of writing over it. Programs that ignore the lock (a synchronisation engine)
// are not held off by it; the owners join what they find after the fact.
// The lock is shared by every holder in this process (a nested lock on the same folder is
// free). Waiting is bounded: a folder that cannot be locked (no such folder, one that may not be
// read, a file system without locks, a lock held for long by a stuck program) is written without
// it after at most kFolderLockWaitMs; Locked() tells. Any other failure to open the folder (EIO,
// no descriptor left) throws ESystemError naming the folder, so that no write goes ahead
// unguarded without a word.
class FolderLock {
public:
    static constexpr int kFolderLockWaitMs = 2000;
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Locked() const { return !m_key.empty(); }

private:
    std::string m_key;
};

// Path helpers on code-page bytes ("/" never occurs as a second byte in the code page).
std::string ExtractFilePath(const std::string& path);   // folder with trailing "/", or ""
std::string ExtractFileName(const std::string& path);   // part after the last "/"
std::string IncludeTrailingDelimiter(const std::string& path);
std::string ExcludeTrailingDelimiter(const std::string& path);

// Files outside Kavio's own folders (what an import reads, where an export writes), named as the
// file system spells them (UTF-8), so that any name can be reached, also one the code page cannot
// hold. The rules above hold here too: only regular files are read, never more than
// kMaxFileSize, and a file is replaced atomically. Every message names the path.
namespace native {

// Whole file as bytes (see fs::ReadFile).
std::string ReadFile(const std::string& path);
// Replaces the file with `bytes` atomically: a temporary file beside it, flushed to disk and
// renamed over it; on failure the old file is left as it was and nothing else remains. A
// symbolic link in its place is replaced by the file, never written through; a file without
// write permission is refused (EACCES), as is a folder or any other kind of entry.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
// The entries of a folder (see fs::ListEntries).
std::vector<TFolderEntry> ListEntries(const std::string& folder);
// What the path reaches with links followed (File, Folder or Other); nothing for a missing path
// or a dangling link.
std::optional<TEntryKind> EntryKind(const std::string& path);
// Makes the folder and every missing folder above it; throws ESystemError naming the folder.
void CreateDirectories(const std::string& folder);
// The absolute path the file system reaches, links followed and ".", ".." and doubled "/"
// taken out; for a path whose end does not exist yet, its nearest existing folder is resolved
// and the rest added as written. "" when it cannot be told (a loop of links, no permission).
std::string ResolvedPath(const std::string& path);

}  // namespace native

}  // namespace kavio::fs
