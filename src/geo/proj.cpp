/*
 * Turns coordinates from one reference system into another, singly, in blocks, or in blocks shared
 * among threads. A context keeps the last error PROJ logged, and the constructors use that text
 * when they throw. Each transformation points at its context, which must outlive it and stay at
 * one address. PROJ marks failed points as infinite, so the block methods scan the results
 * afterwards: one throws at the first bad point, the other writes NaN and counts.
 */
#include "geo/proj.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/work_pool.h"

namespace rc::geo {

struct ProjContext::Impl {
  PJ_CONTEXT* ctx = nullptr;
  std::string last_message;
};

namespace {

// Points from which a transformation is shared out over the cores, and the
// points of one part.
constexpr size_t kSpreadFrom = size_t{1} << 16;
constexpr size_t kSpreadPart = size_t{1} << 14;

void capture_log(void* app_data, int level, const char* msg) {
  if (level <= PJ_LOG_ERROR && msg) static_cast<ProjContext::Impl*>(app_data)->last_message = msg;
}

// Picks the text in order: the message PROJ logged, the text of the context's error number, then
// the fallback. The logged message is cleared so that a later failure can't show it.
std::string error_text(ProjContext::Impl* impl, std::string_view fallback) {
  const int err = proj_context_errno(impl->ctx);
  std::string msg;
  if (!impl->last_message.empty()) {
    msg = impl->last_message;
  } else if (err != 0) {
    const char* s = proj_context_errno_string(impl->ctx, err);
    msg = s ? s : "";
  }
  if (msg.empty()) msg = std::string(fallback);
  impl->last_message.clear();
  proj_context_errno(impl->ctx);
  return msg;
}

}  // namespace

ProjContext::ProjContext() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = proj_context_create();
  if (!impl_->ctx) throw ProjError("PROJ: cannot create a context");
  // PROJ stores this raw pointer and passes it to capture_log; the Impl sits on the heap, so its
  // address holds for the context's life.
  proj_log_func(impl_->ctx, impl_.get(), capture_log);
}

ProjContext::~ProjContext() { proj_context_destroy(impl_->ctx); }

bool crs_known(const ProjContext& ctx, std::string_view name) {
  auto* impl = ctx.impl();
  PJ* crs = proj_create(impl->ctx, std::string(name).c_str());
  // A failed lookup leaves its message and error number behind: the next
  // failure must not report this one.
  impl->last_message.clear();
  proj_context_errno(impl->ctx);
  if (!crs) return false;
  proj_destroy(crs);
  return true;
}

bool Projection::target_is_geographic() const {
  PJ_CONTEXT* c = ctx_->impl()->ctx;
  PJ* target = proj_get_target_crs(c, static_cast<PJ*>(pj_));
  if (!target) return false;
  // A bound or compound system wraps the one whose axes count.
  PJ* base = proj_get_type(target) == PJ_TYPE_BOUND_CRS ? proj_get_source_crs(c, target) : nullptr;
  const PJ_TYPE type = proj_get_type(base ? base : target);
  // The target and the source taken from it are new objects owned here, so both are destroyed,
  // after the type has been read.
  if (base) proj_destroy(base);
  proj_destroy(target);
  return type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS;
}

Projection::Projection(const ProjContext& ctx, std::string_view from, std::string_view to)
    : ctx_(&ctx), pj_(nullptr) {
  auto* impl = ctx.impl();
  impl->last_message.clear();
  PJ* raw = proj_create_crs_to_crs(impl->ctx, std::string(from).c_str(), std::string(to).c_str(), nullptr);
  if (!raw) {
    throw ProjError(error_text(impl, "cannot create a transformation from " + std::string(from) + " to " +
                                         std::string(to)));
  }
  PJ* norm = proj_normalize_for_visualization(impl->ctx, raw);
  // norm is an object of its own, so raw is freed here, before the check that may throw.
  proj_destroy(raw);
  if (!norm) throw ProjError(error_text(impl, "cannot normalise the axis order"));
  pj_ = norm;
}

Projection::~Projection() {
  if (pj_) proj_destroy(static_cast<PJ*>(pj_));
}

// The source is left with a null pj_, which its destructor skips; it must not transform any more.
Projection::Projection(Projection&& o) noexcept : ctx_(o.ctx_), pj_(std::exchange(o.pj_, nullptr)) {}

Projection::Projection(const ProjContext& ctx, const Projection& of) : ctx_(&ctx), pj_(nullptr) {
  auto* impl = ctx.impl();
  pj_ = proj_clone(impl->ctx, static_cast<PJ*>(of.pj_));
  if (!pj_) throw ProjError(error_text(impl, "cannot copy a transformation"));
}

XY Projection::operator()(double x, double y) const {
  auto* impl = ctx_->impl();
  // PROJ's error number stays set until reset, and without this an earlier failure would be taken
  // for this point's.
  proj_errno_reset(static_cast<PJ*>(pj_));
  PJ_COORD in = proj_coord(x, y, 0, 0);
  PJ_COORD out = proj_trans(static_cast<PJ*>(pj_), PJ_FWD, in);
  const int err = proj_errno(static_cast<PJ*>(pj_));
  if (err != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || out.xy.x == HUGE_VAL) {
    std::string msg = err ? proj_context_errno_string(impl->ctx, err) : "";
    if (msg.empty()) msg = "point outside the projection's domain";
    throw ProjError("PROJ: cannot transform (" + std::to_string(x) + ", " + std::to_string(y) + "): " + msg);
  }
  return {out.xy.x, out.xy.y};
}

void Projection::transform(double* x, double* y, size_t n) const {
  if (n == 0) return;
  auto* impl = ctx_->impl();
  proj_errno_reset(static_cast<PJ*>(pj_));
  proj_trans_generic(static_cast<PJ*>(pj_), PJ_FWD, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0,
                     nullptr, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    // By now the whole block has been overwritten, so a throw leaves x and y transformed, failed
    // points included. The number in the message counts from 1.
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      const int err = proj_errno(static_cast<PJ*>(pj_));
      std::string msg = err ? proj_context_errno_string(impl->ctx, err) : "";
      if (msg.empty()) msg = "point outside the projection's domain";
      throw ProjError("PROJ: cannot transform point " + std::to_string(i + 1) + ": " + msg);
    }
  }
}

size_t Projection::transform_or_nan(double* x, double* y, size_t n) const {
  base::WorkPool& pool = base::WorkPool::shared();
  if (n < kSpreadFrom || pool.lanes() < 2) return transform_or_nan_here(x, y, n);
  // Rounds up: 70000 points make 5 parts, four of 16384 and a last one of 4464.
  const size_t parts = (n + kSpreadPart - 1) / kSpreadPart;
  // A PROJ context and its transformations belong to one thread: the caller
  // uses this one, every other thread a copy in a context of its own, made
  // here before any thread starts (copying reads this one).
  struct Copy {
    // ctx comes before proj: it is built first and destroyed last, as proj lives in it.
    ProjContext ctx;
    Projection proj;
    explicit Copy(const Projection& of) : proj(ctx, of) {}
  };
  std::vector<std::unique_ptr<Copy>> copies(pool.lanes());
  for (size_t lane = 1; lane < copies.size(); ++lane) copies[lane] = std::make_unique<Copy>(*this);
  std::vector<size_t> failed(parts, 0);
  pool.run(parts, [&](size_t part, size_t lane) {
    const size_t first = part * kSpreadPart, count = std::min(kSpreadPart, n - first);
    const Projection& p = lane == 0 ? *this : copies[lane]->proj;
    // Each part writes its own slot, so the counts need no lock and are summed after the run.
    failed[part] = p.transform_or_nan_here(x + first, y + first, count);
  });
  size_t total = 0;
  for (size_t f : failed) total += f;
  return total;
}

size_t Projection::transform_or_nan_here(double* x, double* y, size_t n) const {
  if (n == 0) return 0;
  proj_errno_reset(static_cast<PJ*>(pj_));
  proj_trans_generic(static_cast<PJ*>(pj_), PJ_FWD, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0,
                     nullptr, 0, 0);
  proj_errno_reset(static_cast<PJ*>(pj_));
  size_t failed = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
      // One bad axis spoils both, so a caller can test either one for NaN.
      x[i] = y[i] = std::numeric_limits<double>::quiet_NaN();
      ++failed;
    }
  }
  return failed;
}

}  // namespace rc::geo
