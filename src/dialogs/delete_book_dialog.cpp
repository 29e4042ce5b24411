/*
 * Asks what becomes of a deleted book's pages through three radio buttons in a button group. The
 * group's ids, 0 to 2, are what DeleteCommand returns and SetDeleteCommand takes. The bare
 * question is kept in the info label's "question" property. SetNote rebuilds the text from it on
 * each call, so notes replace each other instead of piling up.
 */
#include "dialogs/delete_book_dialog.h"

#include "config/app_settings.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kavio::qt {

TKavioDeleteCommandDialog::TKavioDeleteCommandDialog(int pageCount, const QString& firstBookTitle,
                                                     QWidget* owner)
    : TKavioDialogBase(owner),
      m_infoLabel(new QLabel(this)),
      m_choices(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("ブックの削除"));
    m_infoLabel->setObjectName(QStringLiteral("InfoLabel"));
    m_infoLabel->setTextFormat(Qt::PlainText);
    m_infoLabel->setProperty("question", QStringLiteral("ブックを削除します。\n中に%1個のページがありますが、\n"
                                                        "これらのページをどうしますか？")
                                             .arg(pageCount));
    m_infoLabel->setText(m_infoLabel->property("question").toString());

    auto* group = new QGroupBox(QStringLiteral("削除時の動作(&C)"), this);
    group->setObjectName(QStringLiteral("DeleteCommand"));
    auto* groupLayout = new QVBoxLayout(group);
    // A title is shown as written: an "&" in it is no accelerator.
    const QString shownTitle = QString(firstBookTitle).replace(u'&', QStringLiteral("&&"));
    const QString captions[] = {
        QStringLiteral("全部削除する"),
        QStringLiteral("全部'%1'ブックに移動").arg(shownTitle),
        QStringLiteral("ブック削除のみ(ファイルはフォルダに残ります)"),
    };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(captions[i], group);
        // Each button's id is its index in captions.
        m_choices->addButton(radio, i);
        groupLayout->addWidget(radio);
    }
    // Starts with the choice whose id equals dbDeletePages's int value.
    SetDeleteCommand(static_cast<int>(TDeleteBookAction::dbDeletePages));

    QDialogButtonBox* buttons = OkCancelButtons(this, kHelpContext);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_infoLabel);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void TKavioDeleteCommandDialog::SetNote(const QString& note)
{
    // An empty note leaves only the question. Otherwise a blank line separates the two.
    m_infoLabel->setText(m_infoLabel->property("question").toString() +
                         (note.isEmpty() ? QString() : QStringLiteral("\n\n") + note));
}

int TKavioDeleteCommandDialog::DeleteCommand() const
{
    // Gives -1 if no button is checked. One is checked from construction on, and an exclusive
    // group does not uncheck it.
    return m_choices->checkedId();
}

void TKavioDeleteCommandDialog::SetDeleteCommand(int item)
{
    // An id outside 0 to 2 finds no button and changes nothing.
    if (QAbstractButton* button = m_choices->button(item))
        button->setChecked(true);
}

}  // namespace kavio::qt
