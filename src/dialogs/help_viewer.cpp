#include "dialogs/help_viewer.h"

#include "desktop/window_system.h"
#include "dialogs/tool_dialogs.h"
#include "qt/main_window.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kavio::qt {
namespace {

QPointer<THelpViewer>& Viewer()
{
    static QPointer<THelpViewer> viewer;
    return viewer;
}

constexpr int kGap = 8;
constexpr QSize kPreferredSize(540, 660);
constexpr int kReadableWidth = 400;

// A command's caption as the reader finds it in the menus: without the accelerator mark, its
// "(&X)" and the trailing "...".
QString PlainCaption(QString caption)
{
    static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)"));
    caption.remove(accelerator);
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1String("...")))
        caption.chop(3);
    return caption.trimmed();
}

// The commands that have keys, in the order the window made them (related commands stand
// together), with every key of each.
QString KeysTable()
{
    QWidget* main = MainWindow();
    QString rows;
    if (main) {
        for (const QAction* action : main->actions()) {
            const QList<QKeySequence> keys = action->shortcuts();
            if (keys.isEmpty())
                continue;
            QStringList texts;
            for (const QKeySequence& key : keys)
                texts << key.toString(QKeySequence::NativeText).toHtmlEscaped();
            const QString caption = PlainCaption(action->text());
            // The tip says more than the caption where the caption is short ("左" of the page
            // list's position); a tip that only repeats it is left out.
            QString tip = action->property("tooltip").toString();
            if (tip == caption)
                tip.clear();
            rows += QStringLiteral("<tr><td class=\"key\">%1</td><td>%2</td><td>%3</td></tr>\n")
                        .arg(texts.join(QStringLiteral("、")), caption.toHtmlEscaped(), tip.toHtmlEscaped());
        }
    }
    if (rows.isEmpty())
        return QStringLiteral("<p>(キーの一覧は、Kavio のウィンドウが開いているときに表示されます。)</p>");
    return QStringLiteral("<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">"
                          "<tr><th>キー</th><th>コマンド</th><th>説明</th></tr>\n%1</table>")
        .arg(rows);
}

// The words the tool dialog's "追加(&A)" inserts, as the dialog lists them.
QString MacrosTable()
{
    QString rows;
    for (const TToolArgumentPick& pick : ToolArgumentPicks())
        rows += QStringLiteral("<tr><td class=\"key\">%1</td><td>%2</td></tr>\n")
                    .arg(pick.Name.trimmed().toHtmlEscaped(), pick.Explanation.toHtmlEscaped());
    return QStringLiteral("<table class=\"list\" width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">"
                          "<tr><th>マクロ</th><th>意味</th></tr>\n%1</table>")
        .arg(rows);
}

QString ShippedDocument()
{
    QFile file(QStringLiteral(":/help/kavio_help.html"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<p>ヘルプの文書を読み込めません。</p>");
    return QString::fromUtf8(file.readAll());
}

QScreen* ScreenOfUser(QWidget* from)
{
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (from && from->screen())
        return from->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

THelpViewer* THelpViewer::Instance()
{
    return Viewer();
}

QString THelpViewer::AnchorOf(int context)
{
    return QStringLiteral("context-%1").arg(context);
}

QString THelpViewer::DocumentHtml()
{
    QString html = ShippedDocument();
    html.replace(QStringLiteral("<!--KEYS-->"), KeysTable());
    html.replace(QStringLiteral("<!--MACROS-->"), MacrosTable());
    return html;
}

THelpViewer::THelpViewer(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_browser(new QTextBrowser(this)),
      m_contents(new QPushButton(QStringLiteral("目次(&C)"), this)),
      m_back(new QPushButton(QStringLiteral("戻る(&B)"), this)),
      m_forward(new QPushButton(QStringLiteral("進む(&F)"), this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Kavio ヘルプ"));
    m_browser->setObjectName(QStringLiteral("HelpText"));
    m_browser->setOpenExternalLinks(true);
    m_contents->setObjectName(QStringLiteral("HelpContents"));
    m_back->setObjectName(QStringLiteral("HelpBack"));
    m_forward->setObjectName(QStringLiteral("HelpForward"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("HelpClose"));
    // Enter belongs to the links of the text, never to a button.
    for (QPushButton* button : {m_contents, m_back, m_forward, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_contents, &QPushButton::clicked, this, [this] { showAt(QString()); });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_contents);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch(1);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    resize(kPreferredSize);
    adoptOwner(owner);
}

THelpViewer& THelpViewer::Open(int context, QWidget* from)
{
    QWidget* owner = DialogOwner(from);
    owner = owner ? owner->window() : nullptr;
    THelpViewer* viewer = Viewer();
    if (!viewer) {
        viewer = new THelpViewer(owner);
        Viewer() = viewer;
    } else if (owner && owner != viewer && owner != viewer->parentWidget()) {
        viewer->adoptOwner(owner);
    }

    const QString html = DocumentHtml();
    if (html != viewer->m_html) {
        viewer->m_html = html;
        viewer->m_browser->setHtml(html);
        viewer->m_browser->clearHistory();
    }
    const QString anchor = context >= 0 && viewer->HasAnchor(AnchorOf(context)) ? AnchorOf(context) : QString();
    const bool place = !viewer->isVisible();
    if (place)
        viewer->placeBeside(owner);
    viewer->showAt(anchor);
    viewer->show();
    if (place) {
        // The window manager's frame is known only once the window is mapped: placed again
        // with it, so that the frame too lies beside the owner and on the screen.
        viewer->placeAgainWithFrame(owner);
        QTimer::singleShot(150, viewer, [viewer, owner = QPointer<QWidget>(owner)] {
            viewer->placeAgainWithFrame(owner);
        });
    }
    viewer->raise();
    ActivateForUser(*viewer);
    viewer->m_browser->setFocus();
    return *viewer;
}

bool THelpViewer::HasAnchor(const QString& anchor) const
{
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return true;
    return false;
}

void THelpViewer::showAt(const QString& anchor)
{
    m_openedAnchor = anchor;
    // Through setSource, so that 戻る leads back to where the reader was.
    m_browser->setSource(QUrl(QStringLiteral("#") + (anchor.isEmpty() ? QStringLiteral("top") : anchor)));
}

// The window it is a transient child of; Qt lets a modal dialog's own children take input.
void THelpViewer::adoptOwner(QWidget* owner)
{
    if (QWidget* old = parentWidget())
        old->removeEventFilter(this);
    const bool shown = isVisible();
    const QRect bounds = geometry();
    setParent(owner, windowFlags());
    if (shown) {
        setGeometry(bounds);
        show();
    }
    if (owner)
        owner->installEventFilter(this);
}

// The help outlives the dialog or box it was asked from: it goes to the window that one
// belonged to. Done while the owner hides, before a caller can destroy the owner with it. The
// main window keeps it while it hides to the notification area or closes at shut-down.
bool THelpViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && watched != MainWindow() && event->type() == QEvent::Hide &&
        !event->spontaneous())
        moveToNextOwner();
    return QDialog::eventFilter(watched, event);
}

void THelpViewer::moveToNextOwner()
{
    QWidget* old = parentWidget();
    QWidget* next = old ? old->parentWidget() : nullptr;
    while (next && !next->window()->isVisible())
        next = next->window()->parentWidget();
    adoptOwner(next ? next->window() : MainWindow());
}

void THelpViewer::placeAgainWithFrame(QWidget* from)
{
    if (frameGeometry().size() - geometry().size() != m_placedFrame)
        placeBeside(from);
}

// Beside the window help was asked from, on the screen the user works on; over it where
// neither side has room. Sizes count the window manager's frame where it is known already.
void THelpViewer::placeBeside(QWidget* from)
{
    QScreen* screen = ScreenOfUser(from);
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - geometry().size();
    m_placedFrame = frame;
    QSize outer(std::min(kPreferredSize.width() + frame.width(), free.width()),
                std::min(kPreferredSize.height() + frame.height(), free.height() * 9 / 10));
    QPoint at(free.left() + (free.width() - outer.width()) / 2, free.top() + (free.height() - outer.height()) / 2);
    if (from && from->isVisible() && free.intersects(from->frameGeometry())) {
        const QRect beside = from->frameGeometry();
        // The wider side, narrower than preferred if need be, as long as the text stays readable.
        const int right = free.right() - beside.right() - kGap;
        const int left = beside.left() - kGap - free.left();
        const int room = std::max(right, left);
        if (room >= kReadableWidth + frame.width()) {
            outer.setWidth(std::min(outer.width(), room));
            at.setX(right >= left ? beside.right() + kGap + 1 : beside.left() - kGap - outer.width());
        } else {
            at.setX(beside.left() + (beside.width() - outer.width()) / 2);
        }
        at.setY(beside.top());
    }
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.left() + free.width() - outer.width())));
    at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.top() + free.height() - outer.height())));
    resize(outer - frame);
    move(at);
}

}  // namespace kavio::qt
