/*
 * Refuses page files that are reserved files. TReservedFiles gathers the file identities of the
 * page list's reserved paths, and Contains compares a path by identity. CheckPageFile runs the
 * trusted-folder check first and then builds a fresh set on every call.
 */
#include "storage/reserved_files.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "storage/page_list.h"

namespace kavio {

TReservedFiles::TReservedFiles(const TPageList& pages)
{
    for (const std::string& path : pages.ReservedFilePaths()) {
        try {
            m_identities.insert(fs::FileIdentity(path));
        } catch (const EKavioError&) {
            // A path the file system cannot name is no file a page could be.
        }
    }
}

bool TReservedFiles::Contains(const std::string& path, const std::string& identity) const
{
    // With no reserved identities, no file system lookup is made.
    if (m_identities.empty())
        return false;
    if (!identity.empty())
        return m_identities.count(identity) > 0;
    try {
        // A path whose identity cannot be taken counts as not reserved.
        return m_identities.count(fs::FileIdentity(path)) > 0;
    } catch (const EKavioError&) {
        return false;
    }
}

std::string ReservedPageMessage(const std::string& path)
{
    return "ブックファイル・ブック一覧・設定ファイルはページとして読み書きできません: " + cp932::ToUtf8(path);
}

void CheckPageFile(const TPBBase& pages, const std::string& path)
{
    const auto* pageList = dynamic_cast<const TPageList*>(&pages);
    if (!pageList)
        return;
    // Runs before the reserved check, so a path outside the trusted folders throws this error
    // first.
    pageList->Trusted().Check(path);
    if (TReservedFiles(*pageList).Contains(path))
        throw EKavioError(ReservedPageMessage(path));
}

}  // namespace kavio
