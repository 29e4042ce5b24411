#include "desktop/file_watch.h"

#include "qt/text_codec.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace kavio::qt {
namespace {

// Long enough to take a rename-replace (a new file, then the rename) as one change.
constexpr int kSettleMs = 150;

}  // namespace

TFileWatch::TFileWatch(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(kSettleMs);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& file) { touched(file); });
    // A folder changes when a file in it is replaced, created or removed.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        for (const QString& file : std::as_const(m_files))
            if (QFileInfo(file).absolutePath() == folder)
                touched(file);
    });
    connect(m_settle, &QTimer::timeout, this, [this] {
        const QStringList pending = std::exchange(m_pending, {});
        arm();
        for (const QString& file : pending)
            emit changed(m_codePagePaths.value(file));
    });
}

void TFileWatch::Watch(const std::vector<std::string>& paths)
{
    QStringList files;
    m_codePagePaths.clear();
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        const QString file = QFileInfo(FromCp(path)).absoluteFilePath();
        if (!files.contains(file))
            files.append(file);
        m_codePagePaths.insert(file, path);
    }
    if (files == m_files)
        return;
    m_files = files;
    m_pending.clear();
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    arm();
}

// The files that exist, and the folders of all of them (a replaced or re-created file is seen
// there); a file the watcher dropped after a rename is taken up again.
void TFileWatch::arm()
{
    QStringList files;
    QStringList folders;
    for (const QString& file : std::as_const(m_files)) {
        if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
            files.append(file);
        const QString folder = QFileInfo(file).absolutePath();
        if (!m_watcher->directories().contains(folder) && !folders.contains(folder))
            folders.append(folder);
    }
    if (!files.isEmpty())
        m_watcher->addPaths(files);
    if (!folders.isEmpty())
        m_watcher->addPaths(folders);
}

void TFileWatch::touched(const QString& file)
{
    if (!m_files.contains(file))
        return;
    if (!m_pending.contains(file))
        m_pending.append(file);
    m_settle->start();
}

}  // namespace kavio::qt
