/*
 * Builds a synthetic survey site in local metres and writes it as a KML and a tab-separated height
 * table. make_hill_site makes a parcel ring around (0, 0), scatters hills over the ground, then
 * reads Terrain::at at lattice points. One random generator runs through all of it, so the order
 * of the draws is part of the result for a seed. Degrees come in only through to_lonlat, as points
 * are stored, and the two writers read just the finished HillSite.
 */
#include "site/hill_site.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

#include "base/numtext.h"

namespace rc::site {

namespace {

constexpr double kLon0 = 105.80;
constexpr double kLat0 = 21.00;
constexpr double kMetresPerDegLat = 110'700.0;
// The cosine is taken once, at the latitude of kLat0, so the mapping is linear and from_lonlat
// undoes to_lonlat up to rounding. Moving kLat0 means changing the 21.0 here too.
const double kMetresPerDegLon = 111'320.0 * std::cos(21.0 * std::numbers::pi / 180);

// An octagon of the given area around (0, 0): corners at even angles with
// their distances jittered by up to a fifth, scaled to the area exactly.
std::vector<geo::XY> octagon(double area, std::mt19937& rng) {
  std::uniform_real_distribution<double> jitter(0.8, 1.2);
  std::vector<geo::XY> ring;
  for (int k = 0; k < 8; ++k) {
    const double a = k * std::numbers::pi / 4 + std::numbers::pi / 8;
    const double r = jitter(rng);
    ring.push_back({r * std::cos(a), r * std::sin(a)});
  }
  double twice = 0;
  for (int k = 0; k < 8; ++k) twice += ring[k].x * ring[(k + 1) % 8].y - ring[(k + 1) % 8].x * ring[k].y;
  // Area grows with the square of the scale, hence the root. Without jitter the unit octagon holds
  // about 2.83, so 1,000,000 m² gives a scale near 595.
  const double scale = std::sqrt(area / (twice / 2));
  for (geo::XY& p : ring) p = {p.x * scale, p.y * scale};
  ring.push_back(ring.front());
  return ring;
}

// A strip 44 m wide of the given area, running east at a slight angle, and
// an L: a square without its north-east quarter, both around (0, 0).
std::vector<geo::XY> strip(double area) {
  // The tilt shifts the ends up or down and keeps the vertical width at 44, so the area stays l *
  // w. For 100 ha, l is about 22,727 m and each end shifts by about 341 m.
  const double w = 44, l = area / w, tilt = 0.03;
  return {{-l / 2, -w / 2 - tilt * l / 2}, {l / 2, -w / 2 + tilt * l / 2}, {l / 2, w / 2 + tilt * l / 2},
          {-l / 2, w / 2 - tilt * l / 2}, {-l / 2, -w / 2 - tilt * l / 2}};
}

std::vector<geo::XY> ell(double area) {
  // Half the side of the full square: the L covers three squares of side a. For 30,000 m² a is
  // 100. The origin is the L's inner corner, so it lies on the boundary.
  const double a = std::sqrt(area / 0.75) / 2;
  return {{-a, -a}, {a, -a}, {a, 0}, {0, 0}, {0, a}, {-a, a}, {-a, -a}};
}

std::string xml_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

geo::XY to_lonlat(double x, double y) { return {kLon0 + x / kMetresPerDegLon, kLat0 + y / kMetresPerDegLat}; }
geo::XY from_lonlat(double lon, double lat) { return {(lon - kLon0) * kMetresPerDegLon, (lat - kLat0) * kMetresPerDegLat}; }

double Terrain::at(double x, double y) const {
  double z = 200 + gx * x + gy * y;
  for (const Hill& h : hills) {
    const double d2 = (x - h.x) * (x - h.x) + (y - h.y) * (y - h.y);
    // Beyond four radii a hill adds less than exp(-16) of its height, about 4 micrometres for 35
    // m, so it is skipped.
    if (d2 < 16 * h.radius * h.radius) z += h.height * std::exp(-d2 / (h.radius * h.radius));
  }
  return z;
}

HillSite make_hill_site(const HillSiteSpec& spec) {
  // Written as negations so that NaN is refused as well.
  if (!(spec.hectares > 0) || !(spec.spacing > 0)) throw std::invalid_argument("hill site: area and spacing > 0");
  std::mt19937 rng(spec.seed);
  const double area = spec.hectares * 10'000;
  if (spec.shape != "octagon" && spec.shape != "strip" && spec.shape != "concave") {
    throw std::invalid_argument("hill site: shape is octagon, strip or concave");
  }
  const std::vector<geo::XY> ring =
      spec.shape == "strip" ? strip(area) : spec.shape == "concave" ? ell(area) : octagon(area, rng);
  // The parcel's box grown by the margin: what its own samples cover.
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (const geo::XY& p : ring) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  minx -= spec.margin, miny -= spec.margin, maxx += spec.margin, maxy += spec.margin;

  // The ground: that box, or the bigger site's square around it.
  double gminx = minx, gminy = miny, gmaxx = maxx, gmaxy = maxy;
  double ground_hectares = spec.hectares;
  if (spec.site_hectares > 0) {
    const double half = std::sqrt(spec.site_hectares * 10'000) / 2;
    // A long strip needs a very large site: 100 ha with a 30 m margin reaches 11,394 m each way,
    // so about 52,000 ha.
    if (!(-half <= minx && maxx <= half && -half <= miny && maxy <= half)) {
      throw std::invalid_argument("hill site: the site must hold the parcel with its margin");
    }
    gminx = gminy = -half;
    gmaxx = gmaxy = half;
    ground_hectares = spec.site_hectares;
  }

  // Hills spread over the ground, a few tens of metres high, their widths of
  // the order of the space each one has.
  HillSite site;
  const int hill_count = std::max(1, static_cast<int>(std::lround(ground_hectares / spec.hectares_per_hill)));
  const double room = std::sqrt(spec.hectares_per_hill * 10'000);
  std::uniform_real_distribution<double> ux(gminx, gmaxx), uy(gminy, gmaxy), uh(8, 35), ur(0.35 * room, 0.8 * room);
  for (int k = 0; k < hill_count; ++k) {
    // Separate declarators fix the draw order x, y, height, radius. hill_scale multiplies after
    // the draw, so changing it leaves positions, radii and tilt as they were.
    const double x = ux(rng), y = uy(rng), h = uh(rng) * spec.hill_scale, r = ur(rng);
    site.terrain.hills.push_back({x, y, h, r});
  }
  std::uniform_real_distribution<double> tilt(-0.04, 0.04);
  site.terrain.gx = tilt(rng);
  site.terrain.gy = tilt(rng);

  site.parcel_ring = ring;
  site.parcel.name = spec.name;
  site.parcel.geometry.kind = geo::GeomKind::Polygon;
  for (const geo::XY& p : ring) site.parcel.geometry.coords.push_back(to_lonlat(p.x, p.y));

  // The lattice over the ground, and the part of it that is sampled.
  const int nx = static_cast<int>(std::ceil((gmaxx - gminx) / spec.spacing)) + 1;
  // Rounding up and adding one puts the last row on or past the far edge: 1,003 m at spacing 5
  // gives 202 rows, the last at 1,005 m.
  const int ny = static_cast<int>(std::ceil((gmaxy - gminy) / spec.spacing)) + 1;
  int i0 = 0, i1 = nx - 1, j0 = 0, j1 = ny - 1;
  // Indices still count from the ground's corner, so a cut site keeps the whole site's points.
  // Rounding goes outward to cover the box: with gminx -1000, minx -630 and spacing 7, i0 is 52,
  // at -636 m.
  if (spec.site_hectares > 0 && spec.cut_to_parcel) {
    i0 = std::max(0, static_cast<int>(std::floor((minx - gminx) / spec.spacing)));
    i1 = std::min(nx - 1, static_cast<int>(std::ceil((maxx - gminx) / spec.spacing)));
    j0 = std::max(0, static_cast<int>(std::floor((miny - gminy) / spec.spacing)));
    j1 = std::min(ny - 1, static_cast<int>(std::ceil((maxy - gminy) / spec.spacing)));
  }
  site.samples.reserve(static_cast<std::size_t>(i1 - i0 + 1) * static_cast<std::size_t>(j1 - j0 + 1));
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const double x = gminx + i * spec.spacing, y = gminy + j * spec.spacing;
      const geo::XY ll = to_lonlat(x, y);
      site.samples.push_back({ll.x, ll.y, site.terrain.at(x, y)});
    }
  }
  if (spec.outlier) {
    // The sample nearest the parcel's centre.
    const int i = static_cast<int>(std::lround(-gminx / spec.spacing));
    const int j = static_cast<int>(std::lround(-gminy / spec.spacing));
    // i and j count over the full lattice, so the cut's start comes off first. With i0 = j0 = 74,
    // i1 = 326 and i = j = 200, the index is 126 * 253 + 126 = 32,004.
    Sample& s = site.samples[static_cast<std::size_t>(j - j0) * static_cast<std::size_t>(i1 - i0 + 1) +
                             static_cast<std::size_t>(i - i0)];
    // Only the stored sample changes; terrain.at still gives the undisturbed ground there.
    s.z = spec.outlier_is_height ? *spec.outlier : s.z + *spec.outlier;
  }
  return site;
}

void write_kml(const HillSite& site, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  const bool line = site.parcel.geometry.kind == geo::GeomKind::LineString;
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
    << "<Placemark><name>" << xml_text(site.parcel.name) << "</name>\n"
    << (line ? "<LineString><coordinates>" : "<Polygon><outerBoundaryIs><LinearRing><coordinates>");
  for (const geo::XY& p : site.parcel.geometry.coords) {
    // KML wants longitude first. Nine decimals of a degree resolve about 0.1 mm.
    f << base::format_fixed(p.x, 9) << ',' << base::format_fixed(p.y, 9) << ",0 ";
  }
  f << (line ? "</coordinates></LineString>" : "</coordinates></LinearRing></outerBoundaryIs></Polygon>")
    << "</Placemark>\n</Document>\n</kml>\n";
  // Flushing first brings out errors still held back by buffering; a failed open also ends up
  // here.
  if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

void write_heights(const HillSite& site, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "id\tlatitude\tlongitude\televation\n";
  std::size_t id = 0;
  for (const Sample& s : site.samples) {
    // Latitude comes before longitude here, the reverse of the KML, and ids start at 1.
    f << ++id << '\t' << base::format_fixed(s.lat, 9) << '\t' << base::format_fixed(s.lon, 9) << '\t'
      << base::format_fixed(s.z, 2) << '\n';
  }
  if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace rc::site
