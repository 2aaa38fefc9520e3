// SmartInputDialog: what each way of closing it gives back.
#include "app/smart_input_dialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;

// The open dialog's toplevel, if any.
std::optional<std::string> open_dialog(gui::Interp& tk) {
  // A dialog that exists but is not yet mapped is passed over, so a step that waits on this helper
  // goes on once the window is really on screen.
  for (const std::string& w : test::toplevels(tk)) {
    if (tk.call("winfo", "class", w).str() == SmartInputDialog::kClass &&
        tk.call("winfo", "ismapped", w).to_bool()) {
      return w;
    }
  }
  return std::nullopt;
}

// One way of closing the dialog: the values it is offered, the action taken on it, and the result
// expected. An expected std::nullopt means the dialog gave no value back, which is different from
// an empty text.
struct DialogCase {
  const char* name;
  std::vector<std::string> values;
  // Acts on the open dialog (its path); returns false to keep acting (after
  // a pause) and true once done.
  std::function<void(gui::Interp&, const std::string&)> act;
  std::optional<std::string> expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// Runs the button's command through Tk's "invoke", so no pointer position or keyboard focus is
// needed.
void confirm(gui::Interp& tk, const std::string& w) { tk.call(w + SmartInputDialog::kConfirm, "invoke"); }
// Replaces the whole text of the combobox in one go. The text need not be among the listed values,
// and no key events are sent.
void type(gui::Interp& tk, const std::string& w, const std::string& text) {
  tk.call(w + SmartInputDialog::kCombo, "set", text);
}

class SmartInputTest : public AppTest, public ::testing::WithParamInterface<DialogCase> {};

// The result is read as soon as the constructor returns, so the dialog has to be closed while the
// constructor is still running. That is why the steps are set up before the dialog is built: they
// act from inside its wait.
TEST_P(SmartInputTest, ResultFollowsHowTheDialogWasClosed) {
  const DialogCase& c = GetParam();
  test::Steps steps(tk, {
      [&] { return open_dialog(tk).has_value(); },
      [&] {
        // Dereferencing is fine here because the step before this one finishes only when the
        // dialog has been found.
        c.act(tk, *open_dialog(tk));
        return true;
      },
  });
  SmartInputDialog dialog(tk, ".", "Hệ tọa độ", "Chọn hoặc nhập mã EPSG:", c.values);
  EXPECT_EQ(dialog.result, c.expected);
  EXPECT_FALSE(open_dialog(tk).has_value());
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Closing, SmartInputTest,
    ::testing::Values(
        DialogCase{"untouched_confirm_gives_first_value", {"9210", "3405", "4326"}, confirm, "9210"},
        DialogCase{"picked_value",
                   {"9210", "3405", "4326"},
                   [](gui::Interp& tk, const std::string& w) {
                     // "current" counts from zero, so 2 picks the third value, "4326".
                     tk.call(w + SmartInputDialog::kCombo, "current", 2);
                     confirm(tk, w);
                   },
                   "4326"},
        DialogCase{"typed_value_not_in_the_list",
                   {"1", "3", "5"},
                   [](gui::Interp& tk, const std::string& w) {
                     // 2.5 lies between two listed values, so it can come back only if the typed
                     // text itself is returned.
                     type(tk, w, "2.5");
                     confirm(tk, w);
                   },
                   "2.5"},
        DialogCase{"blanks_around_are_stripped",
                   {"9210"},
                   [](gui::Interp& tk, const std::string& w) {
                     type(tk, w, " \t 32648  ");
                     confirm(tk, w);
                   },
                   "32648"},
        DialogCase{"text_is_data",
                   {"V1"},
                   [](gui::Interp& tk, const std::string& w) {
                     // The text holds Tcl's command brackets, a variable sign and an unpaired
                     // brace, besides non-ASCII letters. Were it ever evaluated as a script, it
                     // would fail or come back changed.
                     type(tk, w, "[exec ls] $x{ Dự án");
                     confirm(tk, w);
                   },
                   "[exec ls] $x{ Dự án"},
        DialogCase{"cancel_gives_nothing",
                   {"9210"},
                   [](gui::Interp& tk, const std::string& w) { tk.call(w + SmartInputDialog::kCancel, "invoke"); },
                   std::nullopt},
        DialogCase{"window_close_gives_nothing",
                   {"9210"},
                   [](gui::Interp& tk, const std::string& w) {
                     // What the window manager's close button runs.
                     tk.call(tk.call("wm", "protocol", w, "WM_DELETE_WINDOW").str());
                   },
                   std::nullopt},
        DialogCase{"empty_list_presets_nothing",
                   {},
                   [](gui::Interp& tk, const std::string& w) {
                     // With no first value to preset, the field must start empty. This is checked
                     // before typing overwrites it.
                     EXPECT_EQ(tk.call(w + SmartInputDialog::kCombo, "get").str(), "");
                     type(tk, w, "Vx");
                     confirm(tk, w);
                   },
                   "Vx"}),
    [](const auto& info) { return std::string(info.param.name); });

// Confirming a blank text must neither close the dialog nor count as a cancel. The test tries
// three kinds of blank, then ends the dialog with a real value.
TEST_F(AppTest, BlankTextKeepsTheDialogOpen) {
  std::vector<bool> still_open;
  test::Steps steps(tk, {
      [&] { return open_dialog(tk).has_value(); },
      [&] {
        const std::string w = *open_dialog(tk);
        for (const std::string blank : {"", "   ", "\t \t"}) {
          type(tk, w, blank);
          confirm(tk, w);
          // Noted after each refused confirm and compared once the dialog has closed: one entry
          // per blank text, so three times true.
          still_open.push_back(tk.widget_exists(w));
        }
        // A valid text has to follow the blanks, or the dialog would stay open and its constructor
        // would not return.
        type(tk, w, "V2");
        confirm(tk, w);
        return true;
      },
  });
  // The first listed value is itself blank, so being on the list does not make an empty text
  // acceptable.
  SmartInputDialog dialog(tk, ".", "Phiên bản", "Chọn hoặc nhập tiền tố dự án:", {"", "V1"});
  EXPECT_EQ(still_open, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(dialog.result, "V2");
}

TEST_F(AppTest, DialogIsModalFixedSizeAndShowsItsTexts) {
  show_window();
  std::string grab, geometry, title, label, confirm_text, cancel_text;
  std::vector<std::string> values;
  // Both flags start at the failing value, so the checks below cannot pass unless the step really
  // read the dialog.
  bool resizable = true;
  bool label_fits = false;
  test::Steps steps(tk, {
      [&] { return open_dialog(tk).has_value(); },
      [&] { return tk.call("grab", "current").str() == *open_dialog(tk); },
      [&] {
        // Everything is copied out while the dialog is open, because its widgets can no longer be
        // asked after it closes. The step before has already waited for the grab, which may come
        // later than the mapping.
        const std::string w = *open_dialog(tk);
        grab = tk.call("grab", "current").str();
        geometry = tk.call("wm", "geometry", w).str();
        title = tk.call("wm", "title", w).str();
        label = tk.call(w + SmartInputDialog::kLabel, "cget", "-text").str();
        values = tk.call(w + SmartInputDialog::kCombo, "cget", "-values").to_strings();
        confirm_text = tk.call(w + SmartInputDialog::kConfirm, "cget", "-text").str();
        cancel_text = tk.call(w + SmartInputDialog::kCancel, "cget", "-text").str();
        // Tk answers with two flags, one for width and one for height. Either of them being
        // non-zero counts as resizable.
        resizable = tk.call("wm", "resizable", w).to_strings() != std::vector<std::string>{"0", "0"};
        // The long prompt wraps rather than being cut at the dialog's width.
        tk.call("update", "idletasks");
        // Compares the width the label asks for with the width its container really has. The idle
        // tasks are run first so that both numbers belong to a finished layout.
        label_fits = tk.call("winfo", "reqwidth", w + SmartInputDialog::kLabel).to_int() <=
                     tk.call("winfo", "width", w + ".container").to_int();
        tk.call(w + SmartInputDialog::kCancel, "invoke");
        return true;
      },
  });
  SmartInputDialog dialog(tk, ".", "Bước nhảy đồng mức", "Chọn hoặc nhập bước cho coutour ( tính bằng mét):",
                          {"1", "3", "5"});
  EXPECT_FALSE(grab.empty());
  // The geometry reads like "400x220+100+80". Cutting at the first "+" leaves the size and drops
  // the position, which the window manager decides.
  EXPECT_EQ(geometry.substr(0, geometry.find('+')), "400x220");
  EXPECT_EQ(title, "Bước nhảy đồng mức");
  EXPECT_EQ(label, "Chọn hoặc nhập bước cho coutour ( tính bằng mét):");
  EXPECT_EQ(values, (std::vector<std::string>{"1", "3", "5"}));
  EXPECT_EQ(confirm_text, "XÁC NHẬN");
  EXPECT_EQ(cancel_text, "HỦY");
  EXPECT_FALSE(resizable);
  EXPECT_TRUE(label_fits);
  // The grab must be released on closing, or the main window would no longer take input.
  EXPECT_EQ(tk.call("grab", "current").str(), "");
}

}  // namespace
}  // namespace rc::app
