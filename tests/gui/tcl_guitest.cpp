// The Tcl/Tk embedding: text crosses into Tcl as data, never as script.
#include <gtest/gtest.h>

#include "gui/tcl.h"
#include "support/gui_support.h"

namespace rc::gui {
namespace {

using namespace std::chrono_literals;

// Members are built in declaration order, so tk exists before the watchdog is constructed from it,
// and they are destroyed in reverse, so the watchdog goes first. gtest makes a new fixture object
// for each test, so the widget .l and the variables of one test are not there in the next.
class TclTest : public ::testing::Test {
 protected:
  Interp tk;
  test::GuiWatchdog watchdog{tk};
};

// Texts that would run code or fail to parse if they ever became script text.
const std::vector<std::string> kHostileTexts = {
    "[exec ls]", "$x{", "{unbalanced", "}", "a\\", "\"quoted\"", "; destroy .", "$::tcl_version",
    "Thửa đất số 1 — Đồi chè", "tab\there\nnewline", "🌿 lá", std::string("nul\0byte", 8),
};

TEST_F(TclTest, TextReachesWidgetsAndVariablesUnchanged) {
  tk.call("ttk::label", ".l");
  // Must be set before the loop, as the check after it needs a known value that a text run as
  // script could have changed.
  tk.eval_script("set ::probe untouched");
  for (const std::string& text : kHostileTexts) {
    SCOPED_TRACE(text);
    tk.call(".l", "configure", "-text", text);
    EXPECT_EQ(tk.call(".l", "cget", "-text").str(), text);
    tk.set_var("::value", Obj(text));
    EXPECT_EQ(tk.get_var("::value").str(), text);
    // The odd text is the first of two elements. Joined without list quoting, a text holding
    // blanks or a lone brace would not split back into exactly these two.
    const std::vector<std::string> list = {text, "second"};
    EXPECT_EQ(Obj::list(list).to_strings(), list);
  }
  // Nothing was evaluated: the window still exists and no variable changed.
  EXPECT_TRUE(tk.widget_exists("."));
  EXPECT_EQ(tk.get_var("::probe").str(), "untouched");
}

TEST_F(TclTest, CommandsReceiveTheirArgumentsAsData) {
  std::vector<std::string> got;
  Command cmd = tk.create_command([&](CommandArgs args) {
    for (const Obj& a : args) got.push_back(a.str());
    return Obj("answer ✓");
  });
  // The command's name is word 0. The handler is expected to get only the words after it, so got
  // is compared with the texts alone.
  std::vector<Obj> argv = {Obj(cmd.name())};
  for (const std::string& t : kHostileTexts) argv.emplace_back(t);
  EXPECT_EQ(tk.call_v(argv).str(), "answer ✓");
  EXPECT_EQ(got, kHostileTexts);
}

TEST_F(TclTest, ExceptionsAndTclErrorsBecomeTclError) {
  // The return type has to be written out: a body that only throws would be deduced as void.
  Command failing = tk.create_command([](CommandArgs) -> Obj { throw std::runtime_error("Lỗi: hỏng"); });
  try {
    tk.call(failing.name());
    FAIL() << "no error";
  } catch (const TclError& e) {
    EXPECT_STREQ(e.what(), "Lỗi: hỏng");
  }
  EXPECT_THROW(tk.call("no_such_command_here"), TclError);
}

TEST_F(TclTest, CommandIsDeletedWithItsHandle) {
  // Declared outside the block so that the name outlives cmd, whose destruction at the closing
  // brace is what the last check is about.
  std::string name;
  {
    Command cmd = tk.create_command([] {});
    name = cmd.name();
    EXPECT_NO_THROW(tk.call(name));
  }
  EXPECT_THROW(tk.call(name), TclError);
}

TEST_F(TclTest, ErrorsInHandlersAreReportedWithoutADialog) {
  Command failing = tk.create_command([](CommandArgs) -> Obj { throw std::runtime_error("handler failed"); });
  tk.call("after", "idle", failing.name());
  tk.after(0, [] { throw std::runtime_error("timer failed"); });
  // The errors come by two routes, a Tcl idle callback and a C++ timer. Neither order is assumed,
  // hence the searches below instead of fixed positions.
  ASSERT_TRUE(test::pump_until(tk, [&] { return tk.background_errors().size() == 2; }));
  EXPECT_TRUE(test::toplevels(tk).empty()) << "an error dialog was opened";
  const auto errors = tk.background_errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), "handler failed"), errors.end());
  EXPECT_NE(std::find(errors.begin(), errors.end(), "timer failed"), errors.end());
}

TEST_F(TclTest, TimersRunInOrderAndCanBeCancelled) {
  std::vector<int> fired;
  // The 30 ms timer is set before the 0 ms one, so the expected {1, 2} shows order by due time,
  // not by creation.
  tk.after(30, [&] { fired.push_back(2); });
  tk.after(0, [&] { fired.push_back(1); });
  const auto cancelled = tk.after(10, [&] { fired.push_back(99); });
  tk.cancel_after(cancelled);
  ASSERT_TRUE(test::pump_until(tk, [&] { return fired.size() == 2; }));
  test::pump_for(tk, 50ms);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

TEST(TclLifecycle, AnInterpreterCanBeMadeAgainAfterTheFirstIsGone) {
  for (int i = 0; i < 3; ++i) {
    Interp tk;
    tk.call("ttk::button", ".b", "-text", "BƯỚC " + std::to_string(i));
    tk.call("pack", ".b");
    tk.call("update", "idletasks");
    EXPECT_EQ(tk.call(".b", "cget", "-text").str(), "BƯỚC " + std::to_string(i));
  }
}

}  // namespace
}  // namespace rc::gui
