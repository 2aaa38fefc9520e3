#include "pipeline/adaptive_terraces.h"

namespace rc::pipeline {

namespace {

const char* const kQuestionTitle = "Tùy chọn";
const char* const kQuestion = "Bạn có chọn cắt băng thích ứng theo độ dốc không (Tạo taluy-băng trồng cây)?";
const char* const kStarting = "--- Đang khởi tạo hệ thống giật băng trồng cây thích ứng theo độ dốc ---";
const char* const kCancelled = "Hủy bỏ lệnh cắt băng tầng theo thích ứng.";

}  // namespace

std::optional<design::TerraceParams> ask_adaptive_terraces(BuildContext& ctx) {
  if (!ctx.ui.ask_yes_no(kQuestionTitle, kQuestion)) return std::nullopt;
  ctx.log(kStarting);
  std::optional<design::TerraceParams> params = ctx.ui.ask_terrace_params();
  if (!params) ctx.post("done", kCancelled);
  return params;
}

void run_adaptive_terraces(BuildContext&, const SurfaceFeature&, const design::TerraceParams&) {
  // The bench search is not built yet: the feature keeps its surface only.
}

}  // namespace rc::pipeline
