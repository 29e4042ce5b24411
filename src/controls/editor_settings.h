#pragma once

#include "config/editor_settings.h"

#include <QColor>
#include <QFont>

// The editor settings value shown on a memo pad.
namespace kavio::qt {

class TEditorExMain;

// Shows `settings` on `pad` in one go: caret options, spacing, bars, marks, font and text
// colour (the font's colour), token colours, word wrap and reserved words. Plain text, selection
// and search hits are drawn in the font's style. Whoever applies onto the main memo pad sets the
// scheme's text colour again afterwards.
void ApplyEditorSettings(const TEditorSettings& settings, TEditorExMain& pad);

// The INI font record of `font` drawn in `color` (Shift_JIS character set, size in points),
// and back: the face and size of `spec` on top of `base` (an empty face or a size below 1 keeps
// the base's), its styles replacing the base's.
kavio::TFontSpec FontSpecOf(const QFont& font, const QColor& color);
QFont FontFromSpec(const kavio::TFontSpec& spec, const QFont& base);

// The stored value of a colour: an invalid colour is clNone.
kavio::TColor StoredColor(const QColor& color);

}  // namespace kavio::qt
