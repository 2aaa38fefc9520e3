// Off-screen pictures drawn with cairo: the page that charts and maps are
// drawn on, its colours and its text.
//
// A Canvas is a white picture of a size given in inches at a resolution in
// dots per inch (12 x 6 in at 150 dpi is 1800 x 900 pixels). Lengths that a
// reader judges on paper (line widths, font sizes, tick lengths) are given in
// points (1/72 in) and turned into pixels with pt(), so a picture keeps its
// look at any resolution. Pixel coordinates start at the top left corner.
//
// Text is set in DejaVu Sans, which has every Vietnamese letter; the font is
// found through fontconfig, and a machine without it gets a PlotError rather
// than a picture with missing letters. Texts are UTF-8 and drawn as they come
// (precomposed letters such as "ộ" are single glyphs of the font).
//
// A Canvas needs no window and no GUI thread; each thread draws on its own
// canvases.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rc::plot {

// What the drawing layer throws: a font that cannot be found, a size that
// cannot be made, a colour text that does not read, a file that cannot be
// written. The text is Vietnamese, shown after the caller's own prefix.
class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A colour with its opacity, each part from 0 to 1.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  // "#rrggbb" (either case) with the given opacity; anything else throws
  // PlotError.
  static Color hex(std::string_view text, double alpha = 1.0);
  Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
  // "#rrggbb" of the colour (opacity left out), lower case.
  std::string hex_text() const;
};

inline constexpr Color kBlack{0, 0, 0, 1};
inline constexpr Color kWhite{1, 1, 1, 1};

// A rectangle in pixels: left, top, width, height.
struct Rect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
};

// Where a text stands relative to its anchor point.
enum class HAlign { Left, Center, Right };
// Top and Bottom align the ink of the text (what the eye sees); Center
// centres the ink; Baseline puts the anchor on the font's baseline.
enum class VAlign { Top, Center, Baseline, Bottom };

// The ink box of a text in pixels, unrotated, and how far the ink reaches
// above the baseline (stacked marks such as those of "Ấ" reach above the
// font's ascent).
struct TextSize {
  double w = 0;
  double h = 0;
  double above = 0;
};

// How far the font reaches above and below its baseline, in pixels.
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
};

class Canvas {
 public:
  // A white picture of round(width_in * dpi) x round(height_in * dpi)
  // pixels. Sizes that are not positive, or a picture of more than 100
  // million pixels, throw PlotError.
  Canvas(double width_in, double height_in, double dpi);
  ~Canvas();
  Canvas(Canvas&& other) noexcept;
  Canvas& operator=(Canvas&& other) noexcept;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  double dpi() const { return dpi_; }
  Rect bounds() const { return {0, 0, static_cast<double>(width_), static_cast<double>(height_)}; }

  // Points to pixels at this canvas's resolution.
  double pt(double points) const { return points * dpi_ / 72.0; }

  // The cairo context, for drawings of their own (filled bands, symbols).
  // Its font is DejaVu Sans. Callers restore what they change
  // (cairo_save / cairo_restore).
  cairo_t* cairo() const { return cr_; }

  void set_color(const Color& c) const;

  // The ink box of text at size_pt points.
  TextSize measure(std::string_view text, double size_pt) const;
  // The font's reach above and below the baseline at size_pt points: one
  // line of any text of that size fits between them, so texts of one kind
  // placed by their baseline stand on one line.
  FontMetrics font_metrics(double size_pt) const;
  // Draws text at size_pt points so that its anchor point lands on (x, y),
  // turned by angle_deg counter-clockwise about that point (90 reads
  // bottom to top).
  void draw_text(std::string_view text, double size_pt, double x, double y, HAlign h, VAlign v,
                 const Color& color = kBlack, double angle_deg = 0) const;

  // The picture as PNG bytes (8-bit RGB).
  std::string png_bytes() const;
  // Writes the PNG beside path and renames it into place, so a failure
  // leaves no half file. Throws PlotError.
  void save_png(const std::filesystem::path& path) const;

  // One pixel as "#rrggbb" (for checks of what was drawn).
  std::string pixel_hex(int x, int y) const;
  // The pixels: rows of stride bytes from the top, each pixel a native-endian
  // 32-bit word 0x00RRGGBB (cairo's RGB24), for handing the picture to
  // another image sink.
  const std::uint8_t* pixels() const;
  int stride() const;

 private:
  void select_font(double size_pt) const;

  int width_ = 0;
  int height_ = 0;
  double dpi_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

}  // namespace rc::plot
