/*
 * Copies and removes whole folder trees on native (UTF-8) paths without following symbolic links.
 * The code-page routines at the end turn their folder into a native one with NativeDir, join the
 * entry's native name and hand the path to CopyNative or RemoveNative, which recurse into folders
 * through ListNative. A regular file is copied, flushed and read back for comparison before its
 * mode and times are set, so a copy that returns without throwing matched its source as read back.
 */
#include "base/folder_tree.h"

#include "base/error.h"
#include "base/file_detail.h"
#include "base/file_ops.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::fs {

using namespace detail;

namespace {

void CopyFileNative(const std::string& source, const std::string& target, const struct stat& st)
{
    Fd in(ops::Open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        ThrowNativeError(errno, "ファイルを読み込めません", source);
    // O_EXCL refuses a target that already exists and O_NOFOLLOW a link in its place; the owner's
    // read and write bits are added at creation, and the exact mode is set only at the end by
    // fchmod.
    Fd out(ops::Open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, (st.st_mode & 07777) | S_IRUSR | S_IWUSR));
    if (out.get() < 0)
        ThrowNativeError(errno, "ファイルを書き込めません", target);
    std::string buffer(1 << 16, '\0');
    // A return of 0 from ReadFull is the end of the source and ends the copy; the 64 KiB buffer is
    // reused by the comparison below.
    while (const size_t n = ReadFull(in.get(), buffer.data(), buffer.size(), source))
        WriteAll(out.get(), buffer.data(), n, target);
    if (ops::Fsync(out.get()) != 0)
        ThrowNativeError(errno, "ファイルを書き込めません", target);
    // What reached the disk is compared with the original before the original may go.
    if (::lseek(in.get(), 0, SEEK_SET) != 0 || ::lseek(out.get(), 0, SEEK_SET) != 0)
        ThrowNativeError(errno, "ファイルを読み込めません", target);
    // Both files are read again from offset 0 in chunks of the same size; a chunk of other length
    // or content throws, and two empty reads at once mean the files ended together.
    std::string check(buffer.size(), '\0');
    for (;;) {
        const size_t a = ReadFull(in.get(), buffer.data(), buffer.size(), source);
        const size_t b = ReadFull(out.get(), check.data(), check.size(), target);
        if (a != b || std::memcmp(buffer.data(), check.data(), a) != 0)
            throw EKavioError("コピーしたファイルの内容が元のファイルと一致しません: " + target);
        if (a == 0)
            break;
    }
    // The copy keeps the mode (also where the umask would have taken bits away) and the times.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The times come after the last write to the copy, which would otherwise move its modification
    // time again.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
        ThrowNativeError(errno, "ファイルを書き込めません", target);
}

void CopyNative(const std::string& source, const std::string& target)
{
    struct stat st;
    // lstat, so a link is copied as a link and never by what it points to.
    if (::lstat(source.c_str(), &st) != 0)
        ThrowNativeError(errno, "ファイルを読み込めません", source);
    switch (KindOf(st.st_mode)) {
    case TEntryKind::File:
        CopyFileNative(source, target, st);
        return;
    case TEntryKind::Link: {
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(source.c_str(), link.data(), link.size());
        if (n < 0)
            ThrowNativeError(errno, "リンクを読み込めません", source);
        // readlink does not end the text with a NUL, so the buffer is cut to the n bytes it
        // returned.
        link.resize(static_cast<size_t>(n));
        if (::symlink(link.c_str(), target.c_str()) != 0)
            ThrowNativeError(errno, "リンクを作成できません", target);
        return;
    }
    case TEntryKind::Folder:
        // The owner's rwx bits are added so that entries can be made inside a folder that is
        // read-only at the source (0555 becomes 0755); the chmod after the entries puts back 0555.
        if (ops::Mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
            ThrowNativeError(errno, "フォルダを作成できません", target);
        for (const TFolderEntry& entry : ListNative(source))
            CopyNative(Join(source, entry.NativeName), Join(target, entry.NativeName));
        if (::chmod(target.c_str(), st.st_mode & 07777) != 0)
            ThrowNativeError(errno, "フォルダを作成できません", target);
        return;
    case TEntryKind::Other:
        break;
    }
    throw EKavioError("通常のファイルでもフォルダでもないため移動できません: " + source);
}

void RemoveNative(const std::string& native)
{
    struct stat st;
    // A missing entry returns quietly, so removing something already gone is no error.
    if (::lstat(native.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        ThrowNativeError(errno, "削除できません", native);
    }
    if (S_ISDIR(st.st_mode)) {
        // A folder without write permission still gives its entries up to its owner.
        if ((st.st_mode & S_IWUSR) == 0)
            ::chmod(native.c_str(), (st.st_mode & 07777) | S_IRWXU);
        // Entries are removed first, depth first, because rmdir takes only an empty folder.
        for (const TFolderEntry& entry : ListNative(native))
            RemoveNative(Join(native, entry.NativeName));
        if (ops::Rmdir(native.c_str()) != 0)
            ThrowNativeError(errno, "フォルダを削除できません", native);
        return;
    }
    if (ops::Unlink(native.c_str()) != 0)
        ThrowNativeError(errno, "ファイルを削除できません", native);
}

}  // namespace

void CopyNativeEntry(const std::string& source, const std::string& target)
{
    CopyNative(source, target);
}

void RemoveNativeEntry(const std::string& native)
{
    RemoveNative(native);
}

std::vector<TFolderEntry> ListEntries(const std::string& folder)
{
    return ListNative(NativeDir(folder));
}

bool RemoveEmptyDirectory(const std::string& folder)
{
    return ops::Rmdir(NativeDir(folder).c_str()) == 0;
}

void CopyEntry(const std::string& from, const std::string& to, const std::string& nativeName)
{
    CopyNative(Join(NativeDir(from), nativeName), Join(NativeDir(to), nativeName));
}

void RemoveEntry(const std::string& folder, const std::string& nativeName)
{
    RemoveNative(Join(NativeDir(folder), nativeName));
}

}  // namespace kavio::fs
