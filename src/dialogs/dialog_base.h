#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace kavio {
struct TAppSettings;
}

class QDialogButtonBox;

namespace kavio::qt {

// The base of every dialog of the program: a fixed size with neither minimise nor maximise,
// placed centred over the window that owns it, the dialog font "ＭＳ Ｐゴシック" at 12 pixels and
// full opacity unless the dialog sets its own. A dialog is made for one use and destroyed after
// it closes.
//
// A dialog is always a transient child of its owner (the main window when none is given), so
// the window manager keeps it above that window, also when the window stays on top of all
// others. Window managers leave transient dialogs out of the task bar: a dialog shares its
// owner's task-bar button, and while the main window has none, the dialog is reached through
// the main window.
class TKavioDialogBase : public QDialog {
    Q_OBJECT
public:
    // Over the owner, centred; or beside it, for a dialog whose effect shows on the owner.
    enum class TPlacement { OverOwner, BesideOwner };

    explicit TKavioDialogBase(QWidget* owner = nullptr);

    TPlacement Placement() const { return m_placement; }
    void SetPlacement(TPlacement placement) { m_placement = placement; }

    // The window it is centred over and a transient child of; also its Qt parent.
    QWidget* Owner() const { return m_owner; }

    // A number the caller gives the dialog to say how it is used (ShowDialog sets it).
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // 0 (invisible) .. 255 (opaque); values below 1 are taken as 1 so the dialog never vanishes.
    int AlphaValue() const { return m_alpha; }
    void SetAlphaValue(int alpha);

protected:
    // Fixes the size and centres the dialog the first time it is shown.
    void showEvent(QShowEvent* event) override;

private:
    void placeOverOwner();

    QPointer<QWidget> m_owner;
    TPlacement m_placement = TPlacement::OverOwner;
    int m_tag = 0;
    int m_alpha = 255;
    bool m_placed = false;
};

// Places `window` (a top-level window) beside the window of `owner` on the owner's screen, as
// BesidePosition says, or over it where the screen has no room beside it. Once the window
// manager has put its frame round the window, it is placed again with the frame counted.
// Nothing while `owner` is hidden.
void PlaceBesideOwner(QWidget& window, QWidget* owner);

// Opens the help window at the section of a help context (help_contexts.h), or at the top of
// the manual for a negative one, over the window of `parent`. It takes input while `parent` is
// a modal dialog, and closes nothing.
void ShowHelpContext(int context, QWidget* parent = nullptr);

// The dialogs' button row: OK (the default, accepts), "キャンセル" (rejects) and, with a help
// context of 0 or more, "ヘルプ(&H)" (object name "Help"), which shows that context and closes
// nothing.
QDialogButtonBox* OkCancelButtons(QDialog* dialog, int helpContext = -1);

// Tests stand in for the user: while a hook is set, a modal run shows the dialog without
// blocking, calls the hook with it and takes the hook's return value as the result
// (QDialog::Accepted or Rejected); the dialog is hidden again afterwards. Nested runs (a dialog
// opened from a dialog) reach the hook as well. An empty hook runs dialogs for real again.
using TDialogRunHook = std::function<int(QDialog& dialog)>;
void SetDialogRunHook(TDialogRunHook hook);

// Runs the dialog modally (exec(), or through the hook) and returns its result.
int RunModal(QDialog& dialog);

// A result that counts as the user's assent (OK, Yes).
inline bool IsPositiveResult(int result)
{
    return result == QDialog::Accepted;
}

// The modal runner: makes a TDialog from `args`, sets its Tag, calls `before` (when given) with
// it, runs it modally, calls `after` (when given) only when the result is positive, destroys the
// dialog and returns the result. The dialog is destroyed also when a handler throws.
template <class TDialog, class... TArgs>
int ShowDialog(int tag, const std::function<void(TDialog&)>& after,
               const std::function<void(TDialog&)>& before, TArgs&&... args)
{
    auto dialog = std::make_unique<TDialog>(std::forward<TArgs>(args)...);
    dialog->SetTag(tag);
    if (before)
        before(*dialog);
    const int result = RunModal(*dialog);
    if (after && IsPositiveResult(result))
        after(*dialog);
    return result;
}

}  // namespace kavio::qt
