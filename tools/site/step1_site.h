// A generated site sampled as step 1 samples it, to try builds on the heights
// users actually get: the elevation service answers exactly the points step 1
// writes (for the parcel, the lattice strictly inside it and then its
// corners; for a line, a point every so many metres along it), each from the
// site's ground.
#pragma once

#include "site/hill_site.h"

namespace rc::site {

enum class Step1Shape {
  Grid,          // the parcel, its step 1 lattice
  StraightLine,  // a line from the parcel's westmost corner to its eastmost
  BentLine,      // the same through a point off the parcel's centre
};

// Replaces the site's samples by step 1's points at spacing metres, with the
// heights of its ground; for a line shape, the feature becomes that line.
void sample_as_step1(HillSite& site, Step1Shape shape, double spacing);

}  // namespace rc::site
