/*
 * Moves pixels from C++ memory into Tk photo images, and picks the PNG data out of icon files. PNG
 * bytes go to Tk's own reader through the image command, while computed pixels are written through
 * Tk's C interface. scale_photo and put_photo_rgb24 each build a tightly packed RGBA buffer and
 * hand it to put_rgba, which resizes the photo and fills it. The icon parser works on bytes alone
 * and needs no interpreter.
 */
#include "gui/photo.h"

#include <tk.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "base/base64.h"

namespace rc::gui {

namespace {

// Sets the photo to width x height RGBA pixels (rows of width * 4 bytes).
void put_rgba(Interp& tk, Tk_PhotoHandle photo, std::vector<unsigned char>& rgba, int width, int height) {
  Tk_PhotoImageBlock b;
  b.pixelPtr = rgba.data();
  b.width = width;
  b.height = height;
  b.pitch = width * 4;
  b.pixelSize = 4;
  b.offset[0] = 0;
  b.offset[1] = 1;
  b.offset[2] = 2;
  b.offset[3] = 3;
  // The size is set first so that a photo that held a larger picture keeps no old margin.
  // COMPOSITE_SET replaces the old pixels, alpha included; overlaying would let them show through
  // transparent places.
  if (Tk_PhotoSetSize(tk.raw(), photo, width, height) != TCL_OK ||
      Tk_PhotoPutBlock(tk.raw(), photo, &b, 0, 0, width, height, TK_PHOTO_COMPOSITE_SET) != TCL_OK) {
    throw TclError(Obj(Tcl_GetObjResult(tk.raw())).str());
  }
}

}  // namespace

void create_photo_from_png(Interp& tk, const std::string& name, std::span<const unsigned char> png) {
  // Tk reads base64 text as image data; the bytes never pass through script
  // text.
  tk.call("image", "create", "photo", name, "-format", "png", "-data", base::base64_encode(png));
}

void create_photo_from_png(Interp& tk, const std::string& name, std::string_view png) {
  create_photo_from_png(tk, name,
                        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(png.data()), png.size()));
}

void scale_photo(Interp& tk, const std::string& src, const std::string& dst, int width, int height) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("scale_photo: empty target size");
  Tk_PhotoHandle in = Tk_FindPhoto(tk.raw(), src.c_str());
  if (!in) throw TclError("image \"" + src + "\" is not a photo");
  if (!Tk_FindPhoto(tk.raw(), dst.c_str())) tk.call("image", "create", "photo", dst);
  Tk_PhotoHandle out = Tk_FindPhoto(tk.raw(), dst.c_str());

  Tk_PhotoImageBlock b;
  Tk_PhotoGetImage(in, &b);
  if (b.width <= 0 || b.height <= 0) throw TclError("image \"" + src + "\" is empty");
  // A photo without an alpha byte counts as opaque: with a pixelSize of 3, an offset of 3 lies
  // outside the pixel.
  const bool has_alpha = b.offset[3] < b.pixelSize && b.offset[3] != b.offset[0];

  // b points into Tk's storage for src, so the result is gathered in a separate buffer before any
  // photo is changed. This lets src and dst name the same photo.
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
  for (int ty = 0; ty < height; ++ty) {
    // Target row ty covers source rows y0 up to but not including y1. Reducing 10 rows to 4 gives
    // 0-2, 2-5, 5-7 and 7-10, without gaps or overlap. When enlarging, the range could be empty,
    // so max keeps at least one row. Columns work the same way.
    const int y0 = static_cast<int>(static_cast<long long>(ty) * b.height / height);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(ty + 1) * b.height / height));
    for (int tx = 0; tx < width; ++tx) {
      const int x0 = static_cast<int>(static_cast<long long>(tx) * b.width / width);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(tx + 1) * b.width / width));
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const unsigned char* row = b.pixelPtr + static_cast<size_t>(y) * b.pitch;
        for (int x = x0; x < x1; ++x) {
          const unsigned char* p = row + static_cast<size_t>(x) * b.pixelSize;
          for (int c = 0; c < 3; ++c) sum[c] += p[b.offset[c]];
          sum[3] += has_alpha ? p[b.offset[3]] : 255;
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
      unsigned char* q = &pixels[(static_cast<size_t>(ty) * width + tx) * 4];
      // Adding n / 2 rounds to the nearest value: a sum of 43 over 4 pixels gives 45 / 4 = 11.
      for (int c = 0; c < 4; ++c) q[c] = static_cast<unsigned char>((sum[c] + n / 2) / n);
    }
  }

  put_rgba(tk, out, pixels, width, height);
}

void put_photo_rgb24(Interp& tk, const std::string& name, const std::uint8_t* pixels, int width, int height,
                     int stride) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("put_photo_rgb24: empty picture");
  if (!Tk_FindPhoto(tk.raw(), name.c_str())) tk.call("image", "create", "photo", name);
  Tk_PhotoHandle out = Tk_FindPhoto(tk.raw(), name.c_str());
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, which may include padding after the last pixel. The words are read
    // in place, so each row must be aligned for 32-bit access.
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    unsigned char* q = &rgba[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x, q += 4) {
      const std::uint32_t w = row[x];
      // Shifts work on the word's value, not its byte order: 0x00336699 gives 0x33, 0x66, 0x99 on
      // any machine.
      q[0] = static_cast<unsigned char>(w >> 16);
      q[1] = static_cast<unsigned char>(w >> 8);
      q[2] = static_cast<unsigned char>(w);
      q[3] = 255;
    }
  }
  put_rgba(tk, out, rgba, width, height);
}

std::vector<std::string> png_streams_of_ico(std::string_view ico) {
  // Reads little-endian numbers: bytes 34 12 give 0x1234. Neither helper checks bounds, so the
  // size checks below must come before the reads they cover.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(ico[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(ico[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16; };
  if (ico.size() < 6 || u16(0) != 0 || u16(2) != 1) throw std::runtime_error("not an icon file");
  const size_t count = u16(4);
  if (count == 0 || ico.size() < 6 + 16 * count) throw std::runtime_error("icon directory is truncated");
  static constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    const std::uint64_t size = u32(entry + 8);
    const std::uint64_t offset = u32(entry + 12);
    // Both values are widened to 64 bits, so the sum of two 32-bit fields cannot wrap round and
    // pass this check. One bad entry fails the whole call, even if it is a bitmap.
    if (offset + size > ico.size()) throw std::runtime_error("icon image lies outside the file");
    const std::string_view data = ico.substr(offset, size);
    if (data.substr(0, kPngSignature.size()) == kPngSignature) out.emplace_back(data);
  }
  return out;
}

}  // namespace rc::gui
