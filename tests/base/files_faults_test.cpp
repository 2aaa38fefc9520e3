// Atomic writes under real faults: the rename refused (a folder stands at the
// target's name), a write refused half way (the file size limit, as a full
// disk would), and a link planted at the temporary name just before it is
// opened. Each leaves the target as it was, no temporary file behind, and
// nothing written through the link. The faults work for root as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/test_support.h"

namespace {

// Called with the path of every open() of this program just before the file
// is opened, while a test has set it: the moment at which a planted link
// would have to be in place to redirect the write.
std::function<void(const char*)>* g_before_open = nullptr;

}  // namespace

// This program's own open(): the hook above, then the system's openat(). The
// code under test calls open() and is linked into this program, so it comes
// here.
extern "C" int open(const char* path, int flags, ...) {
  int mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list ap;
    va_start(ap, flags);
    mode = va_arg(ap, int);
    va_end(ap);
  }
  if (g_before_open && *g_before_open) (*g_before_open)(path);
  return ::openat(AT_FDCWD, path, flags, static_cast<mode_t>(mode));
}

namespace rc::base {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(path_to_utf8(e.path().filename()));
  std::sort(out.begin(), out.end());
  return out;
}

void write_plain(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Plants a link to `victim` at the first path opened inside `dir` while it
// lives; records the path.
class LinkPlanter {
 public:
  LinkPlanter(fs::path dir, fs::path victim) : dir_(std::move(dir)), victim_(std::move(victim)) {
    hook_ = [this](const char* path) {
      const fs::path p(path);
      if (planted_ || p.parent_path() != dir_) return;
      planted_ = true;
      link_ = p;
      fs::create_symlink(victim_, p);
    };
    g_before_open = &hook_;
  }
  ~LinkPlanter() { g_before_open = nullptr; }
  LinkPlanter(const LinkPlanter&) = delete;
  LinkPlanter& operator=(const LinkPlanter&) = delete;
  const fs::path& link() const { return link_; }

 private:
  fs::path dir_, victim_, link_;
  bool planted_ = false;
  std::function<void(const char*)> hook_;
};

// The soft file size limit lowered while it lives; SIGXFSZ ignored, so that
// a write past the limit fails with EFBIG instead of ending the program.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

// A folder planted at the target's name: the rename is refused. The error
// is reported, the folder and what it holds stay, and the temporary file is
// gone at once, not only when the writer is destroyed.
TEST(AtomicWriteFaults, RefusedRenameLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> write;
  };
  const Case cases[] = {
      {"whole file", [](const fs::path& t) { write_file_atomic(t, "bản vẽ mới"); }},
      {"writer kept after the failed commit",
       [](const fs::path& t) {
         AtomicFileWriter w(t);
         w.write(std::string(100'000, 'x'));
         try {
           w.commit();
         } catch (...) {
           // While the writer still exists, only the planted folder is there.
           EXPECT_EQ(entries(t.parent_path()), std::vector<std::string>{"Bản vẽ.dxf"});
           throw;
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    const fs::path target = dir / "Bản vẽ.dxf";
    fs::create_directory(target);
    write_plain(target / "giữ.txt", "giữ nguyên");
    try {
      c.write(target);
      ADD_FAILURE() << "a file was renamed over a folder";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("Bản vẽ.dxf"), std::string::npos) << e.what();
    }
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"Bản vẽ.dxf"});
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(read_file(target / "giữ.txt"), "giữ nguyên");
  }
}

// A write refused half way: the partial file is removed at once and can
// never be committed; the older file stays whole.
TEST(AtomicWriteFaults, RefusedWriteLeavesTheOlderFileAndNoPartialOne) {
  test::ScratchDir dir;
  const fs::path target = dir / "THONG_KE.csv";
  write_file_atomic(target, "bản cũ");
  {
    FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.ok());
    AtomicFileWriter w(target);
    w.write(std::string(40 * 1024, 'a'));  // within the limit
    EXPECT_THROW(w.write(std::string(40 * 1024, 'b')), std::runtime_error);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"THONG_KE.csv"});
    EXPECT_THROW(w.commit(), std::runtime_error);
    EXPECT_THROW(write_file_atomic(target, std::string(100 * 1024, 'c')), std::runtime_error);
  }
  EXPECT_EQ(read_file(target), "bản cũ");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"THONG_KE.csv"});
}

// A link to another file planted at the temporary name the moment before it
// is opened: nothing is written through it, the link is not moved onto the
// target, and the target is a plain file holding either the old or the new
// bytes (the old ones exactly when the write reports an error).
TEST(AtomicWriteFaults, LinkPlantedAtTheTemporaryNameIsNeverFollowed) {
  test::ScratchDir dir, elsewhere;
  const fs::path victim = elsewhere / "khác.txt";
  write_plain(victim, "không được đụng vào");
  const fs::path target = dir / "Rải điểm.kml";
  write_file_atomic(target, "cũ");

  bool failed = false;
  fs::path link;
  {
    LinkPlanter planter(dir.path(), victim);
    try {
      write_file_atomic(target, "mới");
    } catch (const std::runtime_error&) {
      failed = true;
    }
    link = planter.link();
  }
  ASSERT_FALSE(link.empty()) << "the temporary file was not opened in the target's folder";
  EXPECT_EQ(read_file(victim), "không được đụng vào");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(read_file(target), failed ? "cũ" : "mới");
  EXPECT_TRUE(fs::is_symlink(link));  // the planted link is left alone
  EXPECT_EQ(fs::read_symlink(link), victim);
}

// create_unique_file meets a link at the name it tries first: it makes its
// file under another name and the link's target stays untouched.
TEST(AtomicWriteFaults, UniqueFileIsMadeBesideAPlantedLink) {
  test::ScratchDir dir, elsewhere;
  const fs::path victim = elsewhere / "khác.ttf";
  write_plain(victim, "không được đụng vào");
  fs::path made, link;
  {
    LinkPlanter planter(dir.path(), victim);
    made = create_unique_file(dir.path(), "font-", ".ttf");
    link = planter.link();
  }
  ASSERT_FALSE(link.empty());
  EXPECT_NE(made, link);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
  EXPECT_EQ(fs::file_size(made), 0u);
  EXPECT_EQ(read_file(victim), "không được đụng vào");
  EXPECT_EQ(entries(dir.path()).size(), 2u);  // the link and the new file
}

}  // namespace
}  // namespace rc::base
