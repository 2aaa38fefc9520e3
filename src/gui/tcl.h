// The Tcl/Tk embedding: one interpreter with Tk, owned by the GUI thread.
//
// Data reaches Tcl only as Tcl_Obj arguments of a command (Tcl_EvalObjv) or
// as variable values (Tcl_SetVar2Ex); it is never spliced into script text, so
// a name such as "[exec ls]" or "$x{" shows as text. Only constant script
// text written here (no data in it) is evaluated as a script.
//
// Everything in this header is used on the GUI thread only; other threads
// reach the GUI through gui_call (gui/gui_call.h).
#pragma once

#include <tcl.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Tk's window handle, without Tk's header (which brings in Xlib's macros).
struct Tk_Window_;

namespace rc::gui {

// A Tcl command failed; what() is Tcl's error message (UTF-8).
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A counted reference to a Tcl_Obj. Text goes in and comes out as standard
// UTF-8 (Tcl's own form, with its two-byte NUL and surrogate pairs, is
// converted at the boundary).
class Obj {
 public:
  Obj();  // the empty string
  // Takes a reference of its own to o (a fresh object or a borrowed one).
  explicit Obj(Tcl_Obj* o);
  Obj(std::string_view utf8);
  Obj(const std::string& utf8) : Obj(std::string_view(utf8)) {}
  Obj(const char* utf8) : Obj(std::string_view(utf8)) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  Obj(I v) : Obj(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(v))) {}
  Obj(double v) : Obj(Tcl_NewDoubleObj(v)) {}

  Obj(const Obj& o);
  Obj(Obj&& o) noexcept;
  Obj& operator=(Obj o) noexcept;
  ~Obj();

  static Obj boolean(bool v);
  static Obj list(std::span<const Obj> items);
  static Obj list(std::initializer_list<Obj> items);
  static Obj list(const std::vector<std::string>& items);

  Tcl_Obj* get() const { return obj_; }
  // The value as standard UTF-8 text.
  std::string str() const;
  // The value read as a number, a boolean or a list; throws TclError.
  long long to_int() const;
  double to_double() const;
  bool to_bool() const;
  std::vector<Obj> to_list() const;
  std::vector<std::string> to_strings() const;

 private:
  Tcl_Obj* obj_;
};

class Interp;

// A Tcl command backed by a C++ function; the command is deleted with this
// handle (or with the interpreter, whichever comes first).
class Command {
 public:
  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  Command(Command&& o) noexcept;
  Command& operator=(Command&& o) noexcept;
  ~Command();

  // The fully qualified command name, to be used as a -command value.
  const std::string& name() const { return name_; }
  operator Obj() const { return Obj(name_); }

 private:
  friend class Interp;
  Command(Tcl_Interp* interp, Tcl_Command token, std::string name, std::shared_ptr<bool> alive)
      : interp_(interp), token_(token), name_(std::move(name)), alive_(std::move(alive)) {}
  void reset();

  Tcl_Interp* interp_ = nullptr;
  Tcl_Command token_ = nullptr;
  std::string name_;
  std::shared_ptr<bool> alive_;  // false once Tcl has deleted the command
};

// Arguments of a command call, without the command's own name.
using CommandArgs = std::span<const Obj>;
using CommandFn = std::function<Obj(CommandArgs)>;

// The interpreter with Tk. Creating it makes this thread the GUI thread (see
// gui/gui_call.h) and the main window "."; destroying it destroys "." and
// fails every request still waiting for the GUI. One interpreter exists at a
// time; a new one may be made after the old one is gone.
class Interp {
 public:
  struct Options {
    std::string app_name = "ridgecraft";  // X class name is this, capitalised
  };
  Interp();
  explicit Interp(const Options& options);
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* raw() const { return interp_; }
  Tk_Window_* main_window() const;

  // Calls a command with its words as separate objects: call("wm", "title",
  // ".", title). Throws TclError on a Tcl error.
  template <class... A>
  Obj call(A&&... words) {
    const Obj argv[] = {Obj(std::forward<A>(words))...};
    return call_v(argv);
  }
  Obj call_v(std::span<const Obj> argv);

  // Evaluates constant script text written by this program (never data).
  Obj eval_script(const char* script);

  void set_var(std::string_view name, const Obj& value);
  Obj get_var(std::string_view name);

  // A new Tcl command around fn, named ::rc::<prefix><n>. An exception thrown
  // by fn becomes the command's Tcl error.
  Command create_command(CommandFn fn, std::string_view prefix = "cmd");
  Command create_command(std::function<void()> fn, std::string_view prefix = "cmd");

  // Runs fn on the GUI thread after ms milliseconds (Tcl's timer). An
  // exception thrown by fn is reported as a background error. Returns an id
  // for cancel_after.
  std::uint64_t after(int ms, std::function<void()> fn);
  void cancel_after(std::uint64_t id);

  // A fresh name made of prefix and a counter (for widget paths, images and
  // fonts), unique for this interpreter.
  std::string unique_name(std::string_view prefix);

  bool widget_exists(std::string_view path);

  // Runs the event loop until every main window is gone.
  void mainloop();
  // Handles one event (waiting for it when wait is true); returns whether
  // something was handled.
  bool do_one_event(bool wait);

  // Errors raised by event handlers (bindings, timers, -command scripts): each
  // is printed on standard error and kept here; no dialog is shown.
  std::vector<std::string> background_errors() const { return background_errors_; }
  void report_background_error(const std::string& message);

 private:
  struct Timer;
  static void timer_proc(ClientData data);
  void install_background_error_handler();

  Tcl_Interp* interp_ = nullptr;
  std::uint64_t counter_ = 0;
  std::map<std::uint64_t, std::unique_ptr<Timer>> timers_;
  std::vector<std::string> background_errors_;
  Command bgerror_;
};

// The interpreter of the GUI thread; throws std::logic_error when there is none
// or when called from another thread.
Interp& current_interp();

}  // namespace rc::gui
