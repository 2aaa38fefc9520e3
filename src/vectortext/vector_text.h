// Text drawn as polylines of a stroke font.
//
// Labels go into drawings as LWPOLYLINEs (colour 2) inside blocks, so that a
// 3D modeller imports each label as one group. Two ways of laying a text:
//  - draw_vector_text: a straight line along +x of an entity space (usually a
//    block the caller made for the label and places itself);
//  - draw_text_on_path: along a line, each character at its own distance on
//    the line and turned to the line's direction there, inside a new block of
//    its own that is inserted at a given height.
//
// Texts are UTF-8; characters are code points. A character moves the pen by
// 0.7 x the character height whether the font holds it or not; a capital is
// one character height high and half its glyph box wide.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/dxf.h"
#include "geo/feature.h"
#include "geo/geos.h"
#include "vectortext/stroke_font.h"

namespace rc::vectortext {

// The pen advance per character, as a share of the character height.
inline constexpr double kAdvanceRatio = 0.7;
// The colour (ACI) of every stroke polyline.
inline constexpr int kTextColor = 2;

// Upper-case text without Vietnamese diacritics: decomposed (NFD), every
// non-spacing mark (Mn) dropped, "đ"/"Đ" turned into "d"/"D", recomposed (NFC)
// and upper-cased with the full Unicode mapping. "Hệ tọa độ" gives
// "HE TOA DO". Other characters are kept.
std::string remove_vietnamese_accents(std::string_view text);

// ---------------------------------------------------------------- straight text

// The polylines of text laid along +x from start (the baseline's left end of
// the first character; start.z plays no part): the text is upper-cased (full
// mapping, diacritics kept) and each stroke of more than one vertex gives one
// polyline of placed points.
std::vector<std::vector<geo::XY>> layout_vector_text(const StrokeFont& font, std::string_view text, geo::XYZ start,
                                                     double char_h);

// Draws layout_vector_text's polylines into space at elevation 0, each an open
// LWPOLYLINE (the strokes end on their first vertex) on layer with colour 2.
void draw_vector_text(const StrokeFont& font, std::string_view text, geo::XYZ start_pt, double char_h,
                      cad::EntitySpace& space, std::string_view layer);

// ---------------------------------------------------------------- text on a path

// The height at which draw_text_on_path inserts its label: a number, or
// kAutoHeight for the height of the path's first vertex (0 when the path
// carries no heights).
using DrawZ = std::optional<double>;
inline constexpr DrawZ kAutoHeight = std::nullopt;

// One label laid along a line, before it is written into a drawing.
struct PathLabel {
  std::string clean_text;                     // remove_vietnamese_accents of the text
  std::vector<std::vector<geo::XY>> strokes;  // placed polylines in the line's plan coordinates
  double z = 0;                               // insert height
  size_t chars_placed = 0;                    // characters that fitted on the line
  bool reversed = false;                      // laid for a line that runs to the left
};

// Lays text along path_line (a GEOS LineString of geos, in plan; heights only
// serve kAutoHeight). The pen starts at the point of the line nearest to
// start_xy and moves char_h x 0.7 per character towards the line's end; a
// character whose pen distance lies beyond the line's length is not placed,
// nor is any after it. Each character is turned to the line's direction over
// the next 0.1 (at the very end, over the last 0.1) and stands offset_h to the
// left of the line.
//
// A label on a line that runs to the left (its direction from the first to the
// last placed character points into the left half-plane, straight down
// included) is laid as a draftsman would: it keeps the cells along the line
// that it would take, but reads upright and left to right: the characters
// fill those cells in reverse order, each turned by 180 degrees in its own
// cell, so the text hangs on the same side of the line, its top offset_h away.
//
// Throws std::invalid_argument when path_line is not a non-empty LineString
// of geos (a LinearRing is accepted too); GEOS failures as geo::GeosError.
PathLabel layout_text_on_path(const StrokeFont& font, const geo::Geos& geos, std::string_view text,
                              const geo::Geom& path_line, geo::XY start_xy, DrawZ draw_z, double char_h,
                              double offset_h);

// Draws a label along a line: makes a new block "GRP_" + safe text + "_" + four
// random lower-case hexadecimal digits in doc (safe text: the cleaned text
// with every character other than an ASCII letter, digit or "_" replaced by
// one "_"), fills it with the label's polylines (layer, colour 2) and inserts
// it into msp at (0, 0, z) on layer. When the name is taken, new digits are
// drawn until it is free, so labels with equal texts never collide; throws
// cad::DxfError only when all 65,536 names of that text are taken. An empty
// text, or one that does not fit, still makes and inserts its block. Returns
// the block's name. Nothing is added to doc when laying the label fails.
std::string draw_text_on_path(const StrokeFont& font, const geo::Geos& geos, std::string_view text,
                              const geo::Geom& path_line, geo::XY start_xy, DrawZ draw_z, double char_h,
                              double offset_h, cad::EntitySpace& msp, cad::Document& doc,
                              std::string_view layer = "ANNOTATION");

// The "safe text" part of a label's block name (see draw_text_on_path).
std::string label_block_stem(std::string_view clean_text);

}  // namespace rc::vectortext
