/*
 * Builds the find-and-replace bar for a memo pad and keeps the pad's find query in step with the
 * bar's field and check boxes. Typing or toggling calls applyQuery, which writes the query to the
 * pad and reports a hit count; ShowQuery copies a query set elsewhere back into the controls.
 * m_showingQuery guards both directions: filling the controls from the pad does not write the
 * query back, and a ShowQuery call made while the pad takes a query returns at once. The buttons
 * and the event filter on both fields lead to Find, ReplaceNext, ReplaceAll and Close, and each of
 * these reports through say.
 */
#include "controls/find_bar.h"

#include "controls/memo_pad/memo_pad.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace kavio::qt {
namespace {

QPushButton* SmallButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    // Not auto-default, so Enter in a field is left to the event filter rather than pressing a
    // button. Tab-only focus keeps a click from taking focus out of the field.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

TFindBar::TFindBar(TEditorExMain& pad, QWidget* parent)
    : QWidget(parent),
      m_pad(pad),
      m_find(new QLineEdit(this)),
      m_replace(new QLineEdit(this)),
      m_case(new QCheckBox(QStringLiteral("大/小文字を区別(&C)"), this)),
      m_word(new QCheckBox(QStringLiteral("単語単位(&W)"), this)),
      m_regex(new QCheckBox(QStringLiteral("正規表現(&E)"), this)),
      m_status(new TEllipsisLabel(this)),
      m_replaceRow(new QWidget(this))
{
    setObjectName(QStringLiteral("FindBar"));
    m_find->setObjectName(QStringLiteral("FindText"));
    m_replace->setObjectName(QStringLiteral("ReplaceText"));
    m_find->setPlaceholderText(QStringLiteral("検索する文字列"));
    m_replace->setPlaceholderText(QStringLiteral("置換後の文字列"));
    // Letter case is matched by default.
    m_case->setChecked(true);

    auto* previous = SmallButton(QStringLiteral("前へ(&P)"), this);
    auto* next = SmallButton(QStringLiteral("次へ(&N)"), this);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("検索を閉じる (Esc)"));
    close->setAutoRaise(true);
    // The close button never takes focus, so clicking it does not steal focus before Close hands
    // it to the pad.
    close->setFocusPolicy(Qt::NoFocus);
    auto* findLabel = new QLabel(QStringLiteral("検索(&F):"), this);
    findLabel->setBuddy(m_find);

    auto* findRow = new QHBoxLayout;
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->setSpacing(4);
    findRow->addWidget(findLabel);
    findRow->addWidget(m_find, 1);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    findRow->addWidget(close);
    // The options have a row of their own: beside the field they would not fit a pad of the
    // window's design width, and their texts would be cut off.
    auto* optionRow = new QHBoxLayout;
    optionRow->setContentsMargins(0, 0, 0, 0);
    optionRow->setSpacing(8);
    optionRow->addWidget(m_case);
    optionRow->addWidget(m_word);
    optionRow->addWidget(m_regex);
    // The message takes what room is left and is shortened to it: a long one never widens the
    // bar, which would push the page list beside the pad narrower.
    m_status->SetEllipsis(TEllipsisKind::End);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    optionRow->addWidget(m_status, 1);

    auto* replaceLabel = new QLabel(QStringLiteral("置換(&R):"), m_replaceRow);
    replaceLabel->setBuddy(m_replace);
    // Moving the field into the replace row means hiding the row hides the field with it.
    m_replace->setParent(m_replaceRow);
    auto* replaceOne = SmallButton(QStringLiteral("置換(&O)"), m_replaceRow);
    auto* replaceAll = SmallButton(QStringLiteral("すべて置換(&A)"), m_replaceRow);
    auto* replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    replaceRow->addWidget(replaceLabel);
    replaceRow->addWidget(m_replace, 1);
    replaceRow->addWidget(replaceOne);
    replaceRow->addWidget(replaceAll);
    replaceRow->addStretch(0);
    // The two labels line up.
    replaceLabel->setMinimumWidth(findLabel->sizeHint().width());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(findRow);
    layout->addLayout(optionRow);
    layout->addWidget(m_replaceRow);

    // Every edit of the field or toggle of an option re-applies the whole query.
    connect(m_find, &QLineEdit::textChanged, this, [this] { applyQuery(); });
    for (QCheckBox* box : {m_case, m_word, m_regex})
        connect(box, &QCheckBox::toggled, this, [this] { applyQuery(); });
    connect(previous, &QPushButton::clicked, this, [this] { Find(false); });
    connect(next, &QPushButton::clicked, this, [this] { Find(true); });
    connect(replaceOne, &QPushButton::clicked, this, [this] { ReplaceNext(); });
    connect(replaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(close, &QToolButton::clicked, this, [this] { Close(); });
    // Both fields are filtered, so Enter and Esc behave the same in either.
    for (QLineEdit* field : {m_find, m_replace})
        field->installEventFilter(this);

    // Both start hidden; Open shows the bar and decides on the replace row.
    m_replaceRow->hide();
    hide();
}

bool TFindBar::ReplaceShown() const
{
    return !m_replaceRow->isHidden();
}

void TFindBar::Open(bool replace, const QString& text)
{
    m_replaceRow->setVisible(replace);
    show();
    // Hit marks are shown only while the bar is open; Close turns them off again.
    m_pad.SetHitsShown(true);
    // Empty or multi-line text keeps what the field already had. Setting new text already fires
    // applyQuery; the explicit call below covers text that did not change, where no signal comes.
    if (!text.isEmpty() && !text.contains(QLatin1Char('\n')))
        m_find->setText(text);
    applyQuery();
    m_find->setFocus();
    // Selecting the whole text lets typing replace it at once.
    m_find->selectAll();
}

void TFindBar::Close()
{
    hide();
    m_pad.SetHitsShown(false);
    say(QString());
    m_pad.setFocus();
    emit closed();
}

void TFindBar::ShowQuery()
{
    // Returns while a query is being written to the pad, so the pad's own query does not overwrite
    // the field mid-edit.
    if (m_showingQuery)
        return;
    const TFindQuery& query = m_pad.FindQuery();
    // Setting the controls fires their change signals; the flag makes applyQuery ignore them.
    m_showingQuery = true;
    m_find->setText(query.text);
    m_case->setChecked(query.caseSensitive);
    m_word->setChecked(query.wholeWord);
    m_regex->setChecked(query.regex);
    m_showingQuery = false;
}

// The query follows the field at once, so the find mark shows every hit as it is typed.
void TFindBar::applyQuery()
{
    if (m_showingQuery)
        return;
    const TFindQuery query{m_find->text(), m_case->isChecked(), m_word->isChecked(), m_regex->isChecked()};
    m_showingQuery = true;
    m_pad.SetFindQuery(query);
    m_showingQuery = false;
    // An empty query shows no message, an invalid regular expression shows the error, and
    // otherwise the number of hits is shown.
    if (query.text.isEmpty())
        say(QString());
    else if (!query.Valid())
        say(QStringLiteral("正規表現の誤り"));
    else
        say(QStringLiteral("%1 件").arg(m_pad.CountHits()));
}

bool TFindBar::Find(bool forward)
{
    // An empty query finds nothing and leaves the message as it is.
    if (m_pad.FindQuery().text.isEmpty())
        return false;
    const bool found = m_pad.FindNext(forward);
    // A failed search tells a missing hit apart from an expression that does not parse.
    if (!found)
        say(m_pad.FindQuery().Valid() ? QStringLiteral("見つかりません")
                                                    : QStringLiteral("正規表現の誤り"));
    return found;
}

// A replacement is an edit of the pad like any other: the page is written through its change.
bool TFindBar::ReplaceNext()
{
    // A read-only pad or an invalid query replaces nothing and changes no message.
    if (m_pad.isReadOnly() || !m_pad.FindQuery().Valid())
        return false;
    const bool more = m_pad.ReplaceNext(m_replace->text());
    // The count shown afterwards is the hits still left.
    say(QStringLiteral("%1 件").arg(m_pad.CountHits()));
    return more;
}

int TFindBar::ReplaceAll()
{
    if (m_pad.isReadOnly())
        return 0;
    const int count = m_pad.ReplaceAll(m_replace->text());
    // Reports the number the pad says it replaced, even 0.
    say(QStringLiteral("%1 件を置換しました").arg(count));
    return count;
}

void TFindBar::say(const QString& text)
{
    m_status->setText(text);
    // The tooltip holds the whole message, since the label may shorten it.
    m_status->setToolTip(text);
}

// Enter finds the next hit, Shift+Enter the previous; Esc closes the bar. Esc is claimed before
// any command sees it, so the exit key does not end the program from the find field.
bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the shortcut override for a plain Esc makes Qt deliver it to the field as a
        // key press instead of firing a shortcut. The key press branch below then closes the bar.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc closes the bar with any modifiers, once it arrives as a key press.
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in the replace field replaces the next hit; in the find field it searches,
            // backwards when Shift is held.
            if (watched == m_replace)
                ReplaceNext();
            else
                Find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavio::qt
