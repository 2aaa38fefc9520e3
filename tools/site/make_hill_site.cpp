// make-hill-site: writes a generated hilly site as a user would bring it, a
// KML with one parcel and the elevation service's answer for it, to try whole
// builds through ridgecraft-cli launch.
//
//   make-hill-site FOLDER --ha 100 [--seed 1] [--spacing 5] [--outlier DZ]
//                  [--outlier-height Z] [--name TEXT] [--site-ha N [--cut]]
//                  [--ha-per-hill N]
// writes FOLDER/site.kml and FOLDER/heights.txt. --site-ha samples a square
// site of N ha around the parcel; --cut keeps only its samples around the
// parcel (the same parcel and heights as the whole site). --ha-per-hill sets
// how many hectares of ground each hill stands for (2 unless given).
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "base/numtext.h"
#include "site/hill_site.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make-hill-site FOLDER --ha N [--seed N] [--spacing M] [--outlier DZ] "
                 "[--outlier-height Z] [--name TEXT] [--site-ha N [--cut]] [--ha-per-hill N]\n";
    return 2;
  }
  rc::site::HillSiteSpec spec;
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
    else if (key == "--site-ha") spec.site_hectares = number();
    else if (key == "--ha-per-hill") {
      spec.hectares_per_hill = number();
      if (!(spec.hectares_per_hill > 0)) {
        std::cerr << "--ha-per-hill must be above 0\n";
        return 2;
      }
    }
    else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  try {
    std::filesystem::create_directories(folder);
    const rc::site::HillSite site = rc::site::make_hill_site(spec);
    rc::site::write_kml(site, (folder / "site.kml").string());
    rc::site::write_heights(site, (folder / "heights.txt").string());
    std::cout << site.samples.size() << " samples\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
