#include "gui/modal.h"

#include <tcl.h>

namespace rc::gui {

ModalGate::~ModalGate() {
  if (dispatch_scheduled_) Tcl_CancelIdleCall(&ModalGate::dispatch, this);
}

void ModalGate::run_when_free(std::function<void()> task) {
  if (busy() || !waiting_.empty()) {
    waiting_.push_back(std::move(task));
    if (!busy()) schedule_dispatch();
    return;
  }
  ModalHold hold(*this);
  task();
}

void ModalGate::clear() { waiting_.clear(); }

void ModalGate::release() {
  if (--depth_ == 0 && !waiting_.empty()) schedule_dispatch();
}

void ModalGate::schedule_dispatch() {
  if (dispatch_scheduled_) return;
  dispatch_scheduled_ = true;
  Tcl_DoWhenIdle(&ModalGate::dispatch, this);
}

void ModalGate::dispatch(void* data) {
  auto* gate = static_cast<ModalGate*>(data);
  gate->dispatch_scheduled_ = false;
  // Another modal window may have opened in the meantime; then the waiting
  // task goes on waiting and the next release schedules it again.
  if (gate->busy() || gate->waiting_.empty()) return;
  std::function<void()> task = std::move(gate->waiting_.front());
  gate->waiting_.pop_front();
  ModalHold hold(*gate);
  task();
}

ModalHold::ModalHold() : ModalHold(modal_gate()) {}

ModalHold::ModalHold(ModalGate& gate) : gate_(gate) { gate_.acquire(); }

ModalHold::~ModalHold() { gate_.release(); }

}  // namespace rc::gui
