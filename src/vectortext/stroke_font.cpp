#include "vectortext/stroke_font.h"

#include <fcntl.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/unicode.h"
#include "rc_assets.h"

namespace rc::vectortext {

namespace fs = std::filesystem;

const std::vector<Stroke>* StrokeFont::find(char32_t c) const {
  auto it = glyphs_.find(c);
  return it == glyphs_.end() ? nullptr : &it->second;
}

void StrokeFont::set(char32_t c, std::vector<Stroke> strokes) { glyphs_[c] = std::move(strokes); }

namespace {

// FreeType's own wording of its error codes (the list of fterrors.h).
std::string freetype_error_text(FT_Error err) {
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST \
  { 0, nullptr }          \
  }                       \
  ;
  static const struct {
    int code;
    const char* message;
  } kErrors[] =
#include FT_ERRORS_H

  char code[16];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(err));
  for (const auto& e : kErrors) {
    if (e.message && e.code == err) return std::string("FreeType ") + code + " (" + e.message + ")";
  }
  return std::string("FreeType ") + code;
}

std::string describe_char(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return "'" + base::to_utf8(c) + "' (" + code + ")";
}

// One FreeType library and one face, released in the right order whatever
// happens in between.
class FaceHandle {
 public:
  explicit FaceHandle(const fs::path& path) {
    if (FT_Error err = FT_Init_FreeType(&lib_)) {
      lib_ = nullptr;
      throw FontError("Không khởi tạo được thư viện FreeType: " + freetype_error_text(err));
    }
    if (FT_Error err = FT_New_Face(lib_, path.c_str(), 0, &face_)) {
      face_ = nullptr;
      FT_Done_FreeType(lib_);
      throw FontError("Không mở được phông chữ '" + base::path_to_utf8(path) + "': " + freetype_error_text(err));
    }
  }
  ~FaceHandle() {
    FT_Done_Face(face_);
    FT_Done_FreeType(lib_);
  }
  FaceHandle(const FaceHandle&) = delete;
  FaceHandle& operator=(const FaceHandle&) = delete;

  // Loads the glyph of c in font units, without hinting or bitmaps.
  FT_GlyphSlot load(char32_t c) const {
    if (FT_Error err = FT_Load_Char(face_, c, FT_LOAD_NO_BITMAP | FT_LOAD_NO_SCALE)) {
      throw FontError("Không nạp được ký tự " + describe_char(c) + " của phông chữ: " + freetype_error_text(err));
    }
    return face_->glyph;
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

geo::XY lerp(geo::XY p1, geo::XY p2, double t) { return {p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t}; }

// The strokes of one loaded glyph: each non-empty contour becomes one closed
// polyline. On-curve points are kept as they are; each control point gives the
// eight points of its quadratic curve, from the last vertex so far (or, at the
// start of a contour, from the contour's last point) to the next on-curve
// point or the midpoint between two control points. A curve's last sample is
// its end point, so an on-curve end point appears twice in a row.
std::vector<Stroke> glyph_strokes(const FT_GlyphSlot slot, double base_height) {
  const double bearing_x = static_cast<double>(slot->metrics.horiBearingX);
  auto normalize_pt = [&](const FT_Vector& p) {
    return geo::XY{(static_cast<double>(p.x) - bearing_x) / base_height, static_cast<double>(p.y) / base_height};
  };
  const FT_Outline& outline = slot->outline;
  std::vector<Stroke> strokes;
  int start = 0;
  for (int ci = 0; ci < outline.n_contours; ++ci) {
    const int end = outline.contours[ci];
    const int n = end - start + 1;
    if (n <= 0) {
      start = end + 1;
      continue;
    }
    const FT_Vector* pts = outline.points + start;
    const auto* tags = outline.tags + start;
    auto on_curve = [&](int i) { return (tags[i] & 1) != 0; };

    Stroke drawn;
    for (int i = 0; i < n; ++i) {
      if (on_curve(i)) {
        drawn.push_back(normalize_pt(pts[i]));
        continue;
      }
      const geo::XY c = normalize_pt(pts[i]);
      const geo::XY s = drawn.empty() ? normalize_pt(pts[(i - 1 + n) % n]) : drawn.back();
      const int j = (i + 1) % n;
      const geo::XY e = on_curve(j) ? normalize_pt(pts[j]) : lerp(c, normalize_pt(pts[j]), 0.5);
      for (int k = 1; k <= 8; ++k) {
        const double t = k / 8.0;
        const double a = (1 - t) * (1 - t);
        const double b = 2 * (1 - t) * t;
        const double d = t * t;
        drawn.push_back({a * s.x + b * c.x + d * e.x, a * s.y + b * c.y + d * e.y});
      }
    }
    if (!drawn.empty()) {
      drawn.push_back(drawn.front());
      strokes.push_back(std::move(drawn));
    }
    start = end + 1;
  }
  return strokes;
}

// Removes a file; an error is reported as text (empty when it went well).
std::string remove_file(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (!ec) return {};
  return "Không xoá được tệp phông chữ tạm '" + base::path_to_utf8(path) + "': " + ec.message();
}

void write_bytes(const fs::path& path, std::span<const unsigned char> bytes) {
  auto fail = [&](int err) {
    return FontError("Không ghi được tệp phông chữ tạm '" + base::path_to_utf8(path) + "': " + std::strerror(err));
  };
  // The file was just created for us; never follow a link planted in its place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw fail(err);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw fail(errno);
}

}  // namespace

StrokeFont generate_vector_font_from_ttf(const fs::path& font_path, std::string_view chars) {
  FaceHandle face(font_path);

  // The unit of the glyph box is the height of the capital A.
  const FT_GlyphSlot a = face.load(U'A');
  const double base_height = a->metrics.height > 0 ? static_cast<double>(a->metrics.height) : 1.0;

  StrokeFont font;
  for (char32_t c : base::to_utf32(chars)) {
    if (c == U' ') {
      font.set(c, {});
      continue;
    }
    font.set(c, glyph_strokes(face.load(c), base_height));
  }
  return font;
}

StrokeFont build_stroke_font(std::span<const unsigned char> font_bytes, const fs::path& temp_folder,
                             std::string_view chars) {
  const fs::path font_path = base::create_unique_file(temp_folder, "ridgecraft-font-", ".ttf");
  StrokeFont font;
  try {
    write_bytes(font_path, font_bytes);
    font = generate_vector_font_from_ttf(font_path, chars);
  } catch (...) {
    // The first failure is the one reported; the file goes either way.
    remove_file(font_path);
    throw;
  }
  if (std::string err = remove_file(font_path); !err.empty()) throw FontError(err);
  return font;
}

StrokeFont build_stroke_font() {
  return build_stroke_font(rc::assets::montserrat_thin_ttf(), base::temp_dir());
}

}  // namespace rc::vectortext
