// Tk's own dialogs speak Vietnamese and take their texts as data.
#include "gui/dialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/files.h"
#include "gui/catalogue.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace rc::gui {
namespace {

using namespace std::chrono_literals;

// Gives each test its own interpreter with the Vietnamese catalogue loaded before any dialog
// opens. The watchdog is built from tk, so tk must stay declared before it.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { load_vietnamese_catalogue(tk); }
  std::string text_of(const std::string& w) { return tk.call(w, "cget", "-text").str(); }

  Interp tk;
  test::GuiWatchdog watchdog{tk};
};

struct BoxCase {
  // Both type and answer are Tk's own English names, which stay the same whatever the buttons say.
  std::string type;
  std::string answer;
  std::vector<std::string> labels;  // button texts, in the box's order
};

TEST_F(DialogTest, MessageBoxButtonsAreVietnamese) {
  const std::vector<BoxCase> cases = {
      {"ok", "ok", {"OK"}},
      {"yesno", "no", {"Có", "Không"}},
      {"yesnocancel", "cancel", {"Có", "Không", "Hủy"}},
      {"okcancel", "cancel", {"OK", "Hủy"}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::string> labels;
    // message_box does not return until a button is pressed, so the steps are set up beforehand
    // and run from the event loop while the box is open. The first one waits for the box to
    // appear.
    test::Steps steps(tk, {
        [&] { return test::open_message_box(tk).has_value(); },
        [&] {
          const std::string w = *test::open_message_box(tk);
          // The labels are read before the button is invoked, because the box and its buttons are
          // gone afterwards.
          for (const std::string& name : test::read_message_box(tk, w).buttons_in_order) {
            labels.push_back(text_of(w + "." + name));
          }
          // The button is found by its widget name, so pressing the one labelled "Không" must
          // still return "no".
          tk.call(w + "." + c.answer, "invoke");
          return true;
        },
    });
    EXPECT_EQ(message_box(tk, ".", BoxIcon::question, c.type, "Câu hỏi", "Tiếp tục?"), c.answer);
    EXPECT_EQ(labels, c.labels);
  }
}

TEST_F(DialogTest, BoxShowsTitleAndMessageAsGiven) {
  // Brackets, dollar signs, quotes and a lone brace would be substituted or break the parse if
  // these texts were ever evaluated as a script. In that case "[destroy .]" would take down the
  // main window, which the last check rules out.
  const std::string title = "Lỗi [exec ls] $x{";
  const std::string message = "Không đọc được tệp \"a;b\" [destroy .]\n$HOME";
  // The answerer has to exist before show_error, which blocks until the box is answered.
  test::BoxAnswerer answerer(tk, {"ok"});
  show_error(tk, ".", title, message);
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_EQ(answerer.seen()[0].title, title);
  EXPECT_EQ(answerer.seen()[0].message, message);
  EXPECT_EQ(answerer.seen()[0].icon, "error");
  EXPECT_TRUE(tk.widget_exists("."));
}

TEST_F(DialogTest, YesNoAnswers) {
  {
    // Each answerer lives in its own block, so the first is gone before the second box opens.
    test::BoxAnswerer answerer(tk, {"yes"});
    EXPECT_TRUE(ask_yes_no(tk, ".", "Hỏi", "Có không?"));
    EXPECT_EQ(answerer.seen().at(0).icon, "question");
  }
  {
    test::BoxAnswerer answerer(tk, {"no"});
    EXPECT_FALSE(ask_yes_no(tk, ".", "Hỏi", "Có không?"));
  }
}

TEST_F(DialogTest, OpenFileDialogIsVietnameseAndReturnsThePath) {
  test::ScratchDir dir;
  const std::filesystem::path file = dir / "Bản đồ đồi chè.kml";
  // The file must exist, since Tk's open dialog does not accept the name of a missing file. The
  // name has spaces and accented letters to show that both survive the trip through Tcl.
  std::ofstream(file) << "<kml/>";
  // This is the path Tk's script-written file dialog takes when its parent is the main window; the
  // steps reach its widgets below it.
  const std::string w = ".__tk_filedialog";
  std::vector<std::string> texts;
  // The widgets exist before the dialog is on screen, so the step waits for the window to be
  // mapped as well.
  test::Steps steps(tk, {
      [&] { return tk.widget_exists(w + ".contents.f2.ok") && tk.call("winfo", "ismapped", w).to_bool(); },
      [&] {
        texts = {tk.call("wm", "title", w).str(), text_of(w + ".contents.f2.ok"),
                 text_of(w + ".contents.f2.cancel"), text_of(w + ".contents.f2.lab")};
        // The entry is cleared first, or the typed name would be joined to whatever it already
        // holds.
        tk.call(w + ".contents.f2.ent", "delete", 0, "end");
        tk.call(w + ".contents.f2.ent", "insert", 0, "Bản đồ đồi chè.kml");
        tk.call(w + ".contents.f2.ok", "invoke");
        return true;
      },
  });
  FileDialogOptions options;
  options.title = "Chọn tệp KML";
  options.filetypes = {{"KML", {".kml"}}, {"Tất cả", {"*"}}};
  options.initial_dir = dir.path();
  const auto chosen = ask_open_file(tk, ".", options);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, file);
  EXPECT_EQ(texts, (std::vector<std::string>{"Chọn tệp KML", "Mở", "Hủy", "Tên tệp:"}));
}

// Only letters become a bracket pair, lower case first whatever the case given; dots, stars and
// digits pass through, so "*.7z" gives "*.7[zZ]".
TEST(AnyCasePattern, EachLetterBothWays) {
  EXPECT_EQ(any_case_pattern("*.kml"), "*.[kK][mM][lL]");
  EXPECT_EQ(any_case_pattern("*.TIF"), "*.[tT][iI][fF]");
  EXPECT_EQ(any_case_pattern(".txt"), ".[tT][xX][tT]");
  EXPECT_EQ(any_case_pattern("*.*"), "*.*");
  EXPECT_EQ(any_case_pattern("*"), "*");
  EXPECT_EQ(any_case_pattern("*.7z"), "*.7[zZ]");
}

// Tk's dialog lists the files of a type whatever the case of their
// extension: SITE.KML and Map.Kml under "*.kml", not the others.
TEST_F(DialogTest, OpenDialogListsFilesWhateverTheCaseOfTheirExtension) {
  test::ScratchDir dir;
  // The bare name "kml" has no dot and must not match "*.kml", while the three spellings of the
  // extension must.
  for (const char* name : {"SITE.KML", "map.kml", "Map.Kml", "notes.txt", "DEM.TIF", "kml"}) {
    std::ofstream(dir / name) << "x";
  }
  const std::string w = ".__tk_filedialog";
  std::vector<std::string> listed;
  test::Steps steps(tk, {
      [&] { return tk.widget_exists(w + ".contents.f2.ok") && tk.call("winfo", "ismapped", w).to_bool(); },
      [&] {
        const std::string icons = w + ".contents.icons";
        // The index "end" is the number of icons listed, so the loop runs over 0 to n - 1 and an
        // empty list reads nothing.
        const int n = tk.call(icons, "index", "end").to_int();
        for (int i = 0; i < n; ++i) listed.push_back(tk.call(icons, "get", i).str());
        tk.call(w + ".contents.f2.ent", "delete", 0, "end");
        tk.call(w + ".contents.f2.ent", "insert", 0, "SITE.KML");
        tk.call(w + ".contents.f2.ok", "invoke");
        return true;
      },
  });
  FileDialogOptions options;
  options.filetypes = {{"KML", {"*.kml"}}};
  options.initial_dir = dir.path();
  const auto chosen = ask_open_file(tk, ".", options);
  // The order ignores case first: both spellings of "map.kml" precede "SITE.KML", and the capital
  // M only breaks the tie between them.
  EXPECT_EQ(listed, (std::vector<std::string>{"Map.Kml", "map.kml", "SITE.KML"}));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir / "SITE.KML");
}

TEST_F(DialogTest, CancelledFileDialogGivesNothing) {
  test::Steps steps(tk, {
      [&] { return tk.widget_exists(".__tk_filedialog.contents.f2.cancel"); },
      [&] {
        tk.call(".__tk_filedialog.contents.f2.cancel", "invoke");
        return true;
      },
  });
  // Empty options are enough to open the dialog, and cancelling is an empty result rather than an
  // error or an empty path.
  EXPECT_FALSE(ask_open_file(tk, ".", {}).has_value());
}

}  // namespace
}  // namespace rc::gui
