// ridgecraft-cli: runs the program's own input steps without a window, for
// end-to-end tests, benchmarks and scripted use. It prints what the main
// window would show: log lines as the log view writes them ("> " + text) and
// message boxes as "[info] title: text", "[warning] ..." or "[error] ...".
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/numtext.h"
#include "base/strings.h"
#include "geo/feature.h"
#include "input/elevation.h"
#include "input/kml_reader.h"
#include "input/messages.h"
#include "input/step1.h"
#include "input/step2.h"
#include "pipeline/route_set.h"
#include "pipeline/scripted_ui.h"
#include "pipeline/worker.h"
#include "routing/route_picker.h"

namespace {

using rc::input::Alert;

// Goes to stdout when help is asked for and to stderr with bad arguments. The raw string has no
// delimiter of its own, so a closing parenthesis directly followed by a double quote inside the
// text would end it early.
const char* const kUsage = R"(ridgecraft-cli: runs Ridgecraft's input steps without a window.

Usage:
  ridgecraft-cli kml FILE.kml [--coords]
      Read a KML as both steps do and list its features, one per line:
      STT <TAB> name <TAB> kind <TAB> number of vertices. With --coords each
      feature is followed by its vertices, one "<TAB>lon,lat" line each.

  ridgecraft-cli step1 FILE.kml --rows LIST [--mode grid|line] --spacing TEXT
      Run step 1's batch: the rows LIST (table numbers from 1: "1,3", "2-4")
      are scattered in the mode (default grid) at the spacing TEXT, read as
      the spacing dialog reads it, and one sample-point KML per feature is
      written into the folder "Rải điểm" next to FILE.kml. Without --spacing
      the dialog counts as cancelled.

  ridgecraft-cli elevation FILE.kml ELEVATION_FILE [--dump]
      Load heights for the KML's features from the elevation service's .txt
      answer or a .tif model, as step 2 does; prints the log lines, then
      "samples: N" and "elevation_type: EXT". --dump adds every sample as
      lon <TAB> lat <TAB> height.

  ridgecraft-cli launch FILE.kml --rows LIST [--mode MODE] [--elevation FILE]
                 [--timemask STAMP] [--answer TEXT]... [--answers FILE]
      Run step 2 from the chosen KML to the started build: select the rows,
      load heights from --elevation for the modes contour, line, 3dRoad and
      auto_route (without it the elevation dialog counts as cancelled), make
      the project folder next to FILE.kml, print the BuildParams fields, then
      run the build worker and wait for it, printing each of its log items
      and requests as one JSON object per line ({"type": "log", "text": ...};
      requests carry their title, offered values and answer). MODE is one of contour (default), line, 3dRoad, auto_route,
      generate_straight_rows. --timemask replaces the clock's time stamp
      (%Y-%m-%d-%H%M%S). The worker's prompts take the answers in order
      (--answer, repeatable, or one per line of --answers FILE; "<cancel>"
      closes a prompt, "<default>" takes its first value); when they run out,
      a text prompt takes its first value and a yes/no question answers no.
      A parameter dialog takes its fields in row order, separated by commas
      ("2,0.7" for the fixed terraces' spacing and flat ratio, "3,3,60,3" for
      the adaptive terraces, "6,1.5,center,optimize" for the road: bed width,
      side-slope ratio, center|edge, optimize|follow); "<cancel>" closes it,
      "<default>" and answers that have run out confirm its presets; an entry
      the dialog refuses prints its warning box and the next answer is taken.
      The route point picker (mode auto_route) takes the clicks in the map's
      own coordinates, local metres, as "x1,y1;x2,y2;..."; "<cancel>", a
      blank answer or answers that have run out end it with no point. Its
      request prints the map's first view (left, right, bottom, top) as
      values.
      The planting dialog (mode generate_straight_rows) takes "key=value"
      pairs separated by ";" typed over its presets, then confirms: keys
      plant, angle, bed_width, center_dist, row_spacing, plant_spacing,
      edge_margin, offset_border, first_row_dist, kml_width and kml_color
      (the colour chooser's "#rrggbb"), e.g. "bed_width=0;row_spacing=2";
      "<default>" confirms the presets, "<cancel>" closes the dialog; entries
      it refuses show its warning and it takes the next answer.

  ridgecraft-cli routes FILE.kml --row N --elevation FILE --epsg CODE
                 --points "x1,y1;x2,y2;..." --out FILE.dxf
      Route the ten weight scenarios (from "Doc_Thap_1", gentlest grades, to
      "Duong_Thang_10", straightest) through the points, given in local
      metres of the frame a build makes with the coordinate system CODE, on
      the 2 m grid a surface build makes for the feature in row N (a table
      number from 1, as for launch) from the heights in FILE. Writes one
      drawing with one 3D polyline per route found on the layer
      "3D-ROAD-SCENARIO-" + the scenario's name, and prints every log line
      ("> " + text). Needs at least two points.

  ridgecraft-cli help

Exit status: 0 when the step ran to its end; 1 when the step stopped as the
window would (an error box, nothing selected, a refused spacing, a cancelled
dialog, a failed launch) or the route set failed (its error line says why);
2 for bad arguments. For launch, 0 only when the build saved its drawings
and its last item is not an "error" item: a build that ended in error, was
cancelled or saved no drawing gives 1.
)";

// Thrown by the argument helpers and the commands alike; main prints the text ahead of the usage
// and exits with 2.
struct UsageError {
  std::string text;
};

// --help or -h anywhere after the command: the usage, nothing else done.
struct HelpRequest {};

void print_log(const std::string& text) { std::cout << "> " << text << '\n'; }

void print_alert(const Alert& a) {
  // A kind that is neither Info nor Warning is printed as an error.
  const char* kind = a.kind == Alert::Kind::Info ? "info" : a.kind == Alert::Kind::Warning ? "warning" : "error";
  std::cout << '[' << kind << "] " << a.title << ": " << a.text << '\n';
}

// Arguments after the subcommand: positionals and --options.
struct Args {
  std::vector<std::string> positional;
  // Kept in command-line order with repeats, which get() and all() rely on.
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)

  // The last occurrence wins: "--mode grid --mode line" gives "line". A flag yields an empty
  // string, not nullopt, which is how has() can tell that it was given.
  std::optional<std::string> get(const std::string& name) const {
    std::optional<std::string> v;
    for (const auto& [n, val] : options) {
      if (n == name) v = val;
    }
    return v;
  }
  bool has(const std::string& name) const { return get(name).has_value(); }
  // Returns the values of a repeatable option in the order typed, so several "--answer" options
  // form a script.
  std::vector<std::string> all(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [n, val] : options) {
      if (n == name) out.push_back(val);
    }
    return out;
  }
};

// Reads the arguments from index first on, left to right, so the first help word or bad option met
// decides the outcome. An option must be listed in flags or valued; words without a leading "--"
// become positionals, and the commands check how many there are.
Args parse_args(int argc, char** argv, int first, const std::vector<std::string>& flags,
                const std::vector<std::string>& valued) {
  Args a;
  for (int i = first; i < argc; ++i) {
    const std::string s = argv[i];
    if (s == "--help" || s == "-h") throw HelpRequest{};
    if (s.rfind("--", 0) == 0) {
      if (std::find(flags.begin(), flags.end(), s) != flags.end()) {
        a.options.emplace_back(s, "");
      } else if (std::find(valued.begin(), valued.end(), s) != valued.end()) {
        if (i + 1 >= argc) throw UsageError{s + " needs a value"};
        // The next argument is consumed as it stands, even when it begins with "--" or is
        // "--help", so an answer text may look like an option.
        a.options.emplace_back(s, argv[++i]);
      } else {
        throw UsageError{"unknown option " + s};
      }
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

// "1,3,5-7" (table numbers from 1) as positions from 0.
std::vector<int> parse_rows(const std::string& text, size_t feature_count) {
  // Order and duplicates are kept as typed: "3,1,1" gives 2, 0, 0. An empty text gives an empty
  // list, which the callers must deal with.
  std::vector<int> rows;
  for (const std::string& part : rc::base::split(text, ",")) {
    const std::string_view p = rc::base::strip(part);
    if (p.empty()) continue;
    // The search starts at the second character so that a leading minus stays part of the number:
    // "-3" is read whole and then refused as less than 1, not taken as a range with an empty
    // start.
    const size_t dash = p.find('-', 1);
    const auto a = rc::base::parse_int(p.substr(0, dash));
    const auto b = dash == std::string_view::npos ? a : rc::base::parse_int(p.substr(dash + 1));
    // A single number has b equal to a, so one test covers both forms. A falling range such as
    // "5-3" is refused, not swapped.
    if (!a || !b || *a < 1 || *b < *a) throw UsageError{"bad row list '" + text + "'"};
    // Checking only the upper end is enough, because a is at least 1 and not above b by now.
    if (static_cast<size_t>(*b) > feature_count) {
      throw UsageError{"row " + std::to_string(*b) + " does not exist (the KML has " +
                       std::to_string(feature_count) + " features)"};
    }
    // Turns table numbers into positions: "1,3,5-7" gives 0, 2, 4, 5, 6.
    for (auto r = *a; r <= *b; ++r) rows.push_back(static_cast<int>(r - 1));
  }
  return rows;
}

// Reads the KML as a step window does; prints the error box when it failed.
std::vector<rc::geo::KmlFeature> read_kml(const rc::input::KmlReadResult& r) {
  // An alert does not hold back the features; the callers that cannot go on without any test the
  // returned list for emptiness.
  if (auto a = r.alert()) print_alert(*a);
  return r.features;
}

int cmd_kml(const Args& a) {
  if (a.positional.size() != 1) throw UsageError{"kml needs one KML file"};
  const auto r = rc::input::load_kml_features(a.positional[0], print_log);
  if (auto al = r.alert()) print_alert(*al);
  const bool coords = a.has("--coords");
  // Whatever features the result holds are listed even when it carries an error; the error only
  // changes the exit status. The printed number counts from 1, so it can be passed on as a row
  // number to the other commands.
  for (size_t i = 0; i < r.features.size(); ++i) {
    const auto& f = r.features[i];
    std::cout << (i + 1) << '\t' << f.name << '\t' << rc::geo::kind_name(f.geometry.kind) << '\t'
              << f.geometry.coords.size() << '\n';
    if (coords) {
      // x is the longitude and y the latitude, in the order the usage promises.
      for (const auto& p : f.geometry.coords) {
        std::cout << '\t' << rc::base::format_real(p.x) << ',' << rc::base::format_real(p.y) << '\n';
      }
    }
  }
  return r.error ? 1 : 0;
}

int cmd_step1(const Args& a) {
  if (a.positional.size() != 1) throw UsageError{"step1 needs one KML file"};
  const std::string mode = a.get("--mode").value_or("grid");
  // The mode is checked before the KML is read, so a wrong one ends with the usage and no log
  // lines.
  if (mode != "grid" && mode != "line") throw UsageError{"step1 --mode is grid or line"};
  const std::string kml = a.positional[0];
  const auto features = read_kml(rc::input::load_kml_features(kml, print_log));
  if (features.empty()) return 1;
  // Without --rows the list is empty and goes to the selection check below, as if nothing had been
  // picked in the window. The rows are put in table order here, whereas launch passes them on as
  // typed.
  const auto rows = rc::input::rows_in_table_order(parse_rows(a.get("--rows").value_or(""), features.size()));
  if (auto w = rc::input::step1_selection_alert(rows)) {
    print_alert(*w);
    return 1;
  }
  // A missing --spacing is passed on as nullopt, which keeps a cancelled dialog apart from an
  // empty text typed into it.
  const auto spacing = rc::input::read_step1_spacing(a.get("--spacing"));
  // The silent case ends with status 1 and no box, while a refused spacing carries an alert to
  // print.
  if (spacing.kind == rc::input::Step1Spacing::Kind::Silent) return 1;
  if (spacing.kind == rc::input::Step1Spacing::Kind::Refused) {
    print_alert(*spacing.alert);
    return 1;
  }
  const auto result = rc::input::run_step1_batch(kml, features, rows, mode, spacing.metres, print_log);
  print_alert(result.alert);
  return 0;
}

int cmd_elevation(const Args& a) {
  if (a.positional.size() != 2) throw UsageError{"elevation needs a KML file and an elevation file"};
  const auto features = read_kml(rc::input::load_kml_features(a.positional[0], print_log));
  const auto data = rc::input::load_elevation_data(a.positional[1], features, print_log);
  std::cout << "samples: " << data.samples.size() << '\n';
  std::cout << "elevation_type: " << data.elevation_type << '\n';
  if (a.has("--dump")) {
    // lons, lats and alts are parallel arrays: the same index in each belongs to one sample.
    for (size_t i = 0; i < data.samples.size(); ++i) {
      std::cout << rc::base::format_real(data.samples.lons[i]) << '\t' << rc::base::format_real(data.samples.lats[i])
                << '\t' << rc::base::format_real(data.samples.alts[i]) << '\n';
    }
  }
  return 0;
}

// Puts the separator before each number but the first, so {0, 2} gives "0, 2" and an empty list
// gives an empty string.
std::string join_ints(const std::vector<int>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s;
}

// Handed to launch_build as a callback. Coordinates and features are shown as counts only, to keep
// the block short; selected_indices are positions from 0, so "--rows 1,3" corresponds to "0, 2".
void print_params(const rc::pipeline::BuildParams& p) {
  std::cout << "BuildParams:\n"
            << "  idx: " << p.idx << '\n'
            << "  mode: " << p.mode << '\n'
            << "  kml_path: " << p.kml_path << '\n'
            << "  output_folder: " << p.output_folder << '\n'
            << "  lons: " << p.lons.size() << " values\n"
            << "  lats: " << p.lats.size() << " values\n"
            << "  alts: " << p.alts.size() << " values\n"
            << "  features: " << p.features.size() << '\n'
            << "  namemask: " << p.namemask << '\n'
            << "  timemask: " << p.timemask << '\n'
            << "  selected_name: " << p.selected_name << '\n'
            << "  elevation_type: " << p.elevation_type << '\n'
            << "  selected_indices: " << join_ints(p.selected_indices) << '\n';
  // Flushed so that a program reading the output through a pipe gets the fields without waiting
  // for later lines.
  std::cout.flush();
}

int cmd_launch(const Args& a) {
  if (a.positional.size() != 1) throw UsageError{"launch needs one KML file"};
  const std::string mode = a.get("--mode").value_or(std::string(rc::input::kDefaultBuildMode));
  // An unknown mode is refused before any file is opened.
  if (!rc::input::is_build_mode(mode)) throw UsageError{"unknown build mode '" + mode + "'"};
  // Answers given with --answer come first, then the lines of the --answers file, whatever their
  // order on the command line. Where --answers is repeated, only the last file is read.
  std::vector<std::string> answers = a.all("--answer");
  if (auto file = a.get("--answers")) {
    std::ifstream in(*file);
    if (!in) throw UsageError{"cannot read " + *file};
    for (std::string line; std::getline(in, line);) {
      // getline leaves the carriage return of a CRLF file on the line; it has to go, or "<cancel>"
      // would not match. Blank lines are kept as blank answers, so each line of the file uses up
      // one place in the script.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      answers.push_back(line);
    }
  }

  const std::string kml = a.positional[0];
  const std::string timemask = a.get("--timemask").value_or(rc::input::step2_time_stamp());
  const auto features = read_kml(rc::input::step2_open_kml(kml, print_log));
  if (features.empty()) return 1;
  const auto rows = parse_rows(a.get("--rows").value_or(""), features.size());
  // No selection means the launch stops here with status 1, before any elevation is loaded.
  auto sel = rc::input::step2_confirm_selection(features, rows, mode, print_log);
  if (!sel) return 1;

  rc::input::LaunchRequest req;
  // For the other modes --elevation is accepted but not read.
  if (rc::input::mode_needs_elevation(mode)) {
    const auto file = a.get("--elevation");
    if (!file) return 1;  // the elevation dialog cancelled: the launch stops silently
    req.elevation = rc::input::load_elevation_data(*file, features, print_log);
  }
  req.kml_path = kml;
  req.features = features;
  req.selection = std::move(*sel);
  req.timemask = timemask;

  // The build's log items and requests, one JSON object per line; what they
  // tell of how the build ended gives the exit status.
  auto ui = std::make_shared<rc::pipeline::ScriptedBuildUi>(answers);
  // Guards end and the event lines, since events can arrive from the build worker while this
  // thread goes on. The handler holds references to both locals, so this function must not return
  // while a started build can still send events.
  std::mutex out_mu;
  rc::pipeline::BuildEnd end;
  ui->on_event = [&out_mu, &end](const rc::pipeline::UiEvent& e) {
    std::lock_guard lock(out_mu);
    // The event is recorded before it is printed, under one lock, so the lines appear in the same
    // order in which end saw them.
    end.see(e);
    std::cout << rc::pipeline::to_json_line(e) << std::endl;
  };
  // The worker's end is signalled through this promise. It can be set only once, so the callback
  // below must run a single time per launch.
  std::promise<void> finished;
  auto finished_future = finished.get_future();
  // req is moved from here and must not be used afterwards.
  const auto result = rc::input::launch_build(
      std::move(req), print_log, ui, [](bool busy) { std::cout << (busy ? "[cursor] watch\n" : "[cursor] normal\n"); },
      print_params, [&finished] { finished.set_value(); });
  // A launch that did not start has to return before the wait below, which would otherwise block
  // on a promise that no build is there to fulfil.
  if (!result.started) {
    if (result.alert) print_alert(*result.alert);
    return 1;
  }
  finished_future.wait();
  // Takes the lock the handler writes under, so the verdict is read from a complete state of end.
  std::lock_guard lock(out_mu);
  return end.succeeded() ? 0 : 1;
}

// Log items as the log view shows them; an "error" item's text as its line.
void print_log_item(const rc::pipeline::UiEvent& e) {
  // Only status items get a form of their own; an event of any other type, "error" and "done"
  // included, is printed as a plain log line.
  if (e.type == "status") {
    std::cout << ">[status] " << e.text << '\n';
  } else {
    std::cout << "> " << e.text << '\n';
  }
}

// Only absence is refused: an option given with an empty value passes and is left to whoever reads
// the value.
std::string required(const Args& a, const std::string& name, const std::string& cmd) {
  const auto v = a.get(name);
  if (!v) throw UsageError{cmd + " needs " + name};
  return *v;
}

int cmd_routes(const Args& a) {
  if (a.positional.size() != 1) throw UsageError{"routes needs one KML file"};
  const std::string kml = a.positional[0];
  // All required options and the points are checked before the KML is read, and the first one
  // missing in this order is the one named in the error.
  const std::string row_text = required(a, "--row", "routes");
  const std::string elevation_file = required(a, "--elevation", "routes");
  const std::string epsg = required(a, "--epsg", "routes");
  const std::string points_text = required(a, "--points", "routes");
  const std::string out = required(a, "--out", "routes");
  const auto points = rc::routing::parse_route_points(points_text);
  // A text that cannot be parsed and a list that is too short give the same message.
  if (!points || points->size() < 2) throw UsageError{"--points needs at least two points \"x1,y1;x2,y2;...\""};

  const auto features = read_kml(rc::input::load_kml_features(kml, print_log));
  if (features.empty()) return 1;
  const auto rows = parse_rows(row_text, features.size());
  // Entries are counted, not distinct rows: "2" and "2-2" pass, while "2,2" is refused. An empty
  // list is refused too.
  if (rows.size() != 1) throw UsageError{"--row takes one row"};
  // Left non-const so that the sample arrays can be moved, not copied, into the request below.
  auto elevation = rc::input::load_elevation_data(elevation_file, features, print_log);

  rc::pipeline::RouteSetRequest req;
  rc::pipeline::BuildParams& p = req.params;
  // A position from 0, already checked against the number of features by parse_rows, which makes
  // the index into features below valid. Fields of BuildParams not assigned here keep their
  // initial values.
  p.idx = rows[0];
  p.kml_path = kml;
  p.lons = std::move(elevation.samples.lons);
  p.lats = std::move(elevation.samples.lats);
  p.alts = std::move(elevation.samples.alts);
  p.features = features;
  p.selected_name = features[static_cast<size_t>(rows[0])].name;
  p.elevation_type = elevation.elevation_type;
  p.selected_indices = rows;
  req.epsg = epsg;
  req.points = *points;
  // Converts the argument as UTF-8, so that names with accented letters reach the file system
  // correctly.
  req.out = rc::base::path_from_utf8(out);

  // Created without a script of answers; it is here for its events, which are printed as plain log
  // lines and not as the JSON that launch writes.
  rc::pipeline::ScriptedBuildUi ui;
  ui.on_event = print_log_item;
  return rc::pipeline::run_route_set(req, ui) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Keeps std::cout in step with C stdio, so output written through either one comes out in the
  // order it was produced.
  std::ios::sync_with_stdio(true);
  // Stopped while a build runs (Ctrl+C, kill): an empty project folder goes too.
  rc::input::remove_running_empty_folders_on_signals();
  // No command at all counts as a bad call: the usage goes to stderr with status 2, while "help"
  // prints the same text to stdout with status 0.
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string cmd = argv[1];
  // Parsing and the commands both run inside this block, because either may throw UsageError. An
  // exception of another type is not caught here.
  try {
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Index 2 skips the program name and the command. Each call names the options its command
    // accepts, so a new option must be added here as well as in the command and the usage.
    if (cmd == "kml") return cmd_kml(parse_args(argc, argv, 2, {"--coords"}, {}));
    if (cmd == "step1") return cmd_step1(parse_args(argc, argv, 2, {}, {"--rows", "--mode", "--spacing"}));
    if (cmd == "elevation") return cmd_elevation(parse_args(argc, argv, 2, {"--dump"}, {}));
    if (cmd == "launch") {
      return cmd_launch(parse_args(argc, argv, 2, {},
                                   {"--rows", "--mode", "--elevation", "--timemask", "--answer", "--answers"}));
    }
    if (cmd == "routes") {
      return cmd_routes(parse_args(argc, argv, 2, {}, {"--row", "--elevation", "--epsg", "--points", "--out"}));
    }
    throw UsageError{"unknown command '" + cmd + "'"};
  } catch (const HelpRequest&) {
    // Reached by "--help" or "-h" after a command, as in "launch --help"; parse_args throws before
    // the command has started.
    std::cout << kUsage;
    return 0;
  } catch (const UsageError& e) {
    // Written to stderr, so a script that captures stdout does not get the usage mixed into its
    // results.
    std::cerr << "ridgecraft-cli: " << e.text << "\n\n" << kUsage;
    return 2;
  }
}
