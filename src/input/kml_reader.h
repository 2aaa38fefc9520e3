// The KML reader: the features of a KML 2.2 file in file order.
//
// Every Placemark in the KML 2.2 namespace, at any depth, in document order,
// gives up to three features: its first Point, then its first Polygon (outer
// ring only, closed by the reader), then its first LineString, each with the
// Placemark's first name ("Layer" when it has none) and first description
// ("" when it has none). Texts are taken as the XML parser delivers them.
//
// Coordinates are tuples separated by white space; blanks around the commas
// inside a tuple ("105.8, 21.0") are allowed. A tuple that does not read is
// skipped, with one warning line per feature.
//
// The file is parsed without network access, without loading a DTD and
// without loading external entities: a KML that names a local file in an
// external entity reads without that file's content. Internal entities that
// would expand far beyond the file's own size are refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "input/messages.h"

namespace rc::input {

using geo::kKmlNamespace;

struct KmlReadResult {
  std::vector<geo::KmlFeature> features;  // the features read (before the error, if any)
  std::optional<std::string> error;       // the parser's or the file's error text
  // One line per feature whose coordinates held tuples that do not read:
  // "Cảnh báo: bỏ qua {n} tọa độ không hợp lệ trong {name}."
  std::vector<std::string> warnings;

  // The error box the window shows when the read failed.
  std::optional<Alert> alert() const;
};

// Reads KML bytes; never throws. A file that is not well-formed XML, or whose
// internal entities would expand to far more text than the file holds (more
// than ten times its size, and at least 1 MB), gives the error; the features
// read before it stay. source names the file in messages.
KmlReadResult read_kml_bytes(std::string_view bytes, const std::string& source = "");

// The same for callers that want an exception: throws std::runtime_error with
// the error text.
std::vector<geo::KmlFeature> parse_kml(std::string_view bytes, const std::string& source = "");

// Reads one coordinate tuple ("lon,lat[,alt...]"); nothing when the tuple
// does not hold two numbers in its first two fields.
std::optional<geo::XY> parse_kml_coordinate(std::string_view token);

// The operation behind both step windows: reads the file, logs the warning
// lines, then "Đã tải thành công N đối tượng từ KML." or
// "LỖI đọc file KML: " + error, and returns the features with the error, if
// any. Never throws.
KmlReadResult load_kml_features(const std::string& path, const LogSink& log);

}  // namespace rc::input
