// The memo pad's keys.

#include "controls/memo_pad/memo_pad.h"

#include "base/codepage.h"
#include "controls/memo_pad/memo_pad_parts.h"

#include <QKeyEvent>

namespace kavio::qt {

using namespace memo;

void TEditorExMain::keyPressEvent(QKeyEvent* event)
{
    QString shown = ShownString(event->text());
    if (shown == event->text()) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), shown,
                       event->isAutoRepeat(), event->count());
    QsciScintilla::keyPressEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

}  // namespace kavio::qt
