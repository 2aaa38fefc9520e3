// The program's open-file dialogs: the types each one offers, then
// "Tất cả (*.*)" for a file of any name. Tk lists every type's files
// whatever the case of their extension (gui::ask_open_file).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/dialogs.h"

namespace rc::app {

inline constexpr std::string_view kAllFilesLabel = "Tất cả";

inline gui::FileDialogOptions open_dialog_options(std::string_view title, std::vector<gui::FileType> types) {
  gui::FileDialogOptions options;
  options.title = std::string(title);
  options.filetypes = std::move(types);
  options.filetypes.push_back({std::string(kAllFilesLabel), {"*.*"}});
  return options;
}

}  // namespace rc::app
