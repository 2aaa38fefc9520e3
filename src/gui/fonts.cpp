/*
 * Answers two font questions: which family to use, by exact name in the caller's order, and
 * whether some installed font can draw a character.
 */
#include "gui/fonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

namespace rc::gui {

std::string pick_font_family(Interp& tk, std::initializer_list<std::string_view> candidates) {
  const std::vector<std::string> families = tk.call("font", "families").to_strings();
  for (std::string_view c : candidates) {
    for (const std::string& f : families) {
      if (f == c) return f;
    }
  }
  return tk.call("font", "actual", "TkDefaultFont", "-family").str();
}

bool font_has_glyph(char32_t c) {
  static std::mutex mu;
  static std::map<char32_t, bool> cache;
  std::lock_guard lock(mu);
  // Answers are kept for the life of the process, so a font installed later is not noticed for a
  // character already asked about. The lock also keeps two threads from searching at once.
  if (auto it = cache.find(c); it != cache.end()) return it->second;

  bool found = false;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* charset = FcCharSetCreate();
    FcCharSetAddChar(charset, static_cast<FcChar32>(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_COLOR, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
      for (int i = 0; i < set->nfont && !found; ++i) {
        // Tk draws through Xft, which cannot draw colour (emoji) fonts here.
        FcBool color = FcFalse;
        // A font that doesn't state this property leaves color at FcFalse and so counts as
        // non-colour.
        FcPatternGetBool(set->fonts[i], FC_COLOR, 0, &color);
        found = (color == FcFalse);
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcCharSetDestroy(charset);
    FcPatternDestroy(pattern);
  }
  cache.emplace(c, found);
  return found;
}

}  // namespace rc::gui
