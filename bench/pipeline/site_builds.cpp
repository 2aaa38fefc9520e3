/*
 * Turns a generated hill site into build parameters, runs one build with scripted answers, and
 * works out the outcome from the items that build logged. Errors, levels and the proper ending are
 * thus read from log entries, not from a return value, and the output folder is gone by the time
 * the caller gets the outcome.
 */
#include "site_builds.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"

namespace rc::bench {

namespace {

namespace fs = std::filesystem;

pipeline::BuildParams build_params(const site::HillSite& site, const std::string& kml_path,
                                   const std::string& output_folder) {
  pipeline::BuildParams p;
  p.mode = "contour";
  p.kml_path = kml_path;
  p.output_folder = output_folder;
  p.features = {site.parcel};
  // An index into features, so it has to change together with that list.
  p.selected_indices = {0};
  p.selected_name = site.parcel.name;
  p.namemask = "site";
  p.timemask = "2026-01-01-080000";
  p.elevation_type = "txt";
  // The three arrays run in parallel: entry i of each belongs to sample i.
  for (const site::Sample& s : site.samples) {
    p.lons.push_back(s.lon);
    p.lats.push_back(s.lat);
    p.alts.push_back(s.z);
  }
  return p;
}

}  // namespace

BuildOutcome build_site(const site::HillSite& site, const std::vector<std::string>& answers) {
  const fs::path folder = fs::temp_directory_path() / ("ridgecraft-hill-bench-" + std::to_string(::getpid()));
  // The process id keeps parallel runs apart, but builds within one process share the name, so
  // leftovers are cleared first.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto params = build_params(site, (folder / "site.kml").string(), folder.string());
  pipeline::ScriptedBuildUi ui(answers);
  const auto start = std::chrono::steady_clock::now();
  pipeline::worker_build_3d(params, ui);
  BuildOutcome out;
  // The clock is read before the log is scanned, which keeps that work out of the figure.
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto items = ui.log_items();
  for (const auto& [kind, text] : items) {
    if (kind == "error") {
      ++out.errors;
      std::cerr << text << "\n";  // a benchmark that meets an error says which
    }
    // Levels are counted by this exact wording; if the build's message changes, the count silently
    // drops to 0.
    if (kind == "log" && (text.find("Đang vẽ tầng") != std::string::npos)) ++out.levels;
  }
  out.ended = !items.empty() && items.back().first == "done";
  fs::remove_all(folder);
  return out;
}

void check_ended(benchmark::State& state, const BuildOutcome& b) {
  if (!b.ended) state.SkipWithError("a build did not end with its final item");
}

void peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes, so 524288 becomes 512 MB.
  state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace rc::bench
