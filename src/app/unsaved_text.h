#pragma once

#include "base/error.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>

class QTimer;

namespace kavio::qt {

class TKavioForm;

// A write of the active page failed and its text is in hand (TUnsavedText): the pad keeps it and
// the status line says so. The message is the failure's.
class EPageNotSaved : public EKavioError {
public:
    using EKavioError::EKavioError;
};

// Text typed into the pad that could not be written to its page file (a full disk, an I/O error,
// a file that may not be written). None of it is dropped without the user knowing:
//  - the pad keeps it and the status line says, until a write succeeds, that it is not saved and
//    why; the first failure also shows one notice, never one per key;
//  - it is written again at every edit, and by a timer that waits longer after each failure
//    (1 s, 2 s, 4 s, 8 s, then every 10 s), so that it reaches its file soon after there is
//    room again;
//  - turning to another page writes it once more, or else into a recovery file beside the page
//    (in the program's data folder when that folder cannot be written either);
//  - quitting asks first; ending with no one to ask (a signal, the session ending) writes the
//    recovery file, and the next start says where it is.
class TUnsavedText : public QObject {
    Q_OBJECT
public:
    explicit TUnsavedText(TKavioForm& form);

    bool Pending() const { return !m_path.empty(); }
    // The page file the text belongs to ("" when nothing is pending).
    const std::string& PagePath() const { return m_path; }
    // The status line while text is not saved; empty otherwise.
    QString StatusText() const;

    // A write of the active page (`path`, titled `title`) failed with `reason`.
    void Failed(const std::string& path, const std::string& title, uint8_t priority, const QString& reason);
    // The text reached a file: the active page's, or a page of its own.
    void Saved();
    // The user chose not to write it (its page file was gone): nothing is pending any more.
    void Forget();
    // The pad shows the page `path` again (with its kept text when it is the pending one).
    void Shown(const std::string& path);
    // The pad is about to show something other than the pending page: the text is written once
    // more, or else into a recovery file; when neither can be written it stays pending (the pad
    // keeps it for when the page is shown again).
    void BeforeLeaving(const std::string& nextPath);
    // Asked before the window closes: whether it may (nothing pending, written now, or the user
    // chose to end). The question's preselected answer is No.
    bool MayQuit();
    // The program ends: the text is written once more, or else into a recovery file, which the
    // next start reports.
    void AtShutDown();
    // At start: the recovery files the last run wrote, shown once after the first frame.
    void ReportRecovered();

    // How long the first retry waits (tests make it short).
    void SetFirstRetryMs(int ms) { m_firstRetryMs = m_retryMs = ms; }
    // The file that lists the recovery files for the next start.
    std::string RecoveryListFile() const;

private:
    // Writes the pending text to its page once more; true when nothing is pending afterwards.
    bool RetryNow();
    void RetryLater();
    // The pad's text into a recovery file; its path, or "" when no folder took it.
    std::string WriteRecovery();
    void ShowStatus();

    TKavioForm& m_form;
    QTimer* m_retry;
    int m_firstRetryMs = 1000;
    int m_retryMs = 1000;
    std::string m_path;
    std::string m_title;
    uint8_t m_priority = 3;
    QString m_reason;
    bool m_inPad = false;     // the pad shows the pending text (not another page's)
    bool m_noticed = false;   // the notice of this failure has been shown
};

}  // namespace kavio::qt
