// Tk photo images from embedded PNG data, resampling, and the PNG images
// inside a Windows icon file. GUI thread only (but png_streams_of_ico).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/tcl.h"

namespace rc::gui {

// Creates (or replaces) the photo image `name` from PNG bytes; throws
// TclError when Tk cannot read them.
void create_photo_from_png(Interp& tk, const std::string& name, std::span<const unsigned char> png);
void create_photo_from_png(Interp& tk, const std::string& name, std::string_view png);

// Writes into the photo `dst` (created when missing) the photo `src`
// resampled to width x height by averaging the source pixels that each
// target pixel covers (for reducing a large logo to an icon).
void scale_photo(Interp& tk, const std::string& src, const std::string& dst, int width, int height);

// Writes into the photo `name` (created when missing, resized to fit) a
// picture of width x height pixels given as rows of `stride` bytes, each
// pixel a native-endian 32-bit word 0x00RRGGBB (cairo's RGB24), opaque.
void put_photo_rgb24(Interp& tk, const std::string& name, const std::uint8_t* pixels, int width, int height,
                     int stride);

// The PNG streams of a Windows icon file (ICO, type 1), in directory order.
// Entries stored as bitmaps are skipped. Throws std::runtime_error on a file
// that is not a well-formed icon file.
std::vector<std::string> png_streams_of_ico(std::string_view ico);

}  // namespace rc::gui
