// The command lines of the tools: --help prints the usage and exits 0, an
// option the tool does not know prints the usage and exits 2, and neither
// makes a folder or a file, wherever it stands among the arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_test_util.h"

namespace rc::test {
namespace {

#if defined(RC_CLI_PATH) && defined(RC_MAKE_HILL_SITE_PATH) && defined(RC_EMBEDGEN_PATH)

struct ToolCase {
  const char* tool;
  std::vector<std::string> args;  // "{dir}/" stands for the scratch folder
  int status;
  const char* usage_holds;  // a piece of the usage text, on stdout for 0, on stderr for 2
};

TEST(ToolOptions, HelpPrintsTheUsageAndUnknownOptionsAreRefusedWithNothingMade) {
  const ToolCase cases[] = {
      {RC_MAKE_HILL_SITE_PATH, {"--help"}, 0, "usage: make-hill-site FOLDER --ha N"},
      {RC_MAKE_HILL_SITE_PATH, {"-h"}, 0, "usage: make-hill-site FOLDER --ha N"},
      {RC_MAKE_HILL_SITE_PATH, {"{dir}/site", "--ha", "5", "--help"}, 0, "usage: make-hill-site"},
      {RC_MAKE_HILL_SITE_PATH, {"{dir}/site", "--hectares", "5"}, 2, "usage: make-hill-site"},
      {RC_MAKE_HILL_SITE_PATH, {"--bogus", "{dir}/site"}, 2, "usage: make-hill-site"},
      {RC_MAKE_HILL_SITE_PATH, {"{dir}/site", "--ha"}, 2, "usage: make-hill-site"},
      {RC_MAKE_HILL_SITE_PATH, {"{dir}/site", "--ha", "five"}, 2, "usage: make-hill-site"},
      {RC_MAKE_HILL_SITE_PATH, {"--ha", "5"}, 2, "usage: make-hill-site"},
      {RC_MAKE_HILL_SITE_PATH, {}, 2, "usage: make-hill-site"},
      {RC_CLI_PATH, {"--help"}, 0, "ridgecraft-cli launch FILE.kml"},
      {RC_CLI_PATH, {"launch", "{dir}/site.kml", "--rows", "1", "--help"}, 0, "ridgecraft-cli launch FILE.kml"},
      {RC_CLI_PATH, {"kml", "-h"}, 0, "ridgecraft-cli kml FILE.kml"},
      {RC_CLI_PATH, {"launch", "{dir}/site.kml", "--rows", "1", "--bogus"}, 2, "ridgecraft-cli launch FILE.kml"},
      {RC_CLI_PATH, {"--bogus"}, 2, "ridgecraft-cli launch FILE.kml"},
      {RC_EMBEDGEN_PATH, {"--help"}, 0, "usage: rc_embedgen <input>"},
      {RC_EMBEDGEN_PATH, {"{dir}/in", "{dir}/out.cpp", "ns", "--bogus"}, 2, "usage: rc_embedgen <input>"},
      {RC_EMBEDGEN_PATH, {"{dir}/in"}, 2, "usage: rc_embedgen <input>"},
  };
  for (const ToolCase& c : cases) {
    ScratchDir dir;
    write_text(dir / "in", "x");
    write_text(dir / "site.kml", "<kml/>");
    // Run from inside the scratch folder, so a folder named after an
    // argument ("--help") would appear there too.
    std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", u8(dir.path()), c.tool};
    std::string shown = std::filesystem::path(c.tool).filename().string();
    for (const std::string& a : c.args) {
      const std::string arg = a.rfind("{dir}/", 0) == 0 ? u8(dir / a.substr(6)) : a;
      argv.push_back(arg);
      shown += " " + a;
    }
    SCOPED_TRACE(shown);
    const CommandResult r = run_command(argv);
    EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
    const std::string& usage_stream = c.status == 0 ? r.out : r.err;
    EXPECT_NE(usage_stream.find(c.usage_holds), std::string::npos) << "out: " << r.out << "\nerr: " << r.err;
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"in", "site.kml"}));
  }
}

#endif

}  // namespace
}  // namespace rc::test
