// Modal windows from C++: Tk's message boxes, file and colour dialogs, and the
// helpers that make a toplevel of our own modal. Every text and path goes to
// Tk as a separate argument. Each helper holds the modal gate (gui/modal.h)
// while its window is open. GUI thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/tcl.h"

namespace rc::gui {

enum class BoxIcon { info, warning, error, question };

// tk_messageBox with the given -type ("ok", "yesno", "okcancel",
// "yesnocancel", "retrycancel", "abortretryignore"); returns the name of the
// button pressed ("ok", "yes", "no", "cancel", ...).
std::string message_box(Interp& tk, const std::string& parent, BoxIcon icon, const std::string& type,
                        const std::string& title, const std::string& message);

void show_info(Interp& tk, const std::string& parent, const std::string& title, const std::string& message);
void show_warning(Interp& tk, const std::string& parent, const std::string& title, const std::string& message);
void show_error(Interp& tk, const std::string& parent, const std::string& title, const std::string& message);
bool ask_yes_no(Interp& tk, const std::string& parent, const std::string& title, const std::string& question);

// One entry of a file dialog's type list: a label and its patterns
// ({"KML", {"*.kml"}}).
using FileType = std::pair<std::string, std::vector<std::string>>;

struct FileDialogOptions {
  std::string title;
  std::vector<FileType> filetypes;
  std::optional<std::filesystem::path> initial_dir;
  std::string initial_file;
  std::string default_extension;  // save dialog only, with its dot: ".dxf"
};

// Tk's open, save and folder dialogs; nothing when the user cancels. The
// open dialog lists a type's files whatever the case of their names
// (SITE.KML under "*.kml"): Tk's own dialog filters with glob, which tells
// upper from lower case, so each letter of a pattern is given both ways.
std::optional<std::filesystem::path> ask_open_file(Interp& tk, const std::string& parent,
                                                   const FileDialogOptions& options);

// A glob pattern that matches whatever the case of its letters:
// "*.kml" gives "*.[kK][mM][lL]".
std::string any_case_pattern(const std::string& pattern);
std::optional<std::filesystem::path> ask_save_file(Interp& tk, const std::string& parent,
                                                   const FileDialogOptions& options);
std::optional<std::filesystem::path> ask_directory(Interp& tk, const std::string& parent,
                                                   const std::string& title,
                                                   const std::optional<std::filesystem::path>& initial_dir = {});

// Tk's colour chooser; the chosen colour as "#rrggbb", or nothing.
std::optional<std::string> ask_color(Interp& tk, const std::string& parent, const std::string& title,
                                     const std::string& initial_color);

// Makes the toplevel `top` modal over `parent`: transient for it, and holding
// the application's grab as soon as it is viewable (a grab on a window that
// is not yet mapped fails in Tk, so it is retried briefly until it holds).
void make_modal(Interp& tk, const std::string& top, const std::string& parent);

// Runs the event loop until the window `path` is destroyed (tkwait window).
void wait_window(Interp& tk, const std::string& path);

}  // namespace rc::gui
