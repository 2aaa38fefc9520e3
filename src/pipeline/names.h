// The rules that turn feature names and prefixes into layer, block and file
// names. Each rule is used where the plan or a mode says; they differ on
// purpose (the plan's names are accent-free ASCII, the per-feature 3D layers
// keep Vietnamese letters).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cad/dxf.h"

namespace rc::pipeline {

// remove_vietnamese_accents, then every character that is not an ASCII
// letter, an ASCII digit or "-" becomes "_" (the plan's `clean_n`).
std::string plan_clean_name(std::string_view name);

// remove_vietnamese_accents, then each of < > / " : ; ? * | = , and blank
// becomes "_" (the prefix's `safe_v_name`). Characters that DXF forbids in
// table names and that are not in that list (\ ` and control characters) are
// replaced by "_" as well, so a prefix can never make every layer name invalid.
std::string safe_prefix(std::string_view v_name);

// text with every character that DXF forbids in a table name replaced by "_".
std::string dxf_safe(std::string_view text);

// Keeps letters and digits (Unicode), blanks and "_"; drops every other
// character; trims blanks; blanks become "_" (`sanitise_feature_name`).
std::string sanitise_feature_name(std::string_view name);

// text with each character that a Windows file name cannot hold (< > : " /
// \ | ? * and the control characters U+0000 to U+001F) replaced by "_": the
// feature's part of the adaptive report's name. No folder separator is left,
// so a file name made with it stays in the folder it is joined to.
std::string file_safe_name(std::string_view text);

// The map name of reports: the KML's file name without its folder, with
// every ".kml" removed (lower case only: "Site.KML" keeps its extension).
std::string map_name(std::string_view kml_path);

// base, or base_2, base_3, ...: the first that is not `taken`.
// Gives a second feature of the same sanitised name its own key and report.
std::string first_free_name(const std::string& base, const std::function<bool(const std::string&)>& taken);

// base, or base_1, base_2, ...: the first name the drawing has no block of.
std::string unique_block_name(const cad::Document& doc, const std::string& base);

}  // namespace rc::pipeline
