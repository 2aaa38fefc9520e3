// The build's check of its height samples for spikes and pits: samples that
// stand far above or below all of their near neighbours (the rule and why it
// spares real relief: numeric/far_off_samples.h). Made once per build, on
// the samples that can shape the heights of the selected features; every
// mode that uses heights then tells the user, once per feature, of those in
// or near it. The build goes on with the heights as they are, but the
// adaptive terraces, whose work such a sample would blow up, leave the
// feature out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "geo/geos.h"
#include "numeric/far_off_samples.h"
#include "pipeline/build_context.h"

namespace rc::pipeline {

// Samples are judged within this distance of the boxes of the selected
// features and the current one, metres.
inline constexpr double kFarOffJudgedReach = 100.0;
// Their neighbours are sought among the samples up to this much further
// out: more than the 16 nearest of a sample and of its neighbours span in
// any sampling dense enough to build on (a 50 m lattice: 2 x 112 m).
inline constexpr double kFarOffNeighbourReach = 250.0;
// The worst samples a warning names.
inline constexpr std::size_t kFarOffNamed = 3;

// The far-off samples of the build (worst first), found on the first call
// and kept in ctx.far_off. Samples are those of ctx.p_xy_local with their
// heights in ctx.p.alts. `all`, when given, is a lookup the build made over
// all those samples in that order, which the search then shares; else the
// search makes its own over the samples around the features.
const std::vector<numeric::FarOffSample>& far_off_samples(BuildContext& ctx,
                                                           const numeric::NearestLookup* all = nullptr);

// Those in or near feature (in the local frame): no further from it than
// the sample's reach, and at least BuildContext::kHeightsReach.
std::vector<numeric::FarOffSample> far_off_samples_near(BuildContext& ctx, const geo::Geom& feature,
                                                        const numeric::NearestLookup* all = nullptr);

// One "Cảnh báo:" log item for the current feature (ctx.name_b) when
// samples in or near it are far off: how many, and for the worst
// kFarOffNamed where each lies, its height and how far it stands from its
// neighbours. Nothing otherwise. Failures of the check are left to the
// steps that use the heights, which report their own.
void warn_of_far_off_samples(BuildContext& ctx, const geo::Geom& feature,
                             const numeric::NearestLookup* all = nullptr);

// The same for the modes that take their heights from
// BuildContext::sample_heights(), sharing its nearest-sample lookup.
void warn_of_far_off_samples_on_build_heights(BuildContext& ctx, const geo::Geom& feature);

// Where a sample lies, for a message: latitude and longitude when the
// build has them, else its position on the drawing.
std::string sample_place(const BuildContext& ctx, std::size_t sample);
// "cao Z m, cao hơn các điểm lân cận D m" (or "thấp hơn").
std::string far_off_height(const numeric::FarOffSample& s);

}  // namespace rc::pipeline
