// Files: whole-file reads and writes that never leave a half file behind.
#pragma once

#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace rc::base {

// Reads a whole file as bytes; throws std::runtime_error with a readable
// message (path and system error) when it cannot.
std::string read_file(const std::filesystem::path& path);

// Writes bytes to path: first to a new, uniquely named file in the same
// folder, then renamed over the target. A failure leaves the target as it was
// and removes the partial file. Throws std::runtime_error on failure.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Copies the file at from to to byte for byte, with from's access and
// modification times, the way write_file_atomic writes: to holds either the
// whole copy or what it held before. Returns the bytes copied. Throws
// std::runtime_error (path and system error) when from cannot be read or to
// cannot be written.
std::string copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to);

// copy_file_atomic in two halves, for a caller that looks at the bytes
// before it decides what to write: the file's bytes and its access and
// modification times as they were before this read, both through one
// descriptor; then those bytes written with those times as
// write_file_atomic writes. Errors as copy_file_atomic.
struct FileCopySource {
  std::string bytes;
  struct timespec times[2] = {};  // access, modification
};
FileCopySource read_for_copy(const std::filesystem::path& from);
void write_copy_atomic(const std::filesystem::path& to, const FileCopySource& source);

// A file written in pieces that appears under its name only when complete,
// for outputs too large to hold in memory whole. The bytes go to a new,
// uniquely named file beside the target; commit() renames it over the
// target. A writer destroyed without commit() (a failed write, an exception
// while the bytes were being made) removes its partial file and leaves the
// target as it was. Errors throw std::runtime_error with the same messages as
// write_file_atomic.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view bytes);
  // Closes the file and renames it into place. Call once, after the last write.
  void commit();

 private:
  friend void write_copy_atomic(const std::filesystem::path& to, const FileCopySource& source);

  void discard() noexcept;

  std::filesystem::path path_;
  std::filesystem::path tmp_;
  int fd_ = -1;
  bool finished_ = false;  // renamed into place, or removed
};

// Creates the folder path and every missing folder above it (nothing when it
// is a folder already). Throws std::runtime_error naming the folder and the
// cause in Vietnamese, the system's own words in parentheses: "Không tạo được
// thư mục '<path>': không có quyền ghi vào thư mục chứa nó (Permission
// denied)".
void create_folders(const std::filesystem::path& path);

// Creates the folder path, which must be new: true when this call made it,
// false when anything (a folder, a file) already stands there, so that of two
// callers racing for one name exactly one gets it. Missing folders above it
// are created. Other failures throw as create_folders.
bool create_new_folder(const std::filesystem::path& path);

// The system's folder for temporary files (TMPDIR, else /tmp).
std::filesystem::path temp_dir();

// Creates a new, empty file with a unique name ending in suffix in dir and
// returns its path. The file is created exclusively, so a link planted under
// the same name can never redirect the write.
std::filesystem::path create_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                         std::string_view suffix);

// The most bytes a file or folder name may hold (the limit of the common file
// systems: 255 bytes on Linux, 255 UTF-16 units on Windows, which 255 bytes
// of UTF-8 never pass).
inline constexpr size_t kMaxFileNameBytes = 255;

// A name taken from user input made fit to be one file or folder name: each
// control character (tab, CR, LF, DEL...) and each slash becomes "_", and a
// name longer than max_bytes is cut on a character boundary, its extension
// (a last dot followed by up to 15 bytes) kept.
std::string fit_file_name(std::string_view name, size_t max_bytes = kMaxFileNameBytes);

// The same name with "_{number}" put before its extension ("a.txt", 2 gives
// "a_2.txt"). When the whole would pass max_bytes the stem is cut, never the
// number or the extension, so numbered names of one long name stay apart.
std::string numbered_file_name(std::string_view name, int number, size_t max_bytes = kMaxFileNameBytes);

// A path made from a UTF-8 string (file names keep their Vietnamese letters).
std::filesystem::path path_from_utf8(std::string_view s);
std::string path_to_utf8(const std::filesystem::path& p);

}  // namespace rc::base
