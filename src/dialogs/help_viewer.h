#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>

class QPushButton;
class QTextBrowser;

namespace kavio::qt {

// The help window: the program's manual (a document built into the program) in a browser with
// its contents at the top. There is one at most; asking for help again brings the same window
// to the requested section.
//
// The window is a transient child of the window help was asked from, so that the window
// manager keeps it above that window (also one that stays on top of the others), and so that a
// modal dialog asking for help does not block it: Qt blocks every window outside the modal
// dialog's own family. When that dialog or box closes, the help window moves to the window that
// one belonged to (in the end the main window) and stays open. It is never modal itself, so it
// never stands in for the application's modal dialog. Esc closes it.
class THelpViewer : public QDialog {
    Q_OBJECT
public:
    // The help window, or null while none was asked for (or after its owner destroyed it).
    static THelpViewer* Instance();

    // Shows the help at the section of `context` (the top of the document for a negative
    // context or one without a section) over the window of `from` (the main window when null),
    // brings it to the front and gives it the focus.
    static THelpViewer& Open(int context, QWidget* from);

    // The anchor of the section a help context opens: "context-17".
    static QString AnchorOf(int context);

    // The document as shown: the manual with its tables of keys and tool macros made from the
    // program's own commands and tool dialog, so that they cannot go stale.
    static QString DocumentHtml();

    // Whether the document has an anchor of that name.
    bool HasAnchor(const QString& anchor) const;

    QTextBrowser* Browser() const { return m_browser; }
    // The anchor the window was last opened at ("" for the top).
    QString OpenedAnchor() const { return m_openedAnchor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit THelpViewer(QWidget* owner);
    void showAt(const QString& anchor);
    void adoptOwner(QWidget* owner);
    void moveToNextOwner();
    void placeBeside(QWidget* from);
    void placeAgainWithFrame(QWidget* from);

    QTextBrowser* m_browser;
    QPushButton* m_contents;
    QPushButton* m_back;
    QPushButton* m_forward;
    QString m_html;
    QString m_openedAnchor;
    QSize m_placedFrame;
};

}  // namespace kavio::qt
