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
      // an internal entity reads as its text; bad tuples are skipped (and counted), a trailing comma reads
      feature("Trang trại & ruộng", GeomKind::LineString, {{40, 40}, {41, 41}, {42, 42}}),
  };
  EXPECT_EQ(r.features, expected);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Cảnh báo: bỏ qua 2 tọa độ không hợp lệ trong Trang trại & ruộng.",
                                                 "Đã tải thành công 8 đối tượng từ KML."}));
}

// Coordinates written with blanks around the commas ("105.8, 21.0", as some
// tools and hand edits write them) read as the tuples they are: the parcel
// keeps all its corners instead of losing them or vanishing.
TEST(KmlReader, CoordinatesWithBlanksAroundTheCommasReadAsTuples) {
  LogRecorder log;
  const auto r = load_kml_features(u8(data_path("input/blank_after_comma.kml")), log.sink());
  ASSERT_FALSE(r.error) << *r.error;
  const std::vector<KmlFeature> expected = {
      feature("Trước", GeomKind::Point, {{105.8, 21.0}}),
      feature("Trước", GeomKind::Polygon, {{105.8, 21.0}, {105.9, 21.0}, {105.9, 21.1}, {105.8, 21.0}}),
      feature("Sau 1", GeomKind::Point, {{105.85, 21.05}}),
      feature("Sau 2", GeomKind::Polygon, {{105.8, 21.0}, {105.9, 21.0}, {105.9, 21.1}, {105.8, 21.0}}),
  };
  EXPECT_EQ(r.features, expected);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Đã tải thành công 4 đối tượng từ KML."});
}

// How a coordinates text splits into tuples, read through a line string.
TEST(KmlReader, CoordinateTuplesWithBlanksAroundCommas) {
  struct Case {
    const char* text;
    std::vector<XY> expected;
    size_t skipped;
  };
  const Case cases[] = {
      {"1,2 3,4", {{1, 2}, {3, 4}}, 0},
      {"1, 2 3, 4", {{1, 2}, {3, 4}}, 0},                      // blank after the comma
      {"1 ,2 3 , 4", {{1, 2}, {3, 4}}, 0},                     // blank before it, and both
      {"1 , 2 , 9 3,\t4,\n9", {{1, 2}, {3, 4}}, 0},            // with altitudes, any white space
      {"1,2,9, 3,4,9", {{1, 2}, {3, 4}}, 0},                   // a trailing comma after the altitude
      {"1,2, 3,4", {{1, 2}, {3, 4}}, 0},                       // after the latitude, then a whole tuple
      {"1,2,\n3,4,0", {{1, 2}, {3, 4}}, 0},
      {"1, 2, 3 4, 5, 6", {{1, 2}, {4, 5}}, 0},                 // spaced tuples with altitudes
      {"1,2 abc,3 4,xyz 5,6", {{1, 2}, {5, 6}}, 2},            // tuples that do not read are counted
      {"1,2 7 3,4", {{1, 2}, {3, 4}}, 1},                      // a lone number
      {"1,2 3,4 ,", {{1, 2}, {3, 4}}, 0},                      // a stray comma joins as a trailing one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = input::read_kml_bytes(std::string("<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark>"
                                                     "<name>T</name><LineString><coordinates>") +
                                         c.text + "</coordinates></LineString></Placemark></kml>");
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.features.size(), 1u);
    EXPECT_EQ(r.features[0].geometry.coords, c.expected);
    if (c.skipped == 0) {
      EXPECT_TRUE(r.warnings.empty());
    } else {
      EXPECT_EQ(r.warnings,
                std::vector<std::string>{"Cảnh báo: bỏ qua " + std::to_string(c.skipped) + " tọa độ không hợp lệ trong T."});
    }
  }
}

// A tuple that still does not read is never dropped silently: one line per
// feature counts them, also when the feature vanishes for want of
// coordinates, and the lines come before the reader's closing line.
TEST(KmlReader, UnreadableTuplesAreCountedOncePerFeature) {
  ScratchDir dir;
  write_text(dir / "m.kml",
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
             "<Placemark><name>Lô 1</name><Point><coordinates>x,1</coordinates></Point>"
             "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 1,0 a,b 1,1 c,d 0,0</coordinates>"
             "</LinearRing></outerBoundaryIs></Polygon></Placemark>"
             "<Placemark><name>Lô 2</name><LineString><coordinates>1,1 2,2</coordinates></LineString></Placemark>"
             "</kml>");
  LogRecorder log;
  const auto r = load_kml_features(u8(dir / "m.kml"), log.sink());
  ASSERT_FALSE(r.error);
  ASSERT_EQ(r.features.size(), 2u);
  EXPECT_EQ(r.features[0].geometry.kind, GeomKind::Polygon);
  EXPECT_EQ(r.features[0].geometry.coords.size(), 4u);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Cảnh báo: bỏ qua 1 tọa độ không hợp lệ trong Lô 1.",
                                                 "Cảnh báo: bỏ qua 2 tọa độ không hợp lệ trong Lô 1.",
                                                 "Đã tải thành công 2 đối tượng từ KML."}));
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

// Entities below the parser's own guard: a 30 KB entity used 270 times would
// make an 8 MB name from a 31 KB file (and a slightly larger file gigabytes).
// The expansion is counted before it is made, and a file whose entities give
// more than ten times its size in text (at least 1 MB) is refused at once,
// through the reader's error path; the features read before it stay.
TEST(KmlReader, EntityBlowUpBelowTheParsersGuardIsRefusedAtOnce) {
  const auto kml = [](int uses_in_second, int uses_in_first) {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n<!ENTITY e0 \"" + std::string(30000, 'x') +
                      "\">\n<!ENTITY e1 \"&e0;&e0;&e0;&e0;&e0;&e0;&e0;&e0;&e0;&e0;\">\n]>\n"
                      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">";
    for (int p = 0; p < 2; ++p) {
      doc += "<Placemark><name>";
      for (int i = 0; i < (p == 0 ? uses_in_first : uses_in_second); ++i) doc += "&e1;";
      doc += "</name><Point><coordinates>1,2</coordinates></Point></Placemark>";
    }
    return doc + "</kml>";
  };
  struct Case {
    const char* what;
    int first, second;  // uses of the 300 KB entity in each name
    size_t features;
    bool error;
  };
  // The file is about 31 KB: 1 MB of entity text (the floor) is allowed in all.
  const Case cases[] = {{"three uses: 900 KB", 2, 1, 2, false},
                        {"four uses: 1.2 MB, over in the second name", 2, 2, 1, true},
                        {"270 uses in the first name", 270, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_text(dir / "bom.kml", kml(c.second, c.first));
    LogRecorder log;
    const auto r = load_kml_features(u8(dir / "bom.kml"), log.sink());
    EXPECT_EQ(r.features.size(), c.features);
    EXPECT_EQ(r.error.has_value(), c.error);
    ASSERT_EQ(log.lines.size(), 1u);
    if (c.error) {
      EXPECT_EQ(log.lines[0].rfind("LỖI đọc file KML: các thực thể XML mở rộng quá mức", 0), 0u) << log.lines[0];
      EXPECT_TRUE(r.alert());
    }
    for (const auto& f : r.features) EXPECT_EQ(f.name.size() % 300000, 0u);
  }
}

// A small file may use its entities freely up to 1 MB of text; beyond the
// floor the limit is ten times the file's size.
TEST(KmlReader, EntityTextAllowedGrowsWithTheFile) {
  const auto kml = [](size_t padding, int uses) {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n<!ENTITY w \"" + std::string(10000, 'w') +
                      "\">\n]>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><!--" + std::string(padding, ' ') +
                      "--><Placemark><name>";
    for (int i = 0; i < uses; ++i) doc += "&w;";
    return doc + "</name><Point><coordinates>1,2</coordinates></Point></Placemark></kml>";
  };
  EXPECT_FALSE(input::read_kml_bytes(kml(0, 104)).error);  // 1,040,000 bytes: within the floor
  EXPECT_TRUE(input::read_kml_bytes(kml(0, 105)).error);   // 1,050,000: over it
  // A file of about 200 KB may expand to about 2 MB.
  EXPECT_FALSE(input::read_kml_bytes(kml(200000, 200)).error);
  EXPECT_TRUE(input::read_kml_bytes(kml(200000, 220)).error);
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
    ASSERT_FALSE(features[static_cast<size_t>(i)].geometry.coords.empty()) << i;
    EXPECT_EQ(features[static_cast<size_t>(i)].geometry.coords[0].x, i);
  }
}

}  // namespace
}  // namespace rc::test
