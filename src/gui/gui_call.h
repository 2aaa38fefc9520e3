// Calls onto the GUI thread.
//
// gui_call(fn) runs fn on the GUI thread (the thread that made the Tcl
// interpreter) and returns its result, or rethrows its exception, in the
// calling thread, which waits meanwhile. From the GUI thread itself it just
// runs fn. The request travels as a Tcl event (Tcl_ThreadQueueEvent +
// Tcl_ThreadAlert), so it is served by whatever event loop the GUI thread is
// running, a modal window's nested loop included.
//
// gui_call_modal(fn) is the same for a request that opens a modal window: fn
// runs only while no other modal window of the program is open (see
// gui/modal.h), holding the gate until it returns.
//
// When the GUI goes away (the interpreter is destroyed) every request that is
// still waiting fails with GuiClosed in its caller, and so does every later
// one.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "gui/modal.h"

namespace rc::gui {

class Interp;

class GuiClosed : public std::runtime_error {
 public:
  GuiClosed() : std::runtime_error("Cửa sổ chính đã đóng.") {}
};

namespace detail {

void attach_gui_thread(Interp& interp);
void detach_gui_thread(Interp& interp);
bool on_gui_thread();
// Queues task for the GUI thread (modal: behind the modal gate). Throws
// GuiClosed when there is no GUI.
void post(std::function<void()> task, bool modal);

template <class F>
auto call_on_gui(F&& fn, bool modal) -> std::invoke_result_t<std::decay_t<F>&> {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  if (on_gui_thread()) {
    if (modal) {
      ModalHold hold;
      return fn();
    }
    return fn();
  }
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
  std::future<R> result = task->get_future();
  post([task = std::move(task)] { (*task)(); }, modal);
  try {
    return result.get();
  } catch (const std::future_error& e) {
    // The task was dropped unrun: the GUI went away.
    if (e.code() == std::future_errc::broken_promise) throw GuiClosed();
    throw;
  }
}

}  // namespace detail

template <class F>
auto gui_call(F&& fn) {
  return detail::call_on_gui(std::forward<F>(fn), false);
}

template <class F>
auto gui_call_modal(F&& fn) {
  return detail::call_on_gui(std::forward<F>(fn), true);
}

}  // namespace rc::gui
