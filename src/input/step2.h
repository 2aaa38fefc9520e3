// Step 2 up to the start of a build: the feature and mode selection, the
// project folder, the BuildParams record and the worker launch.
//
// The window (step 2's selection window, the open-file dialogs, the busy
// cursor) lives in the application and calls these functions in this order:
//   step2_time_stamp        when the step 2 button is pressed
//   step2_open_kml          with the KML the user picked
//   step2_confirm_selection when "XÁC NHẬN DỰNG 3D" is pressed
//   mode_needs_elevation    then, when true, the elevation dialog and
//   load_elevation_data     (elevation.h) with the file the user picked
//   launch_build            which makes the folder and starts the worker
// Each of them logs through the sink what the window would log.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geo/feature.h"
#include "input/elevation.h"
#include "input/kml_reader.h"
#include "input/messages.h"
#include "pipeline/build_params.h"
#include "pipeline/build_ui.h"

namespace rc::input {

// The build modes in the order of their radio buttons: value and label.
struct BuildMode {
  std::string_view value;
  std::string_view label;
};
inline constexpr BuildMode kBuildModes[] = {
    {"contour", "3D - Dựng Bề mặt (Mesh + Đồng mức + Cắt băng)"},
    {"line", "3D - Trắc dọc Tuyến "},
    {"3dRoad", "3D - Dựng Bảng Vẽ 3D Đường Đi (Mặt & Vách)"},
    {"auto_route", "3D - Phóng tuyến đường tự động (Đang thử nghiệm)"},
    {"generate_straight_rows", "2D - Phân luống vào lô trồng (giữ Ctr để chọn nhiều lô )"},
};
inline constexpr std::string_view kDefaultBuildMode = "contour";
inline constexpr std::string_view kStep2OpenTitle = "1. Chọn sơ đồ KML";

bool is_build_mode(std::string_view mode);
// The four terrain modes read heights; the planting mode does not.
bool mode_needs_elevation(std::string_view mode);

// The start time of step 2, local time as "%Y-%m-%d-%H%M%S".
std::string step2_time_stamp();

// Logs "Đã chọn Sơ đồ: " + the file's name, then reads the KML.
KmlReadResult step2_open_kml(const std::string& kml_path, const LogSink& log);

// What the selection window hands on when it is confirmed.
struct Step2Selection {
  int idx = 0;                              // the first selected feature
  std::vector<int> selected_indices;        // all of them, in table order
  std::string selected_name;                // name of feature idx
  std::vector<std::string> list_names;      // names of the selected features
  std::string full_batch_name;              // list_names joined with "-"
  std::string mode;
};

// The selection at "XÁC NHẬN DỰNG 3D": nothing selected logs
// "Vui lòng chọn 1 ranh giới tuyến gốc" and gives nothing (the window stays
// open); otherwise logs "Đã chọn : ..." and gives the selection (the window
// then closes). rows are positions in features, in any order of clicking.
std::optional<Step2Selection> step2_confirm_selection(const std::vector<geo::KmlFeature>& features,
                                                      const std::vector<int>& rows, const std::string& mode,
                                                      const LogSink& log);

// The project folder's name: the KML's file name without ".kml", "_", the
// selection (the single name; the joined names; or the first name and
// "_and_<n>_others" when the joined names pass 50 characters), with the
// thirteen characters < > / \ " : ; ? * | = , and blank and every control
// character replaced by "_", cut on a character boundary so that the whole
// name, with "_" + timemask after it (and "_" + number for a number above
// 1), holds at most 255 bytes.
std::string project_folder_name(const std::string& kml_path, const Step2Selection& sel, const std::string& timemask,
                                int number = 1);

// Everything the launch needs beyond the window.
struct LaunchRequest {
  std::string kml_path;
  std::vector<geo::KmlFeature> features;
  Step2Selection selection;
  std::string timemask;
  ElevationData elevation;  // empty for the planting mode
};

// Makes a new project folder and fills the record with its name (namemask)
// and path (output_folder), then logs "Tạo thư mục dự án: " + name. The
// folder is made exclusively: when its name is taken (a build of the same
// KML and selection started in the same second made it, or a file stands
// there), the build takes the first free name of name_2, name_3, ...; the
// first build keeps the plain name. Throws on failure, naming the folder and
// the cause in Vietnamese.
pipeline::BuildParams prepare_build(LaunchRequest req, const LogSink& log);

// Runs worker_build_3d(params, *ui) on a new detached thread; ui stays alive
// until the worker returns. on_finished, if given, runs on that thread after
// the worker has returned. An exception that escapes the worker is reported
// as an "error" item, so the window's cursor always comes back.
void start_build_worker(pipeline::BuildParams params, std::shared_ptr<pipeline::BuildUi> ui,
                        std::function<void()> on_finished = {});

struct LaunchResult {
  bool started = false;
  std::optional<Alert> alert;  // the error box when the launch failed
};

// The launch: prepare_build, then set_busy(true) (the window shows the busy
// cursor), then start_build_worker. An error on the way logs "LỖI khởi động
// dựng 3D: " + its text, calls set_busy(false) if the cursor was set, and
// returns the error box "Lỗi". The project folder it made is removed again
// when it is still empty: after an error on the way, and when the build
// ends without having written a file (just before on_finished). inspect, if given, sees the record just before
// the worker starts (the headless driver prints it).
LaunchResult launch_build(LaunchRequest req, const LogSink& log, std::shared_ptr<pipeline::BuildUi> ui,
                          const std::function<void(bool busy)>& set_busy,
                          const std::function<void(const pipeline::BuildParams&)>& inspect = {},
                          std::function<void()> on_finished = {});

// The project folders of the builds still running in this process, those of
// them that are empty removed: for a process that ends while builds run (its
// window closed). Safe in a signal handler.
void remove_running_empty_folders() noexcept;
// Makes SIGINT, SIGTERM and SIGHUP remove them before the signal ends the
// process as it would have.
void remove_running_empty_folders_on_signals();

}  // namespace rc::input
