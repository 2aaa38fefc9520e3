// What the input steps hand back to the window that runs them.
//
// The steps run without any window: they write their log lines through a
// LogSink (the main window passes its write_log, the headless driver a
// printer) and return the message box that the window must show, if any.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace rc::input {

// Writes one log line, as the main window's write_log does.
using LogSink = std::function<void(const std::string&)>;

// A modal message box owned by the main window: information, warning or error.
struct Alert {
  enum class Kind { Info, Warning, Error };
  Kind kind = Kind::Info;
  std::string title;
  std::string text;
  bool operator==(const Alert&) const = default;
};

inline Alert info_alert(std::string title, std::string text) {
  return {Alert::Kind::Info, std::move(title), std::move(text)};
}
inline Alert warning_alert(std::string title, std::string text) {
  return {Alert::Kind::Warning, std::move(title), std::move(text)};
}
inline Alert error_alert(std::string title, std::string text) {
  return {Alert::Kind::Error, std::move(title), std::move(text)};
}

}  // namespace rc::input
