// Helpers shared by the input tests: a log recorder and small file helpers.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "input/messages.h"
#include "support/test_support.h"

namespace rc::test {

// Collects the log lines that a step writes.
struct LogRecorder {
  std::vector<std::string> lines;
  input::LogSink sink() {
    return [this](const std::string& s) { lines.push_back(s); };
  }
};

inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

inline std::string read_text(const std::filesystem::path& p) { return base::read_file(p); }

inline std::string u8(const std::filesystem::path& p) { return base::path_to_utf8(p); }

// The entries of a folder (file names, UTF-8), sorted.
inline std::vector<std::string> list_dir(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(u8(e.path().filename()));
  std::sort(out.begin(), out.end());
  return out;
}

#ifdef RC_CLI_PATH
// Runs the headless driver with these arguments.
inline CommandResult cli(std::vector<std::string> args) {
  args.insert(args.begin(), RC_CLI_PATH);
  return run_command(args);
}
#endif

}  // namespace rc::test
