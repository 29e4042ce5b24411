/*
 * Joins lists of names three ways and keeps the state that decides the base of such a join.
 * TRecentNames::Written records each write here; BaseFor turns what was last written into a base
 * in which recent local additions and removals are kept as local changes, and MergeNames joins
 * against it. ConflictCopies finds the other versions a synchronisation engine left beside a list
 * file. ListFileChanged compares the file's stamp first and reads its bytes only when the stamp
 * differs.
 */
#include "storage/name_merge.h"

#include "storage/book_details.h"

#include "base/file_system.h"

#include <algorithm>
#include <set>

namespace kavio {

Lines MergeNames(const Lines& base, const Lines& ours, const Lines& theirs)
{
    if (ours == base)
        return theirs;
    if (theirs == base)
        return ours;
    const std::set<std::string> inBase(base.begin(), base.end());
    const std::set<std::string> inOurs(ours.begin(), ours.end());
    const std::set<std::string> inTheirs(theirs.begin(), theirs.end());

    Lines merged;
    std::set<std::string> taken;
    // Example: base [a,b,c], ours [a,c,d], theirs [e,a,b]. This loop drops c (removed there) and
    // keeps a and d; the next one skips a and b, which are in base, and puts e before a, its
    // successor there: [e,a,d].
    for (const std::string& name : ours) {
        // Removed over there, and not one we added here.
        if (inBase.count(name) && !inTheirs.count(name))
            continue;
        // taken also collapses a name listed twice in ours to its first place.
        if (taken.insert(name).second)
            merged.push_back(name);
    }
    for (size_t i = 0; i < theirs.size(); ++i) {
        const std::string& name = theirs[i];
        // Added over there (a name we removed here stays removed).
        if (inBase.count(name) || taken.count(name))
            continue;
        // Before the name it comes before there; at the end when none of those is here.
        auto at = merged.end();
        // Takes the first later name of theirs that is already in merged; a name both sides added
        // is in taken and was skipped above.
        for (size_t j = i + 1; j < theirs.size(); ++j) {
            auto next = std::find(merged.begin(), merged.end(), theirs[j]);
            if (next != merged.end()) {
                at = next;
                break;
            }
        }
        merged.insert(at, name);
        taken.insert(name);
    }
    return merged;
}

void TRecentNames::Written(const Lines& before, const Lines& after, TClock::time_point now)
{
    const std::set<std::string> inBefore(before.begin(), before.end());
    const std::set<std::string> inAfter(after.begin(), after.end());
    // Recording an addition erases any removal record of the name and vice versa, so a name sits
    // in at most one map.
    for (const std::string& name : after)
        if (!inBefore.count(name)) {
            m_added[name] = now;
            m_removed.erase(name);
        }
    for (const std::string& name : before)
        if (!inAfter.count(name)) {
            m_removed[name] = now;
            m_added.erase(name);
        }
    // What is past the window is of no more use.
    for (auto* changes : {&m_added, &m_removed})
        std::erase_if(*changes, [&](const auto& change) { return now - change.second >= m_window; });
}

bool TRecentNames::Recent(const std::map<std::string, TClock::time_point>& changes, const std::string& name,
                          TClock::time_point now) const
{
    const auto change = changes.find(name);
    // Strictly less than the window, matching the pruning in Written: with a 10 s window, a change
    // made at t stops counting at t+10 s.
    return change != changes.end() && now - change->second < m_window;
}

Lines TRecentNames::BaseFor(const Lines& written, const Lines& theirs,
                            const std::function<bool(const std::string&)>& stillThere, TClock::time_point now) const
{
    const std::set<std::string> inTheirs(theirs.begin(), theirs.end());
    Lines base;
    // A written name stays in the base unless it was added lately and theirs lacks it and
    // stillThere holds; stillThere is only asked once the first two hold. The base keeps written's
    // order, with lately removed names appended after it.
    for (const std::string& name : written)
        if (inTheirs.count(name) || !Recent(m_added, name, now) || !stillThere(name))
            base.push_back(name);
    for (const std::string& name : theirs)
        if (Recent(m_removed, name, now) && std::find(base.begin(), base.end(), name) == base.end())
            base.push_back(name);
    return base;
}

void TRecentNames::Clear()
{
    m_added.clear();
    m_removed.clear();
}

std::vector<std::string> ConflictCopies(const std::string& path)
{
    const std::string folder = fs::ExtractFilePath(path);
    const std::string name = fs::ExtractFileName(path);
    // Split at the last dot: "Book.lst" gives the pattern "Book.sync-conflict-*.lst"; a name
    // without a dot gets no extension.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::vector<std::string> copies;
    try {
        for (const std::string& file : fs::ListFiles(folder, stem + ".sync-conflict-*" + ext))
            copies.push_back(folder + file);
    } catch (const std::exception&) {
        // A folder that cannot be listed has no copies to offer.
    }
    return copies;
}

std::string ListFileBytes(const std::string& path)
{
    // A missing file gives "" without a read, so a missing, unreadable or empty file all give the
    // same bytes.
    try {
        // No list that is read at all is larger than a book (the library list's cap is lower).
        return fs::FileExists(path) ? fs::ReadFile(path, kMaxBookFileSize) : std::string();
    } catch (const std::exception&) {
        return std::string();
    }
}

bool ListFileChanged(const std::string& path, std::string& stamp, const std::string& bytes)
{
    const std::string now = fs::FileStamp(path);
    // An unchanged stamp means unchanged without reading, even when both stamps are empty.
    if (now == stamp)
        return false;
    // A new stamp over the same bytes is only a rewrite: the stamp is taken up so the bytes need
    // not be compared again. An empty stamp that differs from the recorded one counts as a change.
    if (!now.empty() && ListFileBytes(path) == bytes) {
        stamp = now;
        return false;
    }
    return true;
}

}  // namespace kavio
