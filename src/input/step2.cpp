#include "input/step2.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "base/files.h"
#include "base/strings.h"
#include "base/timefmt.h"
#include "base/unicode.h"
#include "input/step1.h"
#include "pipeline/worker.h"

namespace rc::input {

namespace fs = std::filesystem;

namespace {

constexpr size_t kJoinedNamesLimit = 50;  // code points
constexpr std::string_view kFolderUnsafe = "<>/\\\":;?*|=, ";
constexpr int kMaxFolderNumber = 10'000;  // the most "_{n}" names tried for one project folder

std::string file_name_of(const std::string& path) { return base::path_to_utf8(base::path_from_utf8(path).filename()); }

}  // namespace

bool is_build_mode(std::string_view mode) {
  for (const BuildMode& m : kBuildModes) {
    if (m.value == mode) return true;
  }
  return false;
}

bool mode_needs_elevation(std::string_view mode) {
  return mode == "contour" || mode == "line" || mode == "3dRoad" || mode == "auto_route";
}

std::string step2_time_stamp() { return base::local_time_text("%Y-%m-%d-%H%M%S"); }

KmlReadResult step2_open_kml(const std::string& kml_path, const LogSink& log) {
  log("Đã chọn Sơ đồ: " + file_name_of(kml_path));
  return load_kml_features(kml_path, log);
}

std::optional<Step2Selection> step2_confirm_selection(const std::vector<geo::KmlFeature>& features,
                                                      const std::vector<int>& rows, const std::string& mode,
                                                      const LogSink& log) {
  const std::vector<int> ordered = rows_in_table_order(rows);
  if (ordered.empty()) {
    log("Vui lòng chọn 1 ranh giới tuyến gốc");
    return std::nullopt;
  }
  Step2Selection s;
  s.selected_indices = ordered;
  s.idx = ordered.front();
  s.selected_name = features.at(static_cast<size_t>(s.idx)).name;
  s.mode = mode;
  for (const int i : ordered) s.list_names.push_back(features.at(static_cast<size_t>(i)).name);
  s.full_batch_name = base::join(s.list_names, "-");
  log("Đã chọn : CHỌN RANH GIỚI / TUYẾN GỐC : " + s.full_batch_name + " , KIỂU DỰNG 3D :" + mode + " ");
  return s;
}

std::string project_folder_name(const std::string& kml_path, const Step2Selection& sel, const std::string& timemask,
                                int number) {
  const std::string kml_filename = base::replace_all(file_name_of(kml_path), ".kml", "");
  const size_t n = sel.selected_indices.size();
  std::string raw;
  if (n > 1) {
    if (base::code_point_count(sel.full_batch_name) > kJoinedNamesLimit) {
      raw = kml_filename + "_" + sel.list_names.front() + "_and_" + std::to_string(n - 1) + "_others";
    } else {
      raw = kml_filename + "_" + sel.full_batch_name;
    }
  } else {
    raw = kml_filename + "_" + sel.selected_name;
  }
  // All thirteen characters are ASCII, so replacing bytes never touches a
  // multi-byte character. Control characters (a tab or a line break in a
  // name) cannot stand in a folder name either.
  raw = base::replace_controls(raw);
  for (char& c : raw) {
    if (kFolderUnsafe.find(c) != std::string_view::npos) c = '_';
  }
  // A long selection is cut, never the time stamp and number that tell
  // builds apart.
  const std::string suffix = "_" + timemask + (number > 1 ? "_" + std::to_string(number) : "");
  const size_t room = base::kMaxFileNameBytes > suffix.size() ? base::kMaxFileNameBytes - suffix.size() : 0;
  return std::string(base::cut_utf8(raw, room)) + suffix;
}

namespace {

// Removes the folder when nothing is in it. rmdir refuses a folder with
// anything inside, so whatever the build or the user put there stays, even
// when it appears at the last moment.
void remove_if_empty(const fs::path& folder) noexcept { ::rmdir(folder.c_str()); }

// The project folders of the running builds, in fixed slots that a signal
// handler may read: a slot's path is complete whenever its state says so,
// and reading it calls nothing but rmdir.
constexpr std::size_t kFolderSlots = 64;
constexpr std::size_t kFolderPathBytes = 4096;
struct FolderSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 holds a running build's folder
  char path[kFolderPathBytes] = {};
};
FolderSlot g_running_folders[kFolderSlots];

// The slot that now holds folder, or -1 when the path is too long or every
// slot is taken (the folder is then only removed when its build ends).
int hold_running_folder(const fs::path& folder) noexcept {
  const std::string& path = folder.native();
  if (path.size() + 1 > kFolderPathBytes) return -1;
  for (std::size_t i = 0; i < kFolderSlots; ++i) {
    int free = 0;
    if (!g_running_folders[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(g_running_folders[i].path, path.c_str(), path.size() + 1);
    g_running_folders[i].state.store(2);
    return static_cast<int>(i);
  }
  return -1;
}

void release_running_folder(int slot) noexcept {
  if (slot < 0) return;
  g_running_folders[slot].state.store(1);
  g_running_folders[slot].path[0] = '\0';
  g_running_folders[slot].state.store(0);
}

void remove_running_folders_and_reraise(int sig) {
  remove_running_empty_folders();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void remove_running_empty_folders() noexcept {
  for (FolderSlot& slot : g_running_folders) {
    if (slot.state.load() == 2) ::rmdir(slot.path);
  }
}

void remove_running_empty_folders_on_signals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = remove_running_folders_and_reraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
}

pipeline::BuildParams prepare_build(LaunchRequest req, const LogSink& log) {
  // The folder is made exclusively: a build that finds its name taken (by a
  // build of the same selection started in the same second, or by anything
  // else) takes the next free name, so no two builds ever share a folder.
  const fs::path parent = base::path_from_utf8(req.kml_path).parent_path();
  std::string namemask;
  fs::path folder;
  for (int number = 1;; ++number) {
    if (number > kMaxFolderNumber) {
      throw std::runtime_error("Không tạo được thư mục dự án mới trong '" + base::path_to_utf8(parent) + "': đã có " +
                               std::to_string(kMaxFolderNumber) + " thư mục cùng tên");
    }
    namemask = project_folder_name(req.kml_path, req.selection, req.timemask, number);
    folder = parent / base::path_from_utf8(namemask);
    if (base::create_new_folder(folder)) break;
  }
  log("Tạo thư mục dự án: " + namemask);
  const std::string output_folder = base::path_to_utf8(folder);

  pipeline::BuildParams p;
  p.idx = req.selection.idx;
  p.mode = req.selection.mode;
  p.kml_path = req.kml_path;
  p.output_folder = output_folder;
  p.lons = std::move(req.elevation.samples.lons);
  p.lats = std::move(req.elevation.samples.lats);
  p.alts = std::move(req.elevation.samples.alts);
  p.features = std::move(req.features);
  p.namemask = namemask;
  p.timemask = req.timemask;
  p.selected_name = req.selection.selected_name;
  p.elevation_type = req.elevation.elevation_type;
  p.selected_indices = req.selection.selected_indices;
  return p;
}

void start_build_worker(pipeline::BuildParams params, std::shared_ptr<pipeline::BuildUi> ui,
                        std::function<void()> on_finished) {
  if (!ui) throw std::invalid_argument("start_build_worker: no BuildUi");
  std::thread([p = std::move(params), ui = std::move(ui), fin = std::move(on_finished)]() mutable {
    // The worker reports its own failures; this guard only keeps an escaped
    // exception from ending the whole program, and still ends the build with
    // the error item that restores the window's cursor.
    try {
      pipeline::worker_build_3d(std::move(p), *ui);
    } catch (const std::exception& e) {
      try {
        ui->post("error", std::string("Lỗi luồng phụ: ") + e.what());
      } catch (...) {
      }
    } catch (...) {
      try {
        ui->post("error", "Lỗi luồng phụ: lỗi không xác định");
      } catch (...) {
      }
    }
    if (fin) fin();
  }).detach();
}

LaunchResult launch_build(LaunchRequest req, const LogSink& log, std::shared_ptr<pipeline::BuildUi> ui,
                          const std::function<void(bool busy)>& set_busy,
                          const std::function<void(const pipeline::BuildParams&)>& inspect,
                          std::function<void()> on_finished) {
  bool busy = false;
  fs::path folder;
  try {
    pipeline::BuildParams p = prepare_build(std::move(req), log);
    folder = base::path_from_utf8(p.output_folder);
    if (inspect) inspect(p);
    if (set_busy) set_busy(true);
    busy = true;
    // A build that wrote no file (cancelled, or stopped before its first
    // output) takes its empty project folder with it, before on_finished.
    const int slot = hold_running_folder(folder);
    try {
      start_build_worker(std::move(p), std::move(ui), [folder, slot, fin = std::move(on_finished)] {
        remove_if_empty(folder);
        release_running_folder(slot);
        if (fin) fin();
      });
    } catch (...) {
      release_running_folder(slot);
      throw;
    }
    return {true, std::nullopt};
  } catch (const std::exception& e) {
    if (!folder.empty()) remove_if_empty(folder);
    log(std::string("LỖI khởi động dựng 3D: ") + e.what());
    if (busy && set_busy) set_busy(false);
    return {false, error_alert("Lỗi", std::string("Không khởi động được dựng 3D: ") + e.what())};
  }
}

}  // namespace rc::input
