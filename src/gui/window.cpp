/*
 * Asks the X server, over Tk's own display connection, what space windows may take, and turns the
 * answer into Tk geometry strings. The work area comes from root window properties, with the full
 * screen as fallback, and sizes are fitted into it. Maximising depends instead on whether a window
 * manager owns the screen's selection. Nothing is cached, so each call sees the display's current
 * state.
 */
#include "gui/window.h"

#include <X11/Xatom.h>
#include <tk.h>

#include <algorithm>
#include <vector>

namespace rc::gui {

bool window_manager_running(Interp& tk) {
  Tk_Window main = tk.main_window();
  if (!main) return false;
  Display* display = Tk_Display(main);
  const std::string selection = "WM_S" + std::to_string(Tk_ScreenNumber(main));
  // False creates a missing atom, so the owner query gets a valid one even if no manager ever ran.
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return XGetSelectionOwner(display, atom) != None;
}

namespace {

// The 32-bit values of a property of the root window (CARDINAL), or none.
std::vector<long> root_cardinals(Display* display, Window root, const char* name) {
  // True only looks the name up: a name never interned cannot be a property of the root.
  const Atom property = XInternAtom(display, name, True);
  if (property == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, root, property, 0, 1024, False, XA_CARDINAL, &type, &format,
                                        &count, &after, &data);
  std::vector<long> out;
  if (status == Success && data && type == XA_CARDINAL && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* values = reinterpret_cast<const long*>(data);
    out.assign(values, values + count);
  }
  // Xlib can allocate a buffer even when the type or format does not match, so this does not
  // depend on the check above.
  if (data) XFree(data);
  return out;
}

}  // namespace

ScreenArea usable_area(Interp& tk) {
  Tk_Window main = tk.main_window();
  if (!main) return {};
  Screen* screen = Tk_Screen(main);
  const ScreenArea whole{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
  Display* display = Tk_Display(main);
  const Window root = RootWindow(display, Tk_ScreenNumber(main));
  const std::vector<long> desktop = root_cardinals(display, root, "_NET_CURRENT_DESKTOP");
  const std::vector<long> areas = root_cardinals(display, root, "_NET_WORKAREA");
  // Each desktop has four values (x, y, width, height): desktop 2 starts at index 8 and needs 12
  // values.
  const std::size_t first = 4 * static_cast<std::size_t>(desktop.empty() ? 0 : desktop[0]);
  if (first + 4 > areas.size()) return whole;
  const ScreenArea a{static_cast<int>(areas[first]), static_cast<int>(areas[first + 1]),
                     static_cast<int>(areas[first + 2]), static_cast<int>(areas[first + 3])};
  // A work area that is not on the screen is not believed.
  if (a.width <= 0 || a.height <= 0 || a.x < 0 || a.y < 0 || a.x + a.width > whole.width ||
      a.y + a.height > whole.height) {
    return whole;
  }
  return a;
}

std::string fitting_geometry(Interp& tk, int width, int height) {
  const ScreenArea area = usable_area(tk);
  const int room_w = area.width - kFrameAllowanceX;
  const int room_h = area.height - kFrameAllowanceY;
  if (width <= room_w && height <= room_h) return std::to_string(width) + "x" + std::to_string(height);
  // Without a main window the area is all zeros and the room negative; the floor of 1 keeps the
  // size positive.
  const int w = std::max(1, std::min(width, room_w));
  const int h = std::max(1, std::min(height, room_h));
  // For 800x900 in a 1000x700 area at (0, 30), h is 660 and x is (1000 - 800 - 16) / 2 = 92,
  // giving "800x660+92+30".
  const int x = area.x + std::max(0, (area.width - w - kFrameAllowanceX) / 2);
  return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(area.y);
}

void maximise(Interp& tk, const std::string& top) {
  if (window_manager_running(tk)) {
    tk.call("wm", "attributes", top, "-zoomed", 1);
    return;
  }
  const long long w = tk.call("winfo", "screenwidth", top).to_int();
  const long long h = tk.call("winfo", "screenheight", top).to_int();
  tk.call("wm", "geometry", top, std::to_string(w) + "x" + std::to_string(h) + "+0+0");
}

}  // namespace rc::gui
