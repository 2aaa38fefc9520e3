// Files: whole-file reads and writes that never leave a half file behind.
#pragma once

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

// The system's folder for temporary files (TMPDIR, else /tmp).
std::filesystem::path temp_dir();

// Creates a new, empty file with a unique name ending in suffix in dir and
// returns its path. The file is created exclusively, so a link planted under
// the same name can never redirect the write.
std::filesystem::path create_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                         std::string_view suffix);

// A path made from a UTF-8 string (file names keep their Vietnamese letters).
std::filesystem::path path_from_utf8(std::string_view s);
std::string path_to_utf8(const std::filesystem::path& p);

}  // namespace rc::base
