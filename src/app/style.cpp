/*
 * Gives the interpreter its named fonts and ttk styles, and builds the fixed-size buttons and
 * table parts that use them. setup has to run before widgets or styles refer to these names, and
 * it creates the fonts before the styles that name them. The state is held by Tk itself under
 * those names, so nothing is stored here.
 */
#include "app/style.h"

#include "gui/fonts.h"

namespace rc::app::style {

namespace {

// Tk raises an error for a name that already exists, so setup can run only once per interpreter. A
// negative size is in pixels and a positive one in points: -13 is 13 pixels, while 10 follows the
// screen's scaling.
void font(gui::Interp& tk, const char* name, const std::string& family, int size, bool bold = false,
          bool underline = false) {
  tk.call("font", "create", name, "-family", family, "-size", size, "-weight", bold ? "bold" : "normal",
          "-underline", underline ? 1 : 0);
}

}  // namespace

void define_fill_button(gui::Interp& tk, const std::string& style, const std::string& fill, const std::string& hover,
                        const std::string& text_color) {
  tk.call("ttk::style", "configure", style, "-background", fill, "-foreground", text_color, "-relief", "flat",
          "-borderwidth", 0, "-focuscolor", text_color, "-padding", gui::Obj::list({4, 2}), "-anchor", "center",
          "-font", FONT_DEFAULT);
  // ttk takes the first state that matches, so "disabled" must come first. Mapping the pressed
  // relief to flat replaces the sunken look the theme gives a pressed button.
  tk.call("ttk::style", "map", style, "-background",
          gui::Obj::list({"disabled", "#9ea3a8", "pressed", hover, "active", hover}), "-relief",
          gui::Obj::list({"pressed", "flat"}));
}

void setup(gui::Interp& tk) {
  // Styles are stored in the current theme, so it is selected before any of them is configured.
  tk.call("ttk::style", "theme", "use", "default");

  const std::string ui = gui::pick_font_family(tk, {"DejaVu Sans"});
  const std::string table = gui::pick_font_family(tk, {"Segoe UI", "DejaVu Sans"});
  const std::string mono = gui::pick_font_family(tk, {"Consolas", "DejaVu Sans Mono"});
  font(tk, FONT_DEFAULT, ui, -13);
  font(tk, FONT_TITLE, ui, -20, true);
  font(tk, FONT_DIALOG_LABEL, ui, -13, true);
  font(tk, FONT_12, ui, -12);
  font(tk, FONT_11, ui, -11);
  font(tk, FONT_11_BOLD, ui, -11, true);
  font(tk, FONT_11_UNDERLINE, ui, -11, false, true);
  font(tk, FONT_10, ui, -10);
  font(tk, FONT_9_BOLD, ui, -9, true);
  font(tk, FONT_TABLE, table, 10);
  font(tk, FONT_LOG, mono, -12);

  // The style "." is the root that the others inherit from, so these values apply wherever a style
  // sets none of its own.
  tk.call("ttk::style", "configure", ".", "-background", WINDOW_BG, "-font", FONT_DEFAULT);
  // Room above the text: the stacked accents of Vietnamese capitals ("Ễ")
  // rise above the font's ascent and would be cut at the label's top edge.
  tk.call("ttk::style", "configure", "TLabel", "-padding", gui::Obj::list({1, 3, 1, 1}));
  tk.call("ttk::style", "configure", "TCombobox", "-padding", gui::Obj::list({4, 3, 4, 2}));
  // The combobox's drop-down list is a classic Tk listbox that ignores ttk styles; its font comes
  // from the option database, which affects only widgets created afterwards.
  tk.call("option", "add", "*TCombobox*Listbox.font", FONT_DEFAULT);

  define_fill_button(tk, BUTTON, BUTTON_FILL, BUTTON_HOVER, "white");
  define_fill_button(tk, BUTTON_STEP2, STEP2_FILL, STEP2_HOVER, "white");
  define_fill_button(tk, BUTTON_CONFIRM, ACCENT, ACCENT_HOVER, "white");
  define_fill_button(tk, BUTTON_CONFIRM_GREEN, DARK_GREEN, DARK_GREEN_HOVER, "white");

  tk.call("ttk::style", "configure", BUTTON_OUTLINE, "-background", WINDOW_BG, "-foreground", "#1a1a1a", "-relief",
          "solid", "-borderwidth", 1, "-padding", gui::Obj::list({4, 1}), "-anchor", "center", "-font", FONT_DEFAULT);
  tk.call("ttk::style", "map", BUTTON_OUTLINE, "-background",
          gui::Obj::list({"pressed", "#c8c8c8", "active", "#d6d6d6"}), "-relief",
          gui::Obj::list({"pressed", "solid"}));

  tk.call("ttk::style", "configure", FRAME_SIDEBAR, "-background", SIDEBAR_BG);
  tk.call("ttk::style", "configure", LABEL_SIDEBAR, "-background", SIDEBAR_BG);
  tk.call("ttk::style", "configure", FRAME_CARD, "-background", SIDEBAR_BG);
  tk.call("ttk::style", "configure", LABEL_CARD, "-background", SIDEBAR_BG);
  tk.call("ttk::style", "configure", RADIO_CARD, "-background", SIDEBAR_BG);
  // Pins the colour under the mouse to the card's own; otherwise the active background inherited
  // from the theme would show.
  tk.call("ttk::style", "map", RADIO_CARD, "-background", gui::Obj::list({"active", SIDEBAR_BG}));
  tk.call("ttk::style", "configure", FRAME_PANE, "-background", DARK);
}

// A ttk button's own width is counted in characters, so the pixel size is given to the surrounding
// frame and the button is stretched to fill it.
std::string sized_button(gui::Interp& tk, const std::string& box, const std::string& name, int width, int height,
                         const std::string& style, const std::string& text, const std::string& command) {
  tk.call("ttk::frame", box, "-width", width, "-height", height);
  // Without this the frame would shrink or grow to the button's natural size and lose width and
  // height.
  tk.call("pack", "propagate", box, 0);
  const std::string button = box + "." + name;
  tk.call("ttk::button", button, "-text", text, "-style", style, "-command", command, "-takefocus", 1);
  tk.call("pack", button, "-fill", "both", "-expand", 1);
  return button;
}

// The column ids must already be declared in tree's -columns option, or Tk raises an error.
void set_table_columns(gui::Interp& tk, const std::string& tree, std::span<const TableColumn> columns) {
  for (const TableColumn& c : columns) tk.call(tree, "heading", c.id, "-text", c.heading);
  for (const TableColumn& c : columns) {
    tk.call(tree, "column", c.id, "-width", c.width, "-anchor", c.anchor, "-stretch", gui::Obj::boolean(c.stretch));
  }
}

// Tk appends arguments to both commands: the bar adds the scroll request to "yview", and the table
// adds its visible range to "set". A range of 0.0 to 0.5 means that the upper half is showing.
void make_table_scrollbar(gui::Interp& tk, const std::string& tree, const std::string& scrollbar) {
  tk.call("ttk::scrollbar", scrollbar, "-orient", "vertical", "-command", gui::Obj::list({tree, "yview"}));
  tk.call(tree, "configure", "-yscrollcommand", gui::Obj::list({scrollbar, "set"}));
}

}  // namespace rc::app::style
