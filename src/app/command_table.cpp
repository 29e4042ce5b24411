// The command table: the actions with their captions, hints, keys and icons, the menus and the
// tool panel that offer them, and the idle rules that enable them.

#include "app/command_table.h"

#include "config/color_scheme.h"
#include "controls/command_images.h"
#include "controls/frame_controls.h"
#include "controls/gradient.h"
#include "controls/popup_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGridLayout>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace kavio::qt {
namespace {

// The most pages or books a list takes; the rules in Enable switch off the commands that add a
// page or book once this count is reached.
constexpr int kMaxListCount = 32767;
// The thickness of the tool panel: its width while it is a column, its height while it is a row.
constexpr int kPanelWidth = 25;
// The offsets of the five pictures along the tool panel, 26 pixels apart; the last plus 24 (134)
// is the panel's least length.
constexpr int kSourceOffsets[] = {6, 32, 58, 84, 110};

QKeySequence Keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

}  // namespace

// The constructor creates every action; BuildMenus and BuildToolPanel look actions up by name, so
// they must come after it. Each bound command runs through the `safely` runner.
TCommandTable::TCommandTable(QWidget& window, TRunner safely)
    : QObject(&window), m_window(window), m_safely(std::move(safely))
{
    CreateActions();
    CreateNotebookActions();
}

QAction* TCommandTable::Add(const QString& name, const QString& caption, const QString& hint,
                            const QKeySequence& shortcut)
{
    // The action belongs to the window and is added to it, so its key works with the window
    // focused even when the action is in no menu.
    auto* action = new QAction(caption, &m_window);
    action->setObjectName(name);
    // A hint is "tooltip|status text"; one without "|" serves as both.
    const QString tip = hint.section(QLatin1Char('|'), 0, 0);
    const QString status = hint.contains(QLatin1Char('|')) ? hint.section(QLatin1Char('|'), 1) : hint;
    // The raw tooltip part is kept as a property as well, empty where the hint had none, whereas
    // setToolTip always has some text.
    action->setProperty("tooltip", tip);
    action->setToolTip(tip.isEmpty() ? caption : tip);
    action->setStatusTip(status);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // The key works anywhere in the window, not only where the action is shown.
    action->setShortcutContext(Qt::WindowShortcut);
    m_window.addAction(action);
    // The object name is also the key under which Action and Enable find the action.
    m_actions.insert(name, action);
    return action;
}

void TCommandTable::Bind(const QString& name, std::function<void()> execute)
{
    // The name must have been added before; the assertion only checks this in debug builds.
    QAction* action = Action(name);
    Q_ASSERT(action);
    connect(action, &QAction::triggered, this,
            [this, execute = std::move(execute)] { m_safely(execute); });
}

void TCommandTable::CreateActions()
{
    // Wraps a key combination as a sequence, as Keys does; none is an empty sequence, so Add sets
    // no shortcut for it.
    auto key = [](QKeyCombination combination) { return QKeySequence(combination); };
    const QKeySequence none;

    // Text files in and out.
    Add(QStringLiteral("FileOpen"), QStringLiteral("テキストファイルの取り込み(&O)..."),
              QStringLiteral("テキストファイルを読み込みます。"), none)
        ->setIcon(CommandImage(10));
    Add(QStringLiteral("FileSaveAs"), QStringLiteral("テキストファイルに保存(&S)..."),
              QStringLiteral("現在のページをファイルに保存します。"), none)
        ->setIcon(CommandImage(11));

    // New pages and the page's text.
    Add(QStringLiteral("AddNewPage"), QStringLiteral("新規ページ(&N)"),
              QStringLiteral("新しいページ|新しいページを作成します。"), key(Qt::CTRL | Qt::Key_N))
        ->setIcon(TitleButtonImage(TitleButton::NewPage));
    Add(QStringLiteral("AddNewPageWithCopy"), QStringLiteral("新規ページにコピー(&W)"),
              QStringLiteral("新しいページにコピー|新しいページにコピーします。"),
              key(Qt::CTRL | Qt::Key_W))
        ->setIcon(TitleButtonImage(TitleButton::PasteNewPage));
    Add(QStringLiteral("PageWithCopy"), QStringLiteral("このページをコピー(&D)"),
              QStringLiteral("このページをコピー|このページをコピーします。"),
              key(Qt::CTRL | Qt::Key_D))
        ->setIcon(TitleButtonImage(TitleButton::CopyPage));

    // Editing.
    Add(QStringLiteral("Cut"), QStringLiteral("切り取り(&T)"),
              QStringLiteral("選択範囲を切り取る|選択範囲をクリップボードに切り取ります。"),
              key(Qt::CTRL | Qt::Key_X))
        ->setIcon(CommandImage(4));
    Add(QStringLiteral("Copy"), QStringLiteral("コピー(&C)"),
              QStringLiteral("選択範囲をコピー|選択範囲をクリップボードにコピーします。"),
              key(Qt::CTRL | Qt::Key_C))
        ->setIcon(CommandImage(5));
    Add(QStringLiteral("Paste"), QStringLiteral("貼り付け(&P)"),
              QStringLiteral("クリップボードから貼り付け|クリップボードから文字列を貼り付けます。"),
              key(Qt::CTRL | Qt::Key_V))
        ->setIcon(CommandImage(6));
    Add(QStringLiteral("Undo"), QStringLiteral("元に戻す(&U)"),
              QStringLiteral("元に戻す|直前の動作を元に戻す"), key(Qt::CTRL | Qt::Key_Z))
        ->setIcon(CommandImage(7));
    Add(QStringLiteral("Redo"), QStringLiteral("やり直す(&R)"),
              QStringLiteral("やり直す|元に戻した動作をやり直します"), key(Qt::CTRL | Qt::Key_Y))
        ->setIcon(CommandImage(8));
    Add(QStringLiteral("Delete"), QStringLiteral("削除(&D)"),
              QStringLiteral("選択範囲を削除|選択範囲を削除します。"), none);
    Add(QStringLiteral("SelectAll"), QStringLiteral("すべて選択(&A)"),
              QStringLiteral("全体を選択|全体を選択します"), key(Qt::CTRL | Qt::Key_A));

    // Finding in the page and in the whole library.
    Add(QStringLiteral("Find"), QStringLiteral("検索(&F)..."),
              QStringLiteral("ページ内を検索|開いているページの中を検索します。"), key(Qt::CTRL | Qt::Key_F));
    Add(QStringLiteral("FindNext"), QStringLiteral("次を検索(&N)"),
              QStringLiteral("次を検索|次の検索結果に移動します。"), key(Qt::Key_F3));
    Add(QStringLiteral("FindPrevious"), QStringLiteral("前を検索(&V)"),
              QStringLiteral("前を検索|前の検索結果に移動します。"), key(Qt::SHIFT | Qt::Key_F3));
    Add(QStringLiteral("Replace"), QStringLiteral("置換(&H)..."),
              QStringLiteral("置換|開いているページの文字列を置換します。"), key(Qt::CTRL | Qt::Key_H));

    Add(QStringLiteral("SearchLibrary"), QStringLiteral("すべてのページから検索(&S)..."),
              QStringLiteral("すべてのページから検索|すべてのブックのページから検索します。"),
              key(Qt::CTRL | Qt::SHIFT | Qt::Key_F));

    // The list panel.
    Add(QStringLiteral("ToggleListState"), QStringLiteral("ToggleListState"), QString(), none);

    // Window.
    Add(QStringLiteral("AppExit"), QStringLiteral("終了(&E)"),
              QStringLiteral("Kavioの終了|Kavioを終了します。"), key(Qt::ALT | Qt::Key_F4))
        ->setIcon(TitleButtonImage(TitleButton::Exit));
    QAction* topMost = Add(
        QStringLiteral("TopMost"), QStringLiteral("常に手前に表示(&T)"),
        QStringLiteral("常に手前に表示する|フォームを常に手前に表示する状態にします。"),
        key(Qt::CTRL | Qt::Key_T));
    // A checkable action; its checked state is the on or off of the setting.
    topMost->setCheckable(true);
    Add(QStringLiteral("ShowHideWindow"), QStringLiteral("ウィンドウを非表示/表示"),
              QStringLiteral("フォームの表示状態の切り替え|フォームの表示状態を切り替えます。"), none)
        ->setIcon(TitleButtonImage(TitleButton::Hide));
    Add(QStringLiteral("Maximizewindow"), QStringLiteral("最大化(&M)"),
              QStringLiteral("フォームの最大化/元に戻す|フォームの最大化/最大化状態を元に戻します。"),
              none)
        ->setIcon(FormStateImage(0));
    // In no menu: the global hotkeys run these.
    Add(QStringLiteral("CameWindow"), QStringLiteral("CameWindow"), QString(), none);
    Add(QStringLiteral("JumpMouse"), QStringLiteral("JumpMouse"), QString(), none);
    QAction* sound = Add(
        QStringLiteral("EnabledSound"), QStringLiteral("サウンド再生(&X)"),
        QStringLiteral("イベントサウンドを再生する|イベントサウンドを再生するかどうかを切り替えます。"),
        none);
    // The sound switch is checkable and starts switched on.
    sound->setCheckable(true);
    sound->setChecked(true);

    // The radio groups whose item order is the index the settings store.
    auto group = [this](std::initializer_list<std::pair<const char*, const char*>> items,
                        std::initializer_list<const char*> hints) {
        // The group is exclusive, so checking one of its actions unchecks the others. Items and
        // hints are paired by position, so each list needs a hint for every item; the first item
        // is checked to start with.
        auto* actionGroup = new QActionGroup(this);
        auto hint = hints.begin();
        for (const auto& [name, caption] : items) {
            QAction* action = Add(QString::fromUtf8(name), QString::fromUtf8(caption),
                                  QString::fromUtf8(*hint++), QKeySequence());
            action->setCheckable(true);
            actionGroup->addAction(action);
        }
        actionGroup->actions().front()->setChecked(true);
        return actionGroup;
    };
    m_toolBarPosGroup = group({{"ToolBarHide", "非表示(&H)"},
                               {"ToolBarRight", "右(&R)"},
                               {"ToolBarBottom", "下(&B)"},
                               {"ToolBarLeft", "左(&L)"},
                               {"ToolBarTop", "上(&T)"}},
                              {"ツールバーを非表示|ツールバーを非表示にします",
                               "ツールバーを右に表示|ツールバーをフォーム右に表示します",
                               "ツールバーを下に表示|ツールバーをフォーム下に表示します",
                               "ツールバーを左に表示|ツールバーをフォーム左に表示します",
                               "ツールバーを上に表示|ツールバーをフォーム上に表示します"});
    // ToolBarRight, the second item, replaces the first as the checked one, matching the
    // DockToolPanel(1) that BuildToolPanel ends with.
    m_toolBarPosGroup->actions().at(1)->setChecked(true);
    // The position of the action within the group is the side DockToolPanel takes: 0 hidden, 1
    // right, 2 bottom, 3 left and 4 top, in the order the group was made.
    connect(m_toolBarPosGroup, &QActionGroup::triggered, this, [this](QAction* action) {
        DockToolPanel(m_toolBarPosGroup->actions().indexOf(action));
    });
    // ShadeDisable, the first, stays checked; the third hint is empty, so its tooltip is its
    // caption and it has no status text.
    m_shadeGroup = group(
        {{"ShadeDisable", "シェードしない(&D)"},
         {"ShadeWhenDisactive", "非アクティブ(&A)"},
         {"ShadeWhenMouseLeave", "マウスが離れた(&M)"},
         {"ShadeWhenTitleBar", "バークリック(&B)"}},
        {"ウィンドウシェードをしない|ウィンドウシェード機能を無効にします",
         "Kavio非アクティブでシェード|Kavio が非アクティブになったときに、ウィンドウシェードを行います",
         "", "タイトルバークリックでシェード|タイトルバークリックで、ウィンドウシェードを行います"});
    Action(QStringLiteral("ShadeDisable"))->setIcon(CommandImage(13));
    m_pageListPosGroup = group({{"PageListHide", "非表示(&H)"},
                                {"PageListLeft", "左(&L)"},
                                {"PageListRight", "右(&R)"}},
                               {"ページリストを非表示|ページリストを非表示にします",
                                "ページリストを左に表示する|ページリストをフォーム左に表示します。",
                                "ページリストを右に表示する|ページリストをフォーム右に表示します。"});
    // PageListLeft, the second item, replaces the first as the checked one.
    m_pageListPosGroup->actions().at(1)->setChecked(true);
    // Besides its key, PageListLeft gets the icon it shows on the tool panel's pages bar.
    Action(QStringLiteral("PageListLeft"))->setShortcut(QKeySequence(Qt::Key_F4));
    Action(QStringLiteral("PageListLeft"))->setIcon(CommandImage(3));

    // The clipboard is asked once per change, not at every idle moment.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        m_clipboardHasText = data && data->hasText();
    });
    // dataChanged only reports later changes, so the clipboard is read once here for its state at
    // start.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    m_clipboardHasText = data && data->hasText();
}


// Every rule costs the same on any page: the text length is kept by the memo pad.
void TCommandTable::Enable(const TCommandState& state) const
{
    // Names not in the table are skipped without a word, so a rule may name an action that was
    // never added.
    auto enable = [this](const char* name, bool on) {
        if (QAction* action = m_actions.value(QString::fromLatin1(name)))
            action->setEnabled(on);
    };
    // Edits of the pad need a page behind it that takes them.
    const bool editable = state.editable;
    const int pages = state.pages;
    const int books = state.books;
    // Saving and copying the page need text; the length comes from the state, not from the page.
    enable("FileSaveAs", state.hasText);
    enable("PageWithCopy", state.hasText);
    enable("Cut", editable && state.selection);
    enable("Copy", state.selection);
    enable("Delete", editable && state.selection);
    enable("Paste", editable && m_clipboardHasText);
    enable("Undo", editable && state.undo);
    enable("Find", state.padShown);
    // Next and previous need both a shown pad and a find text.
    enable("FindNext", state.padShown && state.findText);
    enable("FindPrevious", state.padShown && state.findText);
    enable("Replace", editable);
    enable("Redo", editable && state.redo);
    for (const char* name : {"AppendNewLine", "InsertDate", "InsertTime", "SetFinishedMark",
                             "SetSuspendedMark", "SetCancelMark", "SetToggleMark"})
        enable(name, editable);
    // New pages need an open book and room below kMaxListCount: with 32767 pages both commands are
    // off.
    enable("AddNewPage", state.bookOpen && pages < kMaxListCount);
    enable("AddNewPageWithCopy", state.bookOpen && pages < kMaxListCount);
    enable("AddNewBook", books < kMaxListCount);
    enable("AddNewBookAppointDirectory", books < kMaxListCount);
    // Removing, moving and turning pages only make sense with at least two pages in the book.
    for (const char* name : {"RemovePage", "MoveUpPage", "MoveDownPage", "TurnUp", "TurnDown"})
        enable(name, pages > 1);
    // The same holds for books: removing and stepping need more than one.
    for (const char* name : {"RemoveBook", "NextBook", "PrevBook"})
        enable(name, books > 1);
    enable("MoveUpBook", books > 1 && state.book > 0);
    enable("MoveDownBook", books > 1 && state.book > 0);
    enable("OpenBookDir", state.bookOpen && state.bookFolder);
    // OpenConflictFiles follows a state flag of its own, apart from the page and book counts.
    enable("OpenConflictFiles", state.conflictFiles);
    // Deleting and opening a clip file need one to be selected.
    enable("ClipFileDelete", state.clipSelected);
    enable("ClipFileOpen", state.clipSelected);
}

void TCommandTable::CreateNotebookActions()
{
    // An empty sequence, so the actions given it get no key.
    const QKeySequence none;
    // Pages.
    Add(QStringLiteral("RemovePage"), QStringLiteral("ページの削除(&R)"),
              QStringLiteral("ページを削除|ページを削除します。"), Keys(Qt::CTRL | Qt::Key_Delete))
        ->setIcon(CommandImage(9));
    Add(QStringLiteral("SetTitle"), QStringLiteral("ページタイトル(&T)..."),
              QStringLiteral("ページタイトルを設定|ページタイトルを設定します。"), Keys(Qt::Key_F2))
        ->setIcon(CommandImage(0));
    Add(QStringLiteral("MoveUpPage"), QStringLiteral("上に移動(&M)"),
              QStringLiteral("ページを上に移動|ページを上に移動させます。"), Keys(Qt::CTRL | Qt::Key_Up));
    Add(QStringLiteral("MoveDownPage"), QStringLiteral("下に移動(&D)"),
              QStringLiteral("ページを下に移動|ページを下に移動させます。"),
              Keys(Qt::CTRL | Qt::Key_Down));
    Add(QStringLiteral("TurnUp"), QStringLiteral("次のページ(&X)"),
              QStringLiteral("次のページを開く|次(リスト上の一つ下の)ページを開きます。"),
              Keys(Qt::CTRL | Qt::Key_Tab))
        ->setIcon(CommandImage(1));
    Add(QStringLiteral("TurnDown"), QStringLiteral("前のページ(&P)"),
              QStringLiteral("前のページを開く|前(リスト上の一つ上の)ページを開きます。"),
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab))
        ->setIcon(CommandImage(2));
    // An exclusive group for the five priority levels of a page.
    m_priorityGroup = new QActionGroup(this);
    const char* levels[] = {"最高", "高", "普通", "低", "最低"};
    const char* names[] = {"HighestPriority", "HighPriority", "NormalPriority", "LowPriority",
                           "LowestPriority"};
    // p runs from 1 to 5, so Key_0 + p gives Ctrl+1 for the highest level up to Ctrl+5 for the
    // lowest; levels and names are indexed with p - 1.
    for (int p = 1; p <= 5; ++p) {
        const QString level = QString::fromUtf8(levels[p - 1]);
        QAction* action = Add(
            QString::fromLatin1(names[p - 1]), QStringLiteral("重要度[%1]").arg(level),
            QStringLiteral("重要度を\"%1\"にする|このページの重要度を\"%1\"に設定します。").arg(level),
            Keys(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + p)));
        action->setCheckable(true);
        m_priorityGroup->addAction(action);
    }
    // Normal is the checked level until a page says otherwise.
    Action(QStringLiteral("NormalPriority"))->setChecked(true);
    Add(QStringLiteral("AppendNewLine"), QStringLiteral("新しい行に貼り付け(&T)"),
              QStringLiteral("新しい行に貼り付け|文字列を新しい行に貼り付けます。"), none);
    Add(QStringLiteral("InsertDate"), QStringLiteral("日付の挿入(&Y)"),
              QStringLiteral("日付を挿入|現在の日付を挿入します"), Keys(Qt::Key_F6));
    Add(QStringLiteral("InsertTime"), QStringLiteral("時刻の挿入(&Z)"),
              QStringLiteral("時刻を挿入|現在の時刻を挿入します"), Keys(Qt::Key_F7));

    // Its state comes from state.conflictFiles in Enable.
    Add(QStringLiteral("OpenConflictFiles"), QStringLiteral("競合ファイルをページにする(&K)"),
              QStringLiteral("競合ファイルをページにする|同期ソフトが残した競合ファイルを、このページの後にページとして加えます。"),
              none);

    // Books.
    Add(QStringLiteral("AddNewBook"), QStringLiteral("新規ブック(&B)"),
              QStringLiteral("新規ブックを作成|新規ブックを作成します"),
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    Add(QStringLiteral("AddNewBookAppointDirectory"),
              QStringLiteral("フォルダを指定してブックを作成(&A)..."),
              QStringLiteral("個人用フォルダ以外にブックを作成|個人用フォルダ以外にブックを作成します"),
              none);
    Add(QStringLiteral("RemoveBook"), QStringLiteral("ブックを破棄(&W)..."),
              QStringLiteral("開いているブックを破棄する|現在開いているブックを破棄します"),
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    Add(QStringLiteral("SetBookTitle"), QStringLiteral("ブックタイトル(&I)..."),
              QStringLiteral("ブックのタイトルを設定する|ブックのタイトルを設定します"),
              Keys(Qt::SHIFT | Qt::Key_F2));
    Add(QStringLiteral("SetBookShorCutKey"), QStringLiteral("ショートカットキーの設定(&S)..."),
              QStringLiteral("ショートカットキー|ブックにショートカットキーを設定します"), none);
    Add(QStringLiteral("MoveUpBook"), QStringLiteral("ブックを上に(&U)"),
              QStringLiteral("ブックを上に移動|ブックを上に移動させます。"),
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    Add(QStringLiteral("MoveDownBook"), QStringLiteral("ブックを下に(&D)"),
              QStringLiteral("ブックを下に移動|ブックを下に移動させます。"),
              Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    Add(QStringLiteral("NextBook"), QStringLiteral("次のブック(&X)"),
              QStringLiteral("次のブックを開く|次のブックを開きます"), Keys(Qt::CTRL | Qt::ALT | Qt::Key_Tab));
    Add(QStringLiteral("PrevBook"), QStringLiteral("前のブック(&P)"),
              QStringLiteral("前のブックを開く|前のブックを開きます"),
              Keys(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Tab));
    // With an empty hint, its tooltip is its caption and its status text is empty; the clip file
    // actions below are the same.
    Add(QStringLiteral("OpenBookDir"), QStringLiteral("現在のブックフォルダを開く(&O)"), QString(),
              none);
    Add(QStringLiteral("OpenPersonalDir"), QStringLiteral("個人フォルダを開く(&D)"),
              QStringLiteral("個人フォルダを開く|個人用フォルダを開きます。"), none);

    // Line marks.
    Add(QStringLiteral("SetFinishedMark"), QStringLiteral("済(&F)"),
              QStringLiteral("済|現在行に済マークを付けます。"), none);
    Add(QStringLiteral("SetSuspendedMark"), QStringLiteral("保留(&S)"),
              QStringLiteral("保留|現在行に保留マークを付けます"), none);
    Add(QStringLiteral("SetCancelMark"), QStringLiteral("解除(&C)"),
              QStringLiteral("解除|行マークをはずします"), none);
    Add(QStringLiteral("SetToggleMark"), QStringLiteral("マークの切り替え(&T)"),
              QStringLiteral("マークのトグル|行マークをトグルします。"), Keys(Qt::CTRL | Qt::Key_F6));
    Add(QStringLiteral("NextUnCheckMark"), QStringLiteral("次の未チェックへ(&N)"),
              QStringLiteral("次の未チェックへ|次の未チェック項目に移動します。"),
              Keys(Qt::ALT | Qt::Key_Down));
    Add(QStringLiteral("BackUnCheckMark"), QStringLiteral("前の未チェックへ(&N)"),
              QStringLiteral("前の未チェックへ|前の未チェック項目に移動します。"),
              Keys(Qt::ALT | Qt::Key_Up));
    Add(QStringLiteral("NextSuspendMark"), QStringLiteral("次の保留へ(&S)"),
              QStringLiteral("次の保留へ|次の保留項目へ移動します。"),
              Keys(Qt::SHIFT | Qt::ALT | Qt::Key_Down));
    Add(QStringLiteral("BackSuspendMark"), QStringLiteral("前の保留へ(&S)"),
              QStringLiteral("前の保留へ|前の保留項目へ移動します。"),
              Keys(Qt::SHIFT | Qt::ALT | Qt::Key_Up));

    // Clip files.
    Add(QStringLiteral("ClipFileNewFile"), QStringLiteral("ファイルを新規作成(&N)..."), QString(),
              none);
    Add(QStringLiteral("ClipFileAdd"), QStringLiteral("ファイルを追加(&A)..."), QString(), none);
    Add(QStringLiteral("ClipFileDelete"), QStringLiteral("ファイルを削除(&D)..."), QString(),
              none);
    Add(QStringLiteral("ClipFileOpen"), QStringLiteral("ファイルを開く(&O)"), QString(), none);

    // Focus, menus and the rest of the main menu.
    Add(QStringLiteral("SetFocusPageList"), QStringLiteral("ページリスト(&P)"),
              QStringLiteral("ページリストにフォーカス移動|ページリストにフォーカスを移動"),
              Keys(Qt::Key_F8));
    Add(QStringLiteral("PageListMenuPopup"), QStringLiteral("ページリストメニュー(&L)"),
              QStringLiteral("ページリストメニュー|ページリストのメニューを表示する"),
              Keys(Qt::CTRL | Qt::Key_F8));
    Add(QStringLiteral("SetFocusBookList"), QStringLiteral("ブックリスト(&B)"),
              QStringLiteral("ブックリストにフォーカス移動|ブックリストにフォーカスを移動"),
              Keys(Qt::Key_F9));
    Add(QStringLiteral("BookListMenuPopup"), QStringLiteral("ブックリストメニュー(&K)"),
              QStringLiteral("ブックリストメニュー|ブックリストのメニューを表示する"),
              Keys(Qt::CTRL | Qt::Key_F9));
    Add(QStringLiteral("SetFocusMemoPad"), QStringLiteral("パッド(&A)"),
              QStringLiteral("パッドにフォーカス移動|パッドにフォーカスを移動"), Keys(Qt::Key_F10));
    Add(QStringLiteral("MemoPadMenuPopup"), QStringLiteral("パッドメニュー(&D)"),
              QStringLiteral("メモパッドメニュー|メモパッドのメニューを表示する"),
              Keys(Qt::CTRL | Qt::Key_F10));
    Add(QStringLiteral("MainMenuPopup"), QStringLiteral("メインメニュー(&M)"),
              QStringLiteral("メインメニュー表示|メインメニューを表示する"), Keys(Qt::Key_F11));
    Add(QStringLiteral("About"), QStringLiteral("Kavio のバージョン情報(&A)..."),
              QStringLiteral("バージョン情報|バージョン情報を見ます。"), none)
        ->setIcon(CommandImage(15));
    Add(QStringLiteral("HelpContents"), QStringLiteral("ヘルプ(&H)"),
              QStringLiteral("ヘルプを表示|ヘルプを表示します。"), Keys(Qt::Key_F1))
        ->setIcon(CommandImage(16));
    // Preferences.
    Add(QStringLiteral("Settings"), QStringLiteral("その他の設定(&Y)..."),
              QStringLiteral("設定を変更する|設定を変更します"), QKeySequence(Qt::ALT | Qt::Key_P))
        ->setIcon(CommandImage(14));
    Add(QStringLiteral("EditorSettings"), QStringLiteral("エディタ設定(&E)..."),
              QStringLiteral("エディタ設定を変更する|エディタ設定を変更します"),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    // Tools.
    Add(QStringLiteral("ToolSettings"), QStringLiteral("ツールの設定(&T)..."),
              QStringLiteral("ツールの登録と削除|ツールの登録と削除を行います。"), QKeySequence())
        ->setIcon(CommandImage(12));
}

void TCommandTable::BuildMenus(const TMenuHosts& hosts)
{
    // The hosts are kept for later: the context menus, the move-pages menu and its command read
    // them each time they are used.
    m_hosts = hosts;
    // An empty name in a list stands for a separator; every other name is looked up among the
    // actions already added.
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (!*name)
                menu->addSeparator();
            else
                menu->addAction(Action(QString::fromLatin1(name)));
        }
    };
    // The main menu, shown by right-clicks on the window itself and by its key; its submenus are
    // made here as well.
    m_popupMenu = new QMenu(&m_window);
    add(m_popupMenu->addMenu(QStringLiteral("ページ操作(&P)")),
        {"AddNewPage", "AddNewPageWithCopy", "PageWithCopy", "SetTitle", "", "TurnUp", "TurnDown",
         "RemovePage"});
    add(m_popupMenu->addMenu(QStringLiteral("ページリスト(&G)")),
        {"PageListHide", "PageListLeft", "PageListRight"});
    add(m_popupMenu->addMenu(QStringLiteral("ツールバー(&B)")),
        {"ToolBarHide", "ToolBarRight", "ToolBarBottom", "ToolBarLeft", "ToolBarTop"});
    add(m_popupMenu, {"", "SearchLibrary", "FileOpen", "FileSaveAs", "", "EnabledSound"});
    // MainMenuPopup stays out of every menu; its key works all the same.
    add(m_popupMenu->addMenu(QStringLiteral("フォーカス(&F)")),
        {"SetFocusPageList", "PageListMenuPopup", "SetFocusBookList", "BookListMenuPopup",
         "SetFocusMemoPad", "MemoPadMenuPopup"});
    // The tools menu is created empty here and kept, since the tools button of the tool panel
    // shows it; BuildToolPanel therefore has to run after this.
    m_toolMenu = m_popupMenu->addMenu(CommandImage(12), QStringLiteral("ツール(&T)"));
    m_toolMenu->setObjectName(QStringLiteral("ToolMenus"));
    m_toolMenu->setToolTip(QStringLiteral("ツールメニューを表示"));
    m_toolMenu->menuAction()->setStatusTip(QStringLiteral("ツールメニューを表示します"));
    // The shade submenu holds the four shade actions of the exclusive group.
    QMenu* shade = m_popupMenu->addMenu(CommandImage(13), QStringLiteral("ウィンドウシェード(&W)"));
    shade->setObjectName(QStringLiteral("WindowShadeMenus"));
    shade->setToolTip(QStringLiteral("シェード状態を変更"));
    shade->menuAction()->setToolTip(QStringLiteral("シェード状態を変更"));
    shade->menuAction()->setStatusTip(QStringLiteral("シェード状態を変更します"));
    add(shade, {"ShadeDisable", "ShadeWhenDisactive", "ShadeWhenMouseLeave", "ShadeWhenTitleBar"});
    add(m_popupMenu, {"TopMost", "Settings", "EditorSettings", "", "About", "HelpContents", "OpenPersonalDir",
                      "AppExit"});

    // The page list's menu; its move-pages submenu is filled afresh each time the menu is about to
    // show.
    m_pageMenu = new QMenu(&m_window);
    add(m_pageMenu, {"AddNewPage", "MoveUpPage", "MoveDownPage", "RemovePage", "", "SetTitle"});
    add(m_pageMenu->addMenu(QStringLiteral("重要度(&P)")),
        {"HighestPriority", "HighPriority", "NormalPriority", "LowPriority", "LowestPriority"});
    m_movePagesMenu = m_pageMenu->addMenu(QStringLiteral("ページの移動(&Y)"));
    m_movePagesMenu->setObjectName(QStringLiteral("MovePages"));
    add(m_pageMenu, {"", "TurnUp", "TurnDown", "", "OpenConflictFiles"});
    // Refilled at every showing, so the books offered match the book list at that moment.
    connect(m_pageMenu, &QMenu::aboutToShow, this, [this] { FillMovePagesMenu(); });

    // The book list's menu.
    m_bookMenu = new QMenu(&m_window);
    add(m_bookMenu, {"AddNewBook", "AddNewBookAppointDirectory", "MoveUpBook", "MoveDownBook",
                     "OpenBookDir", "RemoveBook", "", "SetBookTitle", "SetBookShorCutKey", "",
                     "NextBook", "PrevBook"});

    // The memo pad's menu, with the marks and clip files as submenus.
    m_editorMenu = new QMenu(&m_window);
    add(m_editorMenu, {"Undo", "Redo", "", "Cut", "Copy", "Paste", "Delete", ""});
    // SetToggleMark stays out of the menu; Ctrl+F6 works all the same.
    add(m_editorMenu->addMenu(QStringLiteral("マーク(&M)")),
        {"SetFinishedMark", "SetSuspendedMark", "SetCancelMark", "", "NextUnCheckMark",
         "BackUnCheckMark", "NextSuspendMark", "BackSuspendMark"});
    add(m_editorMenu->addMenu(QStringLiteral("クリップ(&L)")),
        {"ClipFileNewFile", "ClipFileAdd", "ClipFileDelete", "ClipFileOpen"});
    add(m_editorMenu, {"", "SelectAll", "", "Find", "FindNext", "FindPrevious", "Replace", "", "InsertDate",
                       "InsertTime"});

    // The clip list's menu: only the four clip file actions.
    m_clipFilesMenu = new QMenu(&m_window);
    add(m_clipFilesMenu, {"ClipFileNewFile", "ClipFileAdd", "ClipFileDelete", "ClipFileOpen"});

    // The keys that open the menus where the mouse is.
    for (auto [name, menu] : {std::pair<const char*, QMenu*>{"PageListMenuPopup", m_pageMenu},
                              std::pair<const char*, QMenu*>{"BookListMenuPopup", m_bookMenu},
                              std::pair<const char*, QMenu*>{"MemoPadMenuPopup", m_editorMenu},
                              std::pair<const char*, QMenu*>{"MainMenuPopup", m_popupMenu}})
        Bind(QString::fromLatin1(name), [menu = menu] { menu->popup(QCursor::pos()); });

    // Right-clicks open the menus of the controls, anywhere else the main menu, each enabled
    // as the moment allows.
    auto popup = [this](QMenu* menu) {
        // beforePopup runs before the menu shows, so its actions are enabled for that moment.
        return [this, menu] {
            m_hosts.beforePopup();
            menu->popup(QCursor::pos());
        };
    };
    for (auto [control, menu] : {std::pair<QWidget*, QMenu*>{hosts.memoPad, m_editorMenu},
                                 std::pair<QWidget*, QMenu*>{hosts.pageList, m_pageMenu},
                                 std::pair<QWidget*, QMenu*>{hosts.bookList, m_bookMenu},
                                 std::pair<QWidget*, QMenu*>{hosts.clipList, m_clipFilesMenu},
                                 std::pair<QWidget*, QMenu*>{&m_window, m_popupMenu}}) {
        // Custom policy makes a right-click send customContextMenuRequested instead of showing a
        // default menu.
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this, popup(menu));
    }
}

void TCommandTable::FillMovePagesMenu()
{
    // Clears the items of the last showing before the book rows are added again.
    m_movePagesMenu->clear();
    const QStringList rows = m_hosts.bookRows();
    const int open = m_hosts.openBook();
    for (int i = 0; i < rows.size(); ++i) {
        QAction* item = m_movePagesMenu->addAction(rows[i]);
        // The name is "Menus" with the row in two hex digits: row 10 becomes "Menus0A". The row is
        // also kept as the item's data.
        item->setObjectName(QStringLiteral("Menus") + QString::asprintf("%02X", i));
        item->setData(i);
        // The open book's row is disabled, so a page cannot be moved to the book it is in.
        item->setEnabled(i != open);
        // i is captured by value, so each item moves the page to its own row, through the `safely`
        // runner.
        connect(item, &QAction::triggered, this, [this, i] { m_safely([this, i] { m_hosts.movePageTo(i); }); });
    }
}

void TCommandTable::BuildToolPanel(QWidget* padPanel, QGridLayout* padLayout, const TColorScheme& scheme)
{
    // The layout is kept because DockToolPanel moves the panel between its cells.
    m_padLayout = padLayout;
    m_toolPanel = new QWidget(padPanel);
    m_toolPanel->setObjectName(QStringLiteral("ToolPanel"));
    m_toolPanel->setFixedWidth(kPanelWidth);
    // The least length, 110 + 24 = 134, leaves room for the fifth picture.
    m_toolPanel->setMinimumHeight(kSourceOffsets[4] + 24);

    struct Bar {
        const char* source;
        int image;
        std::initializer_list<const char*> commands;
    };
    // The order of the bars matches kSourceOffsets: bar i's picture sits at offset i.
    const Bar bars[] = {
        {"PagesPopup", 0, {"SetTitle", "TurnUp", "TurnDown", "PageListLeft"}},
        {"EditsPopup", 4, {"Cut", "Copy", "Paste", "Undo", "Redo"}},
        {"FilesPopup", 10, {"RemovePage", "FileOpen", "FileSaveAs"}},
        {"ToolsPopup", 12, {}},
        {"HelpsPopup", 15, {"About", "HelpContents"}},
    };
    for (int i = 0; i < 5; ++i) {
        auto* source = new THoverdImage(m_toolPanel);
        source->setObjectName(QString::fromLatin1(bars[i].source));
        source->setProperty("picture", QVariant::fromValue(CommandImage(bars[i].image)));
        source->setPixmap(CommandImage(bars[i].image).pixmap(16, 16));
        source->setAlignment(Qt::AlignCenter);
        // Each picture is 23 by 22 pixels, one pixel in from the panel's edge, at its offset along
        // the panel.
        source->setGeometry(1, kSourceOffsets[i], 23, 22);
        auto* bar = new TPopupBar(&m_window, scheme);
        // The bar is named after its picture with "Popup" changed to "Bar": "PagesPopup" gives
        // "PagesBar".
        bar->setObjectName(QString::fromLatin1(bars[i].source).replace(QStringLiteral("Popup"), QStringLiteral("Bar")));
        // Bar 3 has no command list; it holds the tools button, the shade switch and the settings.
        if (i == 3) {
            // The tools button: its arrow shows the tools menu, a click runs the settings.
            auto* tools = new QToolButton(bar);
            tools->setText(QStringLiteral("ツール(&T)"));
            tools->setIcon(CommandImage(12));
            tools->setToolTip(QStringLiteral("ツールメニューを表示"));
            tools->setStatusTip(QStringLiteral("ツールメニューを表示します"));
            tools->setMenu(m_toolMenu);
            // In a row the button has its arrow beside it; in a column (a panel on the top or
            // bottom) it is as narrow as the others, so that the bar stays clear of the
            // neighbouring pictures, and the menu comes when the button is held.
            auto fit = [tools](Qt::Orientation orientation) {
                const bool row = orientation == Qt::Horizontal;
                tools->setPopupMode(row ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
                // In a row the button is 25 + 12 = 37 pixels wide to hold its arrow; in a column
                // it is 25, like the others.
                tools->setFixedWidth(row ? 25 + 12 : 25);
            };
            fit(bar->orientation());
            // The bar's orientation changes as the panel moves, so the button is fitted again each
            // time.
            connect(bar, &QToolBar::orientationChanged, tools, fit);
            connect(tools, &QToolButton::clicked, this,
                    [this] { Action(QStringLiteral("ToolSettings"))->trigger(); });
            bar->addWidget(tools);
            bar->addAction(Action(QStringLiteral("ShadeDisable")));
            bar->addAction(Action(QStringLiteral("Settings")));
        } else {
            for (const char* name : bars[i].commands)
                bar->addAction(Action(QString::fromLatin1(name)));
        }
        // Each bar is sized to its actions and stays hidden until the mouse enters its picture.
        bar->adjustSize();
        bar->hide();
        m_popupSources.append(source);
        m_popupBars.append(bar);
        connect(source, &THoverdImage::mouseEntered, this, [this, i] { ShowPopupBar(i); });
    }
    // Every 100 ms the timer checks whether the shown bar should close, since leaving it sends no
    // signal here.
    m_popupTimer = new QTimer(this);
    m_popupTimer->setInterval(100);
    connect(m_popupTimer, &QTimer::timeout, this, [this] { CheckPopupBars(); });
    // The panel starts on the right, the side the tool bar group checks.
    DockToolPanel(1);
}

// Places bar `index` beside its picture, towards the pad, overlapping the picture by 10 pixels
// and kept inside the window.
void TCommandTable::ShowPopupBar(int index)
{
    // Only one bar is shown at a time.
    for (int i = 0; i < m_popupBars.size(); ++i)
        if (i != index)
            m_popupBars[i]->hide();
    QToolBar* bar = m_popupBars[index];
    QWidget* source = m_popupSources[index];
    // Orientation and position both follow the panel's side, and adjustSize refits the bar to the
    // new orientation before it is placed.
    bar->setOrientation(PopupBarOrientation(m_toolPanelSide));
    bar->adjustSize();
    // The picture's rectangle in the window's coordinates, against which the bar is placed.
    const QRect s(source->mapTo(&m_window, QPoint(0, 0)), source->size());
    bar->move(PopupBarPosition(m_toolPanelSide, s, bar->size(), m_window.size()));
    bar->show();
    bar->raise();
    // Polling starts with the bar, so CheckPopupBars can close it once the mouse leaves.
    m_popupTimer->start();
}

void TCommandTable::CheckPopupBars()
{
    // The cursor in window coordinates, the same as the bar's geometry and the pictures'
    // rectangles.
    const QPoint cursor = m_window.mapFromGlobal(QCursor::pos());
    bool anyShown = false;
    for (int i = 0; i < m_popupBars.size(); ++i) {
        QToolBar* bar = m_popupBars[i];
        if (bar->isHidden())
            continue;
        const QRect source(m_popupSources[i]->mapTo(&m_window, QPoint(0, 0)), m_popupSources[i]->size());
        // A bar stays while the cursor is on it or on its picture. While the tools menu is open
        // every shown bar stays, so the bar under the menu does not vanish while the cursor is on
        // the menu.
        if (!bar->geometry().contains(cursor) && !source.contains(cursor) &&
            !(m_toolMenu->isVisible()))
            bar->hide();
        else
            anyShown = true;
    }
    // With no bar shown the timer stops; the next ShowPopupBar starts it again.
    if (!anyShown)
        m_popupTimer->stop();
}

void TCommandTable::DockToolPanel(int side)
{
    // Hiding leaves m_toolPanelSide and the layout cell as they were, so the next side is compared
    // with the last one shown.
    if (side == 0) {
        m_toolPanel->hide();
        return;
    }
    // Sides 1 and 3 (right, left) make the panel a column; 2 and 4 (bottom, top) a row.
    const bool wasVertical = m_toolPanelSide == 1 || m_toolPanelSide == 3;
    const bool vertical = side == 1 || side == 3;
    if (wasVertical != vertical) {
        // The column of pictures becomes a row, or back.
        for (QWidget* child : m_toolPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->move(child->y(), child->x());
        // The old fixed size held both least and most in the other direction, so both are reset
        // before the new thickness is fixed: a column is 25 wide and at least 134 high, a row the
        // other way round.
        if (vertical) {
            m_toolPanel->setMinimumSize(0, kSourceOffsets[4] + 24);
            m_toolPanel->setMaximumSize(kPanelWidth, QWIDGETSIZE_MAX);
            m_toolPanel->setFixedWidth(kPanelWidth);
        } else {
            m_toolPanel->setMinimumSize(kSourceOffsets[4] + 24, 0);
            m_toolPanel->setMaximumSize(QWIDGETSIZE_MAX, kPanelWidth);
            m_toolPanel->setFixedHeight(kPanelWidth);
        }
    }
    m_toolPanelSide = side;
    // The panel is taken out of the layout and put back at the cell for its side: 1 at (1, 2), 2
    // at (2, 1), 3 at (1, 0), anything else at (0, 1).
    m_padLayout->removeWidget(m_toolPanel);
    switch (side) {
    case 1:
        m_padLayout->addWidget(m_toolPanel, 1, 2);
        break;
    case 2:
        m_padLayout->addWidget(m_toolPanel, 2, 1);
        break;
    case 3:
        m_padLayout->addWidget(m_toolPanel, 1, 0);
        break;
    default:
        m_padLayout->addWidget(m_toolPanel, 0, 1);
        break;
    }
    // Shown again, since a hidden panel was left hidden by side 0.
    m_toolPanel->show();
    // Every bar closes, since its position and orientation belong to the side the panel had
    // before.
    for (QToolBar* bar : m_popupBars)
        bar->hide();
}

}  // namespace kavio::qt
