/*
 * A folder chooser on Qt's own file dialog in folder mode: its accept checks the chosen path and
 * offers to create a missing folder before closing. ChooseFolder runs it modally and returns the
 * first selection, or empty.
 */
#include "dialogs/folder_dialog.h"

#include "base/file_system.h"
#include "dialogs/dialog_base.h"
#include "dialogs/message_boxes.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"

namespace kavio::qt {

TFolderDialog::TFolderDialog(QWidget* parent, const QString& start) : QFileDialog(parent)
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    // The desktop's own chooser would refuse a folder that does not exist before we could ask.
    setOption(QFileDialog::DontUseNativeDialog, true);
    if (!start.isEmpty())
        setDirectory(start);
}

QString TFolderDialog::ChooseFolder(QWidget* parent, const QString& start)
{
    TFolderDialog dialog(parent, start);
    // An accepted dialog with no selection counts as cancelled too.
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

void TFolderDialog::accept()
{
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty()) {
        const std::string folder = ToCp(chosen.front());
        if (!fs::DirectoryExists(folder)) {
            // A path that exists but is not a folder, such as a file, is reported and keeps the
            // chooser open.
            if (fs::PathExists(folder)) {
                ShowErrorBox(QStringLiteral("%1\nはフォルダではありません。").arg(chosen.front()), this);
                return;
            }
            if (!ConfirmYesNo(QStringLiteral("フォルダ「%1」は存在しません。作成しますか？").arg(chosen.front()),
                              this))
                return;
            if (!fs::CreateDirectory(folder)) {
                ShowErrorBox(QStringLiteral("フォルダ「%1」を作成できません。").arg(chosen.front()), this);
                return;
            }
        }
    }
    // Also reached when nothing is selected, so such an OK closes the chooser unchecked.
    QFileDialog::accept();
}

}  // namespace kavio::qt
