// Font choices for Tk on this system.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "gui/tcl.h"

namespace rc::gui {

// The first of the candidate families that Tk knows, else the family of
// TkDefaultFont. ("Segoe UI" and "Consolas" are rarely installed outside
// Windows; the caller lists a fallback that has the Vietnamese letters.)
std::string pick_font_family(Interp& tk, std::initializer_list<std::string_view> candidates);

// Whether an installed scalable, non-colour font has a glyph for c, so that
// Tk can draw it instead of an empty box.
bool font_has_glyph(char32_t c);

}  // namespace rc::gui
