// The program's look on Tk's themed widgets (theme "default"): named fonts,
// colours and named ttk styles, and buttons of a fixed pixel size.
//
// Fonts: "Segoe UI" and "Consolas" are asked for where they exist; elsewhere
// DejaVu Sans and DejaVu Sans Mono stand in, which have every Vietnamese
// letter. Sizes given as negative numbers are pixels.
// Corners: ttk cannot round a widget's corners, so buttons and frames are
// square.
#pragma once

#include <span>
#include <string>

#include "gui/tcl.h"

namespace rc::app::style {

// Colours.
inline constexpr const char* ACCENT = "#1f538d";        // links, confirm buttons, selected rows
inline constexpr const char* ACCENT_HOVER = "#14375e";
inline constexpr const char* DARK_GREEN = "#1b5e20";    // confirm of step 2 and of the planting dialog
inline constexpr const char* DARK_GREEN_HOVER = "#124116";
inline constexpr const char* DARK = "#2b2b2b";          // work-area divider and tables
inline constexpr const char* BUTTON_FILL = "#3b8ed0";   // the default button fill
inline constexpr const char* BUTTON_HOVER = "#36719f";
inline constexpr const char* STEP2_FILL = "#28a745";
inline constexpr const char* STEP2_HOVER = "#218838";
inline constexpr const char* WINDOW_BG = "#ebebeb";     // windows and dialogs
inline constexpr const char* SIDEBAR_BG = "#dbdbdb";    // the sidebar and frames inside a window
inline constexpr const char* LOG_BG = "#f9f9fa";

// Named fonts.
inline constexpr const char* FONT_DEFAULT = "RcDefault";        // widget text, 13 px
inline constexpr const char* FONT_TITLE = "RcTitle";            // 20 px bold
inline constexpr const char* FONT_DIALOG_LABEL = "RcDialogLabel";  // 13 px bold
inline constexpr const char* FONT_12 = "RcSize12";
inline constexpr const char* FONT_11 = "RcSize11";
inline constexpr const char* FONT_11_BOLD = "RcSize11Bold";
inline constexpr const char* FONT_11_UNDERLINE = "RcSize11Underline";
inline constexpr const char* FONT_10 = "RcSize10";
inline constexpr const char* FONT_9_BOLD = "RcSize9Bold";
inline constexpr const char* FONT_TABLE = "RcTable";            // "Segoe UI" 10 pt
inline constexpr const char* FONT_LOG = "RcLog";                // "Consolas" 12 px

// Named ttk styles.
inline constexpr const char* BUTTON = "Rc.TButton";                // default fill
inline constexpr const char* BUTTON_STEP2 = "Step2.TButton";
inline constexpr const char* BUTTON_CONFIRM = "Confirm.TButton";   // accent blue
inline constexpr const char* BUTTON_CONFIRM_GREEN = "ConfirmGreen.TButton";
inline constexpr const char* BUTTON_OUTLINE = "Outline.TButton";   // transparent fill, border 1
inline constexpr const char* FRAME_SIDEBAR = "Sidebar.TFrame";
inline constexpr const char* LABEL_SIDEBAR = "Sidebar.TLabel";
inline constexpr const char* FRAME_CARD = "Card.TFrame";           // a frame inside a dialog
inline constexpr const char* LABEL_CARD = "Card.TLabel";
inline constexpr const char* RADIO_CARD = "Card.TRadiobutton";  // a radio button inside a dialog
inline constexpr const char* FRAME_PANE = "Pane.TFrame";           // the work-area panes

// Selects the theme "default" and creates the fonts and styles above.
void setup(gui::Interp& tk);

// A filled button style: fill colour, colour under the mouse and text colour.
void define_fill_button(gui::Interp& tk, const std::string& style, const std::string& fill,
                        const std::string& hover, const std::string& text_color);

// A ttk button of width x height pixels: a frame of that size `box`, packed
// or gridded by the caller, holding the button `box`.`name`. Returns the
// button's path.
std::string sized_button(gui::Interp& tk, const std::string& box, const std::string& name, int width, int height,
                         const std::string& style, const std::string& text, const std::string& command);

// One column of a table (a ttk tree view showing headings only).
struct TableColumn {
  const char* id;
  const char* heading;
  int width;
  const char* anchor;
  bool stretch = true;
};

// Sets the heading, width, alignment and stretch of each column of tree.
void set_table_columns(gui::Interp& tk, const std::string& tree, std::span<const TableColumn> columns);

// A vertical scroll bar `scrollbar` coupled to tree both ways (dragging it
// scrolls the table, scrolling the table moves it); packed by the caller.
void make_table_scrollbar(gui::Interp& tk, const std::string& tree, const std::string& scrollbar);

}  // namespace rc::app::style
