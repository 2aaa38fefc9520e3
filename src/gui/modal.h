// The modal gate: at most one modal window of the program is open at a time.
//
// Tk keeps one grab per application. Two builds that each open a prompt, or a
// build's prompt and a message box of the log channel, would otherwise stack
// their grabs and their nested event loops, and the first window could not
// return before the second. Every modal window of the program is opened while
// holding the gate (ModalHold); a request from a build that arrives while the
// gate is held waits in a first-in first-out line and runs once the gate is
// free again.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace rc::gui {

class ModalGate {
 public:
  ModalGate() = default;
  ModalGate(const ModalGate&) = delete;
  ModalGate& operator=(const ModalGate&) = delete;
  ~ModalGate();

  // Whether a modal window of the program is open.
  bool busy() const { return depth_ > 0; }
  // How many modal requests wait for the gate.
  std::size_t waiting() const { return waiting_.size(); }

  // Runs task now, holding the gate, when the gate is free; otherwise queues
  // it to run (holding the gate) when the gate comes free, after the tasks
  // already waiting.
  void run_when_free(std::function<void()> task);

  // Drops every waiting task (their callers see the GUI as closed).
  void clear();

 private:
  friend class ModalHold;
  void acquire() { ++depth_; }
  void release();
  void schedule_dispatch();
  static void dispatch(void* gate);

  int depth_ = 0;
  std::deque<std::function<void()>> waiting_;
  bool dispatch_scheduled_ = false;
};

// The gate of the GUI thread's interpreter.
ModalGate& modal_gate();

// Holds the gate for its lifetime. Holding nests: a modal window opened from
// inside another one (a warning box over a dialog) holds it once more.
class ModalHold {
 public:
  ModalHold();
  explicit ModalHold(ModalGate& gate);
  ModalHold(const ModalHold&) = delete;
  ModalHold& operator=(const ModalHold&) = delete;
  ~ModalHold();

 private:
  ModalGate& gate_;
};

}  // namespace rc::gui
