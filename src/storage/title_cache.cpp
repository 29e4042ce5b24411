#include "storage/title_cache.h"

#include "base/file_system.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string_view>

namespace kavio {
namespace {

// The first line of a cache file; a file of another version counts as empty.
constexpr std::string_view kMagic = "Kavio title cache 1\n";

// Strings go in as "<length>:<bytes>", so that no byte of a path or title (code-page bytes,
// which may hold anything but a line end) needs escaping.
void PutString(std::string& out, std::string_view text)
{
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    bool Literal(std::string_view text)
    {
        if (m_bytes.substr(m_at, text.size()) != text)
            return false;
        m_at += text.size();
        return true;
    }

    bool Number(uint64_t& value)
    {
        const size_t start = m_at;
        value = 0;
        while (m_at < m_bytes.size() && m_bytes[m_at] >= '0' && m_bytes[m_at] <= '9' && m_at - start < 12)
            value = value * 10 + static_cast<uint64_t>(m_bytes[m_at++] - '0');
        return m_at > start;
    }

    bool String(std::string& text)
    {
        uint64_t length = 0;
        if (!Number(length) || !Literal(":") || length > m_bytes.size() - m_at)
            return false;
        text.assign(m_bytes.substr(m_at, length));
        m_at += length;
        return true;
    }

    // A word without blanks and line ends.
    bool Word(std::string& text)
    {
        const size_t start = m_at;
        while (m_at < m_bytes.size() && m_bytes[m_at] != ' ' && m_bytes[m_at] != '\n')
            ++m_at;
        text.assign(m_bytes.substr(start, m_at - start));
        return m_at > start;
    }

    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

// FNV-1a: the cache file's name from the book file's path.
uint64_t Hash(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The whole seconds of the modification time at the end of a stamp ("...:<seconds>.<ns>"); -1
// when the stamp does not end so, which keeps the page out of the cache.
long long StampSeconds(const std::string& stamp)
{
    const size_t colon = stamp.rfind(':');
    const size_t dot = stamp.rfind('.');
    if (colon == std::string::npos || dot == std::string::npos || dot <= colon + 1)
        return -1;
    long long seconds = 0;
    for (size_t i = colon + 1; i < dot; ++i) {
        if (stamp[i] < '0' || stamp[i] > '9' || seconds > 1'000'000'000'000)
            return -1;
        seconds = seconds * 10 + (stamp[i] - '0');
    }
    return seconds;
}

// How long a page must have been left alone before its stamp is trusted.
constexpr long long kSettledSeconds = 2;

}  // namespace

TTitleCache::TTitleCache(const std::string& folder, const std::string& bookPath)
    : m_folder(folder), m_bookPath(bookPath)
{
    if (m_folder.empty())
        return;
    std::string bytes;
    try {
        const std::string path = FilePath(m_folder, m_bookPath);
        if (!fs::FileExists(path))
            return;
        bytes = fs::ReadFile(path);
    } catch (const std::exception&) {
        return;
    }
    if (!Parse(bytes))
        m_entries.clear();
    m_rows.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_rows.emplace(m_entries[i].Path, i);
}

std::string TTitleCache::FilePath(const std::string& folder, const std::string& bookPath)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.cache", static_cast<unsigned long long>(Hash(bookPath)));
    return fs::IncludeTrailingDelimiter(folder) + name;
}

void TTitleCache::Assign(std::vector<TEntry> entries)
{
    const long long now = static_cast<long long>(std::time(nullptr));
    std::erase_if(entries, [now](const TEntry& entry) {
        const long long changed = StampSeconds(entry.Stamp);
        return changed < 0 || changed > now - kSettledSeconds;
    });
    m_changed = m_changed || entries != m_entries;
    m_rows.clear();
    m_entries = std::move(entries);
}

const TTitleCache::TEntry* TTitleCache::Find(size_t row, const std::string& pagePath, const std::string& stamp) const
{
    if (stamp.empty())
        return nullptr;
    const TEntry* entry = nullptr;
    if (row < m_entries.size() && m_entries[row].Path == pagePath) {
        entry = &m_entries[row];
    } else if (const auto found = m_rows.find(pagePath); found != m_rows.end()) {
        entry = &m_entries[found->second];
    }
    return entry && entry->Stamp == stamp ? entry : nullptr;
}

// "<magic><book path>\n", then a line per page:
// "<stamp> <priority> <page path> <identity> <title>\n", strings as PutString writes them.
std::string TTitleCache::Serialize() const
{
    std::string out(kMagic);
    PutString(out, m_bookPath);
    out += '\n';
    for (const TEntry& entry : m_entries) {
        out += entry.Stamp;
        out += ' ';
        out += std::to_string(entry.Priority);
        out += ' ';
        PutString(out, entry.Path);
        out += ' ';
        PutString(out, entry.Identity);
        out += ' ';
        PutString(out, entry.Title);
        out += '\n';
    }
    return out;
}

bool TTitleCache::Parse(const std::string& bytes)
{
    Reader in(bytes);
    std::string book;
    if (!in.Literal(kMagic) || !in.String(book) || !in.Literal("\n") || book != m_bookPath)
        return false;
    while (!in.AtEnd()) {
        TEntry entry;
        uint64_t priority = 0;
        if (!in.Word(entry.Stamp) || !in.Literal(" ") || !in.Number(priority) || priority > 255 ||
            !in.Literal(" ") || !in.String(entry.Path) || !in.Literal(" ") || !in.String(entry.Identity) ||
            !in.Literal(" ") || !in.String(entry.Title) || !in.Literal("\n"))
            return false;
        entry.Priority = static_cast<int>(priority);
        m_entries.push_back(std::move(entry));
    }
    return true;
}

void TTitleCache::Save() const
{
    if (m_folder.empty() || !m_changed)
        return;
    const std::string bytes = Serialize();
    try {
        fs::CreateDirectories(m_folder);
        fs::WriteFileAtomic(FilePath(m_folder, m_bookPath), bytes);
    } catch (const std::exception&) {
        // Only time is lost: the next start reads the headers again.
    }
}

}  // namespace kavio
