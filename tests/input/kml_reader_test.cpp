// The KML reader: kinds and their order per Placemark, rings, minimum
// coordinate counts, names and descriptions, namespaces, broken files, and
// the parser's refusal to load external content.
#include <gtest/gtest.h>

#include "input/kml_reader.h"
#include "input_test_util.h"
#include "support/test_support.h"

namespace rc::test {
namespace {

using geo::GeomKind;
using geo::KmlFeature;
using geo::XY;
using input::load_kml_features;

KmlFeature feature(std::string name, GeomKind kind, std::vector<XY> coords, std::string desc = "") {
  return KmlFeature{std::move(name), geo::Geometry{kind, std::move(coords)}, std::move(desc)};
}

TEST(KmlReader, ReadsKindsNamesAndRingsOfTheFixture) {
  LogRecorder log;
  const auto r = load_kml_features(u8(data_path("input/kinds.kml")), log.sink());
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_FALSE(r.alert());

  const std::vector<KmlFeature> expected = {
      // point first although the polygon comes first in the file
      feature("Lô A", GeomKind::Point, {{105.8005, 21.0005}}, "Đồi chè"),
      feature("Lô A", GeomKind::Polygon,
              {{105.800, 21.000}, {105.801, 21.000}, {105.801, 21.001}, {105.800, 21.001}, {105.800, 21.000}},
              "Đồi chè"),
      // only the first of two polygons, without its hole
      feature("Hai lô", GeomKind::Polygon, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}),
      // point, polygon, line whatever the file order; an open ring of three is closed; a point takes
      // its first coordinate; CDATA reads as its text
      feature("Ba loại", GeomKind::Point, {{10.5, 10.5}}, "<b>mô tả</b> & chú thích"),
      feature("Ba loại", GeomKind::Polygon, {{10, 10}, {11, 10}, {11, 11}, {10, 10}}, "<b>mô tả</b> & chú thích"),
      feature("Ba loại", GeomKind::LineString, {{10, 10}, {11, 11}, {12, 10}}, "<b>mô tả</b> & chú thích"),
      // no name element: "Layer"; first and last differ only in altitude: already closed
      feature("Layer", GeomKind::Polygon, {{20, 20}, {21, 20}, {21, 21}, {20, 20}}),
      // an internal entity reads as its text; bad tokens are skipped, a trailing comma reads
      feature("Trang trại & ruộng", GeomKind::LineString, {{40, 40}, {41, 41}, {42, 42}}),
  };
  EXPECT_EQ(r.features, expected);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Đã tải thành công 8 đối tượng từ KML."});
}

// The mended fault: "105.8, 21.0" splits into "105.8," and "21.0"; the
// single-number token must not end the read and lose the later features.
TEST(KmlReader, CoordinatesWithABlankAfterTheCommaAreSkippedNotFatal) {
  LogRecorder log;
  const auto r = load_kml_features(u8(data_path("input/blank_after_comma.kml")), log.sink());
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.features.size(), 2u);
  EXPECT_EQ(r.features[0].name, "Sau 1");
  EXPECT_EQ(r.features[0].geometry.kind, GeomKind::Point);
  EXPECT_EQ(r.features[1].name, "Sau 2");
  EXPECT_EQ(r.features[1].geometry.kind, GeomKind::Polygon);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Đã tải thành công 2 đối tượng từ KML."});
}

TEST(KmlReader, CoordinateTokens) {
  struct Case {
    const char* token;
    std::optional<XY> expected;
  };
  const Case cases[] = {
      {"105.8,21.0", XY{105.8, 21.0}},     {"105.8,21.0,0", XY{105.8, 21.0}},
      {"105.8,21.0,", XY{105.8, 21.0}},    {"-1e-5,+2.5E1,7,8", XY{-1e-5, 25.0}},
      {"105.8,", std::nullopt},            {"21.0", std::nullopt},
      {",21.0", std::nullopt},             {"abc,21.0", std::nullopt},
      {"105.8,xyz", std::nullopt},         {"105,8", XY{105, 8}},
      {"0x10,1", std::nullopt},            {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input::parse_kml_coordinate(c.token), c.expected) << c.token;
  }
}

// Files that give no feature or fail, and what the window gets back.
TEST(KmlReader, NamespacesEmptyFilesAndBrokenFiles) {
  struct Case {
    const char* what;
    std::string content;  // empty: the file does not exist
    size_t features;
    bool error;
  };
  const std::string ok_body = "<Placemark><name>P</name><Point><coordinates>1,2</coordinates></Point></Placemark>";
  const Case cases[] = {
      {"prefixed KML 2.2", "<k:kml xmlns:k=\"http://www.opengis.net/kml/2.2\"><k:Placemark><k:name>P</k:name>"
                           "<k:Point><k:coordinates>1,2</k:coordinates></k:Point></k:Placemark></k:kml>",
       1, false},
      {"older namespace", "<kml xmlns=\"http://earth.google.com/kml/2.1\">" + ok_body + "</kml>", 0, false},
      {"no namespace", "<kml>" + ok_body + "</kml>", 0, false},
      {"no Placemark", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document/></kml>", 0, false},
      {"not XML", "105.8\t21.0\t12\n", 0, true},
      {"truncated", "<kml xmlns=\"http://www.opengis.net/kml/2.2\">" + ok_body, 0, true},
      {"mismatched tags", "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark></kml>", 0, true},
      {"missing file", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto path = dir / "map.kml";
    if (!c.content.empty()) write_text(path, c.content);
    LogRecorder log;
    const auto r = load_kml_features(u8(path), log.sink());
    EXPECT_EQ(r.features.size(), c.features);
    ASSERT_EQ(log.lines.size(), 1u);
    if (c.error) {
      ASSERT_TRUE(r.error);
      EXPECT_FALSE(r.error->empty());
      EXPECT_EQ(log.lines[0], "LỖI đọc file KML: " + *r.error);
      const auto box = r.alert();
      ASSERT_TRUE(box);
      EXPECT_EQ(box->kind, input::Alert::Kind::Error);
      EXPECT_EQ(box->title, "Lỗi");
      EXPECT_EQ(box->text, "Không đọc được KML: " + *r.error);
    } else {
      EXPECT_FALSE(r.error);
      EXPECT_EQ(log.lines[0], "Đã tải thành công " + std::to_string(c.features) + " đối tượng từ KML.");
    }
  }
}

TEST(KmlReader, TextsAreTakenAsTheParserDeliversThem) {
  ScratchDir dir;
  write_text(dir / "t.kml",
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
             "<Placemark><name>  Lô B  </name><description></description>"
             "<ExtendedData><name>không phải tên</name></ExtendedData>"
             "<Point><coordinates>\n\t1,2\n</coordinates></Point></Placemark>"
             "<Placemark><name/><Point><coordinates>3,4</coordinates></Point></Placemark>"
             "<Placemark><name>1 &lt; 2 &#x1EA1;</name><Point><coordinates>5,6</coordinates></Point></Placemark>"
             "</kml>");
  LogRecorder log;
  const auto r = load_kml_features(u8(dir / "t.kml"), log.sink());
  ASSERT_EQ(r.features.size(), 3u);
  EXPECT_EQ(r.features[0].name, "  Lô B  ");  // not trimmed; the first name element wins
  EXPECT_EQ(r.features[0].description, "");
  EXPECT_EQ(r.features[1].name, "");  // present but empty: not "Layer"
  EXPECT_EQ(r.features[2].name, "1 < 2 ạ");
}

// External entities and DTDs are never loaded: the content of a local file
// named in the KML does not appear, and the read does not fail over it.
TEST(KmlReader, ExternalEntitiesAndDtdsAreNotLoaded) {
  ScratchDir dir;
  write_text(dir / "secret.txt", "BÍ-MẬT");
  write_text(dir / "evil.dtd", "<!ENTITY fromdtd \"TỪ-DTD\">");
  const std::string secret_url = "file://" + u8(dir / "secret.txt");
  const std::string dtd_url = "file://" + u8(dir / "evil.dtd");
  write_text(dir / "x.kml", "<?xml version=\"1.0\"?>\n<!DOCTYPE kml SYSTEM \"" + dtd_url +
                                "\" [\n<!ENTITY ext SYSTEM \"" + secret_url +
                                "\">\n<!ENTITY inner \"bên trong\">\n]>\n"
                                "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark>"
                                "<name>A&ext;B &inner;</name><description>&fromdtd;</description>"
                                "<Point><coordinates>1,2</coordinates></Point></Placemark></kml>");
  LogRecorder log;
  const auto r = load_kml_features(u8(dir / "x.kml"), log.sink());
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.features.size(), 1u);
  EXPECT_EQ(r.features[0].name, "AB bên trong");
  EXPECT_EQ(r.features[0].description, "");
  for (const auto& l : log.lines) EXPECT_EQ(l.find("BÍ-MẬT"), std::string::npos);
}

// Nested internal entities that would expand to gigabytes are refused by the
// parser instead of exhausting the memory when the name is read.
TEST(KmlReader, EntityExpansionBombIsAnError) {
  std::string dtd = "<!ENTITY l0 \"lollollollollollollollollollol\">\n";
  for (int i = 1; i < 10; ++i) {
    std::string body;
    for (int k = 0; k < 10; ++k) body += "&l" + std::to_string(i - 1) + ";";
    dtd += "<!ENTITY l" + std::to_string(i) + " \"" + body + "\">\n";
  }
  ScratchDir dir;
  write_text(dir / "bomb.kml", "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n" + dtd +
                                   "]>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><name>&l9;</name>"
                                   "<Point><coordinates>1,2</coordinates></Point></Placemark></kml>");
  LogRecorder log;
  const auto r = load_kml_features(u8(dir / "bomb.kml"), log.sink());
  EXPECT_TRUE(r.error);
  EXPECT_TRUE(r.features.empty());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("LỖI đọc file KML: ", 0), 0u);
}

TEST(KmlReader, ManyPlacemarksKeepFileOrder) {
  std::string body;
  for (int i = 0; i < 300; ++i) {
    body += "<Placemark><name>P" + std::to_string(i) + "</name><Point><coordinates>" + std::to_string(i) +
            ",1</coordinates></Point></Placemark>";
  }
  const auto features = input::parse_kml("<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder>" + body +
                                         "</Folder></Document></kml>");
  ASSERT_EQ(features.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(features[static_cast<size_t>(i)].name, "P" + std::to_string(i));
    EXPECT_EQ(features[static_cast<size_t>(i)].geometry.coords[0].x, i);
  }
}

}  // namespace
}  // namespace rc::test
