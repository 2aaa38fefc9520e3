// Links go to xdg-open as one argument, never through a shell.
#include "app/links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "base/files.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

// Both tests steer open_url by changing PATH: the fixture puts a recording xdg-open in front, and
// the last test leaves a folder without one. PATH belongs to the whole process, so each puts the
// old value back.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stand-in xdg-open that records its arguments, one per line.
    const auto script = dir / "xdg-open";
    // The arguments go to a temporary name and are then moved, so "args" is complete as soon as it
    // exists.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                 (dir / "args").string() + ".tmp\"\nmv \"" + (dir / "args").string() +
                                 ".tmp\" \"" + (dir / "args").string() + "\"\n";
    chmod(script.c_str(), 0755);
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the scratch folder because the script itself needs mv.
    setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }

  std::string recorded() {
    const auto args = dir / "args";
    // The opener may still be running when open_url returns; this waits up to 500 x 10 ms = 5 s.
    for (int i = 0; i < 500 && !std::filesystem::exists(args); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return base::read_file(args);
  }

  test::ScratchDir dir;
  std::string old_path;
};

TEST_F(FakeOpener, AddressIsPassedAsOneArgumentUntouched) {
  const std::string url = "https://example.org/a b?x=$(touch pwned)&y=`id`;echo hi|cat";
  open_url(url);
  EXPECT_EQ(recorded(), url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(OpenUrl, MissingOpenerIsAnError) {
  const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
  test::ScratchDir empty;
  setenv("PATH", empty.path().c_str(), 1);
  EXPECT_THROW(open_url("https://example.org"), std::runtime_error);
  setenv("PATH", old.c_str(), 1);
}

}  // namespace
}  // namespace rc::app
