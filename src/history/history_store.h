#pragma once

#include "history/deleted_items.h"
#include "history/history_error.h"
#include "history/page_key.h"
#include "history/versions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavio {
struct SystemEnvironment;
}

// Kept versions of pages, per machine, in one SQLite file outside the personal folder: the
// personal folder may be synchronised to other machines, the history stays on this one.
namespace kavio::history {

constexpr uint64_t kDefaultSizeBound = uint64_t(200) << 20;
constexpr const char* kStoreFileName = "history.db";

// Where the history lives: "$XDG_STATE_HOME/kavio", by default "~/.local/state/kavio" (a
// file-system path). "" when neither variable gives an absolute folder.
std::string DefaultHistoryFolder(const SystemEnvironment& env);

class TSqliteConnection;

// The store: versions of pages (their whole bytes as stored, each text once however many
// versions hold it, compressed), thinned as they age and bounded in size, and the record of
// pages and books moved to the trash. One thread at a time uses a store; THistoryKeeper gives
// the program one on a thread of its own. Every failure throws EHistoryError (EHistoryDamaged
// when the file turns out to be damaged; StartAfresh then sets it aside).
class THistoryStore {
public:
    // Opens the store "history.db" in `folder` (a file-system path), making the folder (for this
    // user only) and the store when missing. A file there that is damaged or no store at all is
    // moved aside (SetAsidePath) and a new store started. A store written by a newer Kavio is
    // left alone and refused.
    explicit THistoryStore(const std::string& folder, uint64_t sizeBound = kDefaultSizeBound);
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    const std::string& FilePath() const { return m_path; }
    // Where the last damaged file was moved, "" while none was.
    const std::string& SetAsidePath() const { return m_setAside; }
    // Moves the store's file aside (as "history.db.damaged-<date>-<time>") and starts a new one.
    void StartAfresh();

    // Keeps `bytes` as the page's version at `timeMs` (milliseconds since 1970-01-01 UTC).
    // When the page's newest version holds the same bytes nothing is added and false returned;
    // a version kept before a wholesale change then marks that version as such, so that
    // thinning keeps it.
    bool Keep(const TPageKey& page, std::string_view bytes, TVersionReason reason, int64_t timeMs);

    // The page's versions, newest first, leaving out those whose text is `present` (the page's
    // text now) when given.
    std::vector<TVersionInfo> Versions(const TPageKey& page, std::optional<std::string_view> present = std::nullopt);
    // The bytes of version `id` of the page; nullopt when the page has no such version.
    std::optional<std::string> VersionBytes(const TPageKey& page, int64_t id);

    // Removes the versions the thinning rules (history/thinning.h) no longer keep at `nowMs`,
    // of every page or of one, then the oldest versions of all while the texts take more room
    // than the size bound.
    void Thin(int64_t nowMs, int64_t utcOffsetSeconds);
    void Thin(const TPageKey& page, int64_t nowMs, int64_t utcOffsetSeconds);
    // Bytes the stored texts take (compressed); the file itself is a little larger.
    uint64_t StoredBytes() const { return m_storedBytes; }
    uint64_t SizeBound() const { return m_sizeBound; }
    // Takes effect at the next Keep or Thin.
    void SetSizeBound(uint64_t bytes) { m_sizeBound = bytes; }

    // The personal folder `from` now is `to` (library keys, LibraryKey): its pages' versions and
    // deleted items go with it, joining those already recorded for `to`.
    void MoveLibrary(const std::string& from, const std::string& to);
    // The page file was renamed or moved: its versions go with it.
    void MovePage(const TPageKey& from, const TPageKey& to);

    // Records a page or book (with its Pages) moved to the trash from the library; its id.
    int64_t RecordDeleted(const std::string& library, const TDeletedItem& item);
    // The library's deleted pages and books that the trash still holds (InTrash), newest first;
    // records of items the trash no longer holds (emptied, put back by hand) are dropped.
    std::vector<TDeletedItem> DeletedItems(const std::string& library);
    // Drops a record (a book's with its pages'), e.g. once it is restored.
    void ForgetDeleted(int64_t id);

private:
    void Open();
    void CreateSchema();
    int64_t LibraryId(const std::string& library, bool create);
    int64_t PageId(const TPageKey& page, bool create);
    std::string TextBytes(int64_t textId);
    void ThinRows(std::optional<int64_t> pageId, int64_t nowMs, int64_t utcOffsetSeconds);
    // Removes versions (id, text id) and the texts no other version holds; the bytes freed.
    uint64_t RemoveVersionsIn(const std::vector<std::pair<int64_t, int64_t>>& versionsAndTexts);
    void RemoveVersions(const std::vector<std::pair<int64_t, int64_t>>& versionsAndTexts);
    void EnforceSizeBound();

    std::string m_folder;
    std::string m_path;
    std::string m_setAside;
    uint64_t m_sizeBound;
    uint64_t m_storedBytes = 0;
    std::unique_ptr<TSqliteConnection> m_db;
    // The text last kept or read, so that the next version of the same page is compared with it
    // without unpacking it again.
    int64_t m_cachedTextId = 0;
    std::string m_cachedText;
};

}  // namespace kavio::history
