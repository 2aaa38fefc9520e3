// Stroke font: the outlines of a TrueType font's glyphs as closed polylines.
//
// Every label of a drawing is drawn as plain polylines, never as DXF text, so
// that it looks the same in every CAD program and a 3D modeller imports it as
// geometry. The polylines come from the program's embedded font (Montserrat
// Thin): each contour of a glyph's outline becomes one closed polyline, every
// quadratic curve flattened into eight straight pieces.
//
// Glyph-box coordinates: x from the left edge of the glyph's outline box, y
// from the baseline, both divided by the height of the capital A in font
// units, so a capital letter spans y 0 to 1.
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "geo/feature.h"

namespace rc::vectortext {

// A failure to open a font or to load one of its glyphs.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One closed polyline in glyph-box coordinates: its last vertex repeats its
// first.
using Stroke = std::vector<geo::XY>;

// The characters every build draws with: digits, capital letters, hyphen,
// full stop, slash and the blank. Texts are upper-cased before they are drawn.
inline constexpr std::string_view kDefaultFontChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-./ ";

// A table from a character (a Unicode code point) to its strokes. The blank
// holds no strokes; a character the table does not hold is not drawn.
class StrokeFont {
 public:
  // The strokes of c, or nullptr when the table does not hold c.
  const std::vector<Stroke>* find(char32_t c) const;
  bool contains(char32_t c) const { return find(c) != nullptr; }
  // Stores the strokes of c, replacing what c had.
  void set(char32_t c, std::vector<Stroke> strokes);
  size_t size() const { return glyphs_.size(); }
  const std::map<char32_t, std::vector<Stroke>>& glyphs() const { return glyphs_; }

 private:
  std::map<char32_t, std::vector<Stroke>> glyphs_;
};

// Builds the stroke font of the characters of chars (UTF-8, one entry per
// code point; a character given twice is built twice, the second replacing the
// first) from the TrueType file at font_path. Glyphs are loaded unscaled and
// without bitmaps. Throws FontError when the file cannot be opened as a font
// or a glyph cannot be loaded. Owns its own FreeType library for the call, so
// calls on different threads never share FreeType state.
StrokeFont generate_vector_font_from_ttf(const std::filesystem::path& font_path,
                                         std::string_view chars = kDefaultFontChars);

// A build's font step: writes the embedded font to a new, uniquely named
// ".ttf" file in the system's temporary folder, builds the default character
// set from it and deletes the file again, also when building failed. Throws
// the first failure met (writing, building or deleting the file).
StrokeFont build_stroke_font();

// The same font step for any font bytes and temporary folder.
StrokeFont build_stroke_font(std::span<const unsigned char> font_bytes, const std::filesystem::path& temp_folder,
                             std::string_view chars = kDefaultFontChars);

}  // namespace rc::vectortext
