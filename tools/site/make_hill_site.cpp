// make-hill-site: writes a generated hilly site as a user would bring it, a
// KML with one parcel and the elevation service's answer for it, to try whole
// builds through ridgecraft-cli launch.
//
//   make-hill-site FOLDER --ha 100 [--seed 1] [--spacing 5] [--outlier DZ]
//                  [--outlier-height Z] [--name TEXT] [--site-ha N [--cut]]
//                  [--step1 grid|straight|bent] [--shape octagon|strip|concave]
//                  [--hill-scale K] [--ha-per-hill N]
// writes FOLDER/site.kml and FOLDER/heights.txt. --site-ha samples a square
// site of N ha around the parcel; --cut keeps only its samples around the
// parcel (the same parcel and heights as the whole site). --step1 samples at
// --spacing as step 1 does: the parcel's lattice and corners (grid), or a
// line across the parcel (straight, or bent once), which the KML then holds.
// --shape gives a 44 m wide strip or an L in place of the octagon, and
// --hill-scale multiplies the hills' heights. --ha-per-hill sets how many
// hectares of ground each hill stands for (2 unless given).
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "base/numtext.h"
#include "site/hill_site.h"
#include "site/step1_site.h"

namespace {

const char* const kUsage =
    "usage: make-hill-site FOLDER --ha N [--seed N] [--spacing M] [--outlier DZ]\n"
    "                      [--outlier-height Z] [--name TEXT] [--site-ha N [--cut]]\n"
    "                      [--step1 grid|straight|bent] [--shape octagon|strip|concave]\n"
    "                      [--hill-scale K] [--ha-per-hill N]\n"
    "       make-hill-site --help\n"
    "Writes FOLDER/site.kml (one parcel of N ha) and FOLDER/heights.txt (the\n"
    "elevation service's answer for it, a sample every M metres, 5 by default).\n"
    "  --seed N            the seed every random choice follows from (1)\n"
    "  --outlier DZ        one sample near the parcel's centre moved by DZ metres\n"
    "  --outlier-height Z  that sample set to the height Z instead\n"
    "  --name TEXT         the parcel's name (\"Lô đồi\")\n"
    "  --site-ha N         sample a square site of N ha around the parcel\n"
    "  --cut               with --site-ha: keep only the samples around the parcel\n"
    "  --step1 WHAT        sample as step 1 does, at the spacing: the parcel's lattice\n"
    "                      and corners (grid), or a line across it (straight, bent)\n"
    "  --shape WHAT        octagon (the default), strip (44 m wide) or concave (an L)\n"
    "  --hill-scale K      the hills' heights times K (1)\n"
    "  --ha-per-hill N     hectares of ground for each hill (2)\n"
    "Exit status: 0 when written, 1 when the files could not be written, 2 for\n"
    "bad arguments.\n";

// Bad arguments: what was wrong, then the usage, on standard error.
int usage_error(const std::string& what) {
  std::cerr << "make-hill-site: " << what << "\n\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is made before every argument has been read: --help and bad
  // arguments leave no folder behind.
  rc::site::HillSiteSpec spec;
  std::optional<std::filesystem::path> folder;
  std::optional<rc::site::Step1Shape> step1;
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--help" || key == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (key.rfind("-", 0) != 0) {
      if (folder) return usage_error("one folder only: " + key);
      folder = std::filesystem::path(key);
      continue;
    }
    if (key == "--cut") {
      spec.cut_to_parcel = true;
      continue;
    }
    const bool valued = key == "--ha" || key == "--seed" || key == "--spacing" || key == "--outlier" ||
                        key == "--outlier-height" || key == "--name" || key == "--site-ha" || key == "--step1" ||
                        key == "--shape" || key == "--hill-scale" || key == "--ha-per-hill";
    if (!valued) return usage_error("unknown option " + key);
    if (i + 1 >= argc) return usage_error("missing value after " + key);
    const std::string value = argv[++i];
    std::optional<double> number;
    if (key != "--name" && key != "--step1" && key != "--shape") {
      number = rc::base::parse_real(value);
      if (!number) return usage_error("not a number after " + key + ": " + value);
    }
    if (key == "--ha") spec.hectares = *number;
    else if (key == "--seed") spec.seed = static_cast<std::uint32_t>(*number);
    else if (key == "--spacing") spec.spacing = *number;
    else if (key == "--outlier") spec.outlier = *number;
    else if (key == "--outlier-height") spec.outlier = *number, spec.outlier_is_height = true;
    else if (key == "--name") spec.name = value;
    else if (key == "--site-ha") spec.site_hectares = *number;
    else if (key == "--shape") spec.shape = value;
    else if (key == "--hill-scale") spec.hill_scale = *number;
    else if (key == "--ha-per-hill") {
      if (!(*number > 0)) return usage_error("--ha-per-hill must be above 0: " + value);
      spec.hectares_per_hill = *number;
    }
    else if (key == "--step1") {
      if (value == "grid") step1 = rc::site::Step1Shape::Grid;
      else if (value == "straight") step1 = rc::site::Step1Shape::StraightLine;
      else if (value == "bent") step1 = rc::site::Step1Shape::BentLine;
      else return usage_error("--step1 takes grid, straight or bent: " + value);
    }
  }
  if (!folder) return usage_error("no folder given");
  try {
    std::filesystem::create_directories(*folder);
    rc::site::HillSite site = rc::site::make_hill_site(spec);
    if (step1) rc::site::sample_as_step1(site, *step1, spec.spacing);
    rc::site::write_kml(site, (*folder / "site.kml").string());
    rc::site::write_heights(site, (*folder / "heights.txt").string());
    std::cout << site.samples.size() << " samples\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
