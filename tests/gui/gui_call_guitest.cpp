// gui_call from worker threads, and the modal gate that keeps two modal
// windows from being open at once.
#include "gui/gui_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gui/dialogs.h"
#include "gui/modal.h"
#include "gui/tcl.h"
#include "support/gui_support.h"

namespace rc::gui {
namespace {

using namespace std::chrono_literals;

using test::pump_until;

// The fixture is built on the thread that creates the interpreter, so the id stored in gui_thread
// is the one that worker calls must run on.
class GuiCallTest : public ::testing::Test {
 protected:
  Interp tk;
  test::GuiWatchdog watchdog{tk};
  const Tcl_ThreadId gui_thread = Tcl_GetCurrentThread();
};

TEST_F(GuiCallTest, WorkerGetsTheResultComputedOnTheGuiThread) {
  std::atomic<bool> done = false;
  std::string result;
  Tcl_ThreadId ran_on{};
  // The worker blocks inside gui_call until this thread handles its request, so the test has to
  // pump events; joining the worker here instead would deadlock.
  std::jthread worker([&] {
    result = gui_call([&] {
      ran_on = Tcl_GetCurrentThread();
      tk.call("ttk::label", ".l", "-text", "Hệ tọa độ");
      return tk.call(".l", "cget", "-text").str();
    });
    // Set last, after result and ran_on are written. The atomic store makes those plain variables
    // readable once the main thread has seen true.
    done = true;
  });
  ASSERT_TRUE(pump_until(tk, [&] { return done.load(); }));
  EXPECT_EQ(result, "Hệ tọa độ");
  EXPECT_EQ(ran_on, gui_thread);
}

TEST_F(GuiCallTest, ExceptionReachesTheWaitingWorker) {
  std::atomic<bool> done = false;
  std::string caught;
  std::jthread worker([&] {
    try {
      gui_call([&]() -> int {
        tk.call("no_such_command");
        return 1;
      });
    } catch (const TclError& e) {
      caught = e.what();
    }
    done = true;
  });
  ASSERT_TRUE(pump_until(tk, [&] { return done.load(); }));
  EXPECT_NE(caught.find("no_such_command"), std::string::npos) << caught;
}

// Worker 0 adds up 0 to 199, which is 19900; worker 1 adds 1000 more per call, 219900 in all. A
// result handed to the wrong worker would shift both sums.
TEST_F(GuiCallTest, TwoWorkersAtOnceEachGetTheirOwnResults) {
  constexpr int kCalls = 200;
  std::atomic<int> finished = 0;
  std::vector<int> sums(2, 0);
  std::atomic<bool> off_thread = false;
  auto work = [&](int who) {
    for (int i = 0; i < kCalls; ++i) {
      sums[who] += gui_call([&, i] {
        if (Tcl_GetCurrentThread() != gui_thread) off_thread = true;
        // Goes through Tcl so that the GUI thread really does the work.
        return static_cast<int>(tk.call("expr", "$::tcl_platform(threaded) * 0 + 1").to_int() * (who * 1000 + i));
      });
    }
    ++finished;
  };
  std::jthread a(work, 0), b(work, 1);
  ASSERT_TRUE(pump_until(tk, [&] { return finished == 2; }, 20s));
  EXPECT_FALSE(off_thread);
  EXPECT_EQ(sums[0], kCalls * (kCalls - 1) / 2);
  EXPECT_EQ(sums[1], 1000 * kCalls + kCalls * (kCalls - 1) / 2);
}

// Nobody pumps events during these calls, so a request that was queued instead of run directly
// would never return. The modal form must also hold the gate while its function runs: it yields 2
// if the gate is busy and -1 if not.
TEST_F(GuiCallTest, OnTheGuiThreadItRunsAtOnce) {
  int calls = 0;
  EXPECT_EQ(gui_call([&] { return ++calls; }), 1);
  EXPECT_EQ(gui_call_modal([&] { return modal_gate().busy() ? ++calls : -1; }), 2);
}

TEST(GuiCallLifecycle, WaitingWorkerFailsWhenTheGuiCloses) {
  std::atomic<bool> posted = false;
  std::atomic<bool> closed_seen = false;
  // Declared outside the block so that the thread outlives the interpreter, whose destruction is
  // what must release it.
  std::jthread worker;
  {
    Interp tk;
    worker = std::jthread([&] {
      try {
        // Set just before the call, not after, because gui_call blocks; the short sleep below
        // gives the request time to enter the queue.
        posted = true;
        gui_call([] { return 0; });
      } catch (const GuiClosed&) {
        closed_seen = true;
      }
    });
    while (!posted) std::this_thread::yield();
    std::this_thread::sleep_for(50ms);  // the request is queued, never served
  }
  // This join would hang if closing the interpreter left the worker waiting.
  worker.join();
  EXPECT_TRUE(closed_seen);
  EXPECT_THROW(gui_call([] { return 0; }), GuiClosed);
}

// Opens a toplevel as a modal dialog and waits for it to close, as a build's
// prompt does; records what it saw.
struct ModalProbe {
  Interp& tk;
  std::vector<std::string> events;
  int open_now = 0;
  int most_open = 0;

  void run(const std::string& name) {
    const std::string top = "." + name;
    tk.call("toplevel", top);
    tk.call("wm", "title", top, name);
    make_modal(tk, top, ".");
    ++open_now;
    most_open = std::max(most_open, open_now);
    events.push_back("open " + name);
    // Runs a nested event loop until the window is destroyed. Other requests can therefore arrive
    // while run is still on the stack, and the count drops only after the close.
    wait_window(tk, top);
    --open_now;
    events.push_back("closed " + name);
  }
};

TEST_F(GuiCallTest, ModalRequestsFromTwoWorkersNeverOverlap) {
  ModalProbe probe{tk, {}};
  std::atomic<int> finished = 0;
  std::jthread a, b;
  std::vector<std::string> seen;
  test::Steps steps(tk, {
      [&] {
        a = std::jthread([&] {
          gui_call_modal([&] { probe.run("first"); });
          ++finished;
        });
        return true;
      },
      [&] { return tk.widget_exists(".first"); },
      [&] {
        // Started only once ".first" exists, which fixes who gets the gate first and so the
        // expected order of events.
        b = std::jthread([&] {
          gui_call_modal([&] { probe.run("second"); });
          ++finished;
        });
        return true;
      },
      // The second request arrives and waits while the first window is open.
      [&] { return modal_gate().waiting() == 1; },
      [&] {
        seen.push_back(tk.widget_exists(".second") ? "second open" : "second waits");
        seen.push_back("grab " + tk.call("grab", "current").str());
        // Destroying the window ends the first run, which frees the gate for the request that is
        // waiting.
        tk.call("destroy", ".first");
        return true;
      },
      [&] { return tk.widget_exists(".second") && tk.call("grab", "current").str() == ".second"; },
      [&] {
        tk.call("destroy", ".second");
        return true;
      },
  });
  // Both conditions are needed: the last step only destroys ".second", and its worker counts
  // itself finished after gui_call_modal has returned.
  ASSERT_TRUE(pump_until(tk, [&] { return steps.done() && finished == 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"second waits", "grab .first"}));
  EXPECT_EQ(probe.most_open, 1);
  EXPECT_EQ(probe.events, (std::vector<std::string>{"open first", "closed first", "open second", "closed second"}));
  EXPECT_FALSE(modal_gate().busy());
}

// Here the gate is held by a message box that this thread opened itself, not by a worker's
// request. show_info blocks below, and the steps run from its event loop.
TEST_F(GuiCallTest, ModalRequestWaitsForAMessageBoxOfTheGuiThread) {
  ModalProbe probe{tk, {}};
  std::atomic<bool> finished = false;
  std::jthread worker;
  test::Steps steps(tk, {
      [&] { return test::open_message_box(tk).has_value(); },
      [&] {
        // A build's prompt arrives while the box is open.
        worker = std::jthread([&] {
          gui_call_modal([&] { probe.run("prompt"); });
          finished = true;
        });
        return true;
      },
      [&] { return modal_gate().waiting() == 1; },
      [&] {
        // Recorded before the box is closed, so it must come ahead of "open prompt" in the list of
        // events.
        probe.events.push_back(tk.widget_exists(".prompt") ? "prompt over box" : "prompt waits");
        tk.call(*test::open_message_box(tk) + ".ok", "invoke");
        return true;
      },
      // Once the box has closed, the prompt opens.
      [&] { return tk.widget_exists(".prompt"); },
      [&] {
        tk.call("destroy", ".prompt");
        return true;
      },
  });
  show_info(tk, ".", "Thành công", "xong");
  // The prompt can open after show_info has returned, so events are pumped until the worker has
  // its answer.
  ASSERT_TRUE(pump_until(tk, [&] { return finished.load(); }));
  EXPECT_EQ(probe.events, (std::vector<std::string>{"prompt waits", "open prompt", "closed prompt"}));
}

// A plain gui_call does not pass through the gate, and the event loop inside wait_window serves
// it. Were it held back, finished would stay false and the step that destroys the dialog would
// never be reached.
TEST_F(GuiCallTest, NonModalCallsAreServedWhileAModalWindowIsOpen) {
  ModalProbe probe{tk, {}};
  std::atomic<bool> finished = false;
  std::jthread worker;
  test::Steps steps(tk, {
      [&] { return tk.widget_exists(".dialog"); },
      [&] {
        // A table row while a prompt is open: served at once, not queued.
        worker = std::jthread([&] {
          gui_call([&] { tk.call("wm", "title", ".", "served"); });
          finished = true;
        });
        return true;
      },
      [&] { return finished.load(); },
      [&] {
        tk.call("destroy", ".dialog");
        return true;
      },
  });
  // Called directly on this thread; it returns once the steps have destroyed the dialog, by which
  // time the worker must have been served.
  probe.run("dialog");
  EXPECT_TRUE(finished);
  EXPECT_EQ(tk.call("wm", "title", ".").str(), "served");
}

}  // namespace
}  // namespace rc::gui
