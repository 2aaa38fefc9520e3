#include "gui/window.h"

#include <tk.h>

namespace rc::gui {

bool window_manager_running(Interp& tk) {
  Tk_Window main = tk.main_window();
  if (!main) return false;
  Display* display = Tk_Display(main);
  const std::string selection = "WM_S" + std::to_string(Tk_ScreenNumber(main));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return XGetSelectionOwner(display, atom) != None;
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
