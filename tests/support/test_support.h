// Helpers shared by the tests: fixture paths, scratch folders, running the
// independent readers (Python tools under /usr/bin/python3, GDAL's ogrinfo).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rc::test {

// A path under tests/data.
std::filesystem::path data_path(const std::string& rel);
// A path under tests/tools (the Python readers).
std::filesystem::path tool_path(const std::string& rel);
// Where a test keeps a picture for a person to look at: the folder
// "pictures" of the tests' build folder (made when missing), whichever
// folder the test program runs from; never the source tree.
std::filesystem::path kept_picture(const std::string& name);

// A fresh, empty folder removed when the object dies.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program with an argument vector (no shell) and collects its output.
CommandResult run_command(const std::vector<std::string>& argv);

// Runs a Python script of tests/tools with Debian's Python.
CommandResult run_python_tool(const std::string& script, const std::vector<std::string>& args);

// A picture as an independent reader decoded it: GDAL turns the file into
// raw bytes, one pixel after the other with its bands side by side.
struct RasterImage {
  int width = 0;
  int height = 0;
  int bands = 0;
  std::string bytes;
  // "#rrggbb" of the pixel at column x, row y (the first three bands).
  std::string hex(int x, int y) const;
};

// Reads an image file (PNG...) with GDAL's gdal_translate; a file GDAL
// cannot read gives an image of size 0 and the reader's message in *error.
RasterImage read_image_with_gdal(const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace rc::test
