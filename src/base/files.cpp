#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "base/unicode.h"

namespace rc::base {

namespace fs = std::filesystem;

namespace {

// "Không mở được tệp '<path>': <what went wrong in Vietnamese> (<the system's
// own text>)", for the system error err (errno when not given).
std::string sys_error(const std::string& what, const fs::path& p, int err = errno) {
  std::string reason;
  switch (err) {
    case ENOENT: reason = "tệp hoặc thư mục không tồn tại"; break;
    case EACCES:
    case EPERM: reason = "không có quyền truy cập"; break;
    case EISDIR: reason = "đây là một thư mục, không phải tệp"; break;
    case ENOTDIR: reason = "một phần của đường dẫn không phải thư mục"; break;
    case ENOSPC: reason = "ổ đĩa đã đầy"; break;
    case EDQUOT: reason = "đã hết dung lượng được phép dùng trên ổ đĩa"; break;
    case EFBIG: reason = "tệp vượt quá kích thước được phép"; break;
    case ENAMETOOLONG: reason = "tên tệp quá dài"; break;
    case EROFS: reason = "ổ đĩa chỉ cho phép đọc"; break;
    default: break;
  }
  std::string msg = what + " '" + path_to_utf8(p) + "'";
  if (!reason.empty()) msg += ": " + reason;
  return msg + " (" + std::strerror(err) + ")";
}

// The same for a folder that could not be created: a folder may not be
// written, or a file stands where a folder of the path should.
std::string folder_error(const fs::path& p, int err) {
  if (err == EACCES || err == EPERM) {
    return "Không tạo được thư mục '" + path_to_utf8(p) + "': không có quyền ghi vào thư mục chứa nó (" +
           std::strerror(err) + ")";
  }
  if (err == EEXIST) err = ENOTDIR;  // a file, not a folder, stands on the path
  return sys_error("Không tạo được thư mục", p, err);
}

std::string random_tag() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* hex = "0123456789abcdef";
  std::string s;
  auto v = rng();
  for (int i = 0; i < 12; ++i, v >>= 4) s += hex[v & 15];
  return s;
}

void write_all(int fd, std::string_view bytes, const fs::path& p) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(sys_error("Không ghi được tệp", p));
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

std::string read_all(int fd, const fs::path& p) {
  std::string out;
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(sys_error("Không đọc được tệp", p));
    }
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

void create_folders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) throw std::runtime_error(folder_error(path, ec.value()));
}

bool create_new_folder(const fs::path& path) {
  if (path.has_parent_path()) create_folders(path.parent_path());
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  const int err = errno;
  if (err == EEXIST) return false;
  throw std::runtime_error(folder_error(path, err));
}

fs::path path_from_utf8(std::string_view s) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string path_to_utf8(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::string read_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(sys_error("Không mở được tệp", path));
  try {
    std::string out = read_all(fd, path);
    ::close(fd);
    return out;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

FileCopySource read_for_copy(const fs::path& from) {
  // The bytes and the times are read through one descriptor, so both come
  // from the same file even if from is replaced meanwhile; the times are
  // taken before the read moves the access time.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(sys_error("Không mở được tệp", from));
  FileCopySource source;
  try {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw std::runtime_error(sys_error("Không đọc được tệp", from));
    source.times[0] = st.st_atim;
    source.times[1] = st.st_mtim;
    source.bytes = read_all(fd, from);
    ::close(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
  return source;
}

void write_copy_atomic(const fs::path& to, const FileCopySource& source) {
  AtomicFileWriter file(to);
  file.write(source.bytes);
  if (::futimens(file.fd_, source.times) != 0) {
    throw std::runtime_error(sys_error("Không đặt được thời điểm của tệp", to));
  }
  file.commit();
}

std::string copy_file_atomic(const fs::path& from, const fs::path& to) {
  FileCopySource source = read_for_copy(from);
  write_copy_atomic(to, source);
  return std::move(source.bytes);
}

namespace {

// A name with its control characters and slashes made "_", split into its
// stem and its extension (a last dot followed by up to 15 bytes, not the
// whole name).
std::pair<std::string, std::string> safe_stem_and_extension(std::string_view name, size_t max_bytes) {
  std::string safe = replace_controls(name);
  for (char& c : safe) {
    if (c == '/') c = '_';
  }
  const size_t dot = safe.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0 && safe.size() - dot <= 16 && safe.size() - dot < max_bytes;
  if (!has_ext) return {std::move(safe), std::string()};
  std::string ext = safe.substr(dot);
  safe.resize(dot);
  return {std::move(safe), std::move(ext)};
}

}  // namespace

std::string fit_file_name(std::string_view name, size_t max_bytes) {
  const auto [stem, ext] = safe_stem_and_extension(name, max_bytes);
  if (stem.size() + ext.size() <= max_bytes) return stem + ext;
  return std::string(cut_utf8(stem, max_bytes - ext.size())) + ext;
}

std::string numbered_file_name(std::string_view name, int number, size_t max_bytes) {
  const auto [stem, ext] = safe_stem_and_extension(name, max_bytes);
  const std::string tail = "_" + std::to_string(number) + ext;
  if (tail.size() >= max_bytes) return fit_file_name(stem + tail, max_bytes);
  return std::string(cut_utf8(stem, max_bytes - tail.size())) + tail;
}

fs::path create_unique_file(const fs::path& dir, std::string_view prefix, std::string_view suffix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = dir / path_from_utf8(std::string(prefix) + random_tag() + std::string(suffix));
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return p;
    }
    if (errno != EEXIST) throw std::runtime_error(sys_error("Không tạo được tệp", p));
  }
  throw std::runtime_error("Không tạo được tệp tạm trong thư mục '" + path_to_utf8(dir) + "'");
}

AtomicFileWriter::AtomicFileWriter(const fs::path& path) : path_(path) {
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // "." + name + "." + tag + ".tmp": the name is cut so that the temporary
  // file's own name never passes the file system's limit.
  const std::string tag = "." + random_tag() + ".tmp";
  const std::string name = path_to_utf8(path.filename());
  tmp_ = dir / path_from_utf8("." + std::string(cut_utf8(name, kMaxFileNameBytes - 1 - tag.size())) + tag);
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error(sys_error("Không ghi được tệp", path));
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() noexcept {
  if (finished_) return;
  finished_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (finished_) throw std::runtime_error("Không ghi được tệp '" + path_to_utf8(path_) + "': tệp đã đóng");
  try {
    write_all(fd_, bytes, path_);
  } catch (...) {
    discard();  // a file with a hole must never be committed
    throw;
  }
}

void AtomicFileWriter::commit() {
  if (finished_) throw std::runtime_error("Không ghi được tệp '" + path_to_utf8(path_) + "': tệp đã đóng");
  // The descriptor is gone after close() whatever it returns: it must not be
  // closed a second time (the number may already belong to another file).
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const std::string msg = sys_error("Không ghi được tệp", path_);
    discard();
    throw std::runtime_error(msg);
  }
  // The new file has the usual mode for new files; a read-only target is
  // still replaced, as POSIX rename allows.
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    const std::string msg = sys_error("Không thay được tệp", path_);
    discard();
    throw std::runtime_error(msg);
  }
  finished_ = true;
}

void write_file_atomic(const fs::path& path, std::string_view bytes) {
  AtomicFileWriter file(path);
  file.write(bytes);
  file.commit();
}

fs::path temp_dir() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return fs::path(t);
  return fs::path("/tmp");
}

}  // namespace rc::base
