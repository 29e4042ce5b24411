#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kavio::qt {

// The message boxes every part of the program asks the user through. Each beeps as its kind
// asks, carries the kind's title and its buttons, and returns the user's answer. A box is a
// transient child of `parent`, or of the main window when no parent is given.

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// "警告", "エラー", "情報", "確認", or the application title for mtCustom.
QString MessageTitle(TMsgDlgType type);

// The information box with an OK button ("情報", information beep).
void ShowInformation(const QString& text, QWidget* parent = nullptr);
// The same box, modal, but returning at once with the box left open; `closed` is called from
// the event loop once the user has closed it (not when it goes with its parent). Returns the box,
// or nullptr when it was answered without showing one (a test's hook, or the session ending).
QWidget* OpenInformation(const QString& text, QWidget* parent, std::function<void()> closed);

// The Yes/No question ("確認", question beep). True exactly when Yes was chosen; Esc and the
// close button answer No.
bool ConfirmYesNo(const QString& text, QWidget* parent = nullptr);
// The same question with No as the default button: for a question whose Yes gives something
// away (trusting a folder, opening a file from elsewhere), so that Enter keeps the safe answer.
bool ConfirmYesNoSafe(const QString& text, QWidget* parent = nullptr);

// The Yes/No question with a check box under the text, without a beep.
struct TCheckedAnswer {
    bool Yes = false;
    bool Checked = false;
};
TCheckedAnswer ConfirmWithCheckBox(const QString& text, const QString& checkBoxCaption,
                                   QWidget* parent = nullptr);

// The buttons a message box can carry, in the order they appear, and the general box behind
// the helpers above. The default button (Enter) is the first present of Yes, OK, YesToAll, All,
// Retry; the cancel button (Esc, and the window's close button) is the first present of No,
// Cancel, NoToAll, Abort, Ignore. Returns the button chosen.
//
// A box given a help context (0 or more) carries "ヘルプ(&H)" last, whether or not mbHelp is
// listed; it opens the help at that context over the box and closes nothing, so it is never
// the answer. mbHelp without a context adds nothing: there would be nothing to open.
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll,
                        mbNoToAll, mbYesToAll, mbHelp };
TMsgDlgBtn MessageDlg(const QString& text, TMsgDlgType type,
                      const std::vector<TMsgDlgBtn>& buttons, QWidget* parent = nullptr,
                      int helpContext = -1);

// Tests answer the boxes instead of a user. While a hook is set, no box is shown: the hook gets
// the kind and the text and returns the answer (Yes/OK = true; the check box state through
// `checked`, which is false unless the hook sets it).
struct TMessageRequest {
    TMsgDlgType Type;
    QString Text;
    QString CheckBoxCaption;  // empty unless a check box is asked for
    int HelpContext = -1;     // the box's help context, -1 for none
};
using TMessageHook = std::function<bool(const TMessageRequest& request, bool& checked)>;
// For MessageDlg a true answer picks the default button and false the cancel button (the first
// button of the box when either is missing).
void SetMessageHook(TMessageHook hook);  // an empty hook shows the boxes again

}  // namespace kavio::qt
