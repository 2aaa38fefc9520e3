/*
 * Keeps a cairo image surface and its context together as one page. Construction checks the size,
 * fetches the shared font, makes both objects and paints the page white; drawing then goes through
 * the context into the pixels. Measuring and drawing use the same font face and options, so a
 * measured box fits the text drawn later. The context keeps its font size between calls, so the
 * text methods set the size they need each time. Encoding or reading the pixels flushes the
 * surface first.
 */
#include "plot/canvas.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numbers>
#include <utility>

#include "base/files.h"

namespace rc::plot {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
// At four bytes a pixel this is about 400 MB. The bound also keeps the casts to int in range: with
// both sides at least 1, neither can exceed 1e8.
constexpr double kMaxPixels = 1e8;

// The DejaVu Sans face, found once per process. cairo font faces are
// reference counted and may be shared between threads.
cairo_font_face_t* dejavu_face() {
  // The outcome is kept either way: after a failure each later call throws the same message
  // without searching again, so a font installed meanwhile is found only by a new process.
  static std::once_flag once;
  static cairo_font_face_t* face = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    if (!FcInit()) {
      failure = "không khởi động được fontconfig";
      return;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* family = nullptr;
    // fontconfig answers with the nearest font it has when the wanted one is absent, so a match
    // alone proves nothing and the family name is compared. The name points into match and must be
    // read before match is destroyed.
    if (!match || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), kFontFamily) != 0) {
      if (match) FcPatternDestroy(match);
      failure = std::string("máy chưa cài phông chữ ") + kFontFamily + " (gói fonts-dejavu-core)";
      return;
    }
    face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    // cairo reports failure through an error object, not a null pointer. Setting face back to null
    // is what makes the check after call_once throw.
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
      failure = std::string("không nạp được phông chữ ") + kFontFamily;
      cairo_font_face_destroy(face);
      face = nullptr;
    }
  });
  if (!face) throw PlotError("Lỗi phông chữ biểu đồ: " + failure);
  // The static variable keeps its own reference for the life of the process, so callers must not
  // destroy the face.
  return face;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// cairo hands over the PNG in pieces, in order; closure is the std::string they are collected in.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Color Color::hex(std::string_view text, double alpha) {
  int v[6];
  // Once ok is false the loop stops and v may be partly unset, so the throw has to come before v
  // is read. "#ff8000" gives 1, 128 / 255 (about 0.502) and 0.
  bool ok = text.size() == 7 && text[0] == '#';
  for (size_t i = 0; ok && i < 6; ++i) {
    v[i] = hex_digit(text[i + 1]);
    ok = v[i] >= 0;
  }
  if (!ok) throw PlotError("Mã màu không hợp lệ: \"" + std::string(text) + "\" (cần dạng #rrggbb).");
  return {(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0, alpha};
}

std::string Color::hex_text() const {
  // Clamping first keeps every part to two hex digits, so the text fits the 8 bytes of buf with
  // its ending zero. A part of 0.5 is 127.5, rounded to 128 and written "80".
  auto byte = [](double c) { return static_cast<unsigned>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(r), byte(g), byte(b));
  return buf;
}

Canvas::Canvas(double width_in, double height_in, double dpi) : dpi_(dpi) {
  const double w = std::round(width_in * dpi);
  const double h = std::round(height_in * dpi);
  // The comparisons are written so that NaN fails them and is refused too.
  if (!(w >= 1 && h >= 1) || !(w * h <= kMaxPixels)) {
    throw PlotError("Kích thước hình không hợp lệ: " + std::to_string(width_in) + " x " + std::to_string(height_in) +
                    " in ở " + std::to_string(dpi) + " dpi.");
  }
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  // Fetched before the surface exists, so a missing font throws with nothing to release.
  cairo_font_face_t* face = dejavu_face();
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  cr_ = cairo_create(surface_);
  // A failed surface passes its error on to the context, so this one check covers both. The
  // destructor does not run when a constructor throws, hence the two destroy calls here.
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_status(cr_));
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    throw PlotError("Không tạo được hình " + std::to_string(width_) + " x " + std::to_string(height_) + ": " + why);
  }
  cairo_set_font_face(cr_, face);
  // Unhinted metrics: a text measures the same wherever it is drawn.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);

  set_color(kWhite);
  cairo_paint(cr_);
}

Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

// The source is left with null handles, which its destructor skips; it can only be destroyed or
// assigned to.
Canvas::Canvas(Canvas&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      dpi_(other.dpi_),
      surface_(std::exchange(other.surface_, nullptr)),
      cr_(std::exchange(other.cr_, nullptr)) {}

// Swapping hands the old picture to other, whose destructor releases it; assigning a canvas to
// itself changes nothing.
Canvas& Canvas::operator=(Canvas&& other) noexcept {
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(dpi_, other.dpi_);
  std::swap(surface_, other.surface_);
  std::swap(cr_, other.cr_);
  return *this;
}

void Canvas::set_color(const Color& c) const { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void Canvas::select_font(double size_pt) const { cairo_set_font_size(cr_, pt(size_pt)); }

// The copy supplies the ending zero that cairo needs and a string_view may lack. cairo's y_bearing
// is negative for ink above the baseline, so its sign is turned for the reach above.
TextSize Canvas::measure(std::string_view text, double size_pt) const {
  const std::string s(text);
  select_font(size_pt);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, s.c_str(), &e);
  return {e.width, e.height, -e.y_bearing};
}

FontMetrics Canvas::font_metrics(double size_pt) const {
  select_font(size_pt);
  cairo_font_extents_t e;
  cairo_font_extents(cr_, &e);
  return {e.ascent, e.descent};
}

void Canvas::draw_text(std::string_view text, double size_pt, double x, double y, HAlign h, VAlign v,
                       const Color& color, double angle_deg) const {
  const std::string s(text);
  select_font(size_pt);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, s.c_str(), &e);
  // ox and oy move the ink box, not the pen's start, onto the anchor. With an x_bearing of 1 and a
  // width of 20, Center gives -11, so the ink runs from -10 to 10.
  double ox = 0;
  switch (h) {
    case HAlign::Left: ox = -e.x_bearing; break;
    case HAlign::Center: ox = -(e.x_bearing + e.width / 2); break;
    case HAlign::Right: ox = -(e.x_bearing + e.width); break;
  }
  double oy = 0;
  switch (v) {
    case VAlign::Top: oy = -e.y_bearing; break;
    case VAlign::Center: oy = -(e.y_bearing + e.height / 2); break;
    case VAlign::Baseline: oy = 0; break;
    case VAlign::Bottom: oy = -(e.y_bearing + e.height); break;
  }
  cairo_save(cr_);
  // The anchor becomes the origin before the turn, so the offsets below are turned with the text.
  // cairo's positive angles run clockwise on a page whose y grows downwards, hence the minus sign.
  cairo_translate(cr_, x, y);
  if (angle_deg != 0) cairo_rotate(cr_, -angle_deg * std::numbers::pi / 180.0);
  set_color(color);
  cairo_move_to(cr_, ox, oy);
  cairo_show_text(cr_, s.c_str());
  cairo_restore(cr_);
}

std::string Canvas::png_bytes() const {
  cairo_surface_flush(surface_);
  std::string out;
  const cairo_status_t st = cairo_surface_write_to_png_stream(surface_, append_png, &out);
  if (st != CAIRO_STATUS_SUCCESS) {
    throw PlotError(std::string("Không mã hóa được ảnh PNG: ") + cairo_status_to_string(st));
  }
  return out;
}

void Canvas::save_png(const std::filesystem::path& path) const {
  // Encoding comes first, so a picture that cannot be encoded never touches the file.
  const std::string bytes = png_bytes();
  try {
    base::write_file_atomic(path, bytes);
  } catch (const std::exception& e) {
    // Callers then have one exception type to catch, whether encoding or writing failed.
    throw PlotError(e.what());
  }
}

std::string Canvas::pixel_hex(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw PlotError("Điểm ảnh (" + std::to_string(x) + ", " + std::to_string(y) + ") nằm ngoài hình.");
  }
  cairo_surface_flush(surface_);
  std::uint32_t v;
  // The offset is computed in size_t so that large pictures do not overflow int. The top byte of
  // an RGB24 pixel is undefined, so it is masked off when the text is made.
  std::memcpy(&v, pixels() + static_cast<size_t>(y) * static_cast<size_t>(stride()) + static_cast<size_t>(x) * 4, 4);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", v & 0xffffffu);
  return buf;
}

// The memory belongs to the surface and is gone with the canvas. Flushing makes pending drawing
// visible, so call this again after drawing more.
const std::uint8_t* Canvas::pixels() const {
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

int Canvas::stride() const { return cairo_image_surface_get_stride(surface_); }

}  // namespace rc::plot
