/*
 * Turns titles into file names for an export. SafeFileName replaces or drops what file systems
 * refuse and caps the length, and TFileNames numbers a name already handed out in the same folder,
 * comparing names with ASCII letters folded to lower case.
 */
#include "exchange/file_names.h"

#include "exchange/text_decoding.h"

namespace kavio {
namespace {

std::string Folded(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool IsReservedDeviceName(std::string_view name)
{
    // Only the part before the first dot counts, so "con.txt" and "Com1.md" are treated as device
    // names.
    const std::string stem = Folded(name.substr(0, name.find('.')));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

void TrimEnds(std::string& name)
{
    size_t start = 0;
    while (start < name.size() && (name[start] == '.' || name[start] == ' '))
        ++start;
    name.erase(0, start);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

}  // namespace

std::string SafeFileName(std::string_view title, std::string_view fallback)
{
    std::string name;
    name.reserve(title.size());
    for (size_t i = 0; i < title.size();) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c >= 0x80) {
            // A whole UTF-8 character, or "_" for a byte that starts none.
            size_t length = 2;
            // Tries lengths 2 to 4 until the bytes form one valid character. A byte that starts
            // none becomes a single "_", and the next byte is tried.
            while (length <= 4 && !IsValidUtf8(title.substr(i, length)))
                ++length;
            if (length > 4 || i + length > title.size()) {
                name += '_';
                ++i;
                continue;
            }
            name.append(title.substr(i, length));
            i += length;
            continue;
        }
        const bool reserved = c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                                            std::string_view::npos;
        name += reserved ? '_' : static_cast<char>(c);
        ++i;
    }
    TrimEnds(name);
    if (name.size() > kMaxStemBytes) {
        size_t cut = kMaxStemBytes;
        // Steps back over continuation bytes so the cut falls before the start of a character. The
        // trim after it drops a dot or blank the cut exposed.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
        TrimEnds(name);
    }
    if (name.empty())
        return fallback.empty() ? std::string("_") : SafeFileName(fallback, "_");
    if (IsReservedDeviceName(name))
        name.insert(0, "_");
    return name;
}

std::string TFileNames::Take(std::string_view title, std::string_view extension, std::string_view fallback)
{
    const std::string stem = SafeFileName(title, fallback);
    std::string name = stem + std::string(extension);
    // The stem is made once and only the number grows: after "Notes.md", the title "notes" gets
    // "notes (2).md".
    for (int number = 2; !m_taken.insert(Folded(name)).second; ++number)
        name = stem + " (" + std::to_string(number) + ")" + std::string(extension);
    return name;
}

}  // namespace kavio
