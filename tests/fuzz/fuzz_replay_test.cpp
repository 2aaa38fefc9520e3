// Replays the corpus of each fuzz harness: every input that once found a
// fault, and the seeds, stay checked in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "fuzz_targets.h"

namespace rc::fuzz {
namespace {

namespace fs = std::filesystem;

void replay(const std::string& corpus, int (*one_input)(const std::uint8_t*, std::size_t)) {
  const fs::path dir = fs::path(RC_FUZZ_CORPUS_DIR) / corpus;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = base::read_file(entry.path());
    EXPECT_EQ(one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0) << dir;
}

TEST(FuzzCorpus, KmlReader) { replay("kml", kml_reader_one_input); }

TEST(FuzzCorpus, ElevationText) { replay("elevation_text", elevation_text_one_input); }

}  // namespace
}  // namespace rc::fuzz
