#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QGridLayout;
class QKeySequence;
class QMenu;
class QTimer;
class QToolBar;
class QWidget;

namespace kavio {
struct TColorScheme;
}

namespace kavio::qt {

// What the idle enabling looks at: the state of the pad, the lists and the open book as the
// window sees it at an idle moment.
struct TCommandState {
    bool hasText = false;        // the pad holds text
    bool selection = false;      // the pad has a selection
    bool editable = false;       // the pad's edits reach a page file
    bool undo = false;           // the pad can undo
    bool redo = false;           // the pad can redo
    bool padShown = false;       // the pad is shown
    bool findText = false;       // a find query has been entered
    int pages = 0;               // pages of the open book
    int books = 0;               // books of the library
    int book = -1;               // the book list's selected row
    bool bookOpen = false;       // a book is open in the page list
    bool bookFolder = false;     // the open book keeps its pages in a folder of its own
    bool conflictFiles = false;  // the selected page has conflict files beside it
    bool clipSelected = false;   // a clip file is selected
};

// The window's command table. It owns which commands exist — one named action each with its
// caption, hint, key and icon —, the menus that offer them (the main menu, the page list's,
// the book list's, the memo pad's, the clip list's and the tools menu), the tool panel with
// its pop-up bars, and the rules that enable the commands at every idle moment. What a command
// does is the window's: it binds a handler to each name. Menus, buttons and keys only trigger
// actions, so a disabled command does nothing from any route.
//
// The table lives inside the window's lifetime: its actions carry the window's keys (window
// shortcuts), and its menus and tool panel are the window's children.
class TCommandTable : public QObject {
    Q_OBJECT

public:
    // Runs a handler as the window's top-level handler does (an error is shown, the program
    // goes on).
    using TRunner = std::function<void(const std::function<void()>&)>;

    // Creates every action on `window`, unbound and in its starting state.
    TCommandTable(QWidget& window, TRunner safely);

    // Every command by its name ("AppExit", "FileOpen", ...); null for an unknown name.
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QList<QAction*> Actions() const { return m_actions.values(); }
    // What `name` does when it is triggered (from a menu, a button or its key).
    void Bind(const QString& name, std::function<void()> execute);

    // The radio groups, whose item order is the index the settings store.
    QActionGroup* ToolBarPosGroup() const { return m_toolBarPosGroup; }
    QActionGroup* ShadeGroup() const { return m_shadeGroup; }
    QActionGroup* PageListPosGroup() const { return m_pageListPosGroup; }

    // Enables the commands as `state` allows.
    void Enable(const TCommandState& state) const;

    // What the menus need of the window: the controls whose right-click opens a menu, the
    // idle enabling before a menu opens, and the books the page list's "move to" submenu
    // offers.
    struct TMenuHosts {
        QWidget* memoPad = nullptr;
        QWidget* pageList = nullptr;
        QWidget* bookList = nullptr;
        QWidget* clipList = nullptr;
        std::function<void()> beforePopup;
        // The book list's row texts and the open book's row.
        std::function<QStringList()> bookRows;
        std::function<int()> openBook;
        std::function<void(int)> movePageTo;
    };
    void BuildMenus(const TMenuHosts& hosts);
    QMenu* MainMenu() const { return m_popupMenu; }
    QMenu* ToolMenu() const { return m_toolMenu; }
    QMenu* PageMenu() const { return m_pageMenu; }
    QMenu* BookMenu() const { return m_bookMenu; }
    QMenu* EditorMenu() const { return m_editorMenu; }
    // Fills the submenu "ページの移動(&Y)": one item per book, the open one disabled.
    void FillMovePagesMenu();

    // The narrow tool panel: five pictures along one side of the pad, each showing a small
    // pop-up tool bar while the mouse is on it or on the bar. It docks on the side the
    // tool-bar position commands choose; its column of pictures turns into a row on the top or
    // bottom.
    void BuildToolPanel(QWidget* padPanel, QGridLayout* padLayout, const TColorScheme& scheme);
    // Sides in the order of the tool-bar position menu: 0 hidden, 1 right, 2 bottom, 3 left, 4 top.
    void DockToolPanel(int side);
    // The panel's pictures, which the scheme inks.
    const QList<QWidget*>& PopupSources() const { return m_popupSources; }

private:
    QAction* Add(const QString& name, const QString& caption, const QString& hint,
                 const QKeySequence& shortcut);
    void CreateActions();
    void CreateNotebookActions();
    void ShowPopupBar(int index);
    void CheckPopupBars();

    QWidget& m_window;
    TRunner m_safely;
    QHash<QString, QAction*> m_actions;
    bool m_clipboardHasText = false;
    QActionGroup* m_toolBarPosGroup = nullptr;
    QActionGroup* m_shadeGroup = nullptr;
    QActionGroup* m_pageListPosGroup = nullptr;
    QActionGroup* m_priorityGroup = nullptr;
    TMenuHosts m_hosts;
    QMenu* m_popupMenu = nullptr;
    QMenu* m_pageMenu = nullptr;
    QMenu* m_bookMenu = nullptr;
    QMenu* m_editorMenu = nullptr;
    QMenu* m_clipFilesMenu = nullptr;
    QMenu* m_movePagesMenu = nullptr;
    QMenu* m_toolMenu = nullptr;
    QWidget* m_toolPanel = nullptr;
    QGridLayout* m_padLayout = nullptr;
    QList<QWidget*> m_popupSources;
    QList<QToolBar*> m_popupBars;
    QTimer* m_popupTimer = nullptr;
    int m_toolPanelSide = 1;  // the tool-bar position menu's index: 1 right, 2 bottom, 3 left, 4 top
};

}  // namespace kavio::qt
