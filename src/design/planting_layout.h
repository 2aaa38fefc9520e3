// Planting beds and rows laid out inside one parcel: straight, parallel rows
// at the chosen angle, grouped in beds or spread evenly, clipped to the
// parcel's set-back area. Pure geometry in the build's local metric frame
// (x east, y north); drawing and reporting belong to the build's planting
// mode.
//
// The sweep: the parcel and its set-back area are turned by -angle about the
// parcel's centroid, so rows run along x. Sweep positions start
// offset_border + first_row_dist above the turned parcel's lowest point and
// follow every step (the bed centre distance, or the row spacing without
// beds); each position holds one row per offset of its bed. Each row is the
// horizontal line across the parcel (10 beyond its bounds) clipped to the
// set-back area; its pieces are turned back by +angle.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "design/planting_params.h"
#include "geo/feature.h"
#include "geo/geos.h"

namespace rc::design {

// A parcel whose sweep would pass more sweep lines than this is not laid out
// (see SweepTooLarge): a step of a millimetre over a large parcel would
// otherwise take hours and gigabytes.
inline constexpr double kMaxSweepLines = 1'000'000;

// The most work one parcel's layout may take, counted in row pieces with each
// position label weighing kLabelWork pieces (see LayoutEstimate). A whole
// planting build spends about 55 us of processor time and 3 KB on a row
// piece (its clip, polyline, report and CSV lines, KML placemarks) and some
// 150 to 250 us and 17 KB more on a label (its stroke-font block). At the cap
// a 100 ha parcel took 5.7 s and 0.35 GB with 96,000 rows in beds, and 3.5 s
// and 0.37 GB with 17,900 labelled rows without beds: room for a slower or
// busier machine within about 10 s and 1 GB. Past the cap the sweep is far
// finer than anyone plants (rows 1 mm apart, beds 0.2 mm apart).
inline constexpr double kMaxParcelWork = 100'000;
inline constexpr double kLabelWork = 4.5;

// Pieces shorter than this are not rows.
inline constexpr double kMinRowLength = 0.2;

// What is identical for every parcel of a run.
struct SweepLayout {
  bool beds = false;
  double step = 0;               // distance between sweep positions
  double rows_per_bed = 1;       // how many offsets a position holds
  std::vector<double> offsets;   // signed offsets of a position's rows, increasing;
                                 // left empty when rows_per_bed exceeds kMaxSweepLines
};

// Without beds: one row (offset 0) every row spacing. With beds: usable width
// u = bed width - 2 x edge margin; u <= 0 gives one row on the bed's centre
// line, else n = floor(u / row spacing) + 1 rows centred on it, row spacing
// apart (the quotient in double precision: 2.0 / 1.0 gives 3 rows, 0.3 / 0.1
// gives 3 too, since it lies just below 3). Expects parameters that
// apply_row_planting_form accepted.
SweepLayout sweep_layout(const RowPlantingParams& p);

// The height of a position's label: the smaller of 2.0 and half the row
// spacing, or 1.0 when the row spacing is not above 0.
double bed_label_height(double row_spacing);

// One drawn row piece.
struct PlantingRow {
  std::vector<geo::XY> coords;  // vertices in order, local metres
  std::string label;            // "L{n}-H{r}" with beds, "H{n}" without
};

// The sum of the straight distances between successive vertices.
double row_length(const PlantingRow& row);

// A sweep position that gave at least one piece: its number n (from 1, the
// bed number with beds) and the first of its pieces, which carries the
// position's label ("L{n}" or "H{n}").
struct NumberedPosition {
  int number = 0;
  size_t first_row = 0;  // index into ParcelLayout::rows
  std::string label;
};

struct ParcelLayout {
  double area_total = 0;   // m2 of the parcel polygon
  double area_usable = 0;  // m2 of the set-back area
  geo::XY centroid;        // of the parcel polygon, local metres
  std::vector<PlantingRow> rows;            // in drawing order
  std::vector<NumberedPosition> positions;  // in drawing order
  double total_len = 0;                     // sum of the rows' lengths
  int bed_count() const { return static_cast<int>(positions.size()); }
};

// What one parcel's layout would hold, counted from the parcel's extent in
// the sweep frame and the spacings before any row is laid.
struct LayoutEstimate {
  double positions = 0;  // sweep positions
  double lines = 0;      // positions x rows per position
  double rows = 0;       // sweep lines that reach the set-back area's extent
  double labels = 0;     // positions with a line that reaches it (each gets a label)
  double pieces = 0;     // rows x the mean pieces of sample lines spread over the area
  double work() const { return pieces + kLabelWork * labels; }
};

// Whether a layout of this size is made at all: at most kMaxSweepLines sweep
// lines and at most max_work of work.
bool fits_one_parcel(const LayoutEstimate& e, double max_work = kMaxParcelWork);

// The parcel's layout would be too large for its spacings (fits_one_parcel
// refuses its estimate, or the sweep passes the most work while it runs:
// estimate then holds at least the pieces and labels laid so far).
class SweepTooLarge : public std::runtime_error {
 public:
  explicit SweepTooLarge(const LayoutEstimate& e);
  LayoutEstimate estimate;
};

// The parcel polygon in local metres, from a feature's vertices: a polygon
// through them (closed when its last vertex differs from its first); of a
// ring that crosses itself, the polygons it encloses, every lobe of a bow
// tie (geo::Geom::enclosed_area), as the plan measures it. A point, a line of two
// vertices, or vertices that enclose no area (all on one line or one spot)
// make no polygon: geo::GeosError.
geo::Geom parcel_polygon(const geo::Geos& geos, const std::vector<geo::XY>& vertices);

// The size of the parcel's layout, from the parcel's extent in the sweep
// frame, the set-back area's extent and the spacings: the sweep positions and
// lines, the lines and positions within the set-back area's extent, and the
// pieces, from the mean number of pieces of up to 32 sample lines spread
// evenly across that extent (a concave parcel gives several per line).
LayoutEstimate estimate_parcel_layout(const geo::Geos& geos, const geo::Geom& parcel, const RowPlantingParams& p,
                                      const SweepLayout& sweep);

// Lays out the rows of one parcel. Throws SweepTooLarge before any row is laid
// when its estimate does not fit one parcel, or as soon as the pieces and
// labels laid pass max_work; GEOS failures as geo::GeosError.
ParcelLayout layout_parcel_rows(const geo::Geos& geos, const geo::Geom& parcel, const RowPlantingParams& p,
                                const SweepLayout& sweep, double max_work = kMaxParcelWork);

}  // namespace rc::design
