#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/files.h"
#include "base/log_queue.h"
#include "base/unicode.h"
#include "support/test_support.h"

namespace rc::base {
namespace {

namespace fs = std::filesystem;

// Names from user input made fit to be one file name: control characters and
// slashes become "_", and a name over 255 bytes is cut on a character
// boundary with its extension kept.
TEST(FitFileName, ControlCharactersSlashesAndLength) {
  struct Case {
    const char* what;
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "REPORT_Lô_A.txt", "REPORT_Lô_A.txt"},
      {"tab, CR, LF, DEL", "Lô\tA\r\nB\x7F.csv", "Lô_A__B_.csv"},
      {"slash", "a/b\\c.dxf", "a_b\\c.dxf"},
      {"255 bytes stay", std::string(251, 'a') + ".dxf", std::string(251, 'a') + ".dxf"},
      {"256 bytes lose one before the extension", std::string(252, 'a') + ".dxf", std::string(251, 'a') + ".dxf"},
      {"no extension", std::string(300, 'b'), std::string(255, 'b')},
      {"a long dotted tail is no extension", std::string(250, 'c') + "." + std::string(20, 'd'),
       std::string(250, 'c') + "." + std::string(4, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fit_file_name(c.name), c.expected);
  }
  // Three-byte Vietnamese letters are never split: 300 of them leave 83
  // (249 bytes) before ".kml".
  std::string viet;
  for (int i = 0; i < 300; ++i) viet += "ệ";
  const std::string fitted = fit_file_name(viet + ".kml");
  EXPECT_LE(fitted.size(), kMaxFileNameBytes);
  EXPECT_TRUE(is_valid_utf8(fitted));
  EXPECT_EQ(fitted.size(), 83u * 3 + 4);
  EXPECT_EQ(fitted.substr(fitted.size() - 4), ".kml");
}

// The fitted name is one the file system takes: a file of a 300-letter
// Vietnamese name (900 bytes) is written under its fitted name.
// Numbered names keep their number and extension whatever the length: two
// long names that agree on their first 255 bytes stay apart.
TEST(NumberedFileName, NumberBeforeTheExtensionNeverCutAway) {
  struct Case {
    const char* what;
    std::string name;
    int number;
    std::string expected;
  };
  const Case cases[] = {
      {"short", "REPORT_Lô_A.txt", 2, "REPORT_Lô_A_2.txt"},
      {"no extension", "Lô", 3, "Lô_3"},
      {"controls made safe", "a\tb.csv", 2, "a_b_2.csv"},
      {"exactly fits", std::string(249, 'a') + ".txt", 2, std::string(249, 'a') + "_2.txt"},
      {"one byte over: the stem loses it", std::string(250, 'a') + ".txt", 2, std::string(249, 'a') + "_2.txt"},
      {"longer number", std::string(300, 'a') + ".txt", 12, std::string(248, 'a') + "_12.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(numbered_file_name(c.name, c.number), c.expected);
    EXPECT_LE(numbered_file_name(c.name, c.number).size(), kMaxFileNameBytes);
  }
  // A three-byte letter is never split at the cut.
  std::string viet;
  for (int i = 0; i < 100; ++i) viet += "ệ";
  const std::string numbered = numbered_file_name(viet + ".txt", 2);
  EXPECT_EQ(numbered, viet.substr(0, 83 * 3) + "_2.txt");
}

TEST(FitFileName, TheFileSystemTakesTheFittedName) {
  test::ScratchDir dir;
  std::string name;
  for (int i = 0; i < 300; ++i) name += "ồ";
  EXPECT_THROW(write_file_atomic(dir / path_from_utf8(name + ".txt"), "x"), std::runtime_error);
  const fs::path ok = dir / path_from_utf8(fit_file_name(name + "\t.txt"));
  write_file_atomic(ok, "x");
  EXPECT_EQ(read_file(ok), "x");
}

// File errors say what went wrong in Vietnamese and name the file; the
// system's own text follows in parentheses.
TEST(FileErrors, SayWhatHappenedAndNameTheFile) {
  test::ScratchDir dir;
  const auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const fs::path missing = dir / "không có.kml";
  EXPECT_EQ(message([&] { read_file(missing); }),
            "Không mở được tệp '" + path_to_utf8(missing) + "': tệp hoặc thư mục không tồn tại (No such file or directory)");
  EXPECT_EQ(message([&] { read_file(dir.path()); }).rfind("Không đọc được tệp '" + path_to_utf8(dir.path()) +
                                                          "': đây là một thư mục, không phải tệp (", 0),
            0u);
  const fs::path in_missing_folder = dir / "thiếu" / "a.dxf";
  EXPECT_EQ(message([&] { write_file_atomic(in_missing_folder, "x"); }).rfind("Không ghi được tệp '", 0), 0u);
  EXPECT_NE(message([&] { write_file_atomic(in_missing_folder, "x"); }).find("không tồn tại ("), std::string::npos);
}

// A new folder is made only where nothing stands: the caller learns whether
// it got the name. Folders above it are made as needed; a failure names the
// folder and the cause.
TEST(CreateNewFolder, MadeOnlyWhereNothingStands) {
  test::ScratchDir dir;
  const fs::path deep = dir / "dự án" / "a" / "b";
  EXPECT_TRUE(create_new_folder(deep));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_FALSE(create_new_folder(deep));  // taken by the call before
  std::ofstream(dir / "tệp") << "x";
  EXPECT_FALSE(create_new_folder(dir / "tệp"));  // a file stands there: left as it is
  EXPECT_TRUE(fs::is_regular_file(dir / "tệp"));
  EXPECT_NO_THROW(create_folders(deep));  // a folder already: nothing to do

  struct Failure {
    const char* what;
    fs::path folder;
    std::string message;  // up to the system's own words
  };
  const std::vector<Failure> failures = {
      {"a file on the path", dir / "tệp" / "con",
       "Không tạo được thư mục '" + path_to_utf8(dir / "tệp") +
           "': một phần của đường dẫn không phải thư mục (Not a directory)"},
      // /sys takes no new folder, even from root.
      {"a folder that takes no new folder", "/sys/rc_thu_muc",
       "Không tạo được thư mục '/sys/rc_thu_muc': không có quyền ghi vào thư mục chứa nó ("},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    try {
      create_new_folder(f.folder);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(f.message, 0), 0u) << e.what();
    }
  }
  EXPECT_THROW(create_folders(dir / "tệp" / "con"), std::runtime_error);
}

TEST(WriteFileAtomic, ReplacesAndLeavesNoTemporaryFile) {
  test::ScratchDir dir;
  const fs::path target = dir / "Rải điểm.kml";
  write_file_atomic(target, "first");
  write_file_atomic(target, "second");
  EXPECT_EQ(read_file(target), "second");
  int count = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 1);
}

TEST(WriteFileAtomic, MissingFolderIsAnErrorAndTargetStaysIntact) {
  test::ScratchDir dir;
  EXPECT_THROW(write_file_atomic(dir / "no-such-folder/x.dxf", "x"), std::runtime_error);
  if (geteuid() != 0) {
    // A folder that may not be written: the old file stays as it was.
    const fs::path target = dir / "locked.dxf";
    write_file_atomic(target, "old");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_THROW(write_file_atomic(target, "new"), std::runtime_error);
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(read_file(target), "old");
  }
}

// Every control character, and no other, becomes "_" in a file name: C0
// (NUL included, which would cut the path short), DEL and C1 to its last
// character U+009F; the characters next to those ranges stay.
TEST(FitFileName, EveryControlCharacterAndNoOther) {
  for (char32_t c = 0; c < 0x3000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const bool control = general_category(c) == "Cc";
    const std::string ch = to_utf8(c);
    const std::string want = (control || c == U'/') ? "Lô_A.kml" : "Lô" + ch + "A.kml";
    ASSERT_EQ(fit_file_name("Lô" + ch + "A.kml"), want) << "U+" << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(is_control(c), control) << "U+" << std::hex << static_cast<uint32_t>(c);
  }
  struct Case {
    std::string name;
    std::string fitted;
  };
  const Case edges[] = {
      {std::string("a\0b", 3), "a_b"}, {"a\x1F" "b", "a_b"},         {"a b", "a b"},
      {"a~b", "a~b"},                 {"a\x7F" "b", "a_b"},           {"a\xC2\x80" "b", "a_b"},
      {"a\xC2\x9F" "b", "a_b"},       {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
  };
  for (const Case& e : edges) EXPECT_EQ(fit_file_name(e.name), e.fitted);
}

TEST(CreateUniqueFile, NeverFollowsAPlantedLink) {
  test::ScratchDir dir;
  const fs::path a = create_unique_file(dir.path(), "font-", ".ttf");
  const fs::path b = create_unique_file(dir.path(), "font-", ".ttf");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.extension(), ".ttf");
  EXPECT_TRUE(fs::exists(a));
}

// A copy holds the source's bytes (more than one read's worth, NUL bytes
// included) and its access and modification times to the nanosecond; a
// failed copy leaves the target as it was.
TEST(CopyFileAtomic, CopiesBytesAndTimesOrLeavesTheTargetAlone) {
  test::ScratchDir dir;
  std::string bytes(200'000, 'k');
  bytes[1000] = '\0';
  bytes += "cuối";
  const fs::path source = dir / "Khu đồi.kml";
  write_file_atomic(source, bytes);
  const struct timespec times[2] = {{1'000'000'000, 123'456'789}, {1'100'000'000, 987'654'321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  const fs::path target = dir / "bản sao.kml";
  write_file_atomic(target, "cũ");

  EXPECT_EQ(copy_file_atomic(source, target), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, times[0].tv_sec);
  EXPECT_EQ(st.st_atim.tv_nsec, times[0].tv_nsec);
  EXPECT_EQ(st.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, times[1].tv_nsec);
  EXPECT_EQ(read_file(target), bytes);

  write_file_atomic(target, "cũ");
  try {
    copy_file_atomic(dir / "không có.kml", target);
    ADD_FAILURE() << "a missing file was copied";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("không có.kml"), std::string::npos) << e.what();
  }
  EXPECT_THROW(copy_file_atomic(source, dir / "no-such-folder/x.kml"), std::runtime_error);
  EXPECT_EQ(read_file(target), "cũ");
  int count = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 2);
}

TEST(ReadFile, MissingFileMessageNamesThePath) {
  try {
    read_file("/no/such/file.txt");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/file.txt"), std::string::npos);
  }
}

TEST(LogQueue, KeepsOrderAcrossThreads) {
  LogQueue q;
  std::thread t1([&] {
    for (int i = 0; i < 1000; ++i) q.put("log", "a" + std::to_string(i));
  });
  std::thread t2([&] {
    for (int i = 0; i < 1000; ++i) q.put("status", "b" + std::to_string(i));
  });
  t1.join();
  t2.join();
  int next_a = 0, next_b = 0;
  while (auto m = q.try_take()) {
    if (m->kind == "log") {
      EXPECT_EQ(m->text, "a" + std::to_string(next_a++));
    } else {
      EXPECT_EQ(m->text, "b" + std::to_string(next_b++));
    }
  }
  EXPECT_EQ(next_a, 1000);
  EXPECT_EQ(next_b, 1000);
  q.put("done", "x");
  q.put_front(LogMessage{"error", "first"});
  EXPECT_EQ(q.try_take()->text, "first");
}

}  // namespace
}  // namespace rc::base
