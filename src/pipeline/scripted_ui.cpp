/*
 * Answers a build's requests from a queue of strings and keeps an event for what was shown or
 * asked. A request pulls answers until one settles it, then records its event, so the warnings
 * raised by refused answers stand before the event of the dialog that raised them. All events
 * enter through record, and one mutex guards both the queue and the event list. BuildEnd is fed
 * the same events in order and keeps just enough of them to judge the outcome.
 */
#include "pipeline/scripted_ui.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/numtext.h"
#include "base/strings.h"
#include "pipeline/worker.h"

namespace rc::pipeline {

std::string to_json_line(const UiEvent& e) {
  // Keys in a fixed order: type, title, text, values, answer, defaulted.
  nlohmann::ordered_json j;
  j["type"] = e.type;
  if (!e.title.empty()) j["title"] = e.title;
  j["text"] = e.text;
  if (!e.values.empty()) j["values"] = e.values;
  // rfind with position 0 can match only at the start, so this is a prefix test. The picker's type
  // lacks the prefix and is named separately.
  if (e.type.rfind("ask_", 0) == 0 || e.type == "pick_route_points") {
    // A request without an answer still gets the key, as null, so a cancelled prompt differs from
    // an event that asks nothing.
    j["answer"] = e.answer ? nlohmann::ordered_json(*e.answer) : nlohmann::ordered_json(nullptr);
    if (e.defaulted) j["defaulted"] = true;
  }
  // Text goes out as UTF-8, not as \u escapes. A text that is not valid
  // UTF-8 (a KML file named in another encoding, say) has each bad byte
  // replaced by U+FFFD, so that every line stays JSON a reader accepts.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ScriptedBuildUi::ScriptedBuildUi(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {}

void ScriptedBuildUi::record(UiEvent e) {
  std::function<void(const UiEvent&)> cb;
  {
    std::lock_guard lock(mu_);
    events_.push_back(e);
    // The callback is copied under the lock but called after its release: the mutex is not
    // recursive, so a callback that calls events() would otherwise deadlock.
    cb = on_event;
  }
  if (cb) cb(e);
}

// An empty optional means the script has run out; an empty string is a real, blank answer. Callers
// treat the two differently.
std::optional<std::string> ScriptedBuildUi::next_answer() {
  std::lock_guard lock(mu_);
  if (answers_.empty()) return std::nullopt;
  std::string a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

void ScriptedBuildUi::post(const std::string& kind, const std::string& text) { record({kind, "", text, {}, {}, false}); }

// With values 1, 3, 5: an answer " 3 " gives "3", "<default>" gives "1", and an exhausted script
// gives "1" marked as defaulted. The typed text need not be among the values. Each pass consumes
// an answer or finds the queue empty and leaves, so the loop ends.
std::optional<std::string> ScriptedBuildUi::ask_text(const std::string& title, const std::string& label,
                                                     const std::vector<std::string>& values) {
  UiEvent e{"ask_text", title, label, values, std::nullopt, false};
  while (true) {
    auto a = next_answer();
    if (!a) {
      e.defaulted = true;
      if (!values.empty()) e.answer = std::string(base::strip(values.front()));
      // A missing or blank first value yields no answer, the same result as a cancel; only the
      // defaulted flag tells them apart.
      if (e.answer && e.answer->empty()) e.answer.reset();
      break;
    }
    if (*a == "<cancel>") break;
    if (*a == "<default>") {
      if (!values.empty()) e.answer = std::string(base::strip(values.front()));
      if (e.answer && e.answer->empty()) e.answer.reset();
      if (e.answer) break;
      continue;  // nothing preset: the empty field keeps the prompt open
    }
    const std::string stripped(base::strip(*a));
    if (!stripped.empty()) {
      e.answer = stripped;
      break;
    }
  }
  record(e);
  return e.answer;
}

bool ScriptedBuildUi::ask_yes_no(const std::string& title, const std::string& question) {
  UiEvent e{"ask_yes_no", title, question, {}, std::nullopt, false};
  auto a = next_answer();
  bool yes = false;
  if (!a) {
    e.defaulted = true;
  } else {
    // Surrounding blanks and ASCII case do not matter, so " YES " is a yes. Any other text,
    // "<cancel>" and "<default>" included, counts as no.
    const std::string v = base::ascii_lower(base::strip(*a));
    yes = v == "yes" || v == "y" || v == "có";
  }
  e.answer = yes ? "yes" : "no";
  record(e);
  return yes;
}

// Returns the accepted fields as text, leaving the conversion to the caller. The answer
// "6,1.5,center,optimize" becomes four stripped fields; their count and content are judged by
// accepts alone.
std::optional<std::vector<std::string>> ScriptedBuildUi::fill_form(
    const std::string& type, const design::ParamsForm& form,
    const std::function<bool(std::span<const std::string>)>& accepts) {
  UiEvent e{type, form.title, base::join(form.labels, "\n"), form.presets, std::nullopt, false};
  std::optional<std::vector<std::string>> fields;
  while (true) {
    const auto a = next_answer();
    if (a && *a == "<cancel>") break;
    std::vector<std::string> typed;
    if (!a || *a == "<default>") {
      typed = form.presets;
    } else {
      for (const std::string& f : base::split(*a, ",")) typed.emplace_back(base::strip(f));
    }
    if (accepts(typed)) {
      // Only an exhausted script counts as defaulted; "<default>" is an answer the script gave.
      e.defaulted = !a;
      e.answer = base::join(typed, ",");
      fields = std::move(typed);
      break;
    }
    record({"warning_box", form.warning_title, form.warning_text, {}, {}, false});
    if (!a) {  // the presets themselves refused and nothing left to type: give up
      e.defaulted = true;
      break;
    }
  }
  record(e);
  return fields;
}

std::optional<design::ContourParams> ScriptedBuildUi::ask_contour_params(double def_interval, double def_ratio) {
  const auto fields = fill_form("ask_contour_params", design::contour_params_form(def_interval, def_ratio),
                                [](std::span<const std::string> f) { return design::read_contour_params(f).has_value(); });
  if (!fields) return std::nullopt;
  // Reads the fields with the same function that accepted them, so what passed the dialog is what
  // gets converted.
  return design::read_contour_params(*fields);
}

std::optional<design::TerraceParams> ScriptedBuildUi::ask_terrace_params() {
  const auto fields = fill_form("ask_terrace_params", design::terrace_params_form(),
                                [](std::span<const std::string> f) { return design::read_terrace_params(f).has_value(); });
  if (!fields) return std::nullopt;
  return design::read_terrace_params(*fields);
}

// Cancel, an exhausted script and an answer that parses to no points all return an empty list; the
// recorded event keeps them distinguishable.
std::vector<geo::XY> ScriptedBuildUi::pick_route_points(const routing::PickerScene& scene) {
  const routing::ViewLimits view = routing::first_view(scene);
  UiEvent e{"pick_route_points",
            std::string(routing::kPickerTitle),
            std::string(routing::kPickerHint),
            {base::format_real(view.left), base::format_real(view.right), base::format_real(view.bottom),
             base::format_real(view.top)},
            std::nullopt,
            false};
  std::vector<geo::XY> points;
  const auto a = next_answer();
  if (!a) {
    e.defaulted = true;
  } else if (*a != "<cancel>") {
    auto parsed = routing::parse_route_points(*a);
    if (!parsed) {
      // Recorded before the throw, so the failed request still appears among the events, with no
      // answer.
      record(e);
      throw std::invalid_argument("câu trả lời chọn điểm không đúng dạng x1,y1;x2,y2;…: \"" + *a + "\"");
    }
    points = std::move(*parsed);
    // The answer is written back from the parsed points rather than copied from the script, so the
    // record shows the points the build received.
    e.answer = routing::format_route_points(points);
  }
  record(e);
  return points;
}

namespace {

// Types the "key=value;key=value" pairs of a scripted answer into the form.
void type_planting_answer(const std::string& answer, design::RowPlantingForm& form) {
  for (const std::string& pair : base::split(answer, ";")) {
    // Skips empty pieces, which lets a trailing ";" or a wholly blank answer pass without changing
    // an entry.
    if (base::strip(pair).empty()) continue;
    const size_t eq = pair.find('=');
    const std::string key(base::strip(std::string_view(pair).substr(0, eq)));
    // The npos test must come first, since eq + 1 would wrap to 0 and pass the whole pair as the
    // value. The key is stripped but the value is not: "angle= 30" sets angle to " 30". Only the
    // first "=" divides the pair.
    if (eq == std::string::npos || !form.set(key, pair.substr(eq + 1))) {
      throw std::invalid_argument("câu trả lời hộp phân luống không đúng dạng khóa=giá trị: \"" + pair + "\"");
    }
  }
}

}  // namespace

std::optional<design::RowPlantingParams> ScriptedBuildUi::ask_row_planting_params() {
  UiEvent e{"ask_row_planting_params", design::kRowPlantingTitle, design::row_planting_labels(), {}, std::nullopt,
            false};
  // Declared outside the loop so that entries typed by a refused answer remain, and the next
  // answer need only correct some of them.
  design::RowPlantingForm form;
  std::optional<design::RowPlantingParams> result;
  while (true) {
    auto a = next_answer();
    if (!a) e.defaulted = true;
    if (a && *a == "<cancel>") break;
    if (a && *a != "<default>") type_planting_answer(*a, form);
    result = design::apply_row_planting_form(form);
    if (result) {
      // The answer holds just the last text typed, which may be a partial correction; the values
      // below hold the whole resulting record.
      e.answer = a.value_or("<default>");
      e.values = design::describe(*result);
      break;
    }
    show_warning(design::kRowPlantingWarningTitle, design::kRowPlantingWarning);
    if (!a) break;  // nothing left to correct the entries with: the dialog is closed
  }
  record(e);
  return result;
}

void ScriptedBuildUi::show_info(const std::string& title, const std::string& text) {
  record({"info_box", title, text, {}, {}, false});
}

void ScriptedBuildUi::show_warning(const std::string& title, const std::string& text) {
  record({"warning_box", title, text, {}, {}, false});
}

void ScriptedBuildUi::show_error(const std::string& title, const std::string& text) {
  record({"error_box", title, text, {}, {}, false});
}

std::optional<design::RoadParams> ScriptedBuildUi::ask_road_params() {
  const auto fields = fill_form("ask_road_params", design::road_params_form(),
                                [](std::span<const std::string> f) { return design::read_road_params(f).has_value(); });
  if (!fields) return std::nullopt;
  return design::read_road_params(*fields);
}

void ScriptedBuildUi::clear_table() { record({"clear_table", "", "", {}, {}, false}); }

void ScriptedBuildUi::append_table_row(const TableRow& row) {
  record({"table_row", "", "", std::vector<std::string>(row.begin(), row.end()), {}, false});
}

// Returns a copy made under the lock, so the caller can walk it while a build is still adding
// events.
std::vector<UiEvent> ScriptedBuildUi::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<std::pair<std::string, std::string>> ScriptedBuildUi::log_items() const {
  std::lock_guard lock(mu_);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : events_) {
    if (e.type == "log" || e.type == "status" || e.type == "done" || e.type == "error") out.emplace_back(e.type, e.text);
  }
  return out;
}

// Boxes, prompts and table rows leave last_item_ alone, and saved_ is never reset. After the saved
// box, an "error" item makes succeeded() false, and a later "log" item replaces it and makes it
// true again.
void BuildEnd::see(const UiEvent& e) {
  if (e.type == "log" || e.type == "status" || e.type == "done" || e.type == "error") last_item_ = e.type;
  if (e.type == "info_box" && e.title == kDrawingsSavedTitle) saved_ = true;
}

}  // namespace rc::pipeline
