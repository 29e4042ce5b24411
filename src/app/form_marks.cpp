// Line marks (finished "済", suspended "保留") on the caret's line and the jumps between them,
// and the files clipped to the page.

#include "app/kavio_form.h"

#include "base/file_system.h"
#include "controls/labels.h"
#include "controls/frame_controls.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/message_boxes.h"
#include "dialogs/dialog_base.h"
#include "dialogs/file_dialog_folder.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"
#include "qt/trash.h"
#include "storage/active_page.h"
#include "storage/book_list.h"
#include "tools/process_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>

namespace kavio::qt {
namespace {

constexpr uint16_t kSuspendedBit = 1u << kMarkSuspended;
constexpr uint16_t kFinishedBit = 1u << kMarkFinished;

}  // namespace

// The first display row of the caret's logical line carries its mark.
int TKavioForm::CaretMarkRow() const
{
    return MemoPad->FirstRowOfLine(MemoPad->CaretLine());
}

void TKavioForm::SetLineMark(int mark)
{
    if (!PageEditable())
        return;
    const int row = CaretMarkRow();
    MemoPad->RemoveRowMark(row, kMarkSuspended);
    MemoPad->RemoveRowMark(row, kMarkFinished);
    if (mark != 0)
        MemoPad->AddRowMark(row, mark);
    // Marks are part of the page: the change handler writes it.
    MemoPad->DoChange(MemoPad);
}

void TKavioForm::SetToggleMarkExecute()
{
    const uint16_t marks = MemoPad->RowMarkSet(CaretMarkRow());
    if (marks & kSuspendedBit)
        SetLineMark(kMarkFinished);
    else if (marks & kFinishedBit)
        SetLineMark(0);
    else
        SetLineMark(kMarkSuspended);
}

// Moves the caret to the first line after (step 1) or before (step -1) the caret's line whose
// marks satisfy `wanted`; no wrapping around the ends.
void TKavioForm::JumpToMark(int step, const std::function<bool(uint16_t marks)>& wanted)
{
    const int count = MemoPad->LineCount();
    for (int line = MemoPad->CaretLine() + step; line >= 0 && line < count; line += step) {
        const int row = MemoPad->FirstRowOfLine(line);
        if (wanted(MemoPad->RowMarkSet(row))) {
            MemoPad->SetCaretRow(row);
            return;
        }
    }
}

void TKavioForm::JumpToUnchecked(int step)
{
    JumpToMark(step, [](uint16_t marks) { return (marks & (kSuspendedBit | kFinishedBit)) == 0; });
}

void TKavioForm::JumpToSuspended(int step)
{
    JumpToMark(step, [](uint16_t marks) { return (marks & kSuspendedBit) != 0; });
}

// A click in the line numbers or the image bar cycles that line's mark.
void TKavioForm::MemoPadMarginClick(int line)
{
    if (!PageEditable())
        return;
    MemoPad->SetCaretRow(MemoPad->FirstRowOfLine(line));
    SetToggleMarkExecute();
}

// Clip files.

// A file the user clips here (chosen in a dialog, dropped, made new) is theirs: it is trusted
// on this machine, wherever it lies.
void TKavioForm::AddClipFile(const std::string& path)
{
    m_bookList->Trusted().AddFile(path);
    m_activePage->AddClipFile(path);
}

void TKavioForm::ClipFilesAdd(const std::string& path)
{
    const QString shown = FromCp(path);
    auto* item = new QListWidgetItem(shown, ClipFileList);
    item->setData(Qt::UserRole, QByteArray::fromStdString(path));
    item->setSizeHint(QSize(0, 20));
    // A clip from a page written elsewhere is not looked into (its icon would read it) until
    // the user has seen where it points.
    if (!m_bookList->Trusted().ContainsFile(path)) {
        item->setToolTip(shown + QStringLiteral("\n（このコンピュータで選んだファイルではありません）"));
        return;
    }
    item->setToolTip(shown);
    const QFileInfo info(shown);
    if (info.exists())
        item->setIcon(QFileIconProvider().icon(info));
}

void TKavioForm::ClipFileNewFileExecute()
{
    QFileDialog dialog(this, QStringLiteral("ファイルを作成(拡張子つきで入力)"),
                       FileDialogFolder(QString(), FromCp(m_paths.PersonalDir)), QStringLiteral("すべてのファイル (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(PageTitle->text() + QStringLiteral(".File"));
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = ToCp(dialog.selectedFiles().front());
    AddClipFile(path);
    try {
        fs::WriteFileAtomic(path, {});
    } catch (const std::exception&) {
        // The clip stays; a file that cannot be made is not reported.
    }
    SaveActivePage();
    UpdateClipListHeight();
    OpenClipFile(path);
}

void TKavioForm::ClipFileAddExecute()
{
    QFileDialog dialog(this, QString(), FileDialogFolder(QString(), FromCp(m_paths.PersonalDir)),
                       QStringLiteral("すべてのファイル (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* fetch = new QCheckBox(QStringLiteral("個人フォルダに取り寄せる"), &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(fetch, grid->rowCount(), 0, 1, grid->columnCount());
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string chosen = ToCp(dialog.selectedFiles().front());
    ClipFileTake(chosen, fetch->isChecked());
}

// Clips `path`; with `fetch`, a copy in the personal folder instead (an existing file of that
// name there is kept, and the outcome of the copy is not examined).
void TKavioForm::ClipFileTake(const std::string& path, bool fetch)
{
    if (fetch) {
        const std::string copy = m_paths.PersonalDir + fs::ExtractFileName(path);
        if (!fs::FileExists(copy)) {
            try {
                fs::WriteFileAtomic(copy, fs::ReadFile(path));
            } catch (const std::exception&) {
            }
        }
        AddClipFile(copy);
    } else {
        AddClipFile(path);
    }
    SaveActivePage();
    UpdateClipListHeight();
}

void TKavioForm::ClipFileDeleteExecute()
{
    const int row = ClipFileList->currentRow();
    if (row < 0)
        return;
    QApplication::beep();
    const std::string path = ClipFileItem(row);
    // A file from elsewhere only leaves the list; it is never trashed.
    const bool mine = m_bookList->Trusted().ContainsFile(path);
    const QString note = mine ? NoTrashNote(path)
                              : QStringLiteral("\n\nこのファイルはこのコンピュータで選んだものではないため、"
                                               "クリップから外すだけで、削除はしません。\n") + FromCp(path);
    const TCheckedAnswer answer = ConfirmWithCheckBox(QStringLiteral("クリップから取り除きますか？") + note,
                                                      QStringLiteral("ファイルを共に削除"), this);
    if (!answer.Yes)
        return;
    // To the trash or nowhere: when the file cannot go there, the clip stays too and the user
    // is told why.
    if (answer.Checked && mine)
        fs::DiscardFile(path);
    m_activePage->RemoveClipFile(row);
    SaveActivePage();
    UpdateClipListHeight();
}

void TKavioForm::ClipFileOpenExecute()
{
    const int row = ClipFileList->currentRow();
    if (row >= 0)
        OpenClipFile(ClipFileItem(row));
}

// A clipped file that no program opens says why. One that came in a page from elsewhere is
// opened only once the user has seen where it points and said so; then it counts as theirs.
void TKavioForm::OpenClipFile(const std::string& path)
{
    if (!m_bookList->Trusted().ContainsFile(path)) {
        if (!ConfirmYesNoSafe(QStringLiteral("このクリップは、このコンピュータで選んだのではないファイルを指しています。\n%1\n\n"
                                             "このファイルを開きますか？")
                                  .arg(FromCp(path)),
                              this))
            return;
        m_bookList->Trusted().AddFile(path);
    }
    OpenFileWithDesktop(path, [this](const QString& reason) { ShowErrorNotice(reason, this, QStringLiteral("open")); });
}

void TKavioForm::ClipFileDropFiles(const QStringList& files)
{
    for (const QString& file : files)
        AddClipFile(ToCp(file));
    SaveActivePage();
    UpdateClipListHeight();
}

}  // namespace kavio::qt
