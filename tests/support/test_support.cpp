/*
 * Locates test files, makes throwaway folders, runs other programs and decodes pictures through
 * GDAL. Reading a picture ties these together: a scratch folder holds the converter's raw output,
 * run_command starts the converter, and the pixels are copied into memory before the folder goes.
 * A program that cannot start or a picture that cannot be read comes back as a result to check,
 * not as an exception.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace rc::test {

namespace fs = std::filesystem;

fs::path data_path(const std::string& rel) { return fs::path(RC_TEST_DATA_DIR) / rel; }
fs::path tool_path(const std::string& rel) { return fs::path(RC_TEST_TOOLS_DIR) / rel; }

fs::path kept_picture(const std::string& name) {
  const fs::path dir(RC_TEST_PICTURES_DIR);
  fs::create_directories(dir);
  return dir / name;
}

ScratchDir::ScratchDir() {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    fs::path p = base / ("rc-test-" + std::to_string(rd()) + std::to_string(rd()));
    // create_directory returns false when the name is already taken, so the loop retries
    // collisions; other errors throw at once.
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // A test may have taken away its own rights to the folder, and remove_all could not empty it
  // without them. The error_code forms report failures without throwing, as a destructor needs.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path ScratchDir::operator/(const std::string& name) const { return path_ / name; }

CommandResult run_command(const std::vector<std::string>& argv) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the pipe ends themselves out of the child; the copies that dup2 puts on 1
  // and 2 stay open across the exec.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write ends, or the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  CommandResult r;
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    r.err = "cannot start " + argv[0];
    return r;
  }
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    // Both pipes are drained together: a child blocked on a full one would hang a parent waiting
    // on the other. poll skips an entry whose fd is -1.
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, the same as one that never started.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

CommandResult run_python_tool(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{RC_SYSTEM_PYTHON, tool_path(script).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv);
}

std::string RasterImage::hex(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || bands < 3) return "";
  // With width 10 and 3 bands, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                    static_cast<size_t>(bands);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned char>(bytes[at]),
                static_cast<unsigned char>(bytes[at + 1]), static_cast<unsigned char>(bytes[at + 2]));
  return buf;
}

RasterImage read_image_with_gdal(const fs::path& file, std::string* error) {
  ScratchDir dir;
  const fs::path raw = dir / "image.raw";
  const CommandResult r =
      run_command({"gdal_translate", "-q", "-of", "ENVI", "-co", "INTERLEAVE=BIP", file.string(), raw.string()});
  RasterImage img;
  if (r.exit_code != 0) {
    if (error) *error = r.err + r.out;
    return img;
  }
  std::ifstream hdr(dir / "image.hdr");
  std::stringstream text;
  text << hdr.rdbuf();
  const std::string h = text.str();
  auto field = [&](const char* key) {
    std::smatch m;
    const std::regex re(std::string(key) + "\\s*=\\s*(\\d+)");
    return std::regex_search(h, m, re) ? std::stoi(m[1].str()) : 0;
  };
  std::ifstream in(raw, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  img.width = field("samples");
  img.height = field("lines");
  img.bands = field("bands");
  img.bytes = bytes.str();
  // This also rejects samples wider than a byte: a 10 by 10 picture with three 16-bit bands has
  // 600 bytes, not 300.
  if (img.bytes.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) *
                              static_cast<size_t>(img.bands)) {
    if (error) *error = "GDAL wrote " + std::to_string(img.bytes.size()) + " bytes for " + h;
    img = RasterImage{};
  }
  return img;
}

}  // namespace rc::test
