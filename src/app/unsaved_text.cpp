/*
 * Keeps page text that could not be written and keeps trying until it lands. Failed records the
 * page's path, title, priority and reason, shows one notice per path and starts a single-shot
 * timer. Each timeout runs RetryNow, which saves through the form's active page; when that fails,
 * RetryLater lengthens the wait. Pending is simply whether m_path is set, and Saved and Forget
 * clear it. BeforeLeaving, MayQuit and AtShutDown try once more before falling back to
 * WriteRecovery, and AtShutDown lists the recovery file so that ReportRecovered names it at the
 * next start.
 */
#include "app/unsaved_text.h"

#include "app/first_frame.h"
#include "app/kavio_form.h"
#include "base/file_system.h"
#include "base/line_file.h"
#include "controls/labels.h"
#include "controls/memo_pad/memo_pad.h"
#include "dialogs/message_boxes.h"
#include "qt/error_box.h"
#include "qt/text_codec.h"
#include "storage/active_page.h"
#include "storage/page_data.h"
#include "storage/page_list.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace kavio::qt {
namespace {

// Cap for RetryLater's doubling: from the default 1000 ms the waits run 1000, 2000, 4000, 8000,
// then 10000, since 16000 is cut to the cap.
constexpr int kLongestRetryMs = 10000;

// The status line holds one line, so newlines in the failure reason become spaces; the argument is
// taken by value, so the caller's string keeps its newlines.
QString OneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

TUnsavedText::TUnsavedText(TKavioForm& form) : QObject(&form), m_form(form), m_retry(new QTimer(this))
{
    // Single-shot, because each failure restarts it with a longer wait instead of a fixed period.
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] {
        // A failed retry schedules the next, longer one; RetryLater stops the chain once the pad
        // no longer shows the pending text.
        if (!RetryNow())
            RetryLater();
    });
}

std::string TUnsavedText::RecoveryListFile() const
{
    return m_form.Paths().ProgramDataDir + "RecoveryFiles.lst";
}

QString TUnsavedText::StatusText() const
{
    if (!Pending())
        return QString();
    // The reason comes after a blank, so that a narrow status line cuts it, not the promise.
    return QStringLiteral("未保存: 書き込めるようになると自動で保存します ") + OneLine(m_reason);
}

void TUnsavedText::ShowStatus()
{
    m_form.ShowStatusReason();
}

void TUnsavedText::Failed(const std::string& path, const std::string& title, uint8_t priority,
                          const QString& reason)
{
    // A failure for another page resets m_noticed, so each page gets one notice; every further
    // failure of the same page, one per edit, shows none.
    if (m_path != path)
        m_noticed = false;
    m_path = path;
    m_title = title;
    m_priority = priority;
    m_reason = reason;
    m_inPad = true;
    ShowStatus();
    if (!m_noticed) {
        m_noticed = true;
        ShowErrorNotice(QStringLiteral("入力した内容をページファイルに保存できません。\n%1\n\n"
                                       "内容はこのウィンドウに残してあり、書き込めるようになると自動で保存します。"
                                       "保存されるまで、ステータスバーに「未保存」と表示します。")
                            .arg(reason),
                        &m_form, QStringLiteral("unsaved"));
    }
    // A retry already scheduled is left alone, so a failing edit neither pushes it back nor resets
    // its wait.
    if (!m_retry->isActive())
        m_retry->start(m_retryMs);
}

void TUnsavedText::Saved()
{
    if (!Pending())
        return;
    Forget();
    CloseErrorNotice(QStringLiteral("unsaved"));
    m_form.HintLabel->setText(QStringLiteral("保存できなかった内容を保存しました。"));
}

void TUnsavedText::Forget()
{
    if (!Pending())
        return;
    m_path.clear();
    m_reason.clear();
    m_noticed = false;
    m_inPad = false;
    m_retry->stop();
    // Back to the first wait, so a later failure starts short again.
    m_retryMs = m_firstRetryMs;
    ShowStatus();
}

void TUnsavedText::Shown(const std::string& path)
{
    // Only the pending page resumes retries; showing any other path leaves m_inPad unchanged.
    if (Pending() && path == m_path) {
        m_inPad = true;
        if (!m_retry->isActive())
            m_retry->start(m_retryMs);
    }
}

void TUnsavedText::RetryLater()
{
    if (!Pending() || !m_inPad)
        return;
    m_retryMs = std::min(m_retryMs * 2, kLongestRetryMs);
    m_retry->start(m_retryMs);
}

bool TUnsavedText::RetryNow()
{
    if (!Pending())
        return true;
    // Without the pending text in the pad there is nothing to write from; false keeps it pending.
    if (!m_inPad)
        return false;
    TActivePage& active = m_form.ActivePage();
    // The list's notifications may have let go of the page record meanwhile (the page is shown
    // all the same): a record of its own, by full path, writes the same file.
    TPageData record;
    TPageData* shown = active.Page;
    bool samePage = false;
    try {
        samePage = shown && m_form.PageList().GetFullPath(shown->FileName) == m_path;
    } catch (const EKavioError&) {
        // No book is open any more: the record of its own below.
    }
    // A different or vanished page record: a temporary record carrying the pending path, title and
    // priority stands in, so that the save writes the pad's text to the pending file.
    if (!samePage) {
        record.FileName = m_path;
        record.Title = m_title;
        record.Priority = m_priority;
        active.Page = &record;
    }
    try {
        m_form.SaveActivePage();
    } catch (const std::exception&) {
        // Still pending; the status line has the new reason.
    }
    // The record is a local, so the active page must be pointed back before return, or it would
    // refer to a dead object.
    if (active.Page == &record)
        active.Page = shown;
    // Success is read back from Pending, not from the save call, which may have failed quietly
    // with the reason recorded.
    return !Pending();
}

void TUnsavedText::BeforeLeaving(const std::string& nextPath)
{
    // Staying on the pending page, or nothing pending or shown, needs no action.
    if (!Pending() || !m_inPad || nextPath == m_path)
        return;
    if (RetryNow())
        return;
    const std::string recovery = WriteRecovery();
    m_inPad = false;
    m_retry->stop();
    if (recovery.empty()) {
        // Nowhere to write it: the pad keeps it with the page, for when the page is shown again.
        ShowStatus();
        return;
    }
    const QString title = FromCp(m_title);
    // The failure notice closes and the new one reuses its key, so only the recovery message
    // stays.
    Forget();
    CloseErrorNotice(QStringLiteral("unsaved"));
    ShowErrorNotice(QStringLiteral("ページ「%1」に入力した内容はページファイルに保存できなかったため、"
                                   "次のファイルに書き出しました。\n%2")
                        .arg(title, FromCp(recovery)),
                    &m_form, QStringLiteral("unsaved"));
}

bool TUnsavedText::MayQuit()
{
    // A write that succeeds now quits with no question.
    if (!Pending() || RetryNow())
        return true;
    return ConfirmYesNoSafe(QStringLiteral("ページ「%1」に入力した内容を保存できていません。\n%2\n\n"
                                           "終了すると、保存できていない内容はページファイルとは別のファイルに書き出します"
                                           "（書き出せない場合は失われます）。\n終了しますか？")
                                .arg(FromCp(m_title), m_reason),
                            &m_form);
}

void TUnsavedText::AtShutDown()
{
    if (!Pending())
        return;
    // The pad keeps the text with its page while another is shown (its file is unchanged, as no
    // write reached it): shown once more, it goes where the shown page's would.
    if (!m_inPad && m_form.MemoPad->ShowDocument(m_path, fs::FileStamp(m_path)))
        m_inPad = true;
    if (!m_inPad || RetryNow())
        return;
    const std::string recovery = WriteRecovery();
    if (recovery.empty()) {
        ShowErrorBox(QStringLiteral("ページ「%1」に入力した内容は、ページファイルにもほかのファイルにも書き込めなかったため、"
                                    "失われました。\n%2")
                         .arg(FromCp(m_title), m_reason),
                     &m_form);
        return;
    }
    // Listed for the next start, which says where it is.
    Lines listed;
    try {
        // Appended, so files from earlier ends that no start has reported yet stay listed.
        if (fs::FileExists(RecoveryListFile()))
            listed = ReadLines(RecoveryListFile());
        listed.push_back(recovery);
        WriteLines(RecoveryListFile(), listed);
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("保存できなかった内容を次のファイルに書き出しました。\n%1\n\n%2")
                         .arg(FromCp(recovery), QString::fromUtf8(e.what())),
                     &m_form);
    }
    // Cleared even when listing failed: the file was written and the box already named it.
    Forget();
}

std::string TUnsavedText::WriteRecovery()
{
    const Lines lines = m_form.MemoPad->GetLines();
    const std::string name = fs::ExtractFileName(m_path);
    const size_t dot = name.rfind('.');
    // "page.txt" gives "page"; a leading dot (".memo") or no dot keeps the whole name.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    // The page's own folder first, then the program data folder; an empty folder is skipped.
    for (const std::string& folder : {fs::ExtractFilePath(m_path), m_form.Paths().ProgramDataDir}) {
        if (folder.empty())
            continue;
        std::string path = folder + stem + ".unsaved-" + stamp + ".txt";
        // While the name is taken, suffixes -2, -3 and so on are tried, stopping at 99.
        for (int n = 2; fs::PathExists(path) && n < 100; ++n)
            path = folder + stem + ".unsaved-" + stamp + "-" + std::to_string(n) + ".txt";
        try {
            WriteLines(path, lines);
            return path;
        } catch (const std::exception&) {
            // The next folder, if any.
        }
    }
    return std::string();
}

void TUnsavedText::ReportRecovered()
{
    const std::string list = RecoveryListFile();
    Lines files;
    try {
        if (!fs::FileExists(list))
            return;
        files = ReadLines(list);
        // Removed as soon as it is read, so a list is reported at one start only.
        fs::RemoveFile(list);
    } catch (const std::exception&) {
        return;  // told at the next start
    }
    // Blank lines would show as empty bullets.
    files.erase(std::remove(files.begin(), files.end(), std::string()), files.end());
    if (files.empty())
        return;
    QString shown;
    for (const std::string& file : files)
        shown += QStringLiteral("\n・") + FromCp(file);
    const QString text = QStringLiteral("前回の終了時にページファイルへ保存できなかった内容を、次のファイルに書き出しました。"
                                        "「テキストファイルの取り込み」で新しいページとして取り込めます。\n") +
                         shown;
    m_form.AfterFirstFrame([this, text] {
        // The window may be destroyed before the first frame runs this.
        if (!m_form.Destroyed())
            ShowErrorNotice(text, &m_form, QStringLiteral("recovered"));
    });
}

}  // namespace kavio::qt
