/*
 * A dialog that edits the memo pad's editor settings on five tabs and shows them live in a
 * read-only preview pad. The constructor loads the settings into m_settings and ShowSettings fills
 * every control while m_updating is set, so the controls' change signals do nothing during the
 * fill. After that, each change goes through UpdatePreview, which copies every control back into
 * m_settings and applies a copy of it to the preview. The mark and token lists edit one entry of
 * m_settings at a time through their row-selection and edit handlers. Reserved words stay in their
 * text box until Settings() collects them, and OK writes the result to the program's settings
 * file.
 */
#include "dialogs/editor_setting_dialog.h"

#include "base/codepage.h"
#include "base/error.h"
#include "base/file_system.h"
#include "base/line_file.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "controls/color_box.h"
#include "controls/editor_settings.h"
#include "controls/gradient.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/file_dialog_folder.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace kavio::qt {
namespace {

using Mark = TEditorMark;
using Token = TEditorToken;

// A row index of the marks list is an index into kMarkRows, because the list is filled from this
// array in the same order.
struct MarkRow {
    Mark mark;
    const char* label;
};

// The marks in the order the settings file keeps them. Search hits are listed too, so that
// every key of the marks section can be set here.
constexpr MarkRow kMarkRows[] = {
    {Mark::DBSpace, "全角スペース"},  {Mark::Find, "検索語句"},      {Mark::Paren, "対応しているカッコ"},
    {Mark::Space, "半角スペース"},    {Mark::Tab, "タブ文字"},       {Mark::Eof, "EOF"},
    {Mark::Hide, "折り返し（1000文字）"}, {Mark::Ret, "改行"},       {Mark::Underline, "現在行下線"},
    {Mark::Wrap, "折り返し（ワードラップ）"},
};

// Like MarkRow: a row of the tokens list is the same index into kTokenRows.
struct TokenRow {
    Token token;
    const char* label;
};

constexpr TokenRow kTokenRows[] = {
    {Token::Comment, "コメント"}, {Token::Mail, "メールアドレス"}, {Token::Reserve, "予約語"},
    {Token::Str, "文字列"},       {Token::Url, "URL"},
};

// The tab widths the combo box offers; ControlsFromSettings appends any other stored width.
constexpr int kTabWidths[] = {2, 4, 6, 8};

const QString kEditorFilter = QStringLiteral("エディタ設定ファイル(*.edt);;すべてのファイル(*)");
const QString kTextFilter = QStringLiteral("テキストファイル(*.txt);;すべてのファイル(*)");

// The section that marks an exported file; ExportTo writes it, and HoldsEditorSettings accepts it
// as one of the editor sections.
constexpr std::string_view kExportSection = "Kavio Editor Preference";

// Object names let the widgets be found by name with QObject::findChild.
QCheckBox* CheckBox(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The buddy makes the caption's mnemonic move the focus to `buddy`.
QLabel* Buddy(const QString& caption, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Whether the image holds anything this dialog reads.
bool HoldsEditorSettings(const TMemIniFileEx& ini)
{
    // True as soon as any section name of the file equals any of the six names, compared without
    // regard to case. A file that shares no section with them is refused by ImportFrom.
    for (std::string_view section : {kExportSection, settings::kEditorPreference, settings::kEditorMarks,
                                     settings::kEditorTextMarkup, settings::kEditorWordWrap,
                                     settings::kEditorReserveWords})
        for (const std::string& name : ini.ReadSections())
            if (cp932::EqualsIgnoreCase(name, section))
                return true;
    return false;
}

// Returns an empty string when the dialog is cancelled or gives no file; callers take that as "do
// nothing". The filter and default suffix come from the caller, so a typed name without an
// extension gets `suffix`.
std::string AskFile(QWidget* parent, const std::string& personalDir, QFileDialog::AcceptMode mode,
                    const QString& filter, const QString& suffix)
{
    // The settings and word lists kept with the notes, first of all.
    QFileDialog dialog(parent, QString(), FileDialogFolder(QString(), FromCp(personalDir)));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // ToCp sets `lost` when the chosen name cannot be converted whole. The error thrown here
    // reaches the caller's catch and its message box.
    bool lost = false;
    std::string path = ToCp(dialog.selectedFiles().front(), &lost);
    if (lost)
        throw EKavioError("ファイル名に使えない文字があります: " + dialog.selectedFiles().front().toStdString());
    return path;
}

}  // namespace

// `%1` in the string line is replaced by the quotation character on both sides; with `"` it reads
// `"文字列"`. The commenter goes before "コメント", so the preview shows both token kinds highlighted
// with the current characters. An empty field leaves nothing in place of `%1`.
QStringList TKavioEditorSettingDialog::SampleLines(const QString& commenter, const QString& quotation)
{
    return {
        QStringLiteral("Kavio のメモパッドはこのように表示されます。"),
        QStringLiteral("半角 スペース, 全角\u3000スペース, タブ\t文字"),
        QStringLiteral("(カッコ) ( 第一( 第二カッコ )カッコ ) %1文字列%1").arg(quotation),
        QStringLiteral("予約語 %1コメント").arg(commenter),
        QStringLiteral("kavio@example.jp"),
        QStringLiteral("https://example.jp/kavio/"),
    };
}

// The paths are kept for the settings file that accept() writes and for the personal folder that
// the file dialogs open in.
TKavioEditorSettingDialog::TKavioEditorSettingDialog(TPaths paths, QWidget* owner)
    : TKavioDialogBase(owner), m_paths(std::move(paths))
{
    setWindowTitle(QStringLiteral("エディタの設定"));
    setObjectName(QStringLiteral("KavioEditorSettingDialog"));

    Pages = Named(new QTabWidget(this), "PageControl");
    Pages->addTab(BuildActionTab(), QStringLiteral("動作(&P)"));
    Pages->addTab(BuildMarksTab(), QStringLiteral("マーク(&M)"));
    Pages->addTab(BuildTokensTab(), QStringLiteral("語句（&T）"));
    Pages->addTab(BuildWordWrapTab(), QStringLiteral("ワードラップ(&W)"));
    Pages->addTab(BuildReserveTab(), QStringLiteral("予約語(&R)"));

    // These two buttons read and write whole settings files; they do not touch the program's
    // settings until OK.
    SaveEditorData = Named(new QPushButton(QStringLiteral("保存(&I)"), this), "SaveEditorData");
    SaveEditorData->setToolTip(QStringLiteral("エディタの設定をファイルに書き出します"));
    LoadEditorData = Named(new QPushButton(QStringLiteral("読み込み(&D)"), this), "LoadEditorData");
    LoadEditorData->setToolTip(QStringLiteral("書き出したエディタの設定を読み込みます"));
    connect(SaveEditorData, &QPushButton::clicked, this, [this] { ExportAsked(); });
    connect(LoadEditorData, &QPushButton::clicked, this, [this] { ImportAsked(); });

    // The preview: six fixed lines, the single reserved word "予約語", no scroll bars.
    m_view = Named(new TEditorExMain(this), "ViewEditor");
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setReadOnly(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->SetShowImageBar(false);
    m_view->setMinimumHeight(120);

    // No help context is passed, so no help button is added here; the one added below picks its
    // help context by tab.
    auto* buttons = OkCancelButtons(this);
    HelpButton = buttons->addButton(QStringLiteral("ヘルプ(&H)"), QDialogButtonBox::HelpRole);
    HelpButton->setObjectName(QStringLiteral("Help"));
    // kHelpOfTab is indexed by the current tab, so each of the five tabs opens its own help
    // section.
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowHelpContext(kHelpOfTab[Pages->currentIndex()], this); });

    auto* side = new QVBoxLayout;
    side->addWidget(SaveEditorData);
    side->addWidget(LoadEditorData);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(Pages, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view);
    layout->addWidget(buttons);

    // ShowSettings runs last because it fills every control built above and applies the result to
    // m_view, which must exist by then. LoadEditorSettings starts from the default-constructed
    // m_settings.
    const TMemIniFileEx ini(m_paths);
    ShowSettings(LoadEditorSettings(ini, m_settings));
    // Filling the controls may change tabs' state, and the dialog always opens on the first tab.
    Pages->setCurrentIndex(0);
}

QWidget* TKavioEditorSettingDialog::BuildActionTab()
{
    auto* page = new QWidget;
    auto* caret = new QGroupBox(QStringLiteral("キャレットの動作(&C)"), page);
    EditorAutoIndent = CheckBox("EditorAutoIndent", QStringLiteral("オートインデント"), caret);
    EditorFreeCaret = CheckBox("EditorFreeCaret", QStringLiteral("文章の隅をこえて移動可能"), caret);
    EditorLockScroll = CheckBox("EditorLockScroll", QStringLiteral("スクロールを追尾する"), caret);
    EditorSelMove = CheckBox("EditorSelMove", QStringLiteral("文章を選択してドラッグ移動"), caret);
    EditorSoftTab = CheckBox("EditorSoftTab", QStringLiteral("タブをスペースで置き換える"), caret);
    EditorTabWidth = Named(new QComboBox(caret), "EditorTabWidth");
    for (int width : kTabWidths)
        EditorTabWidth->addItem(QString::number(width));
    auto* caretLayout = new QGridLayout(caret);
    int row = 0;
    // Each check box spans both grid columns, and the tab-width row comes after them at row 5.
    for (QCheckBox* box : {EditorAutoIndent, EditorFreeCaret, EditorLockScroll, EditorSelMove, EditorSoftTab})
        caretLayout->addWidget(box, row++, 0, 1, 2);
    caretLayout->addWidget(Buddy(QStringLiteral("タブ幅"), EditorTabWidth, caret), row, 0);
    caretLayout->addWidget(EditorTabWidth, row, 1);

    EditorCharacterSpan = Named(new QSpinBox(page), "EditorCharacterSpan");
    EditorLineSpan = Named(new QSpinBox(page), "EditorLineSpan");
    // Character and line spacing are limited to 0..100.
    for (QSpinBox* spin : {EditorCharacterSpan, EditorLineSpan})
        spin->setRange(0, 100);
    EditorShowLineNumber = CheckBox("EditorShowLineNumber", QStringLiteral("行番号(&I)"), page);
    EditorShowRuler = CheckBox("EditorShowRuler", QStringLiteral("ルーラー(&U)"), page);
    EditorFontName = Named(new QPushButton(QStringLiteral("フォント(&F)"), page), "EditorFontName");
    connect(EditorFontName, &QPushButton::clicked, this, [this] { ChooseFont(); });

    // Every control of this tab refreshes the preview; UpdatePreview itself ignores changes made
    // while m_updating is set.
    for (QCheckBox* box : {EditorAutoIndent, EditorFreeCaret, EditorLockScroll, EditorSelMove, EditorSoftTab,
                           EditorShowLineNumber, EditorShowRuler})
        connect(box, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    connect(EditorTabWidth, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    for (QSpinBox* spin : {EditorCharacterSpan, EditorLineSpan})
        connect(spin, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });

    auto* right = new QGridLayout;
    right->addWidget(Buddy(QStringLiteral("文字間隔(&A)"), EditorCharacterSpan, page), 0, 0);
    right->addWidget(EditorCharacterSpan, 0, 1);
    right->addWidget(Buddy(QStringLiteral("行間隔(&L)"), EditorLineSpan, page), 1, 0);
    right->addWidget(EditorLineSpan, 1, 1);
    right->addWidget(EditorShowLineNumber, 2, 0, 1, 2);
    right->addWidget(EditorShowRuler, 3, 0, 1, 2);
    right->addWidget(EditorFontName, 4, 0, 1, 2);
    right->setRowStretch(5, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(caret);
    layout->addLayout(right);
    return page;
}

QWidget* TKavioEditorSettingDialog::BuildMarksTab()
{
    auto* page = new QWidget;
    EditorMarksList = Named(new QListWidget(page), "EditorMarksList");
    for (const MarkRow& row : kMarkRows)
        EditorMarksList->addItem(QString::fromUtf8(row.label));
    EditorVisibleMark = CheckBox("EditorVisibleMark", QStringLiteral("表示(&H)"), page);
    EditorColorMark = Named(new TColorBox(page), "EditorColorMark");
    connect(EditorMarksList, &QListWidget::currentRowChanged, this, [this] { MarkRowSelected(); });
    connect(EditorVisibleMark, &QCheckBox::toggled, this, [this] { MarkEdited(); });
    connect(EditorColorMark, &TColorBox::colorChanged, this, [this] { MarkEdited(); });
    auto* right = new QVBoxLayout;
    right->addWidget(EditorVisibleMark);
    right->addWidget(Buddy(QStringLiteral("色(&O)"), EditorColorMark, page));
    right->addWidget(EditorColorMark);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(EditorMarksList, 1);
    layout->addLayout(right);
    return page;
}

QWidget* TKavioEditorSettingDialog::BuildTokensTab()
{
    auto* page = new QWidget;
    EditorTokensList = Named(new QListWidget(page), "EditorTokensList");
    for (const TokenRow& row : kTokenRows)
        EditorTokensList->addItem(QString::fromUtf8(row.label));
    EditorTokenBkColor = Named(new TColorBox(page), "EditorTokenBkColor");
    EditorTokenTextColor = Named(new TColorBox(page), "EditorTokenTextColor");
    EditorTokenBold = CheckBox("EditorTokenBold", QStringLiteral("太字(&L)"), page);
    EditorTokenItalic = CheckBox("EditorTokenItalic", QStringLiteral("斜体(&I)"), page);
    EditorTokenUnderline = CheckBox("EditorTokenUnderline", QStringLiteral("下線(&U)"), page);
    EditorCommenter = Named(new QLineEdit(page), "EditorCommenter");
    EditorQuotation = Named(new QLineEdit(page), "EditorQuotation");
    // The quotation field takes at most one character.
    EditorQuotation->setMaxLength(1);
    // One character typed directly: no input method in between.
    EditorQuotation->setAttribute(Qt::WA_InputMethodEnabled, false);
    EditorQuotation->setMaximumWidth(40);
    connect(EditorTokensList, &QListWidget::currentRowChanged, this, [this] { TokenRowSelected(); });
    for (TColorBox* box : {EditorTokenBkColor, EditorTokenTextColor})
        connect(box, &TColorBox::colorChanged, this, [this] { TokenEdited(); });
    for (QCheckBox* box : {EditorTokenBold, EditorTokenItalic, EditorTokenUnderline})
        connect(box, &QCheckBox::toggled, this, [this] { TokenEdited(); });
    // The commenter and quotation also appear in the sample text, so it is rebuilt before the
    // preview is updated.
    for (QLineEdit* field : {EditorCommenter, EditorQuotation})
        connect(field, &QLineEdit::textChanged, this, [this] {
            ShowSampleText();
            UpdatePreview();
        });

    auto* right = new QGridLayout;
    right->addWidget(Buddy(QStringLiteral("背景色(&B)"), EditorTokenBkColor, page), 0, 0);
    right->addWidget(EditorTokenBkColor, 0, 1);
    right->addWidget(Buddy(QStringLiteral("文字色(&X)"), EditorTokenTextColor, page), 1, 0);
    right->addWidget(EditorTokenTextColor, 1, 1);
    right->addWidget(EditorTokenBold, 2, 0, 1, 2);
    right->addWidget(EditorTokenItalic, 3, 0, 1, 2);
    right->addWidget(EditorTokenUnderline, 4, 0, 1, 2);
    right->setRowStretch(5, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(EditorTokensList, 1);
    top->addLayout(right);
    auto* bottom = new QGridLayout;
    bottom->addWidget(Buddy(QStringLiteral("コメント開始文字（&C)"), EditorCommenter, page), 0, 0);
    bottom->addWidget(EditorCommenter, 0, 1);
    bottom->addWidget(Buddy(QStringLiteral("文字列を囲む文字（&Q)"), EditorQuotation, page), 1, 0);
    bottom->addWidget(EditorQuotation, 1, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(bottom);
    return page;
}

QWidget* TKavioEditorSettingDialog::BuildWordWrapTab()
{
    auto* page = new QWidget;
    EditorWordWrapEnabled = CheckBox("EditorWordWrapEnabled", QStringLiteral("ワードラップする(&O)"), page);
    WrapGroup1 = Named(new QGroupBox(page), "WrapGroup1");
    EditorEnableEnglishWordWrap =
        CheckBox("EditorEnableEnglishWordWrap", QStringLiteral("英文ワードラップを行う(&E)"), WrapGroup1);
    EditorWrapByte = Named(new QSpinBox(WrapGroup1), "EditorWrapByte");
    // Wrap widths run from 20 to 250. A stored value outside that range is clamped by the spin box
    // when shown, and the clamped value is what is saved.
    EditorWrapByte->setRange(20, 250);
    EditorViewFormat = CheckBox("EditorViewFormat", QStringLiteral("視覚的なフォーマット(&V)"), WrapGroup1);
    auto* group1 = new QGridLayout(WrapGroup1);
    group1->addWidget(EditorEnableEnglishWordWrap, 0, 0, 1, 2);
    group1->addWidget(Buddy(QStringLiteral("折り返しバイト数(&B)"), EditorWrapByte, WrapGroup1), 1, 0);
    group1->addWidget(EditorWrapByte, 1, 1, Qt::AlignLeft);
    group1->addWidget(EditorViewFormat, 2, 0, 1, 2);

    WrapGroup2 = Named(new QGroupBox(page), "WrapGroup2");
    EditorFollowStr = Named(new QLineEdit(WrapGroup2), "EditorFollowStr");
    EditorLeadStr = Named(new QLineEdit(WrapGroup2), "EditorLeadStr");
    EditorPunctionStr = Named(new QLineEdit(WrapGroup2), "EditorPunctionStr");
    auto* group2 = new QGridLayout(WrapGroup2);
    group2->addWidget(Buddy(QStringLiteral("行頭禁則文字（&F)"), EditorFollowStr, WrapGroup2), 0, 0);
    group2->addWidget(EditorFollowStr, 0, 1);
    group2->addWidget(Buddy(QStringLiteral("行末禁則文字（&L)"), EditorLeadStr, WrapGroup2), 1, 0);
    group2->addWidget(EditorLeadStr, 1, 1);
    group2->addWidget(Buddy(QStringLiteral("句読点（&P)"), EditorPunctionStr, WrapGroup2), 2, 0);
    group2->addWidget(EditorPunctionStr, 2, 1);

    // Word wrap and visual format also enable or disable the two groups. EditorViewFormat sits
    // inside WrapGroup1, yet WrapGroup2 follows only its checked state.
    for (QCheckBox* box : {EditorWordWrapEnabled, EditorViewFormat})
        connect(box, &QCheckBox::toggled, this, [this] {
            UpdateWrapGroups();
            UpdatePreview();
        });
    connect(EditorEnableEnglishWordWrap, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
    connect(EditorWrapByte, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
    for (QLineEdit* field : {EditorFollowStr, EditorLeadStr, EditorPunctionStr})
        connect(field, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(EditorWordWrapEnabled);
    layout->addWidget(WrapGroup1);
    layout->addWidget(WrapGroup2);
    layout->addStretch(1);
    return page;
}

QWidget* TKavioEditorSettingDialog::BuildReserveTab()
{
    auto* page = new QWidget;
    EditorReserveStrings = Named(new QPlainTextEdit(page), "EditorReserveStrings");
    // Tab moves the focus instead of typing a tab, so the dialog stays reachable by keyboard from
    // this box.
    EditorReserveStrings->setTabChangesFocus(true);
    EditorReserveStrings->setLineWrapMode(QPlainTextEdit::NoWrap);
    LoadReserveList = Named(new QPushButton(QStringLiteral("読み込み(&L)"), page), "LoadReserveList");
    SaveReserveList = Named(new QPushButton(QStringLiteral("保存(&S)"), page), "SaveReserveList");
    connect(LoadReserveList, &QPushButton::clicked, this, [this] { LoadReserveAsked(); });
    connect(SaveReserveList, &QPushButton::clicked, this, [this] { SaveReserveAsked(); });
    auto* side = new QVBoxLayout;
    side->addWidget(LoadReserveList);
    side->addWidget(SaveReserveList);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(Buddy(QStringLiteral("1 行に 1 語"), EditorReserveStrings, page), 0, Qt::AlignTop);
    layout->addWidget(EditorReserveStrings, 1);
    layout->addLayout(side);
    return page;
}

// Lines that are blank or hold only white space are skipped; the others are kept untrimmed. For
// example, "a\n \nb" gives ["a", "b"].
QStringList TKavioEditorSettingDialog::ReserveWords() const
{
    QStringList words;
    for (const QString& line : EditorReserveStrings->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            words << line;
    return words;
}

// m_settings.ReserveWords is not kept up to date while the text box is edited; this copy is where
// the box's words replace it, for export, import and accept().
TEditorSettings TKavioEditorSettingDialog::Settings() const
{
    TEditorSettings settings = m_settings;
    settings.ReserveWords.clear();
    for (const QString& word : ReserveWords())
        settings.ReserveWords.push_back(ToCp(word));
    return settings;
}

// The text box is filled under a signal blocker, so setting its text triggers no handler.
void TKavioEditorSettingDialog::ShowSettings(const TEditorSettings& settings)
{
    m_settings = settings;
    QStringList words;
    for (const std::string& word : settings.ReserveWords)
        words << FromCp(word);
    {
        const QSignalBlocker quiet(EditorReserveStrings);
        EditorReserveStrings->setPlainText(words.join(QLatin1Char('\n')));
    }
    ControlsFromSettings();
    UpdatePreview();
}

// m_updating stays set for the whole fill: otherwise the first setChecked would run UpdatePreview
// and overwrite m_settings from controls still holding old values.
void TKavioEditorSettingDialog::ControlsFromSettings()
{
    m_updating = true;
    const TEditorSettings& v = m_settings;
    EditorAutoIndent->setChecked(v.AutoIndent);
    EditorFreeCaret->setChecked(v.FreeCaret);
    EditorLockScroll->setChecked(v.LockScroll);
    EditorSelMove->setChecked(v.SelMove);
    EditorSoftTab->setChecked(v.SoftTab);
    // A width the list does not offer is offered for this file, so it is kept as it is.
    const QString width = QString::number(v.TabSpaceCount);
    // For example, a stored width of 3 appends "3" after 2, 4, 6 and 8 and selects it; a later
    // load of 3 finds it and adds nothing.
    if (EditorTabWidth->findText(width) < 0)
        EditorTabWidth->addItem(width);
    EditorTabWidth->setCurrentIndex(EditorTabWidth->findText(width));
    EditorCharacterSpan->setValue(v.CharacterSpan);
    EditorLineSpan->setValue(v.LineSpan);
    EditorShowLineNumber->setChecked(v.ShowLineNumber);
    EditorShowRuler->setChecked(v.ShowRuler);
    EditorCommenter->setText(FromCp(v.Commenter));
    EditorQuotation->setText(FromCp(v.Quotation));
    EditorWordWrapEnabled->setChecked(v.WordWrap);
    EditorViewFormat->setChecked(v.ViewFormat);
    EditorFollowStr->setText(FromCp(v.FollowStr));
    EditorLeadStr->setText(FromCp(v.LeadStr));
    EditorPunctionStr->setText(FromCp(v.PunctionStr));
    EditorEnableEnglishWordWrap->setChecked(v.EnglishWordWrap);
    EditorWrapByte->setValue(v.WrapByte);
    ShowSampleText();
    UpdateWrapGroups();
    // setCurrentRow emits nothing when row 0 is already current, so the two handlers below are
    // called directly to show row 0's values.
    EditorMarksList->setCurrentRow(0);
    EditorTokensList->setCurrentRow(0);
    MarkRowSelected();
    TokenRowSelected();
    m_updating = false;
}

// All controls are read back into m_settings, but the marks and tokens are not: their handlers
// have already written them. This method is the only place where the other control values reach
// m_settings.
void TKavioEditorSettingDialog::UpdatePreview()
{
    if (m_updating)
        return;
    TEditorSettings& v = m_settings;
    v.AutoIndent = EditorAutoIndent->isChecked();
    v.FreeCaret = EditorFreeCaret->isChecked();
    v.LockScroll = EditorLockScroll->isChecked();
    v.SelMove = EditorSelMove->isChecked();
    v.SoftTab = EditorSoftTab->isChecked();
    // The width is taken only when the current text is a number above 0; otherwise the stored
    // width is kept.
    bool number = false;
    const int width = EditorTabWidth->currentText().toInt(&number);
    if (number && width > 0)
        v.TabSpaceCount = width;
    v.CharacterSpan = EditorCharacterSpan->value();
    v.LineSpan = EditorLineSpan->value();
    v.ShowLineNumber = EditorShowLineNumber->isChecked();
    v.ShowRuler = EditorShowRuler->isChecked();
    v.Commenter = ToCp(EditorCommenter->text());
    v.Quotation = ToCp(EditorQuotation->text());
    v.WordWrap = EditorWordWrapEnabled->isChecked();
    v.ViewFormat = EditorViewFormat->isChecked();
    v.FollowStr = ToCp(EditorFollowStr->text());
    v.LeadStr = ToCp(EditorLeadStr->text());
    v.PunctionStr = ToCp(EditorPunctionStr->text());
    v.EnglishWordWrap = EditorEnableEnglishWordWrap->isChecked();
    v.WrapByte = EditorWrapByte->value();
    // The preview highlights its own word, whatever the list says.
    TEditorSettings shown = v;
    shown.ReserveWords = {"予約語"_sj};
    ApplyEditorSettings(shown, *m_view);
}

void TKavioEditorSettingDialog::ShowSampleText()
{
    Lines lines;
    for (const QString& line : SampleLines(EditorCommenter->text(), EditorQuotation->text()))
        lines.push_back(ToCp(line));
    // The pad takes no text while it is read-only, the program's own included.
    m_view->setReadOnly(false);
    m_view->SetLines(lines);
    m_view->setReadOnly(true);
}

// The previous m_updating value is restored rather than cleared, so this works both inside
// ControlsFromSettings, where it is already set, and on a user's row change. While it is set,
// MarkEdited ignores the signals of the two controls filled here.
void TKavioEditorSettingDialog::MarkRowSelected()
{
    const int row = EditorMarksList->currentRow();
    if (row < 0)
        return;
    const bool updating = m_updating;
    m_updating = true;
    // Row indexes match kMarkRows, because the list was filled from it in order.
    const TEditorMarkSetting& mark = m_settings.Mark(kMarkRows[row].mark);
    EditorVisibleMark->setChecked(mark.Visible);
    EditorColorMark->SetColor(ToQColor(mark.Color));
    m_updating = updating;
}

void TKavioEditorSettingDialog::MarkEdited()
{
    const int row = EditorMarksList->currentRow();
    if (m_updating || row < 0)
        return;
    // Visibility and colour are written together into the selected mark's entry.
    m_settings.Mark(kMarkRows[row].mark) = {EditorVisibleMark->isChecked(), StoredColor(EditorColorMark->Color())};
    UpdatePreview();
}

void TKavioEditorSettingDialog::TokenRowSelected()
{
    const int row = EditorTokensList->currentRow();
    if (row < 0)
        return;
    const bool updating = m_updating;
    m_updating = true;
    // Style is a bit set: 1 bold, 2 italic, 4 underline; a style of 5 checks bold and underline.
    const TEditorTokenColor& token = m_settings.Token(kTokenRows[row].token);
    EditorTokenBkColor->SetColor(ToQColor(token.Back));
    EditorTokenTextColor->SetColor(ToQColor(token.Text));
    EditorTokenBold->setChecked(token.Style & 1);
    EditorTokenItalic->setChecked(token.Style & 2);
    EditorTokenUnderline->setChecked(token.Style & 4);
    m_updating = updating;
}

// Strike-out has no box here, so it is dropped when a token is edited.
void TKavioEditorSettingDialog::TokenEdited()
{
    const int row = EditorTokensList->currentRow();
    if (m_updating || row < 0)
        return;
    TEditorTokenColor& token = m_settings.Token(kTokenRows[row].token);
    token.Back = StoredColor(EditorTokenBkColor->Color());
    token.Text = StoredColor(EditorTokenTextColor->Color());
    // For example, bold and underline checked give 1 | 4 = 5.
    token.Style = (EditorTokenBold->isChecked() ? 1 : 0) | (EditorTokenItalic->isChecked() ? 2 : 0) |
                  (EditorTokenUnderline->isChecked() ? 4 : 0);
    UpdatePreview();
}

void TKavioEditorSettingDialog::UpdateWrapGroups()
{
    // The first group follows word wrap and the second follows visual format; neither check box is
    // disabled by this.
    WrapGroup1->setEnabled(EditorWordWrapEnabled->isChecked());
    WrapGroup2->setEnabled(EditorViewFormat->isChecked());
}

void TKavioEditorSettingDialog::SetPreviewFont(const QFont& font)
{
    // The text keeps its colour; search hits take the font's style when it is shown.
    const TColor color = m_settings.Font.Color;
    // FontSpecOf gets an empty colour, and the stored colour is put back straight after.
    m_settings.Font = FontSpecOf(font, QColor());
    m_settings.Font.Color = color;
    UpdatePreview();
}

void TKavioEditorSettingDialog::ChooseFont()
{
    bool ok = false;
    // The dialog starts at the preview's current font and lists only monospaced fonts; on cancel
    // nothing changes.
    const QFont font = QFontDialog::getFont(&ok, m_view->EditorFont(), this, QStringLiteral("フォント"),
                                            QFontDialog::MonospacedFonts);
    if (ok)
        SetPreviewFont(font);
}

void TKavioEditorSettingDialog::ExportTo(const std::string& path) const
{
    // Every section already in the chosen file is erased first, so the file holds only the export
    // section and the editor settings afterwards. Nothing reaches the disk until UpdateFile.
    TMemIniFileEx ini(path);
    for (const std::string& section : ini.ReadSections())
        ini.EraseSection(section);
    // The version key is written beside the export section name that HoldsEditorSettings looks
    // for.
    ini.WriteString(kExportSection, "Ver", "1.5");
    SaveEditorSettings(ini, Settings());
    ini.UpdateFile();
}

void TKavioEditorSettingDialog::ImportFrom(const std::string& path)
{
    // Both checks throw before anything is read into the dialog. The message carries the path
    // converted to UTF-8, for the error box.
    if (!fs::FileExists(path))
        throw EKavioError("ファイルが見つかりません: " + cp932::ToUtf8(path));
    const TMemIniFileEx ini(path);
    if (!HoldsEditorSettings(ini))
        throw EKavioError("エディタ設定ファイルではありません (エディタの設定がありません): " + cp932::ToUtf8(path));
    // A value that cannot be read stops the import before anything of this dialog has changed.
    TEditorSettings loaded;
    try {
        // The dialog's current settings are passed as the starting values, and the reserve words
        // in the text box are among them.
        loaded = LoadEditorSettings(ini, Settings());
    } catch (const EKavioError& e) {
        throw EKavioError("エディタ設定ファイルを読み込めません: " + cp932::ToUtf8(path) + "\n" + e.what());
    }
    // ShowSettings refills every control and the preview. The program's settings file changes only
    // when OK is pressed.
    ShowSettings(loaded);
}

void TKavioEditorSettingDialog::ExportAsked()
{
    // Errors from the file dialog and from writing end in a message box, and the dialog stays
    // open.
    try {
        const std::string path = AskFile(this, m_paths.PersonalDir, QFileDialog::AcceptSave, kEditorFilter, QStringLiteral("edt"));
        if (!path.empty())
            ExportTo(path);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), this);
    }
}

void TKavioEditorSettingDialog::ImportAsked()
{
    try {
        // Cancelling the file dialog gives an empty path and leaves the dialog as it was.
        const std::string path = AskFile(this, m_paths.PersonalDir, QFileDialog::AcceptOpen, kEditorFilter, QStringLiteral("edt"));
        if (!path.empty())
            ImportFrom(path);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), this);
    }
}

void TKavioEditorSettingDialog::LoadReserveAsked()
{
    try {
        const std::string path = AskFile(this, m_paths.PersonalDir, QFileDialog::AcceptOpen, kTextFilter, QStringLiteral("txt"));
        if (path.empty())
            return;
        QStringList words;
        // The file's lines replace the whole box, blank lines included; ReserveWords drops the
        // blank ones when the words are collected.
        for (const std::string& line : ReadLines(path))
            words << FromCp(line);
        EditorReserveStrings->setPlainText(words.join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), this);
    }
}

void TKavioEditorSettingDialog::SaveReserveAsked()
{
    try {
        const std::string path = AskFile(this, m_paths.PersonalDir, QFileDialog::AcceptSave, kTextFilter, QStringLiteral("txt"));
        if (path.empty())
            return;
        Lines lines;
        // Only the non-blank lines of the box are written.
        for (const QString& word : ReserveWords())
            lines.push_back(ToCp(word));
        WriteLines(path, lines);
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), this);
    }
}

void TKavioEditorSettingDialog::accept()
{
    try {
        // The settings are written to the program's settings file, with the reserve words taken
        // from the text box by Settings().
        TMemIniFileEx ini(m_paths);
        SaveEditorSettings(ini, Settings());
        ini.UpdateFile();
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()), this);
        // On failure the dialog stays open with its edits, so the user can try again or cancel.
        return;
    }
    TKavioDialogBase::accept();
}

}  // namespace kavio::qt
