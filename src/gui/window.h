// Top-level window services on X11.
#pragma once

#include <string>

#include "gui/tcl.h"

namespace rc::gui {

// Whether a window manager runs on the display (it owns the ICCCM selection
// WM_S<screen>).
bool window_manager_running(Interp& tk);

// Maximises the top-level window. With a window manager: the "zoomed"
// attribute (extended window manager hints), which the manager applies.
// Without one nothing would answer that request, so the window takes the
// screen's size as its geometry.
void maximise(Interp& tk, const std::string& top);

}  // namespace rc::gui
