// Saving a drawing: replaces the target whole, or fails with a readable
// message and leaves no file, whole or half, under the target name.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/files.h"
#include "cad/dxf.h"
#include "support/drawing_compare.h"
#include "support/test_support.h"

namespace rc::cad {
namespace fs = std::filesystem;
namespace {

Document small_drawing() {
  Document doc;
  doc.add_layer("Lớp", 3);
  Attribs a;
  a.layer = "Lớp";
  doc.modelspace().add_line({0, 0, 0}, {10, 5, 1}, a);
  return doc;
}

std::vector<std::string> folder_entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

TEST(DxfSave, WritesTheDrawingAndReplacesAnExistingFile) {
  rc::test::ScratchDir dir;
  const fs::path target = base::path_from_utf8(base::path_to_utf8(dir.path()) + "/3D_Result_contour_Đồi Chè_.dxf");
  {
    std::ofstream old(target);
    old << "an older drawing, much longer than nothing at all";
  }
  const Document doc = small_drawing();
  doc.save(target);
  EXPECT_TRUE(rc::test::same_drawing(doc.to_dxf(), base::read_file(target)));
  EXPECT_EQ(folder_entries(dir.path()).size(), 1u);  // no temporary file left beside it
}

TEST(DxfSave, MissingFolderIsAReadableErrorAndWritesNothing) {
  rc::test::ScratchDir dir;
  const fs::path target = dir / "khong_co/ban_ve.dxf";
  try {
    small_drawing().save(target);
    FAIL() << "saved into a missing folder";
  } catch (const DxfError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("ban_ve.dxf"), std::string::npos) << msg;
    EXPECT_NE(msg.find("không tồn tại"), std::string::npos) << msg;
  }
  EXPECT_TRUE(folder_entries(dir.path()).empty());
}

// A folder that may not be written: a read-only folder for a normal user; for
// root, who may write anywhere on a normal file system, the /proc tree.
TEST(DxfSave, UnwritableFolderIsAnErrorAndLeavesNoFile) {
  rc::test::ScratchDir dir;
  fs::path folder = dir / "chi_doc";
  if (::geteuid() == 0) {
    folder = "/proc";
  } else {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const fs::path target = folder / "ban_ve.dxf";
  EXPECT_THROW(small_drawing().save(target), DxfError);
  EXPECT_FALSE(fs::exists(target));
  if (folder != "/proc") {
    EXPECT_TRUE(folder_entries(folder).empty());
    fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST(DxfSave, ATargetThatIsAFolderIsAnErrorAndTheFolderStays) {
  rc::test::ScratchDir dir;
  const fs::path target = dir / "ban_ve.dxf";
  fs::create_directory(target);
  EXPECT_THROW(small_drawing().save(target), DxfError);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(folder_entries(dir.path()).size(), 1u);
}

// A write that fails half way (here: the file size limit, as a full disk
// would) leaves the older drawing whole and no partial file beside it.
TEST(DxfSave, FailedWriteKeepsTheOlderDrawing) {
  rc::test::ScratchDir dir;
  const fs::path target = dir / "ban_ve.dxf";
  const Document first = small_drawing();
  first.save(target);

  Document bigger;
  for (int i = 0; i < 2000; ++i) bigger.modelspace().add_circle({i * 1.5, 0, 0}, 1, {});
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 64 * 1024;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    bigger.save(target);
  } catch (const DxfError&) {
    failed = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_TRUE(failed);
  EXPECT_TRUE(rc::test::same_drawing(first.to_dxf(), base::read_file(target)));
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"ban_ve.dxf"}));
}

// The text goes to the file in chunks as it is made. A write that fails after
// several chunks are already on disk still leaves the older drawing whole, no
// partial file, and a message that says which drawing failed and why.
TEST(DxfSave, FailureAfterSomeChunksAreWrittenKeepsTheOlderDrawing) {
  rc::test::ScratchDir dir;
  const fs::path target = dir / "Bản vẽ 2D.dxf";
  const Document first = small_drawing();
  first.save(target);

  Document big;
  for (int i = 0; i < 60000; ++i) big.modelspace().add_circle({i * 1.5, i * 0.25, 0}, 1 + i % 7, {});
  ASSERT_GT(big.to_dxf().size(), 4u * 1024 * 1024);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  limit.rlim_cur = 3 * 1024 * 1024;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string message;
  try {
    big.save(target);
  } catch (const DxfError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(message.rfind("Không ghi được bản vẽ DXF \"" + base::path_to_utf8(target) + "\": ", 0), 0u) << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_TRUE(rc::test::same_drawing(first.to_dxf(), base::read_file(target)));
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"Bản vẽ 2D.dxf"}));
}

}  // namespace
}  // namespace rc::cad
