// Start-up of the main window: widget tree, maximising, sidebar links and the
// window icon file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app_fixture.h"
#include "base/files.h"
#include "base/unicode.h"
#include "gui/fonts.h"
#include "gui/window.h"
#include "rc_assets.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;
using W = Ridgecraft::Widgets;

TEST_F(AppTest, StartsWithTheSidebarTextsAndTheReadyLine) {
  EXPECT_EQ(tk.call("wm", "title", ".").str(), "Slopewright Suite v69 - Smart Mesh Mode | ZELK Verdanta");
  // The labels with a sign go through displayable() here too, since what it gives depends on the
  // fonts of the machine.
  const std::vector<std::pair<const char*, std::string>> texts = {
      {W::logo_label, "ZELK\nLANDFORM3D"},
      {W::btn_step1, "BƯỚC 1: RẢI ĐIỂM"},
      {W::btn_step2, "BƯỚC 2: DỰNG 3D"},
      {W::help_label, "Lấy cao độ tại:"},
      {W::link_label, "elevation.ridgecraft.example"},
      {W::update_label, "Phiên bản: v7.1.h (Kiểm tra cập nhật)"},
      {W::guide_label, Ridgecraft::displayable("📖 HƯỚNG DẪN SỬ DỤNG (WIKI)")},
      {W::contact_title, "HỖ TRỢ KỸ THUẬT:"},
      {W::email_label, Ridgecraft::displayable("📧 support@ridgecraft.example")},
      {W::phone_label, Ridgecraft::displayable("📞 0900 000 000 (Zalo)")},
  };
  for (const auto& [widget, text] : texts) {
    EXPECT_EQ(tk.call(widget, "cget", "-text").str(), text) << widget;
  }
  EXPECT_EQ(log_text(), "> Hệ thống đã sẵn sàng. Chào !\n");
  // The step buttons are enabled and run their handlers, which first ask for
  // a KML: cancelling that ends the step.
  for (const char* b : {W::btn_step1, W::btn_step2}) {
    EXPECT_FALSE(tk.call(b, "instate", "disabled").to_bool()) << b;
    // Set up before the invoke, which does not return until the file dialog is closed. An empty
    // answer cancels it, and cancel.done() then proves that the dialog did open.
    test::Steps cancel(tk, {test::answer_file_dialog(tk, {})});
    EXPECT_NO_THROW(tk.call(b, "invoke"));
    EXPECT_TRUE(cancel.done()) << b;
  }
  EXPECT_TRUE(tk.background_errors().empty());
}

TEST(SidebarText, SignsThatNoFontCanDrawAreReplacedOrLeftOut) {
  // Whatever fonts this machine has, the labels keep their words and show no
  // character that would be drawn as an empty box.
  for (const std::string text : {"📖 HƯỚNG DẪN SỬ DỤNG (WIKI)", "📧 support@ridgecraft.example"}) {
    const std::string shown = Ridgecraft::displayable(text);
    // The words after the sign and its space must survive unchanged: "📖 HƯỚNG DẪN SỬ DỤNG (WIKI)"
    // must still contain "HƯỚNG DẪN SỬ DỤNG (WIKI)".
    EXPECT_NE(shown.find(text.substr(text.find(' ') + 1)), std::string::npos) << shown;
    for (char32_t c : base::to_utf32(shown)) {
      // Code points below 0x2000 are accepted unasked; the Vietnamese letters end at U+1EF9. The
      // book sign, U+1F4D6, lies above and passes only if a font has its glyph.
      EXPECT_TRUE(c < 0x2000 || gui::font_has_glyph(c)) << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(Ridgecraft::displayable("Thửa đất số 1"), "Thửa đất số 1");
}

TEST_F(AppTest, OpensMaximisedWithAFixedSidebar) {
  show_window();
  const long long sw = tk.call("winfo", "screenwidth", ".").to_int();
  const long long sh = tk.call("winfo", "screenheight", ".").to_int();
  // The maximised size arrives after a while and may leave room for panels and a title bar. On a
  // 1920 x 1080 screen, 1728 x 864 is enough.
  ASSERT_TRUE(test::pump_until(tk, [&] {
    return tk.call("winfo", "width", ".").to_int() >= sw * 9 / 10 &&
           tk.call("winfo", "height", ".").to_int() >= sh * 8 / 10;
  })) << tk.call("wm", "geometry", ".").str();
  // The panes get their share of the new size a little later.
  ASSERT_TRUE(test::settle(tk));
  if (gui::window_manager_running(tk)) {
    EXPECT_TRUE(tk.call("wm", "attributes", ".", "-zoomed").to_bool());
  }
  // All extra width went to the work area.
  EXPECT_EQ(tk.call("winfo", "width", W::sidebar_frame).to_int(), 350);
  EXPECT_GT(tk.call("winfo", "width", W::paned_window).to_int(), sw / 2);
}

TEST_F(AppTest, SashKeepsThePanesMinimumHeights) {
  show_window();
  const long long total = tk.call("winfo", "height", W::paned_window).to_int();
  // Sash 0 is put at y = 5, which would leave the upper pane almost no height; its minimum must
  // hold. The later move, 500 pixels past the bottom, tries the same on the lower pane. settle()
  // lets the heights be laid out before they are read.
  tk.call(W::paned_window, "sash", "place", 0, 0, 5);
  ASSERT_TRUE(test::settle(tk));
  EXPECT_GE(tk.call("winfo", "height", W::pane_top).to_int(), 200);
  tk.call(W::paned_window, "sash", "place", 0, 0, total + 500);
  ASSERT_TRUE(test::settle(tk));
  EXPECT_GE(tk.call("winfo", "height", W::pane_bottom).to_int(), 100);
}

TEST_F(AppTest, LinksOpenOnALeftClickOnly) {
  show_window();
  const std::vector<std::pair<const char*, std::string>> links = {
      {W::link_label, "https://elevation.ridgecraft.example/elevation"},
      {W::guide_label, "https://updates.ridgecraft.example/ZELKFIELDWORK/wiki"},
      {W::email_label, "mailto:support@ridgecraft.example"},
      {W::phone_label, "https://chat.ridgecraft.example/0900000000"},
  };
  for (const auto& [label, url] : links) {
    SCOPED_TRACE(label);
    EXPECT_EQ(tk.call(label, "cget", "-cursor").str(), "hand2");
    // `opened` starts empty for each label, and "-when now" has the binding run before the call
    // returns, so no pumping is needed. Comparing the whole list also catches an address opened
    // twice.
    opened.clear();
    tk.call("event", "generate", label, "<Button-3>", "-when", "now");
    tk.call("event", "generate", label, "<Button-2>", "-when", "now");
    EXPECT_TRUE(opened.empty());
    tk.call("event", "generate", label, "<Button-1>", "-when", "now");
    EXPECT_EQ(opened, std::vector<std::string>{url});
  }
}

TEST_F(AppTest, ALinkThatCannotOpenIsNotReported) {
  show_window();
  // The exception must end inside the click handling. The 150 ms pump gives a message box or a
  // background error time to show up; neither may, nor a line in the log.
  app.set_url_opener([](const std::string&) { throw std::runtime_error("no browser"); });
  tk.call("event", "generate", W::link_label, "<Button-1>", "-when", "now");
  test::pump_for(tk, 150ms);
  EXPECT_FALSE(test::open_message_box(tk).has_value());
  EXPECT_EQ(log_after_ready(), "");
  EXPECT_TRUE(tk.background_errors().empty());
}

std::string embedded_icon() {
  const auto bytes = assets::icon_ico();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST_F(AppTest, IconFileIsWrittenAndBecomesTheWindowIcon) {
  const auto icon = temp / "zelk_icon.ico";
  // The file is there as soon as the constructor has returned, while the window takes its icon
  // later from the event loop; hence the wait before the sizes are read.
  EXPECT_EQ(base::read_file(icon), embedded_icon());
  ASSERT_TRUE(test::pump_until(tk, [&] { return !app.window_icon_sizes().empty(); }, 2s));
  EXPECT_EQ(app.window_icon_sizes(), (std::vector<int>{16, 32, 48, 64, 128, 256}));
  EXPECT_EQ(log_text(), "> Hệ thống đã sẵn sàng. Chào !\n");
}

// Starts a second window (after the fixture's) over a prepared temp folder.
class IconFileStart : public ::testing::Test {
 protected:
  test::ScratchDir temp;
};

TEST_F(IconFileStart, PlantedLinkIsReplacedNotFollowed) {
  const auto victim = temp / "victim.txt";
  std::ofstream(victim) << "keep me";
  // The link sits where the icon file goes. Writing through it would overwrite victim.txt, so the
  // start has to put a new file in its place.
  std::filesystem::create_symlink(victim, temp / "zelk_icon.ico");
  {
    Ridgecraft app{Ridgecraft::Options{temp.path()}};
  }
  EXPECT_EQ(base::read_file(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(temp / "zelk_icon.ico"));
  EXPECT_EQ(base::read_file(temp / "zelk_icon.ico"), embedded_icon());
}

TEST_F(IconFileStart, EveryStartRewritesTheFile) {
  // Content that differs from the icon shows that a file already there is replaced, not kept.
  std::ofstream(temp / "zelk_icon.ico") << "an older icon";
  {
    Ridgecraft app{Ridgecraft::Options{temp.path()}};
  }
  EXPECT_EQ(base::read_file(temp / "zelk_icon.ico"), embedded_icon());
}

TEST_F(IconFileStart, UnwritableFolderIsReportedOnStandardOutputOnly) {
  const auto missing = temp / "no-such-folder";
  // Standard output is captured around the constructor alone, where the failed write is reported.
  // The rfind(..., 0) == 0 below tests that the output begins with that text.
  testing::internal::CaptureStdout();
  Ridgecraft app{Ridgecraft::Options{missing}};
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Lỗi nạp icon: ", 0), 0u) << out;
  // Twice the 200 ms after which the icon is loaded, so a late success or message would have shown
  // by now.
  test::pump_for(app.tk(), 400ms);
  EXPECT_TRUE(app.window_icon_sizes().empty());
  EXPECT_EQ(app.tk().call(app.log_textbox(), "get", "1.0", "end-1c").str(), "> Hệ thống đã sẵn sàng. Chào !\n");
}

TEST_F(IconFileStart, UnreadableIconFileLeavesTheIconAlone) {
  // A broken file under the icon's name (a folder cannot be replaced by the
  // new file) is still tried 200 ms later; its failure is not reported.
  std::filesystem::create_directory(temp / "zelk_icon.ico");
  testing::internal::CaptureStdout();
  Ridgecraft app{Ridgecraft::Options{temp.path()}};
  // The failed write is printed during the start. The later attempt to load the folder as an icon
  // must fail quietly: no icon sizes and no background error.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Lỗi nạp icon: "), std::string::npos);
  test::pump_for(app.tk(), 400ms);
  EXPECT_TRUE(app.window_icon_sizes().empty());
  EXPECT_TRUE(app.tk().background_errors().empty());
}

}  // namespace
}  // namespace rc::app
