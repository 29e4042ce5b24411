#pragma once

#include "storage/library_search.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavio::qt {

// Searches every page of every book: the results grow as they are found, grouped by book, each
// row "page › line" with the hit in its line; Enter or a double click asks for the page to be
// opened at the hit. The search runs on a thread of its own and can be stopped; the window works
// meanwhile. The dialog does not hold the main window up.
class TLibrarySearchDialog : public QDialog {
    Q_OBJECT
public:
    // The books as they are when a search starts.
    using BooksProvider = std::function<std::vector<TSearchBook>()>;

    explicit TLibrarySearchDialog(BooksProvider books, QWidget* parent = nullptr);
    ~TLibrarySearchDialog() override;

    // Puts `text` (when not empty) in the field and searches.
    void Start(const QString& text);
    void Search();
    void Stop();
    bool Searching() const { return static_cast<bool>(m_search) && m_running; }

    QLineEdit* Field() const { return m_field; }
    QCheckBox* CaseBox() const { return m_case; }
    QTreeWidget* Results() const { return m_results; }
    QLabel* Status() const { return m_status; }
    int HitCount() const { return m_hits; }

signals:
    // A result was chosen: the book's place in the library, the page as its book lists it
    // (code-page bytes), and the hit (line -1: the title; column and length in bytes).
    void openRequested(int book, const QByteArray& pageFile, int line, int column, int length);
    // The search ended, found or stopped.
    void searchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addHits(const std::vector<TSearchHit>& hits);
    void finish(bool cancelled);
    void open(QTreeWidgetItem* item);

    BooksProvider m_books;
    QLineEdit* m_field;
    QCheckBox* m_case;
    QPushButton* m_searchButton;
    QTreeWidget* m_results;
    QLabel* m_status;
    std::unique_ptr<TLibrarySearch> m_search;
    int m_generation = 0;  // hits of an earlier search that arrive late are dropped
    int m_hits = 0;
    bool m_running = false;
};

}  // namespace kavio::qt
