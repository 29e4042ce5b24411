#include "history/history_store.h"

#include "config/environment.h"
#include "history/line_diff.h"
#include "history/sqlite_connection.h"
#include "history/text_packing.h"
#include "history/thinning.h"
#include "history/trash_restore.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kavio::history {
namespace {

// The layout of the file; a file with a higher number was written by a newer Kavio.
constexpr int64_t kSchemaVersion = 1;
// Texts up to this size stay cached after a Keep for comparing the next version.
constexpr size_t kMaxCachedText = size_t(16) << 20;
// The oldest versions are removed in batches of this many while over the size bound.
constexpr int kBoundBatch = 64;

const char* const kSchema = R"(
CREATE TABLE libraries (
  id INTEGER PRIMARY KEY,
  folder BLOB NOT NULL UNIQUE
);
CREATE TABLE pages (
  id INTEGER PRIMARY KEY,
  library INTEGER NOT NULL,
  name BLOB NOT NULL,
  UNIQUE (library, name)
);
CREATE TABLE texts (
  id INTEGER PRIMARY KEY,
  hash BLOB NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  packing INTEGER NOT NULL,
  stored INTEGER NOT NULL,
  data BLOB NOT NULL
);
CREATE TABLE versions (
  id INTEGER PRIMARY KEY,
  page INTEGER NOT NULL,
  time INTEGER NOT NULL,
  reason TEXT NOT NULL,
  text INTEGER NOT NULL,
  added INTEGER NOT NULL DEFAULT 0,
  removed INTEGER NOT NULL DEFAULT 0,
  base INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX versions_of_page ON versions (page, time);
CREATE INDEX versions_of_text ON versions (text);
CREATE INDEX versions_by_time ON versions (time);
CREATE TABLE deleted (
  id INTEGER PRIMARY KEY,
  library INTEGER NOT NULL,
  parent INTEGER,
  kind TEXT NOT NULL,
  title BLOB NOT NULL,
  book_title BLOB NOT NULL,
  book_file BLOB NOT NULL,
  path BLOB NOT NULL,
  trashed_file BLOB NOT NULL,
  trashed_info BLOB NOT NULL,
  trashed_from BLOB NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX deleted_of_library ON deleted (library, time);
)";

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder with its parents; the history is the user's alone, so new folders are
// private. 0, or the errno of the level that could not be made.
int MakeFolders(const std::string& folder)
{
    if (folder.empty() || IsFolder(folder))
        return 0;
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (const int code = MakeFolders(folder.substr(0, slash)))
            return code;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && !(errno == EEXIST && IsFolder(folder)))
        return errno;
    return 0;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsBeforeChange(TVersionReason reason)
{
    return reason != TVersionReason::Rest;
}

std::string_view KindName(TDeletedKind kind)
{
    return kind == TDeletedKind::Book ? "book" : "page";
}

}  // namespace

std::string DefaultHistoryFolder(const SystemEnvironment& env)
{
    const std::string state = env.Get("XDG_STATE_HOME");
    if (state.starts_with("/"))
        return state + "/kavio";
    const std::string home = env.Get("HOME");
    if (home.starts_with("/"))
        return home + "/.local/state/kavio";
    return std::string();
}

THistoryStore::THistoryStore(const std::string& folder, uint64_t sizeBound)
    : m_folder(folder)
    , m_path(folder + "/" + kStoreFileName)
    , m_sizeBound(sizeBound)
{
    if (folder.empty())
        throw EHistoryError("履歴のフォルダーが決まりません（HOME も XDG_STATE_HOME もありません）");
    if (const int code = MakeFolders(folder))
        throw EHistoryError(SystemErrorText(code) + "\n履歴のフォルダーを作れません: " + folder);
    try {
        Open();
    } catch (const EHistoryDamaged&) {
        StartAfresh();
    }
}

THistoryStore::~THistoryStore() = default;

void THistoryStore::Open()
{
    m_db.reset();
    m_cachedTextId = 0;
    m_cachedText.clear();
    m_db = std::make_unique<TSqliteConnection>(m_path);
    // Another program holding the file (a second Kavio, a look with sqlite3) is waited for a
    // little, never long: the caller is a worker that other versions queue behind.
    m_db->Execute("PRAGMA busy_timeout = 2000");
    int64_t version = 0;
    {
        TStatement read(*m_db, "PRAGMA user_version");
        if (read.Step())
            version = read.Int(0);
    }
    if (version > kSchemaVersion)
        throw EHistoryError("この履歴のファイルは新しい版の Kavio のものです: " + m_path);
    bool fresh = false;
    if (version == 0) {
        TStatement tables(*m_db, "SELECT count(*) FROM sqlite_master");
        if (tables.Step() && tables.Int(0) != 0)
            throw EHistoryDamaged("履歴のファイルではありません: " + m_path);
        fresh = true;
        // Room freed by thinning goes back to the file system a little at a time (Thin), instead
        // of the file keeping its largest size. Only a file without tables takes this.
        m_db->Execute("PRAGMA auto_vacuum = INCREMENTAL");
    }
    // WAL: a version is one append to the log and a commit does not wait for the disk; a crash
    // may lose the last versions kept, never the file.
    m_db->Execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    if (fresh)
        CreateSchema();
    TStatement total(*m_db, "SELECT total(stored) FROM texts");
    m_storedBytes = total.Step() ? static_cast<uint64_t>(total.Int(0)) : 0;
}

void THistoryStore::CreateSchema()
{
    TTransaction transaction(*m_db);
    m_db->Execute(kSchema);
    m_db->Execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.Commit();
}

void THistoryStore::StartAfresh()
{
    m_db.reset();
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = m_path + ".damaged-" + stamp;
    for (int n = 2; Exists(aside); ++n)
        aside = m_path + ".damaged-" + stamp + "-" + std::to_string(n);
    if (Exists(m_path) && ::rename(m_path.c_str(), aside.c_str()) != 0)
        throw EHistoryError(SystemErrorText(errno) + "\n壊れた履歴のファイルを移せません: " + m_path);
    // The log and index files belong to the damaged file; they go with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (Exists(m_path + suffix))
            ::rename((m_path + suffix).c_str(), (aside + suffix).c_str());
    }
    m_setAside = aside;
    Open();
}

int64_t THistoryStore::LibraryId(const std::string& library, bool create)
{
    TStatement find(*m_db, "SELECT id FROM libraries WHERE folder = ?");
    find.Bind(1, library);
    if (find.Step())
        return find.Int(0);
    if (!create)
        return 0;
    TStatement add(*m_db, "INSERT INTO libraries (folder) VALUES (?)");
    add.Bind(1, library).Run();
    return m_db->LastInsertId();
}

int64_t THistoryStore::PageId(const TPageKey& page, bool create)
{
    const int64_t library = LibraryId(page.Library, create);
    if (library == 0)
        return 0;
    TStatement find(*m_db, "SELECT id FROM pages WHERE library = ? AND name = ?");
    find.Bind(1, library).Bind(2, page.Page);
    if (find.Step())
        return find.Int(0);
    if (!create)
        return 0;
    TStatement add(*m_db, "INSERT INTO pages (library, name) VALUES (?, ?)");
    add.Bind(1, library).Bind(2, page.Page).Run();
    return m_db->LastInsertId();
}

std::string THistoryStore::TextBytes(int64_t textId)
{
    if (textId == m_cachedTextId)
        return m_cachedText;
    TStatement read(*m_db, "SELECT packing, size, data FROM texts WHERE id = ?");
    read.Bind(1, textId);
    if (!read.Step())
        throw EHistoryDamaged("履歴の版の本文がありません");
    return Unpack(static_cast<TPacking>(read.Int(0)), read.Bytes(2), static_cast<size_t>(read.Int(1)));
}

bool THistoryStore::Keep(const TPageKey& page, std::string_view bytes, TVersionReason reason, int64_t timeMs)
{
    const std::string hash = ContentHash(bytes);
    TTransaction transaction(*m_db);
    const int64_t pageId = PageId(page, true);

    int64_t newestId = 0, newestText = 0;
    TVersionReason newestReason = TVersionReason::Rest;
    std::string newestHash;
    {
        TStatement newest(*m_db,
                          "SELECT v.id, v.reason, v.text, t.hash FROM versions v JOIN texts t ON t.id = v.text "
                          "WHERE v.page = ? ORDER BY v.time DESC, v.id DESC LIMIT 1");
        newest.Bind(1, pageId);
        if (newest.Step()) {
            newestId = newest.Int(0);
            newestReason = ReasonFromName(newest.Bytes(1));
            newestText = newest.Int(2);
            newestHash = newest.Bytes(3);
        }
    }
    if (newestId != 0 && newestHash == hash) {
        if (IsBeforeChange(reason) && !IsBeforeChange(newestReason)) {
            TStatement mark(*m_db, "UPDATE versions SET reason = ?, time = max(time, ?) WHERE id = ?");
            mark.BindText(1, ReasonName(reason)).Bind(2, timeMs).Bind(3, newestId).Run();
        }
        transaction.Commit();
        return false;
    }

    int64_t textId = 0;
    uint64_t added = 0;
    {
        TStatement find(*m_db, "SELECT id FROM texts WHERE hash = ?");
        find.Bind(1, hash);
        if (find.Step())
            textId = find.Int(0);
    }
    if (textId == 0) {
        const TPackedText packed = Pack(bytes);
        TStatement add(*m_db, "INSERT INTO texts (hash, size, packing, stored, data) VALUES (?, ?, ?, ?, ?)");
        add.Bind(1, hash)
            .Bind(2, static_cast<int64_t>(bytes.size()))
            .Bind(3, static_cast<int64_t>(packed.Packing))
            .Bind(4, static_cast<int64_t>(packed.Data.size()))
            .Bind(5, packed.Data)
            .Run();
        textId = m_db->LastInsertId();
        added = packed.Data.size();
    }

    uint64_t linesAdded = 0, linesRemoved = 0;
    if (newestId != 0) {
        const TLineDiff diff = DiffLines(TextBytes(newestText), bytes);
        linesAdded = diff.Added;
        linesRemoved = diff.Removed;
    } else {
        linesAdded = SplitLines(bytes).size();
    }
    TStatement insert(*m_db, "INSERT INTO versions (page, time, reason, text, added, removed, base) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, pageId)
        .Bind(2, timeMs)
        .BindText(3, ReasonName(reason))
        .Bind(4, textId)
        .Bind(5, static_cast<int64_t>(linesAdded))
        .Bind(6, static_cast<int64_t>(linesRemoved))
        .Bind(7, newestId)
        .Run();
    transaction.Commit();
    m_storedBytes += added;
    if (bytes.size() <= kMaxCachedText) {
        m_cachedText.assign(bytes);
        m_cachedTextId = textId;
    }
    return true;
}

std::vector<TVersionInfo> THistoryStore::Versions(const TPageKey& page, std::optional<std::string_view> present)
{
    const int64_t pageId = PageId(page, false);
    if (pageId == 0)
        return {};
    struct Row {
        TVersionInfo info;
        int64_t base;
        int64_t text;
        std::string hash;
    };
    std::vector<Row> rows;
    {
        TStatement read(*m_db, "SELECT v.id, v.time, v.reason, t.size, v.added, v.removed, v.base, v.text, t.hash "
                               "FROM versions v JOIN texts t ON t.id = v.text WHERE v.page = ? "
                               "ORDER BY v.time, v.id");
        read.Bind(1, pageId);
        while (read.Step()) {
            Row row;
            row.info.Id = read.Int(0);
            row.info.TimeMs = read.Int(1);
            row.info.Reason = ReasonFromName(read.Bytes(2));
            row.info.Size = static_cast<uint64_t>(read.Int(3));
            row.info.LinesAdded = static_cast<uint64_t>(read.Int(4));
            row.info.LinesRemoved = static_cast<uint64_t>(read.Int(5));
            row.base = read.Int(6);
            row.text = read.Int(7);
            row.hash = read.Bytes(8);
            rows.push_back(std::move(row));
        }
    }

    // A version whose predecessor was thinned away (or that came from another page's history)
    // was counted against a version no longer shown: count it again against the one before it.
    std::vector<const Row*> recounted;
    // A run of recounted versions unpacks each text once: the newer text of one comparison is
    // the older of the next.
    int64_t previousText = -1;
    std::string previousBytes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t predecessor = i == 0 ? 0 : rows[i - 1].info.Id;
        if (rows[i].base == predecessor)
            continue;
        if (i > 0 && previousText != rows[i - 1].text) {
            previousBytes = TextBytes(rows[i - 1].text);
            previousText = rows[i - 1].text;
        }
        std::string bytes = TextBytes(rows[i].text);
        const TLineDiff diff = DiffLines(i == 0 ? std::string_view() : std::string_view(previousBytes), bytes);
        rows[i].info.LinesAdded = diff.Added;
        rows[i].info.LinesRemoved = diff.Removed;
        rows[i].base = predecessor;
        recounted.push_back(&rows[i]);
        previousBytes = std::move(bytes);
        previousText = rows[i].text;
    }
    if (!recounted.empty()) {
        TTransaction transaction(*m_db);
        TStatement update(*m_db, "UPDATE versions SET added = ?, removed = ?, base = ? WHERE id = ?");
        for (const Row* row : recounted) {
            update.Bind(1, static_cast<int64_t>(row->info.LinesAdded))
                .Bind(2, static_cast<int64_t>(row->info.LinesRemoved))
                .Bind(3, row->base)
                .Bind(4, row->info.Id)
                .Run();
        }
        transaction.Commit();
    }

    const std::string presentHash = present ? ContentHash(*present) : std::string();
    std::vector<TVersionInfo> versions;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (!present || row->hash != presentHash)
            versions.push_back(row->info);
    }
    return versions;
}

std::optional<std::string> THistoryStore::VersionBytes(const TPageKey& page, int64_t id)
{
    const int64_t pageId = PageId(page, false);
    if (pageId == 0)
        return std::nullopt;
    TStatement find(*m_db, "SELECT text FROM versions WHERE id = ? AND page = ?");
    find.Bind(1, id).Bind(2, pageId);
    if (!find.Step())
        return std::nullopt;
    return TextBytes(find.Int(0));
}

void THistoryStore::Thin(int64_t nowMs, int64_t utcOffsetSeconds)
{
    ThinRows(std::nullopt, nowMs, utcOffsetSeconds);
}

void THistoryStore::Thin(const TPageKey& page, int64_t nowMs, int64_t utcOffsetSeconds)
{
    const int64_t pageId = PageId(page, false);
    if (pageId != 0)
        ThinRows(pageId, nowMs, utcOffsetSeconds);
    else
        EnforceSizeBound();
}

void THistoryStore::ThinRows(std::optional<int64_t> pageId, int64_t nowMs, int64_t utcOffsetSeconds)
{
    std::map<int64_t, std::vector<TThinningEntry>> pages;
    std::map<int64_t, int64_t> textOf;
    {
        TStatement read(*m_db, pageId ? "SELECT id, page, time, reason, text FROM versions WHERE page = ?"
                                      : "SELECT id, page, time, reason, text FROM versions");
        if (pageId)
            read.Bind(1, *pageId);
        while (read.Step()) {
            const int64_t id = read.Int(0);
            pages[read.Int(1)].push_back({id, read.Int(2), IsBeforeChange(ReasonFromName(read.Bytes(3)))});
            textOf[id] = read.Int(4);
        }
    }
    std::vector<std::pair<int64_t, int64_t>> thinned;
    for (auto& [page, versions] : pages) {
        for (int64_t id : VersionsToThin(std::move(versions), nowMs, utcOffsetSeconds))
            thinned.emplace_back(id, textOf[id]);
    }
    RemoveVersions(thinned);
    EnforceSizeBound();
}

uint64_t THistoryStore::RemoveVersionsIn(const std::vector<std::pair<int64_t, int64_t>>& versionsAndTexts)
{
    uint64_t freed = 0;
    TStatement remove(*m_db, "DELETE FROM versions WHERE id = ?");
    for (const auto& [version, text] : versionsAndTexts)
        remove.Bind(1, version).Run();
    TStatement used(*m_db, "SELECT 1 FROM versions WHERE text = ? LIMIT 1");
    TStatement size(*m_db, "SELECT stored FROM texts WHERE id = ?");
    TStatement drop(*m_db, "DELETE FROM texts WHERE id = ?");
    for (const auto& [version, text] : versionsAndTexts) {
        used.Bind(1, text);
        const bool stillUsed = used.Step();
        used.Reset();
        if (stillUsed)
            continue;
        size.Bind(1, text);
        if (size.Step())
            freed += static_cast<uint64_t>(size.Int(0));
        size.Reset();
        drop.Bind(1, text).Run();
        if (text == m_cachedTextId) {
            m_cachedTextId = 0;
            m_cachedText.clear();
        }
    }
    return freed;
}

void THistoryStore::RemoveVersions(const std::vector<std::pair<int64_t, int64_t>>& versionsAndTexts)
{
    if (versionsAndTexts.empty())
        return;
    TTransaction transaction(*m_db);
    const uint64_t freed = RemoveVersionsIn(versionsAndTexts);
    transaction.Commit();
    m_storedBytes -= std::min(freed, m_storedBytes);
    m_db->Execute("PRAGMA incremental_vacuum");
}

void THistoryStore::EnforceSizeBound()
{
    if (m_storedBytes <= m_sizeBound)
        return;
    uint64_t stored = m_storedBytes;
    TTransaction transaction(*m_db);
    while (stored > m_sizeBound) {
        std::vector<std::pair<int64_t, int64_t>> oldest;
        {
            TStatement read(*m_db, "SELECT id, text FROM versions ORDER BY time, id LIMIT ?");
            read.Bind(1, kBoundBatch);
            while (read.Step())
                oldest.emplace_back(read.Int(0), read.Int(1));
        }
        if (oldest.empty())
            break;
        // One at a time, so that no more go than it takes.
        for (const auto& entry : oldest) {
            stored -= std::min(stored, RemoveVersionsIn({entry}));
            if (stored <= m_sizeBound)
                break;
        }
    }
    transaction.Commit();
    m_storedBytes = stored;
    m_db->Execute("PRAGMA incremental_vacuum");
}

void THistoryStore::MoveLibrary(const std::string& from, const std::string& to)
{
    if (from == to)
        return;
    TTransaction transaction(*m_db);
    const int64_t fromId = LibraryId(from, false);
    if (fromId == 0)
        return;
    const int64_t toId = LibraryId(to, false);
    if (toId == 0) {
        TStatement rename(*m_db, "UPDATE libraries SET folder = ? WHERE id = ?");
        rename.Bind(1, to).Bind(2, fromId).Run();
        transaction.Commit();
        return;
    }
    std::vector<std::pair<int64_t, std::string>> pages;
    {
        TStatement read(*m_db, "SELECT id, name FROM pages WHERE library = ?");
        read.Bind(1, fromId);
        while (read.Step())
            pages.emplace_back(read.Int(0), read.Bytes(1));
    }
    TStatement find(*m_db, "SELECT id FROM pages WHERE library = ? AND name = ?");
    TStatement join(*m_db, "UPDATE versions SET page = ?, base = -1 WHERE page = ?");
    TStatement drop(*m_db, "DELETE FROM pages WHERE id = ?");
    TStatement move(*m_db, "UPDATE pages SET library = ? WHERE id = ?");
    for (const auto& [id, name] : pages) {
        find.Bind(1, toId).Bind(2, name);
        const int64_t there = find.Step() ? find.Int(0) : 0;
        find.Reset();
        if (there != 0) {
            join.Bind(1, there).Bind(2, id).Run();
            drop.Bind(1, id).Run();
        } else {
            move.Bind(1, toId).Bind(2, id).Run();
        }
    }
    TStatement deleted(*m_db, "UPDATE deleted SET library = ? WHERE library = ?");
    deleted.Bind(1, toId).Bind(2, fromId).Run();
    TStatement library(*m_db, "DELETE FROM libraries WHERE id = ?");
    library.Bind(1, fromId).Run();
    transaction.Commit();
}

void THistoryStore::MovePage(const TPageKey& from, const TPageKey& to)
{
    if (from == to)
        return;
    TTransaction transaction(*m_db);
    const int64_t fromId = PageId(from, false);
    if (fromId == 0)
        return;
    const int64_t toId = PageId(to, true);
    TStatement join(*m_db, "UPDATE versions SET page = ?, base = -1 WHERE page = ?");
    join.Bind(1, toId).Bind(2, fromId).Run();
    TStatement drop(*m_db, "DELETE FROM pages WHERE id = ?");
    drop.Bind(1, fromId).Run();
    transaction.Commit();
}

int64_t THistoryStore::RecordDeleted(const std::string& library, const TDeletedItem& item)
{
    TTransaction transaction(*m_db);
    const int64_t libraryId = LibraryId(library, true);
    TStatement insert(*m_db, "INSERT INTO deleted (library, parent, kind, title, book_title, book_file, path, "
                             "trashed_file, trashed_info, trashed_from, time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto add = [&](const TDeletedItem& entry, int64_t parent) {
        insert.Bind(1, libraryId);
        if (parent != 0)
            insert.Bind(2, parent);
        else
            insert.BindNull(2);
        insert.BindText(3, KindName(entry.Kind))
            .Bind(4, entry.Title)
            .Bind(5, entry.BookTitle)
            .Bind(6, entry.BookFile)
            .Bind(7, entry.Path)
            .Bind(8, entry.Trashed.File)
            .Bind(9, entry.Trashed.Info)
            .Bind(10, entry.Trashed.Original)
            .Bind(11, entry.TimeMs)
            .Run();
        return m_db->LastInsertId();
    };
    const int64_t id = add(item, 0);
    for (const TDeletedItem& page : item.Pages)
        add(page, id);
    transaction.Commit();
    return id;
}

std::vector<TDeletedItem> THistoryStore::DeletedItems(const std::string& library)
{
    const int64_t libraryId = LibraryId(library, false);
    if (libraryId == 0)
        return {};
    std::vector<TDeletedItem> items;
    std::map<int64_t, std::vector<TDeletedItem>> pagesOf;
    {
        TStatement read(*m_db, "SELECT id, parent, kind, title, book_title, book_file, path, trashed_file, "
                               "trashed_info, trashed_from, time FROM deleted WHERE library = ? ORDER BY time DESC, id DESC");
        read.Bind(1, libraryId);
        while (read.Step()) {
            TDeletedItem item;
            item.Id = read.Int(0);
            item.Kind = read.Bytes(2) == "book" ? TDeletedKind::Book : TDeletedKind::Page;
            item.Title = read.Bytes(3);
            item.BookTitle = read.Bytes(4);
            item.BookFile = read.Bytes(5);
            item.Path = read.Bytes(6);
            item.Trashed = {read.Bytes(7), read.Bytes(8), read.Bytes(9)};
            item.TimeMs = read.Int(10);
            if (read.IsNull(1))
                items.push_back(std::move(item));
            else
                pagesOf[read.Int(1)].push_back(std::move(item));
        }
    }
    std::vector<TDeletedItem> restorable;
    std::vector<int64_t> gone;
    for (TDeletedItem& item : items) {
        std::vector<TDeletedItem>& pages = pagesOf[item.Id];
        // A book's pages in the order they were recorded (the book's order).
        std::sort(pages.begin(), pages.end(), [](const TDeletedItem& a, const TDeletedItem& b) { return a.Id < b.Id; });
        bool inTrash = InTrash(item.Trashed);
        for (const TDeletedItem& page : pages)
            inTrash = inTrash || InTrash(page.Trashed);
        if (!inTrash) {
            gone.push_back(item.Id);
            continue;
        }
        item.Pages = std::move(pages);
        restorable.push_back(std::move(item));
    }
    for (int64_t id : gone)
        ForgetDeleted(id);
    return restorable;
}

void THistoryStore::ForgetDeleted(int64_t id)
{
    TStatement forget(*m_db, "DELETE FROM deleted WHERE id = ? OR parent = ?");
    forget.Bind(1, id).Bind(2, id).Run();
}

}  // namespace kavio::history
