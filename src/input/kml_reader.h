// The KML reader: the features of a KML 2.2 file in file order.
//
// Every Placemark in the KML 2.2 namespace, at any depth, in document order,
// gives up to three features: its first Point, then its first Polygon (outer
// ring only, closed by the reader), then its first LineString, each with the
// Placemark's first name ("Layer" when it has none) and first description
// ("" when it has none). Texts are taken as the XML parser delivers them.
//
// The file is parsed without network access, without loading a DTD and
// without loading external entities: a KML that names a local file in an
// external entity reads without that file's content.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "input/messages.h"

namespace rc::input {

inline constexpr std::string_view kKmlNamespace = "http://www.opengis.net/kml/2.2";

struct KmlReadResult {
  std::vector<geo::KmlFeature> features;  // the features read (before the error, if any)
  std::optional<std::string> error;       // the parser's or the file's error text

  // The error box the window shows when the read failed.
  std::optional<Alert> alert() const;
};

// Parses KML bytes; throws std::runtime_error with the parser's message when
// the bytes are not well-formed XML. source names the file in messages.
std::vector<geo::KmlFeature> parse_kml(std::string_view bytes, const std::string& source = "");

// Reads one coordinate token ("lon,lat[,alt...]"); nothing when the token
// does not hold two numbers in its first two fields.
std::optional<geo::XY> parse_kml_coordinate(std::string_view token);

// The operation behind both step windows: reads the file, logs
// "Đã tải thành công N đối tượng từ KML." or "LỖI đọc file KML: " + error,
// and returns the features with the error, if any. Never throws.
KmlReadResult load_kml_features(const std::string& path, const LogSink& log);

}  // namespace rc::input
