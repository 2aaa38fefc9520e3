// make-hill-site: writes a generated hilly site as a user would bring it, a
// KML with one parcel and the elevation service's answer for it, to try whole
// builds through ridgecraft-cli launch.
//
//   make-hill-site FOLDER --ha 100 [--seed 1] [--spacing 5] [--outlier DZ]
//                  [--outlier-height Z] [--name TEXT] [--site-ha N [--cut]]
//                  [--step1 grid|straight|bent] [--shape octagon|strip|concave]
//                  [--hill-scale K]
// writes FOLDER/site.kml and FOLDER/heights.txt. --site-ha samples a square
// site of N ha around the parcel; --cut keeps only its samples around the
// parcel (the same parcel and heights as the whole site). --step1 samples at
// --spacing as step 1 does: the parcel's lattice and corners (grid), or a
// line across the parcel (straight, or bent once), which the KML then holds.
// --shape gives a 44 m wide strip or an L in place of the octagon, and
// --hill-scale multiplies the hills' heights.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "base/numtext.h"
#include "site/hill_site.h"
#include "site/step1_site.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make-hill-site FOLDER --ha N [--seed N] [--spacing M] [--outlier DZ] "
                 "[--outlier-height Z] [--name TEXT] [--site-ha N [--cut]] [--step1 grid|straight|bent] [--shape octagon|strip|concave] [--hill-scale K]\n";
    return 2;
  }
  rc::site::HillSiteSpec spec;
  std::optional<rc::site::Step1Shape> step1;
  const std::filesystem::path folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string key = argv[i];
    if (key == "--cut") {
      spec.cut_to_parcel = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "missing value after " << key << "\n";
      return 2;
    }
    const std::string value = argv[++i];
    const auto number = [&] {
      const auto v = rc::base::parse_real(value);
      if (!v) {
        std::cerr << "not a number: " << value << "\n";
        std::exit(2);
      }
      return *v;
    };
    if (key == "--ha") spec.hectares = number();
    else if (key == "--seed") spec.seed = static_cast<std::uint32_t>(number());
    else if (key == "--spacing") spec.spacing = number();
    else if (key == "--outlier") spec.outlier = number();
    else if (key == "--outlier-height") spec.outlier = number(), spec.outlier_is_height = true;
    else if (key == "--name") spec.name = value;
    else if (key == "--shape") spec.shape = value;
    else if (key == "--hill-scale") spec.hill_scale = number();
    else if (key == "--site-ha") spec.site_hectares = number();
    else if (key == "--step1" && value == "grid") step1 = rc::site::Step1Shape::Grid;
    else if (key == "--step1" && value == "straight") step1 = rc::site::Step1Shape::StraightLine;
    else if (key == "--step1" && value == "bent") step1 = rc::site::Step1Shape::BentLine;
    else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  try {
    std::filesystem::create_directories(folder);
    rc::site::HillSite site = rc::site::make_hill_site(spec);
    if (step1) rc::site::sample_as_step1(site, *step1, spec.spacing);
    rc::site::write_kml(site, (folder / "site.kml").string());
    rc::site::write_heights(site, (folder / "heights.txt").string());
    std::cout << site.samples.size() << " samples\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
