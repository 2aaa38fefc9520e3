/*
 * Opens Tk's message boxes and choosers by building one argument list per call and turning the
 * reply string into a C++ value; an empty reply from a chooser means the user cancelled. The box
 * and chooser functions create a ModalHold first and keep it until the reply is in. For a window
 * of the program's own, make_modal starts the grab attempts and returns, and wait_window then runs
 * the event loop in which the retry timers fire.
 */
#include "gui/dialogs.h"

#include "base/files.h"
#include "gui/modal.h"

namespace rc::gui {

namespace {

const char* icon_name(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::info: return "info";
    case BoxIcon::warning: return "warning";
    case BoxIcon::error: return "error";
    case BoxIcon::question: return "question";
  }
  return "info";
}

// Builds the nested list Tk expects, {label {pattern ...}} per type. The patterns are copied
// before any_case rewrites them, so the caller's options stay as they were.
Obj filetypes_obj(const std::vector<FileType>& types, bool any_case) {
  std::vector<Obj> items;
  for (const auto& [label, patterns] : types) {
    std::vector<std::string> globs = patterns;
    if (any_case) {
      for (std::string& g : globs) g = any_case_pattern(g);
    }
    items.push_back(Obj::list({Obj(label), Obj::list(globs)}));
  }
  return Obj::list(std::span<const Obj>(items));
}

std::optional<std::filesystem::path> path_result(const Obj& r) {
  const std::string s = r.str();
  if (s.empty()) return std::nullopt;
  return base::path_from_utf8(s);
}

// Options left empty are not passed, so Tk applies its own defaults. Only the open dialog gets
// both-case patterns; the save dialog gets them as written.
std::vector<Obj> file_dialog_args(const char* command, const std::string& parent, const FileDialogOptions& o,
                                  bool save) {
  std::vector<Obj> argv = {Obj(command), Obj("-parent"), Obj(parent)};
  if (!o.title.empty()) argv.insert(argv.end(), {Obj("-title"), Obj(o.title)});
  if (!o.filetypes.empty()) argv.insert(argv.end(), {Obj("-filetypes"), filetypes_obj(o.filetypes, !save)});
  if (o.initial_dir) argv.insert(argv.end(), {Obj("-initialdir"), Obj(base::path_to_utf8(*o.initial_dir))});
  if (!o.initial_file.empty()) argv.insert(argv.end(), {Obj("-initialfile"), Obj(o.initial_file)});
  if (save && !o.default_extension.empty()) {
    argv.insert(argv.end(), {Obj("-defaultextension"), Obj(o.default_extension)});
  }
  return argv;
}

// Sets the grab on top, retrying every 10 ms while the window is not yet
// viewable.
void try_grab(Interp& tk, const std::string& top, int tries_left) {
  // The window may have been closed between two tries; this ends the chain of timers.
  if (!tk.widget_exists(top)) return;
  try {
    tk.call("grab", "set", top);
    return;
  } catch (const TclError&) {
    // Not viewable yet: the window has not been mapped.
  }
  // The timer runs from the event loop, after this call has returned: top is captured by value,
  // while tk is a reference and must still be alive then. When the tries run out, the window stays
  // open without a grab.
  if (tries_left > 0) tk.after(10, [&tk, top, tries_left] { try_grab(tk, top, tries_left - 1); });
}

}  // namespace

std::string any_case_pattern(const std::string& pattern) {
  std::string out;
  for (const char c : pattern) {
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    // Digits, punctuation and the bytes of non-ASCII letters are copied unchanged, so just A to Z
    // is matched both ways.
    if (!lower && !upper) {
      out += c;
      continue;
    }
    // Both cases are worked out from the lower one, so "K" and "k" both give "[kK]".
    const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
    out += '[';
    out += l;
    out += static_cast<char>(l - 'a' + 'A');
    out += ']';
  }
  return out;
}

std::string message_box(Interp& tk, const std::string& parent, BoxIcon icon, const std::string& type,
                        const std::string& title, const std::string& message) {
  // tk_messageBox runs a nested event loop until a button is pressed; the hold lasts through it
  // and is released on an exception too.
  ModalHold hold;
  return tk.call("tk_messageBox", "-parent", parent, "-icon", icon_name(icon), "-type", type, "-title", title,
                 "-message", message)
      .str();
}

void show_info(Interp& tk, const std::string& parent, const std::string& title, const std::string& message) {
  message_box(tk, parent, BoxIcon::info, "ok", title, message);
}

void show_warning(Interp& tk, const std::string& parent, const std::string& title, const std::string& message) {
  message_box(tk, parent, BoxIcon::warning, "ok", title, message);
}

void show_error(Interp& tk, const std::string& parent, const std::string& title, const std::string& message) {
  message_box(tk, parent, BoxIcon::error, "ok", title, message);
}

bool ask_yes_no(Interp& tk, const std::string& parent, const std::string& title, const std::string& question) {
  // Tk returns the button's symbolic name, which stays "yes" whatever language the label is shown
  // in.
  return message_box(tk, parent, BoxIcon::question, "yesno", title, question) == "yes";
}

std::optional<std::filesystem::path> ask_open_file(Interp& tk, const std::string& parent,
                                                   const FileDialogOptions& options) {
  ModalHold hold;
  const std::vector<Obj> argv = file_dialog_args("tk_getOpenFile", parent, options, false);
  return path_result(tk.call_v(argv));
}

std::optional<std::filesystem::path> ask_save_file(Interp& tk, const std::string& parent,
                                                   const FileDialogOptions& options) {
  ModalHold hold;
  const std::vector<Obj> argv = file_dialog_args("tk_getSaveFile", parent, options, true);
  return path_result(tk.call_v(argv));
}

std::optional<std::filesystem::path> ask_directory(Interp& tk, const std::string& parent, const std::string& title,
                                                   const std::optional<std::filesystem::path>& initial_dir) {
  ModalHold hold;
  std::vector<Obj> argv = {Obj("tk_chooseDirectory"), Obj("-parent"), Obj(parent), Obj("-mustexist"),
                           Obj::boolean(true)};
  if (!title.empty()) argv.insert(argv.end(), {Obj("-title"), Obj(title)});
  if (initial_dir) argv.insert(argv.end(), {Obj("-initialdir"), Obj(base::path_to_utf8(*initial_dir))});
  return path_result(tk.call_v(argv));
}

std::optional<std::string> ask_color(Interp& tk, const std::string& parent, const std::string& title,
                                     const std::string& initial_color) {
  ModalHold hold;
  std::vector<Obj> argv = {Obj("tk_chooseColor"), Obj("-parent"), Obj(parent), Obj("-title"), Obj(title)};
  if (!initial_color.empty()) argv.insert(argv.end(), {Obj("-initialcolor"), Obj(initial_color)});
  const std::string r = tk.call_v(argv).str();
  if (r.empty()) return std::nullopt;
  return r;
}

void make_modal(Interp& tk, const std::string& top, const std::string& parent) {
  tk.call("wm", "transient", top, parent);
  // One try at once and up to 500 more, 10 ms apart: about 5 seconds for the window to become
  // viewable.
  try_grab(tk, top, 500);
}

void wait_window(Interp& tk, const std::string& path) {
  // tkwait fails on a path that names no window, so for a window already closed this returns at
  // once.
  if (!tk.widget_exists(path)) return;
  tk.call("tkwait", "window", path);
}

}  // namespace rc::gui
