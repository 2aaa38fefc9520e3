// The terrace parameter dialogs in the real Tk window: their fields and
// presets, and what each way of closing them gives back.
#include "app/terrace_dialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app_fixture.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;

// Opens the two terrace parameter dialogs in a live Tk interpreter and checks their look, how they
// read numbers and what each way of closing them leaves in result. A dialog's constructor returns
// only after the dialog has closed, so a test first sets up its steps; their timer callbacks find
// the window by class, fill it in and press a button while the constructor waits, and the checks
// on result follow. The last test asks for the same dialogs from a second thread while the main
// thread pumps Tk events.
std::optional<std::string> open_dialog(gui::Interp& tk, const char* window_class) {
  for (const std::string& w : test::toplevels(tk)) {
    if (tk.call("winfo", "class", w).str() == window_class && tk.call("winfo", "ismapped", w).to_bool()) return w;
  }
  return std::nullopt;
}

std::string field(int row) { return ParamsDialog::field_path(row); }

void type_into(gui::Interp& tk, const std::string& entry, const std::string& text) {
  tk.call(entry, "delete", 0, "end");
  tk.call(entry, "insert", 0, text);
}

// Fetches the handler the dialog registered for WM_DELETE_WINDOW and runs it, so closing by the
// title bar is tested without needing the window manager to send the event.
void press_close_button(gui::Interp& tk, const std::string& w) {
  tk.call(tk.call("wm", "protocol", w, "WM_DELETE_WINDOW").str());
}

// Acts on the dialog of that class once it is open; the steps run from
// timer callbacks while the dialog's constructor waits.
using Act = std::function<void(gui::Interp&, const std::string&)>;

// One way of closing the dialog: the spacing it opens with, what is done to it, and the spacing
// and flat ratio it must give back, or nullopt when it must give nothing.
struct ContourCase {
  const char* name;
  double def_interval;
  Act act;
  std::optional<std::pair<double, double>> expected;
};

// googletest finds this overload by argument lookup and prints the case's name on failure instead
// of the raw bytes of the struct.
void PrintTo(const ContourCase& c, std::ostream* os) { *os << c.name; }

// AppTest already brings in the googletest fixture base, so only the parameter interface is added;
// deriving from TestWithParam as well would give two such bases.
class ContourDialogTest : public AppTest, public ::testing::WithParamInterface<ContourCase> {};

TEST_P(ContourDialogTest, ResultFollowsHowTheDialogWasClosed) {
  const ContourCase& c = GetParam();
  // Must exist before the dialog is constructed, as nothing after that line runs until the dialog
  // is closed. The first step only waits for the window, which lets the second dereference the
  // lookup without a check.
  test::Steps steps(tk, {[&] { return open_dialog(tk, ContourParamsDialog::kClass).has_value(); },
                         [&] {
                           c.act(tk, *open_dialog(tk, ContourParamsDialog::kClass));
                           return true;
                         }});
  ContourParamsDialog dialog(tk, ".", c.def_interval, 0.7);
  // Fatal on a mismatch, so the reads of c.expected below happen only when it holds a value.
  ASSERT_EQ(dialog.result.has_value(), c.expected.has_value());
  if (dialog.result) {
    EXPECT_EQ(dialog.result->spacing, c.expected->first);
    EXPECT_EQ(dialog.result->flat_ratio, c.expected->second);
  }
  EXPECT_FALSE(open_dialog(tk, ContourParamsDialog::kClass));
}

void confirm(gui::Interp& tk, const std::string& w) { tk.call(w + ParamsDialog::kConfirm, "invoke"); }

// The ratio is not held to the 0-1 its label names: 1.5 and -0.2 both come back as typed. A field
// that a case leaves alone returns its preset, as with the spacing of 1.0 beside the ratio -0.2.
INSTANTIATE_TEST_SUITE_P(
    Closing, ContourDialogTest,
    ::testing::Values(
        ContourCase{"presets_confirmed", 5, confirm, std::pair{5.0, 0.7}},
        ContourCase{"typed_with_blanks",
                    1,
                    [](gui::Interp& tk, const std::string& w) {
                      // The blanks around the 2 must be ignored by the parser, not refused.
                      type_into(tk, w + field(0), " 2 ");
                      type_into(tk, w + field(1), "1.5");
                      confirm(tk, w);
                    },
                    std::pair{2.0, 1.5}},
        ContourCase{"negative_ratio_kept",
                    1,
                    [](gui::Interp& tk, const std::string& w) {
                      type_into(tk, w + field(1), "-0.2");
                      confirm(tk, w);
                    },
                    std::pair{1.0, -0.2}},
        ContourCase{"cancel", 5, [](gui::Interp& tk, const std::string& w) { tk.call(w + ParamsDialog::kCancel, "invoke"); },
                    std::nullopt},
        ContourCase{"window_close", 5, press_close_button, std::nullopt},
        ContourCase{"enter_does_not_confirm",
                    5,
                    [](gui::Interp& tk, const std::string& w) {
                      // Keys reach the field only while it holds the focus.
                      const bool focused = test::focus_and_wait(tk, w + field(0));
                      // Not a fatal check: that would leave before the cancel at the end, and the
                      // dialog's constructor would go on waiting.
                      EXPECT_TRUE(focused) << "the field never got the keyboard focus";
                      if (focused) {
                        tk.call("event", "generate", w + field(0), "<Return>");
                        tk.call("event", "generate", w + field(0), "<KP_Enter>");
                        tk.call("event", "generate", w + field(0), "<Escape>");
                        // Lets Tk finish whatever the keys set off, so a dialog that was about to
                        // close is gone before its existence is checked.
                        tk.call("update");
                        EXPECT_TRUE(tk.widget_exists(w));
                      }
                      tk.call(w + ParamsDialog::kCancel, "invoke");
                    },
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each refused entry shows the warning box over the dialog, which stays open
// with what was typed; the corrected entry closes it.
TEST_F(AppTest, ContourDialogRefusesBadNumbersAndASpacingOfZeroOrLess) {
  // Each pair has one bad value beside a good one, so a refusal can be put down to a single field.
  // A decimal comma, an empty field and a trailing unit fail as numbers; 0 and -1 are numbers but
  // not allowed as a spacing.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"0,5", "0.7"}, {"2", "0,7"}, {"", "0.7"}, {"0", "0.7"}, {"-1", "0.7"}, {"2 m", "0.7"}};
  std::vector<std::string> kept_text;
  std::vector<test::BoxSeen> seen;
  std::vector<std::string> box_parent;
  // Counts the entries tried so far, while seen counts the boxes read. After the first try next is
  // 1 and seen is empty, so the step waits; once that box is read both are 1 and the second entry
  // goes in. At 6 and 6 the good values are typed.
  size_t next = 0;
  test::Steps steps(tk, {[&] {
    const auto w = open_dialog(tk, ContourParamsDialog::kClass);
    if (!w) return false;
    // Looked for before anything is typed, so an open warning is always dealt with ahead of the
    // next try.
    if (const auto box = test::open_message_box(tk)) {
      // The warning belongs to the dialog, which stays open behind it.
      seen.push_back(test::read_message_box(tk, *box));
      // The parent has to be asked for while the box still exists; the OK press on the next line
      // closes it.
      box_parent.push_back(tk.call("winfo", "class", tk.call("winfo", "parent", *box).str()).str());
      tk.call(*box + ".ok", "invoke");
      kept_text.push_back(tk.call(*w + field(0), "get").str());
      return false;
    }
    if (seen.size() < next) return false;  // the box of the last try is not up yet
    if (next == refused.size()) {
      type_into(tk, *w + field(0), "3");
      type_into(tk, *w + field(1), "0.5");
      // Can be pressed directly from the step, unlike the refused tries: valid numbers bring up no
      // box that would hold the callback.
      confirm(tk, *w);
      return true;
    }
    type_into(tk, *w + field(0), refused[next].first);
    type_into(tk, *w + field(1), refused[next].second);
    ++next;
    // Pressed from its own callback: the warning box waits there, while
    // these steps go on to read and close it.
    tk.after(1, [this, w = *w] { confirm(tk, w); });
    return false;
  }});
  ContourParamsDialog dialog(tk, ".", 1, 0.7);
  ASSERT_TRUE(dialog.result);
  EXPECT_EQ(dialog.result->spacing, 3.0);
  EXPECT_EQ(dialog.result->flat_ratio, 0.5);
  ASSERT_EQ(seen.size(), refused.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].title, "Lỗi");
    EXPECT_EQ(seen[i].message, "Vui lòng nhập số hợp lệ!");
    EXPECT_EQ(seen[i].icon, "warning");
    EXPECT_EQ(box_parent[i], ContourParamsDialog::kClass);
    // Only the spacing field is recorded, so for the pair "2" and "0,7" this shows the good 2
    // surviving the refusal of the ratio.
    EXPECT_EQ(kept_text[i], refused[i].first);
  }
}

// The expected numbers follow the field rows from 0 to 3: bench width, slope width, angle, Z
// offset. The typed case skips row 1, so its 3.0 is the preset, and its -1 shows that a negative
// offset is accepted.
TEST_F(AppTest, TerraceDialogGivesFourNumbersOrNothing) {
  struct Case {
    const char* name;
    Act act;
    std::optional<std::vector<double>> expected;
  };
  const Case cases[] = {
      {"presets_confirmed", confirm, std::vector<double>{3.0, 3.0, 60.0, 3.0}},
      {"typed",
       [](gui::Interp& tk, const std::string& w) {
         type_into(tk, w + field(0), "2.5");
         type_into(tk, w + field(2), " 45 ");
         type_into(tk, w + field(3), "-1");
         confirm(tk, w);
       },
       std::vector<double>{2.5, 3.0, 45.0, -1.0}},
      {"cancel", [](gui::Interp& tk, const std::string& w) { tk.call(w + ParamsDialog::kCancel, "invoke"); },
       std::nullopt},
      {"window_close", press_close_button, std::nullopt},
  };
  for (const Case& c : cases) {
    // Built anew for each case and destroyed with it, so no step of one dialog can act on the
    // next.
    test::Steps steps(tk, {[&] { return open_dialog(tk, TerraceParamsDialog::kClass).has_value(); },
                           [&] {
                             c.act(tk, *open_dialog(tk, TerraceParamsDialog::kClass));
                             return true;
                           }});
    TerraceParamsDialog dialog(tk, ".");
    ASSERT_EQ(dialog.result.has_value(), c.expected.has_value()) << c.name;
    // The check above has already matched both sides, so no result here means none was expected
    // and there is nothing to compare.
    if (!dialog.result) continue;
    EXPECT_EQ((std::vector<double>{dialog.result->W_BENCH, dialog.result->W_SLOPE_TARGET, dialog.result->ANGLE_TARGET,
                                   dialog.result->Z_OFFSET}),
              *c.expected)
        << c.name;
  }
}

TEST_F(AppTest, TerraceDialogRefusesAnEmptyFieldOrADegreeSign) {
  int tries = 0;
  test::BoxAnswerer boxes(tk, {});
  test::Steps steps(tk, {[&] {
    const auto w = open_dialog(tk, TerraceParamsDialog::kClass);
    // Acts only when no box is open and every earlier refused try has had its box. With tries at 1
    // and no box seen yet it waits, so the next text cannot go in before the first warning is
    // answered.
    if (!w || test::open_message_box(tk) || boxes.seen().size() < static_cast<size_t>(tries)) return false;
    // The count goes up before confirm is pressed, so while the warning is up the guard above
    // already asks for one more box than has been seen.
    switch (tries++) {
      case 0: type_into(tk, *w + field(1), ""); break;
      // Row 1 is repaired first, which leaves the degree sign as the only reason for the second
      // refusal. The last try then needs to change just the angle.
      case 1: type_into(tk, *w + field(1), "3"); type_into(tk, *w + field(2), "60°"); break;
      default: type_into(tk, *w + field(2), "55"); break;
    }
    confirm(tk, *w);
    return tries == 3;
  }});
  TerraceParamsDialog dialog(tk, ".");
  ASSERT_TRUE(dialog.result);
  EXPECT_EQ(dialog.result->W_SLOPE_TARGET, 3.0);
  EXPECT_EQ(dialog.result->ANGLE_TARGET, 55.0);
  ASSERT_EQ(boxes.seen().size(), 2u);
  for (const auto& b : boxes.seen()) {
    EXPECT_EQ(b.title, "Lỗi nhập liệu");
    EXPECT_EQ(b.message, "Vui lòng chỉ nhập số (ví dụ: 3.0)");
  }
}

// What a person sees: the title, size, labels, presets and buttons, the
// dialog modal over the main window, and the Vietnamese texts whole.
struct Look {
  // Filled in by look_at while the dialog is open and checked after it has closed, when the
  // widgets can no longer be asked. The geometry keeps only the size, not the position.
  std::string geometry, title, grab, transient, focus;
  bool resizable = true;
  std::vector<std::string> labels, presets;
  std::string confirm_text, cancel_text;
  int confirm_width = 0, cancel_width = 0;
  bool labels_whole = false;
  std::string confirm_colour;
};

// Reads the open dialog without changing it; rows is the number of label and field pairs it has.
// The caller closes the dialog afterwards.
Look look_at(gui::Interp& tk, const std::string& w, int rows, const std::filesystem::path& png) {
  Look l;
  // Runs the pending layout work first, as widths and geometry read before it could be those of an
  // unfinished window.
  tk.call("update", "idletasks");
  l.geometry = tk.call("wm", "geometry", w).str();
  // Cuts the position off, since where the window lands is not under test: "400x250+30+40" becomes
  // "400x250".
  l.geometry = l.geometry.substr(0, l.geometry.find('+'));
  l.title = tk.call("wm", "title", w).str();
  l.grab = tk.call("grab", "current").str();
  l.transient = tk.call("wm", "transient", w).str();
  l.focus = tk.call("focus").str();
  // Tk answers with one flag for width and one for height; the dialog counts as fixed only when
  // both are 0.
  l.resizable = tk.call("wm", "resizable", w).to_strings() != std::vector<std::string>{"0", "0"};
  l.labels_whole = true;
  for (int r = 0; r < rows; ++r) {
    // The label widgets are numbered from 1 while field() counts from 0, so row 0 pairs ".l1" with
    // field 0.
    const std::string label = w + ParamsDialog::kContainer + ".l" + std::to_string(r + 1);
    l.labels.push_back(tk.call(label, "cget", "-text").str());
    l.presets.push_back(tk.call(w + field(r), "get").str());
    // A label given less width than it requests would have its text cut off. One such label turns
    // the flag false for good.
    l.labels_whole = l.labels_whole && tk.call("winfo", "width", label).to_int() >= tk.call("winfo", "reqwidth", label).to_int();
  }
  const std::string ok = w + ParamsDialog::kConfirm;
  const std::string cancel = w + ParamsDialog::kCancel;
  l.confirm_text = tk.call(ok, "cget", "-text").str();
  l.cancel_text = tk.call(cancel, "cget", "-text").str();
  l.confirm_width = static_cast<int>(tk.call("winfo", "width", ok).to_int());
  l.cancel_width = static_cast<int>(tk.call("winfo", "width", cancel).to_int());
  test::screenshot_of(tk, w, png, [&] {
    // Samples 4 pixels in from the button's top left corner, past its edge and away from the
    // centred text, to get the fill colour.
    l.confirm_colour = test::pixel_color(png, static_cast<int>(tk.call("winfo", "rootx", ok).to_int()) + 4,
                                         static_cast<int>(tk.call("winfo", "rooty", ok).to_int()) + 4);
    // True once the button's fill shows up in the picture, so a shot taken before the button was
    // painted is not accepted.
    return l.confirm_colour == "#1f538d";
  });
  return l;
}

TEST_F(AppTest, ContourDialogLook) {
  show_window();
  Look l;
  test::Steps steps(tk, {[&] {
    const auto w = open_dialog(tk, ContourParamsDialog::kClass);
    // Being mapped is not enough: the grab may come later, and reading the look before it would
    // miss that the dialog is modal.
    if (!w || tk.call("grab", "current").str() != *w) return false;
    l = look_at(tk, *w, 2, test::kept_picture("contour_params_dialog.png"));
    tk.call(*w + ParamsDialog::kCancel, "invoke");
    return true;
  }});
  ContourParamsDialog dialog(tk, ".", 1, 0.7);
  EXPECT_EQ(l.geometry, "400x250");
  EXPECT_EQ(l.title, "Cài đặt thông số cắt tầng cố định");
  EXPECT_EQ(l.transient, ".");
  EXPECT_FALSE(l.grab.empty());
  EXPECT_FALSE(l.resizable);
  // No entry has the focus on opening, so a person must click into a field before typing.
  EXPECT_EQ(l.focus.find(ParamsDialog::kContainer), std::string::npos) << l.focus;
  EXPECT_EQ(l.labels, (std::vector<std::string>{"Khoảng cách tầng (m):", "Tỷ lệ băng phẳng (0-1):"}));
  EXPECT_EQ(l.presets, (std::vector<std::string>{"1.0", "0.7"}));
  EXPECT_EQ(l.confirm_text, "XÁC NHẬN");
  EXPECT_EQ(l.cancel_text, "HỦY");
  EXPECT_EQ(l.confirm_width, 100);
  EXPECT_EQ(l.cancel_width, 80);
  EXPECT_TRUE(l.labels_whole);
  EXPECT_EQ(l.confirm_colour, "#1f538d");
  // The grab must end with the dialog, or the main window would stay deaf to the mouse.
  EXPECT_EQ(tk.call("grab", "current").str(), "");
}

TEST_F(AppTest, TerraceDialogLook) {
  show_window();
  Look l;
  test::Steps steps(tk, {[&] {
    const auto w = open_dialog(tk, TerraceParamsDialog::kClass);
    if (!w || tk.call("grab", "current").str() != *w) return false;
    l = look_at(tk, *w, 4, test::kept_picture("terrace_params_dialog.png"));
    tk.call(*w + ParamsDialog::kCancel, "invoke");
    return true;
  }});
  TerraceParamsDialog dialog(tk, ".");
  EXPECT_EQ(l.geometry, "500x350");
  EXPECT_EQ(l.title, "Cài đặt thông số San lấp thích ứng");
  EXPECT_EQ(l.transient, ".");
  EXPECT_FALSE(l.grab.empty());
  EXPECT_FALSE(l.resizable);
  EXPECT_EQ(l.labels, (std::vector<std::string>{"Bề rộng băng tối thiểu (m):", "Bề rộng Taluy tối thiểu (m):",
                                                "Góc nghiêng Taluy mục tiêu (độ):", "Offset Z hiển thị (m):"}));
  // The presets are compared as text, so the angle must read "60" without the decimal that the
  // three widths and offsets show.
  EXPECT_EQ(l.presets, (std::vector<std::string>{"3.0", "3.0", "60", "3.0"}));
  EXPECT_EQ(l.confirm_width, 120);
  EXPECT_EQ(l.cancel_width, 100);
  EXPECT_TRUE(l.labels_whole);
  EXPECT_EQ(l.confirm_colour, "#1f538d");
}

TEST_F(AppTest, BuildThreadGetsTheDialogsAnswers) {
  std::atomic<bool> done = false;
  std::optional<design::ContourParams> contour;
  // Starts out holding a value, so finding it empty at the end proves that closing the dialog
  // returned nothing and not that the call was skipped.
  std::optional<design::TerraceParams> terrace = design::TerraceParams{};
  // Declared after the variables it writes, so its joining destructor runs before they are
  // destroyed.
  std::jthread build([&] {
    contour = app.build_ui().ask_contour_params(2.5, 0.7);
    terrace = app.build_ui().ask_terrace_params();
    // Set last: once the main thread sees it true, both answers are written and can be read
    // without a lock.
    done = true;
  });
  std::string preset;
  test::Steps steps(tk, {[&] {
                           const auto w = open_dialog(tk, ContourParamsDialog::kClass);
                           if (!w) return false;
                           preset = tk.call(*w + field(0), "get").str();
                           confirm(tk, *w);
                           return true;
                         },
                         [&] {
                           const auto w = open_dialog(tk, TerraceParamsDialog::kClass);
                           if (!w) return false;
                           press_close_button(tk, *w);
                           return true;
                         }});
  // The dialogs live in the main thread's Tk loop, so this thread has to keep pumping while the
  // build thread waits for its answers; a plain join here would leave both waiting.
  ASSERT_TRUE(test::pump_until(tk, [&] { return done.load(); }, 20s));
  EXPECT_EQ(preset, "2.5");
  ASSERT_TRUE(contour);
  EXPECT_EQ(contour->spacing, 2.5);
  EXPECT_EQ(contour->flat_ratio, 0.7);
  EXPECT_FALSE(terrace);
}

}  // namespace
}  // namespace rc::app
