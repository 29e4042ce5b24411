/*
 * Runs a search over every page of the books the provider returns and shows the hits as they
 * arrive, grouped by book. Search encodes the field's text to code-page bytes and starts a
 * TLibrarySearch whose two callbacks post hits and the end into this window's thread. Each post
 * carries the generation of the search that made it, and only the current generation reaches
 * addHits and finish. Rows keep the hit's book, page, line, column and length in item roles, and
 * open turns them into openRequested.
 */
#include "dialogs/library_search_dialog.h"

#include "qt/text_codec.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavio::qt {
namespace {

// Item data slots for a hit row, numbered on from Qt::UserRole (UserRole to UserRole+4). The book
// title sits at UserRole+10, clear of these.
enum Role { BookRole = Qt::UserRole, PageRole, LineRole, ColumnRole, LengthRole };

// The hit's line with the hit set off by brackets, so it can be seen in a one-line row.
QString ContextText(const TSearchHit& hit)
{
    // The split is made on the code-page bytes before each piece is decoded. For example, context
    // "abcdef" with column 2 and length 3 becomes "ab【cde】f".
    const std::string& context = hit.Context;
    const size_t at = static_cast<size_t>(hit.ContextColumn);
    const size_t length = static_cast<size_t>(hit.Length);
    return FromCp(context.substr(0, at)) + QStringLiteral("【") + FromCp(context.substr(at, length)) +
           QStringLiteral("】") + FromCp(context.substr(at + length));
}

}  // namespace

TLibrarySearchDialog::TLibrarySearchDialog(BooksProvider books, QWidget* parent)
    : QDialog(parent),
      m_books(std::move(books)),
      m_field(new QLineEdit(this)),
      m_case(new QCheckBox(QStringLiteral("大/小文字を区別(&C)"), this)),
      m_searchButton(new QPushButton(QStringLiteral("検索(&S)"), this)),
      m_results(new QTreeWidget(this)),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("LibrarySearch"));
    setWindowTitle(QStringLiteral("すべてのページから検索"));
    setModal(false);
    m_field->setObjectName(QStringLiteral("SearchText"));
    m_field->setPlaceholderText(QStringLiteral("検索する文字列"));
    m_results->setObjectName(QStringLiteral("SearchResults"));
    m_results->setHeaderHidden(true);
    m_results->setUniformRowHeights(true);
    m_results->setRootIsDecorated(true);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    // Enter belongs to the field (search) and the results (open): no button takes it.
    close->setAutoDefault(false);
    m_searchButton->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("検索(&F):"), this);
    label->setBuddy(m_field);
    top->addWidget(label);
    top->addWidget(m_field, 1);
    top->addWidget(m_case);
    top->addWidget(m_searchButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_results, 1);
    layout->addLayout(bottom);
    resize(560, 360);

    // One button both starts and stops. Search and finish swap its caption between 検索 and 中止, so
    // it always names what a click will do.
    connect(m_searchButton, &QPushButton::clicked, this, [this] {
        if (Searching())
            Stop();
        else
            Search();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Enter always starts afresh, even during a search, because Search stops the running one
    // first.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { Search(); });
    // Down from the field goes to the results; Enter and a double click on a row open its page.
    m_field->installEventFilter(this);
    // Book group rows have no PageRole, so activating one does nothing (see open).
    connect(m_results, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { open(item); });
}

TLibrarySearchDialog::~TLibrarySearchDialog()
{
    // Waits for the search's thread; what it still posts is dropped with this object.
    m_search.reset();
}

bool TLibrarySearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Down moves to the results only when there are rows. Otherwise the key goes on to the field
    // as usual.
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_results->topLevelItemCount() > 0) {
        m_results->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLibrarySearchDialog::Start(const QString& text)
{
    // Text with a line break, or empty text, leaves the field's previous text. That text is then
    // searched again if it is not empty.
    if (!text.isEmpty() && !text.contains(QLatin1Char('\n')))
        m_field->setText(text);
    m_field->setFocus();
    m_field->selectAll();
    if (!m_field->text().isEmpty())
        Search();
}

void TLibrarySearchDialog::Search()
{
    // Clearing the tree here and resetting the count means addHits always starts grouping from an
    // empty list.
    Stop();
    m_results->clear();
    m_hits = 0;
    const QString text = m_field->text();
    // An empty field ends with no search running and the status cleared.
    if (text.isEmpty()) {
        m_status->clear();
        return;
    }
    bool lost = false;
    const std::string needle = ToCp(text, &lost);
    // A needle that cannot be encoded exactly is refused rather than searched with substituted
    // characters.
    if (lost) {
        m_status->setText(QStringLiteral("Shift_JIS にない文字は検索できません。"));
        return;
    }
    // Raised before the callbacks capture it. Posts still queued from the previous search then
    // carry an older number and are dropped.
    const int generation = ++m_generation;
    m_running = true;
    m_searchButton->setText(QStringLiteral("中止(&S)"));
    m_status->setText(QStringLiteral("検索中…"));
    // The search's thread hands its results to this window's thread.
    m_search = std::make_unique<TLibrarySearch>(
        m_books(), TSearchQuery{needle, m_case->isChecked()},
        [this, generation](std::vector<TSearchHit> hits) {
            // The queued call runs on this object's thread. The hits are moved into it so the
            // vector crosses threads once.
            QMetaObject::invokeMethod(this, [this, generation, hits = std::move(hits)] {
                if (generation == m_generation)
                    addHits(hits);
            }, Qt::QueuedConnection);
        },
        [this, generation](bool cancelled) {
            QMetaObject::invokeMethod(this, [this, generation, cancelled] {
                if (generation == m_generation)
                    finish(cancelled);
            }, Qt::QueuedConnection);
        });
}

// Only asks the search to cancel. m_running, the button and the status change when the posted
// finish(true) arrives.
void TLibrarySearchDialog::Stop()
{
    if (!m_search)
        return;
    m_search->Cancel();
}

void TLibrarySearchDialog::addHits(const std::vector<TSearchHit>& hits)
{
    // Hits join a book group only when that book's group is the last one. Hits of one book are
    // grouped together only if they arrive one after another.
    for (const TSearchHit& hit : hits) {
        QTreeWidgetItem* book = nullptr;
        if (m_results->topLevelItemCount() > 0) {
            QTreeWidgetItem* last = m_results->topLevelItem(m_results->topLevelItemCount() - 1);
            if (last->data(0, BookRole).toInt() == hit.Book)
                book = last;
        }
        if (!book) {
            book = new QTreeWidgetItem(m_results);
            book->setData(0, BookRole, hit.Book);
            book->setData(0, Qt::UserRole + 10, FromCp(hit.BookTitle));
            book->setExpanded(true);
        }
        auto* row = new QTreeWidgetItem(book);
        const QString page = FromCp(hit.PageTitle);
        row->setText(0, hit.Line < 0 ? page + QStringLiteral(" › タイトル: ") + ContextText(hit)
                                     : page + QStringLiteral(" › %1行: ").arg(hit.Line + 1) + ContextText(hit));
        row->setData(0, BookRole, hit.Book);
        row->setData(0, PageRole, QByteArray::fromStdString(hit.PageFile));
        row->setData(0, LineRole, hit.Line);
        row->setData(0, ColumnRole, hit.Column);
        row->setData(0, LengthRole, hit.Length);
        // The header is rebuilt from the stored title on every hit, so it reads for example "Title
        // (3)" after a book's third row.
        book->setText(0, QStringLiteral("%1 (%2)").arg(book->data(0, Qt::UserRole + 10).toString()).arg(book->childCount()));
        // The very first hit becomes the current row, so Down from the field lands on it.
        if (++m_hits == 1)
            m_results->setCurrentItem(row);
    }
    m_status->setText(QStringLiteral("検索中… %1 件").arg(m_hits));
}

void TLibrarySearchDialog::finish(bool cancelled)
{
    // Ends the Searching() state even though m_search still holds the finished object.
    m_running = false;
    m_searchButton->setText(QStringLiteral("検索(&S)"));
    if (cancelled)
        m_status->setText(QStringLiteral("中止しました (%1 件)").arg(m_hits));
    else
        m_status->setText(m_hits == 0 ? QStringLiteral("見つかりませんでした") : QStringLiteral("%1 件見つかりました").arg(m_hits));
    emit searchFinished();
}

void TLibrarySearchDialog::open(QTreeWidgetItem* item)
{
    // A null item or a book header (it has no PageRole) asks for nothing.
    if (!item || item->data(0, PageRole).isNull())
        return;
    emit openRequested(item->data(0, BookRole).toInt(), item->data(0, PageRole).toByteArray(),
                       item->data(0, LineRole).toInt(), item->data(0, ColumnRole).toInt(),
                       item->data(0, LengthRole).toInt());
}

}  // namespace kavio::qt
