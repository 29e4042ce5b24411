#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace kavio::qt {

// Watches a few files (the open page, the open book, the library list) for changes by any
// program, Kavio itself included: the owner compares what it last read or wrote to tell its own
// writes from others'. A file replaced by a rename — how Kavio and synchronisation programs
// write — is watched on after it, through its folder; so is a file that is removed and comes
// back. Events of one file within a short time come as one.
class TFileWatch : public QObject {
    Q_OBJECT
public:
    explicit TFileWatch(QObject* parent = nullptr);

    // The files to watch from now on (code-page paths); the ones before are let go.
    void Watch(const std::vector<std::string>& paths);
    QStringList Watched() const { return m_files; }

signals:
    // `path` (code-page bytes) may have changed.
    void changed(const std::string& path);

private:
    void arm();
    void touched(const QString& file);

    QFileSystemWatcher* m_watcher;
    QTimer* m_settle;
    QStringList m_files;         // file-system (UTF-8) paths
    QHash<QString, std::string> m_codePagePaths;
    QStringList m_pending;
};

}  // namespace kavio::qt
