// Top-level window services on X11.
#pragma once

#include <string>

#include "gui/tcl.h"

namespace rc::gui {

// Whether a window manager runs on the display (it owns the ICCCM selection
// WM_S<screen>).
bool window_manager_running(Interp& tk);

// A rectangle of the screen, in pixels from its top-left corner.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The part of the screen that windows may use: the current desktop's work
// area as the window manager publishes it (_NET_WORKAREA: the screen less
// the task bars and panels that reserve an edge), or the whole screen when
// no manager publishes one.
ScreenArea usable_area(Interp& tk);

// The room a window manager's frame takes around a window on most desktops
// (title bar and borders): what a window's size must leave of the usable
// area for the window to show whole.
inline constexpr int kFrameAllowanceX = 16;
inline constexpr int kFrameAllowanceY = 40;

// The geometry ("WxH" or "WxH+X+Y") for a window of the designed size:
// that size where the usable area holds the window with its frame;
// otherwise as much of it as the area holds (less the frame), placed at the
// area's top, centred across it. The window's layout decides which of its
// parts give up room.
std::string fitting_geometry(Interp& tk, int width, int height);

// Maximises the top-level window. With a window manager: the "zoomed"
// attribute (extended window manager hints), which the manager applies.
// Without one nothing would answer that request, so the window takes the
// screen's size as its geometry.
void maximise(Interp& tk, const std::string& top);

}  // namespace rc::gui
