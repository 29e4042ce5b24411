#include "qt/help_button.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace kavio::qt {
namespace {

THelpHandler& Handler()
{
    static THelpHandler handler;
    return handler;
}

}  // namespace

void SetHelpHandler(THelpHandler handler)
{
    Handler() = std::move(handler);
}

const THelpHandler& HelpHandler()
{
    return Handler();
}

QPushButton* AddHelpButton(QMessageBox& box, std::function<void()> open)
{
    // ActionRole keeps it last whatever the platform's button layout puts first.
    QPushButton* help = box.addButton(QStringLiteral("ヘルプ(&H)"), QMessageBox::ActionRole);
    help->setObjectName(QStringLiteral("Help"));
    help->setAutoDefault(false);
    // A message box closes on any button of its button row; this one only opens the help.
    if (auto* row = box.findChild<QDialogButtonBox*>())
        QObject::disconnect(help, &QAbstractButton::clicked, row, nullptr);
    QObject::connect(help, &QAbstractButton::clicked, &box, std::move(open));
    return help;
}

}  // namespace kavio::qt
