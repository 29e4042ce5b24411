#pragma once

#include <string>
#include <unordered_set>

namespace kavio {

class TPBBase;
class TPageList;

// The files a page file may never be: every book file of the library and the open book's, the
// book list "BookFileList.lst" and the settings files "Kavio.ini" (the personal folder's and the
// location file). Writing a page over one of them would replace the book, the library or the
// settings with page text. Files are compared by identity (fs::FileIdentity), so "./", "..",
// symbolic links and a second spelling of a folder do not get around it.
class TReservedFiles {
public:
    explicit TReservedFiles(const TPageList& pages);

    // `identity` is the file's fs::FileIdentity when the caller has it already (from the file it
    // opened); otherwise it is taken from `path`.
    bool Contains(const std::string& path, const std::string& identity = {}) const;

private:
    std::unordered_set<std::string> m_identities;
};

// The message that refuses `path` (code-page bytes) as a page file.
std::string ReservedPageMessage(const std::string& path);

// Throws EOutsideTrustedFolders when `path`, a page file of `pages`, lies outside the folders
// the page list trusts, and EKavioError (ReservedPageMessage) when it is one of the files
// TReservedFiles names. Lists other than a page list reserve nothing.
void CheckPageFile(const TPBBase& pages, const std::string& path);

}  // namespace kavio
