#pragma once

#include "controls/labels.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kavio::qt {

class TEditorExMain;

// The find bar under the memo pad: a text to find (with letter case, whole words or as a regular
// expression), and in replace mode a replacement. It sets the pad's find query as the user
// types, so every hit carries the find mark; Enter finds the next hit, Shift+Enter the previous,
// Esc closes the bar and gives the pad the focus back. The bar takes no room while closed.
class TFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(TEditorExMain& pad, QWidget* parent = nullptr);

    // Opens the bar (with the replace row when `replace`) on `text` — the selection or the word
    // at the caret — or on what it had, and puts the focus in the find field.
    void Open(bool replace, const QString& text);
    void Close();
    bool ReplaceShown() const;

    // The pad's find query changed from elsewhere (the API's highlight string): shown here.
    void ShowQuery();

    // Finds the next or previous hit; says so in the bar when there is none.
    bool Find(bool forward);
    bool ReplaceNext();
    int ReplaceAll();

    QLineEdit* FindField() const { return m_find; }
    QLineEdit* ReplaceField() const { return m_replace; }
    QLabel* Status() const { return m_status; }
    QCheckBox* CaseBox() const { return m_case; }
    QCheckBox* WordBox() const { return m_word; }
    QCheckBox* RegexBox() const { return m_regex; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyQuery();
    // The message beside the options (a count, no hit, a bad expression); its tooltip holds it
    // whole when it is shortened.
    void say(const QString& text);

    TEditorExMain& m_pad;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_case;
    QCheckBox* m_word;
    QCheckBox* m_regex;
    TEllipsisLabel* m_status;
    QWidget* m_replaceRow;
    bool m_showingQuery = false;
};

}  // namespace kavio::qt
