/*
 * Wraps Tcl objects, commands, timers and the interpreter so that C++ lifetimes and exceptions fit
 * Tcl's reference counts and return codes. A call turns its words into Obj handles, runs them
 * through Tcl_EvalObjv and gives back the result or throws TclError. In the other direction,
 * command_proc and timer_proc run C++ functions from Tcl and catch their exceptions before they
 * reach Tcl's C frames. Commands, timers and generated names draw on one counter. The interpreter
 * must be made first, and its destructor takes things down in a fixed order.
 */
#include "gui/tcl.h"

#include <tk.h>

#include <cstdio>
#include <mutex>

#include "gui/gui_call.h"

namespace rc::gui {

namespace {

Tcl_Encoding utf8_encoding() {
  // Looked up once; Tcl keeps the encoding for the life of the process.
  static Tcl_Encoding enc = Tcl_GetEncoding(nullptr, "utf-8");
  return enc;
}

// NUL counts as not ASCII because Tcl stores it as two bytes. Text that passes is identical in
// both encodings and can skip conversion.
bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80 || c == 0) return false;
  }
  return true;
}

std::string tcl_result(Tcl_Interp* interp) { return Obj(Tcl_GetObjResult(interp)).str(); }

}  // namespace

// ---------------------------------------------------------------------------
// Obj

Obj::Obj() : obj_(Tcl_NewObj()) { Tcl_IncrRefCount(obj_); }

// A fresh Tcl object has a count of zero, so the increment makes this handle its owner; a borrowed
// one gains a reference. Null becomes the empty string.
Obj::Obj(Tcl_Obj* o) : obj_(o ? o : Tcl_NewObj()) { Tcl_IncrRefCount(obj_); }

Obj::Obj(std::string_view utf8) {
  if (is_ascii(utf8)) {
    obj_ = Tcl_NewStringObj(utf8.data(), static_cast<int>(utf8.size()));
  } else {
    // Standard UTF-8 to Tcl's internal form (NUL and characters beyond the
    // BMP are stored differently there).
    Tcl_DString ds;
    Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &ds);
    obj_ = Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
    Tcl_DStringFree(&ds);
  }
  Tcl_IncrRefCount(obj_);
}

Obj::Obj(const Obj& o) : obj_(o.obj_) { Tcl_IncrRefCount(obj_); }

// The source is left holding null, which only destruction and assignment allow for; its value must
// not be read.
Obj::Obj(Obj&& o) noexcept : obj_(o.obj_) { o.obj_ = nullptr; }

// The parameter is already a copy or a moved value, so the swap hands the old object to it, and
// its destructor releases that object. Self-assignment therefore works.
Obj& Obj::operator=(Obj o) noexcept {
  std::swap(obj_, o.obj_);
  return *this;
}

Obj::~Obj() {
  if (obj_) Tcl_DecrRefCount(obj_);
}

Obj Obj::boolean(bool v) { return Obj(Tcl_NewBooleanObj(v ? 1 : 0)); }

Obj Obj::list(std::span<const Obj> items) {
  std::vector<Tcl_Obj*> raw;
  raw.reserve(items.size());
  // These pointers are borrowed; the new list takes its own reference to each element.
  for (const Obj& o : items) raw.push_back(o.get());
  return Obj(Tcl_NewListObj(static_cast<int>(raw.size()), raw.data()));
}

Obj Obj::list(std::initializer_list<Obj> items) {
  return list(std::span<const Obj>(items.begin(), items.size()));
}

Obj Obj::list(const std::vector<std::string>& items) {
  std::vector<Obj> objs(items.begin(), items.end());
  return list(std::span<const Obj>(objs));
}

std::string Obj::str() const {
  int len = 0;
  const char* s = Tcl_GetStringFromObj(obj_, &len);
  const std::string_view v(s, static_cast<size_t>(len));
  if (is_ascii(v)) return std::string(v);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), s, len, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

long long Obj::to_int() const {
  Tcl_WideInt v = 0;
  // With a null interpreter Tcl leaves its result alone; the exception carries the message
  // instead. The other conversions do the same.
  if (Tcl_GetWideIntFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw TclError("expected an integer but got \"" + str() + "\"");
  }
  return v;
}

double Obj::to_double() const {
  double v = 0;
  if (Tcl_GetDoubleFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw TclError("expected a number but got \"" + str() + "\"");
  }
  return v;
}

bool Obj::to_bool() const {
  int v = 0;
  if (Tcl_GetBooleanFromObj(nullptr, obj_, &v) != TCL_OK) {
    throw TclError("expected a boolean but got \"" + str() + "\"");
  }
  return v != 0;
}

std::vector<Obj> Obj::to_list() const {
  int n = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(nullptr, obj_, &n, &items) != TCL_OK) {
    throw TclError("expected a list but got \"" + str() + "\"");
  }
  // The element array belongs to the list object, so each element gets a counted handle that
  // outlives it.
  return std::vector<Obj>(items, items + n);
}

std::vector<std::string> Obj::to_strings() const {
  std::vector<std::string> out;
  for (const Obj& o : to_list()) out.push_back(o.str());
  return out;
}

// ---------------------------------------------------------------------------
// Command

namespace {

// Tcl owns this record from the command's creation until command_delete_proc frees it. The alive
// flag is shared with the Command handle, which may outlast the record.
struct CommandData {
  std::shared_ptr<CommandFn> fn;
  std::shared_ptr<bool> alive;
};

int command_proc(ClientData cd, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  // Keep the function alive while it runs: it may delete its own command.
  const std::shared_ptr<CommandFn> fn = static_cast<CommandData*>(cd)->fn;
  try {
    std::vector<Obj> args;
    args.reserve(static_cast<size_t>(objc > 0 ? objc - 1 : 0));
    // objv[0] is the command's own name, so the arguments start at 1.
    for (int i = 1; i < objc; ++i) args.emplace_back(objv[i]);
    const Obj r = (*fn)(CommandArgs(args));
    Tcl_SetObjResult(interp, r.get());
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Obj(std::string_view(e.what())).get());
  } catch (...) {
    Tcl_SetObjResult(interp, Obj("unknown C++ exception").get());
  }
  return TCL_ERROR;
}

// Tcl calls this however the command goes away: through its handle, by a script, or with the
// interpreter. Clearing the flag tells the handle that its token is no longer valid.
void command_delete_proc(ClientData cd) {
  auto* data = static_cast<CommandData*>(cd);
  *data->alive = false;
  delete data;
}

}  // namespace

Command::Command(Command&& o) noexcept
    : interp_(o.interp_), token_(o.token_), name_(std::move(o.name_)), alive_(std::move(o.alive_)) {
  o.interp_ = nullptr;
  o.token_ = nullptr;
}

Command& Command::operator=(Command&& o) noexcept {
  if (this != &o) {
    // The command held so far is deleted before its token is overwritten; otherwise nothing could
    // delete it until the interpreter goes.
    reset();
    interp_ = o.interp_;
    token_ = o.token_;
    name_ = std::move(o.name_);
    alive_ = std::move(o.alive_);
    o.interp_ = nullptr;
    o.token_ = nullptr;
  }
  return *this;
}

Command::~Command() { reset(); }

void Command::reset() {
  // The token may be used only while Tcl still has the command, hence the check of the flag.
  // Deletion runs command_delete_proc, which clears it. A moved-from or default handle fails the
  // earlier tests and does nothing.
  if (interp_ && token_ && alive_ && *alive_) Tcl_DeleteCommandFromToken(interp_, token_);
  interp_ = nullptr;
  token_ = nullptr;
  alive_.reset();
}

// ---------------------------------------------------------------------------
// Interp

namespace {
// Set once construction has nearly finished and cleared at the end of destruction, which enforces
// one interpreter at a time.
Interp* g_current = nullptr;
}

// Tcl holds a plain pointer to this record while timers_ owns it, so the handler must be deleted
// before the record is freed.
struct Interp::Timer {
  Interp* owner = nullptr;
  std::uint64_t id = 0;
  std::function<void()> fn;
  Tcl_TimerToken token = nullptr;
};

Interp::Interp() : Interp(Options{}) {}

Interp::Interp(const Options& options) {
  static std::once_flag once;
  // This sets up the Tcl library for the whole process and must precede the first
  // Tcl_CreateInterp; later interpreters skip it.
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
  if (g_current) throw std::logic_error("a Tcl interpreter with Tk already exists");

  interp_ = Tcl_CreateInterp();
  // Tk takes the application's name and X class from argv0; no command line
  // reaches Tk (the program takes no arguments).
  Tcl_SetVar2Ex(interp_, "argv0", nullptr, Obj(options.app_name).get(), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "argv", nullptr, Obj().get(), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "argc", nullptr, Obj(0).get(), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "tcl_interactive", nullptr, Obj(0).get(), TCL_GLOBAL_ONLY);
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    // The message is copied out first because deleting the interpreter discards its result.
    const std::string msg = tcl_result(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw TclError(msg);
  }
  // The namespace must exist before the next line creates the first command in it, ::rc::bgerror1.
  eval_script("namespace eval ::rc {}");
  install_background_error_handler();
  g_current = this;
  detail::attach_gui_thread(*this);
}

Interp::~Interp() {
  // Requests still waiting for the GUI fail in their callers from here on.
  detail::detach_gui_thread(*this);
  // Tcl's handlers go before the records they point to. This also precedes destroying the window,
  // so these timers cannot fire during teardown.
  for (auto& [id, t] : timers_) Tcl_DeleteTimerHandler(t->token);
  timers_.clear();
  // The main window is already gone if the user closed it.
  if (Tk_MainWindow(interp_) != nullptr) {
    try {
      call("destroy", ".");
    } catch (const TclError&) {
      // Nothing left to do for a window that cannot be destroyed.
    }
  }
  // Deleted here, while interp_ is still valid, rather than by the member's destructor.
  bgerror_ = Command();
  Tcl_DeleteInterp(interp_);
  g_current = nullptr;
}

Tk_Window_* Interp::main_window() const { return Tk_MainWindow(interp_); }

Obj Interp::call_v(std::span<const Obj> argv) {
  std::vector<Tcl_Obj*> raw;
  raw.reserve(argv.size());
  for (const Obj& o : argv) raw.push_back(o.get());
  // Each object is one word and is not parsed again. The global flag makes the command see global
  // variables even when a Tcl procedure led to this call.
  if (Tcl_EvalObjv(interp_, static_cast<int>(raw.size()), raw.data(), TCL_EVAL_GLOBAL) != TCL_OK) {
    throw TclError(tcl_result(interp_));
  }
  return Obj(Tcl_GetObjResult(interp_));
}

Obj Interp::eval_script(const char* script) {
  if (Tcl_EvalEx(interp_, script, -1, TCL_EVAL_GLOBAL) != TCL_OK) throw TclError(tcl_result(interp_));
  return Obj(Tcl_GetObjResult(interp_));
}

void Interp::set_var(std::string_view name, const Obj& value) {
  const Obj n(name);
  // TCL_LEAVE_ERR_MSG stores the reason in the interpreter's result, where the throw below finds
  // it.
  if (!Tcl_ObjSetVar2(interp_, n.get(), nullptr, value.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
    throw TclError(tcl_result(interp_));
  }
}

Obj Interp::get_var(std::string_view name) {
  const Obj n(name);
  Tcl_Obj* v = Tcl_ObjGetVar2(interp_, n.get(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!v) throw TclError(tcl_result(interp_));
  return Obj(v);
}

Command Interp::create_command(CommandFn fn, std::string_view prefix) {
  std::string name = "::rc::" + std::string(prefix) + std::to_string(++counter_);
  auto alive = std::make_shared<bool>(true);
  // Ownership of data passes to Tcl with the next call.
  auto* data = new CommandData{std::make_shared<CommandFn>(std::move(fn)), alive};
  Tcl_Command token = Tcl_CreateObjCommand(interp_, name.c_str(), command_proc, data, command_delete_proc);
  return Command(interp_, token, std::move(name), std::move(alive));
}

Command Interp::create_command(std::function<void()> fn, std::string_view prefix) {
  return create_command(
      [f = std::move(fn)](CommandArgs) {
        f();
        return Obj();
      },
      prefix);
}

void Interp::timer_proc(ClientData data) {
  auto* t = static_cast<Timer*>(data);
  Interp* owner = t->owner;
  auto it = owner->timers_.find(t->id);
  if (it == owner->timers_.end()) return;
  // The record leaves the map before fn runs, so fn may add timers or cancel its own id, which
  // then finds nothing. keep holds the function until it returns.
  std::unique_ptr<Timer> keep = std::move(it->second);
  owner->timers_.erase(it);
  try {
    keep->fn();
  } catch (const std::exception& e) {
    owner->report_background_error(e.what());
  } catch (...) {
    owner->report_background_error("unknown C++ exception in a timer");
  }
}

std::uint64_t Interp::after(int ms, std::function<void()> fn) {
  auto t = std::make_unique<Timer>();
  t->owner = this;
  t->id = ++counter_;
  t->fn = std::move(fn);
  // Negative delays count as zero. Moving the unique_ptr into the map leaves the record's address
  // unchanged, and the handler cannot run before control returns to the event loop.
  t->token = Tcl_CreateTimerHandler(ms < 0 ? 0 : ms, &Interp::timer_proc, t.get());
  const std::uint64_t id = t->id;
  timers_.emplace(id, std::move(t));
  return id;
}

void Interp::cancel_after(std::uint64_t id) {
  auto it = timers_.find(id);
  // A timer that has fired or been cancelled is no longer in the map, so a stale id does nothing.
  if (it == timers_.end()) return;
  Tcl_DeleteTimerHandler(it->second->token);
  timers_.erase(it);
}

std::string Interp::unique_name(std::string_view prefix) {
  return std::string(prefix) + std::to_string(++counter_);
}

bool Interp::widget_exists(std::string_view path) { return call("winfo", "exists", path).to_bool(); }

void Interp::mainloop() { Tk_MainLoop(); }

bool Interp::do_one_event(bool wait) {
  return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0;
}

void Interp::report_background_error(const std::string& message) {
  std::fprintf(stderr, "ridgecraft: %s\n", message.c_str());
  background_errors_.push_back(message);
}

void Interp::install_background_error_handler() {
  // An error escaping a handler ends that handler only; it is reported on
  // standard error instead of Tk's error dialog.
  bgerror_ = create_command(
      [this](CommandArgs args) {
        // Tcl appends the message and a dictionary of return options; only the message is used.
        report_background_error(args.empty() ? std::string("background error") : args[0].str());
        return Obj();
      },
      "bgerror");
  // The empty path means this interpreter itself.
  call("interp", "bgerror", "", bgerror_.name());
}

Interp& current_interp() {
  if (!g_current) throw std::logic_error("no Tcl interpreter exists");
  if (!detail::on_gui_thread()) throw std::logic_error("the Tcl interpreter is used off the GUI thread");
  return *g_current;
}

}  // namespace rc::gui
