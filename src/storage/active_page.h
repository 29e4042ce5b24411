#pragma once

#include "base/error.h"
#include "base/line_file.h"
#include "storage/details.h"
#include "storage/memo_pad_port.h"
#include "storage/page_data.h"

#include <chrono>
#include <string>
#include <vector>

namespace kavio {

class TPageDetails;
class TPageList;

// The page's file was changed by another program since it was read or written here: writing
// now would throw that change away, so nothing is written.
class EPageConflict : public EKavioError {
public:
    using EKavioError::EKavioError;
};

// How Load treats a page shown before in this run.
enum class TPageLoad {
    Remembered,  // its document (text, marks, undo history) is shown again if the file is unchanged
    Reread,      // it is read anew from its file, with a new history (a reload asked for)
};

// What Save does when the page's file is not there (deleted or moved away while it was open).
enum class TMissingPageFile {
    Keep,    // nothing is written: the file stays missing
    Create,  // the page is written anew
};

// What Save did.
enum class TPageSaved {
    Written,  // the page file holds the editor's content (or there was no page to write)
    Missing,  // the file is not there and TMissingPageFile::Keep was asked: nothing was written
};

// The page shown in the memo pad. Load puts a page file's text, line marks, title and clip files
// into the editor and the main window; Save rebuilds the page file from them.
//
// Between the two it keeps what a save needs as values: the file's header lines and kind, its
// clip files and the stamp and identity of the file as it was last read or written here. A save
// of a file nobody else touched since is the check of that stamp and the atomic write; a file
// whose stamp changed is examined again in full (trusted folder, reserved files, header) before
// the conflict is reported.
class TActivePage {
public:
    // `pages` resolves stored page names to full paths (the page list of the open book) and
    // names the folders and files a page may and may not be. All three must outlive the
    // active page.
    TActivePage(const TPageList& pages, MemoPadPort& memo, MainWindowPort& window);
    TActivePage(const TActivePage&) = delete;
    TActivePage& operator=(const TActivePage&) = delete;

    // The page whose text is in the editor, or null. Owned by the page list.
    TPageData* Page = nullptr;
    // True only while Load runs, including the change notification it raises at its end.
    bool Loading = false;

    // Shows the page's file in the editor. A page shown before in this run whose file has not
    // changed since (by its stamp) gets its kept document back, with its undo history; only the
    // header is read then. Whatever happens, the editor update is ended, the change
    // notification is raised once with this object as sender and Loading is cleared. When the
    // header cannot be read the editor and Page are left as they were; when a later step fails,
    // Page becomes null, so the partly filled editor is never written over any page file.
    void Load(TPageData& page, TPageLoad how = TPageLoad::Remembered);

    // Writes the editor's content to Page's file: the header lines with other keys and the
    // file's kind survive (a plain file stays plain, a missing file stays missing). A file that
    // cannot be read completely (a header without "[EOH]") is not touched: the error is thrown.
    // The modified flag is cleared only after a successful save.
    TPageSaved Save(TMissingPageFile missing = TMissingPageFile::Keep);

    // The clip files of the page, as full paths in list order; the window shows them.
    const std::vector<std::string>& ClipFiles() const { return m_clips; }
    // Adds a clip file or takes one out; the page file takes the change with the next Save.
    void AddClipFile(const std::string& path);
    void RemoveClipFile(int index);

    // Whether Page's file is there (false with no Page).
    bool FileExists() const;
    // Whether Page's file was changed (or removed) by another program since it was last read or
    // written here.
    bool ChangedOutside() const;
    // Seconds since Page's file was last written here (a large number when it was not).
    double SecondsSinceWrite() const;

private:
    void FinishLoad();
    // The header lines and kind to write: those kept when the file is as it was last read or
    // written here, otherwise read again from `path` after the full checks (which throw).
    void TakeHeader(const std::string& path, const std::string& current, TPageDetails& details);
    // fs::FileStamp of Page's file as it was last read or written here, and its path.
    std::string m_stamp;
    std::string m_stampPath;
    // The header lines and kind of that file, and the files no page may be as they stood when
    // it was last checked against them.
    Lines m_header;
    TFileKind m_kind = fkMissing;
    std::vector<std::string> m_checkedReserved;
    std::vector<std::string> m_clips;
    std::chrono::steady_clock::time_point m_written{};
    bool m_wasWritten = false;
    // How a clip file is stored: the bare name for a file directly in the personal folder,
    // otherwise the full path.
    static std::string StoredClipName(const std::string& path, const std::string& personal);

    const TPageList& m_pages;
    MemoPadPort& m_memo;
    MainWindowPort& m_window;
};

}  // namespace kavio
