// Tk's own dialogs (message boxes, file, folder and colour dialogs) in
// Vietnamese. Tk ships no Vietnamese message catalogue; this one sets the
// msgcat locale to "vi" and adds the texts that those dialogs look up.
#pragma once

#include "gui/tcl.h"

namespace rc::gui {

void load_vietnamese_catalogue(Interp& tk);

}  // namespace rc::gui
