#pragma once

// The pieces of the borderless main window, each in a header of its own: frame areas that move
// and resize it, its own maximised state and its stored rectangles, the title label, bordered
// panels, hover-reporting areas and the glyph-only caption buttons. The window, which uses all of
// them, includes this; anything that needs one piece includes that piece.
#include "controls/bordered_panel.h"
#include "controls/hover_areas.h"
#include "controls/no_caption_button.h"
#include "controls/settings_rect.h"
#include "controls/size_box.h"
#include "controls/size_rec.h"
#include "controls/title_label.h"
