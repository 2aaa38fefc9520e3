#include "gui/gui_call.h"

#include <tcl.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "gui/tcl.h"

namespace rc::gui {

namespace {

struct PendingCall {
  std::function<void()> task;
  bool modal = false;
};

// What other threads know of the GUI thread. Requests are kept here, not in
// the Tcl event, so that the GUI can fail them all when it goes away.
struct GuiThreadState {
  std::mutex mu;
  bool alive = false;
  Tcl_ThreadId thread{};
  std::uint64_t next_id = 0;
  std::map<std::uint64_t, PendingCall> pending;
};

GuiThreadState& state() {
  static GuiThreadState s;
  return s;
}

// The gate lives with the GUI; only the GUI thread touches it.
ModalGate* g_gate = nullptr;

struct CallEvent {
  Tcl_Event header;  // must come first: Tcl sees the event through it
  std::uint64_t id;
};

int call_event_proc(Tcl_Event* ev, int flags) {
  // Served by the event loops that handle window events (the main loop and
  // the nested loops of modal windows), not by "update idletasks".
  if (!(flags & TCL_WINDOW_EVENTS)) return 0;
  const std::uint64_t id = reinterpret_cast<CallEvent*>(ev)->id;
  PendingCall call;
  {
    GuiThreadState& s = state();
    std::lock_guard lock(s.mu);
    auto it = s.pending.find(id);
    if (it == s.pending.end()) return 1;  // dropped when an earlier GUI closed
    call = std::move(it->second);
    s.pending.erase(it);
  }
  if (call.modal && g_gate) {
    g_gate->run_when_free(std::move(call.task));
  } else {
    call.task();  // a packaged task: its exception goes to the caller
  }
  return 1;
}

}  // namespace

namespace detail {

void attach_gui_thread(Interp&) {
  GuiThreadState& s = state();
  std::lock_guard lock(s.mu);
  s.alive = true;
  s.thread = Tcl_GetCurrentThread();
  g_gate = new ModalGate();
}

void detach_gui_thread(Interp&) {
  std::map<std::uint64_t, PendingCall> dropped;
  {
    GuiThreadState& s = state();
    std::lock_guard lock(s.mu);
    s.alive = false;
    dropped.swap(s.pending);
  }
  // Dropping the tasks breaks their promises: the callers get GuiClosed.
  dropped.clear();
  delete g_gate;
  g_gate = nullptr;
}

bool on_gui_thread() {
  GuiThreadState& s = state();
  std::lock_guard lock(s.mu);
  return s.alive && s.thread == Tcl_GetCurrentThread();
}

void post(std::function<void()> task, bool modal) {
  GuiThreadState& s = state();
  std::lock_guard lock(s.mu);
  if (!s.alive) throw GuiClosed();
  const std::uint64_t id = ++s.next_id;
  s.pending.emplace(id, PendingCall{std::move(task), modal});
  // Tcl frees the event with ckfree once it has been served.
  auto* ev = reinterpret_cast<CallEvent*>(ckalloc(sizeof(CallEvent)));
  ev->header.proc = call_event_proc;
  ev->header.nextPtr = nullptr;
  ev->id = id;
  Tcl_ThreadQueueEvent(s.thread, &ev->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(s.thread);
}

}  // namespace detail

ModalGate& modal_gate() {
  if (!g_gate || !detail::on_gui_thread()) throw std::logic_error("the modal gate is used off the GUI thread");
  return *g_gate;
}

}  // namespace rc::gui
