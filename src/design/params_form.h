// What a build's parameter dialog shows, and how its number fields read.
//
// The Tk dialogs (app/) and the scripted user of headless builds both work
// from a dialog's form, so both show the same texts and refuse the same
// entries.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rc::design {

// What a parameter dialog shows and says: its title, one label and preset
// text per field, and the warning box of a refused entry.
struct ParamsForm {
  std::string title;
  std::vector<std::string> labels;
  std::vector<std::string> presets;
  std::string warning_title;
  std::string warning_text;
};

// A field's number: blanks around it ignored, a sign, digits with at most one
// point (never a comma) and an exponent. Nothing for any other text, and for
// the words for infinity and not-a-number, which no parameter of a build can use.
std::optional<double> read_param_number(const std::string& text);

}  // namespace rc::design
