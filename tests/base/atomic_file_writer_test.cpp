// A file written in pieces appears under its name only when committed; a
// writer given up (an error while the bytes were made) leaves the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/test_support.h"

namespace rc::base {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(path_to_utf8(e.path().filename()));
  return out;
}

TEST(AtomicFileWriter, PiecesReplaceTheTargetOnlyAtCommit) {
  test::ScratchDir dir;
  const fs::path target = dir / "Bản vẽ.dxf";
  write_file_atomic(target, "old");
  {
    AtomicFileWriter w(target);
    w.write("new ");
    w.write("");
    w.write(std::string(3 << 20, 'x'));
    EXPECT_EQ(read_file(target), "old");  // untouched while the pieces come
    EXPECT_EQ(entries(dir.path()).size(), 2u);
    w.commit();
  }
  EXPECT_EQ(read_file(target), "new " + std::string(3 << 20, 'x'));
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Bản vẽ.dxf"}));
}

// An exception while the bytes are being made: the writer is destroyed
// without commit, the old file stays and no partial file is left.
TEST(AtomicFileWriter, AWriterGivenUpLeavesTheOldFileAndNoPartialOne) {
  test::ScratchDir dir;
  const fs::path target = dir / "ban_ve.dxf";
  write_file_atomic(target, "old");
  try {
    AtomicFileWriter w(target);
    w.write("half of the ");
    throw std::runtime_error("the drawing could not be made");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"ban_ve.dxf"}));

  // Nothing is written at all into a folder that does not exist.
  EXPECT_THROW(AtomicFileWriter(dir / "khong_co/ban_ve.dxf"), std::runtime_error);
}

TEST(AtomicFileWriter, NothingMoreAfterCommit) {
  test::ScratchDir dir;
  const fs::path target = dir / "a.txt";
  AtomicFileWriter w(target);
  w.write("done");
  w.commit();
  EXPECT_THROW(w.write("more"), std::runtime_error);
  EXPECT_THROW(w.commit(), std::runtime_error);
  EXPECT_EQ(read_file(target), "done");
}

}  // namespace
}  // namespace rc::base
