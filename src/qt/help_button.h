#pragma once

#include <functional>

class QMessageBox;
class QPushButton;
class QWidget;

namespace kavio::qt {

// The help window belongs to a layer above this one: the program sets the handler that opens
// it at a help context over a window. Without a handler, boxes of this layer offer no help.
using THelpHandler = std::function<void(int context, QWidget* from)>;
void SetHelpHandler(THelpHandler handler);
const THelpHandler& HelpHandler();

// Adds "ヘルプ(&H)" (object name "Help") after the buttons the box has. Pressing it runs `open`
// and leaves the box open with its answer still to come; it is never the box's default button
// nor the one Esc presses.
QPushButton* AddHelpButton(QMessageBox& box, std::function<void()> open);

}  // namespace kavio::qt
