/*
 * Builds the main window and connects its clicks, timers and log to the rest of the program. The
 * constructor sets up Tk, the styles and the logo before the widgets that use them, then starts
 * the queue polling. Sidebar clicks run the steps, the links or the update check, all on the GUI
 * thread. Both steps pick a KML file, read its features and pass them to the shared StepWindows.
 * Messages from other threads go into log_queue_, and check_queue() turns them into log lines, a
 * status line or message boxes.
 */
#include "app/ridgecraft.h"

#include <filesystem>
#include <iostream>

#include "app/app_build_ui.h"
#include "app/links.h"
#include "app/open_dialogs.h"
#include "app/step_windows.h"
#include "app/style.h"
#include "app/update_check.h"
#include "base/files.h"
#include "base/unicode.h"
#include "gui/catalogue.h"
#include "gui/dialogs.h"
#include "gui/fonts.h"
#include "gui/modal.h"
#include "gui/photo.h"
#include "gui/window.h"
#include "input/kml_reader.h"
#include "input/step1.h"
#include "input/step2.h"
#include "rc_assets.h"

namespace rc::app {

namespace fs = std::filesystem;
using gui::Obj;
using W = Ridgecraft::Widgets;

namespace {

constexpr const char* kLogoPhoto = "::rc::logo";
constexpr const char* kBrandPhoto = "::rc::logo_120";
constexpr const char* kStatusTag = "status_line";
// 8 MiB (8,388,608 bytes), tested against the file's size before set_icon_from_file() reads it
// into memory.
constexpr std::uintmax_t kMaxIconFileSize = 8u << 20;

// Signs for characters that fonts here often lack (Tk draws an empty box for
// a character no installed font has).
struct Substitute {
  char32_t wanted;
  char32_t instead;  // 0: leave the character out
};
// displayable() uses a replacement only if a font can draw it; otherwise the sign is left out just
// as with 0.
constexpr Substitute kSubstitutes[] = {
    {U'\U0001F4E7', U'\u2709'},  // e-mail: envelope
    {U'\U0001F4DE', U'\u260E'},  // telephone receiver: telephone
    {U'\U0001F4D6', 0},          // open book: nothing close in common fonts
};

}  // namespace

Ridgecraft::Ridgecraft() : Ridgecraft(Options{}) {}

// The order matters: the logo photo must exist before build_sidebar() and icon_block() scale it,
// and the log view must exist before check_queue(), icon_block() or write_log() may write to it.
Ridgecraft::Ridgecraft(Options options) : options_(std::move(options)) {
  if (options_.temp_dir.empty()) options_.temp_dir = base::temp_dir();
  tk_ = std::make_unique<gui::Interp>();
  build_ui_ = std::make_unique<AppBuildUi>(*this);
  gui::Interp& tk = *tk_;
  gui::load_vietnamese_catalogue(tk);
  style::setup(tk);
  // The root window already exists, so it is coloured directly; the option entry below reaches
  // only toplevels created afterwards.
  tk.call(".", "configure", "-background", style::WINDOW_BG);
  tk.call("option", "add", "*Toplevel.background", style::WINDOW_BG);

  // The logo, decoded once: the brand image and the window photo come from
  // it. A logo that cannot be decoded ends the start.
  gui::create_photo_from_png(tk, kLogoPhoto, assets::logo_png());

  tk.call("wm", "title", ".", settings::WINDOW_TITLE);
  tk.call("wm", "geometry", ".", "1000x700");
  // Column 1 and row 0 take all spare space, so the work area grows with the window while the
  // sidebar keeps its width.
  tk.call("grid", "columnconfigure", ".", 1, "-weight", 1);
  tk.call("grid", "rowconfigure", ".", 0, "-weight", 1);

  build_sidebar();
  build_work_area();

  // This first pass also arms the timer that keeps the polling going.
  check_queue();
  icon_block();
  // Deferred to the event loop, so it runs once mainloop() handles events and not during
  // construction.
  tk.after(0, [this] { gui::maximise(*tk_, "."); });
  write_log("Hệ thống đã sẵn sàng. Chào !");
}

// The pending timer's callback holds this, so it is cancelled before the members go. commands_ is
// declared after tk_ and is therefore destroyed while the interpreter still exists.
Ridgecraft::~Ridgecraft() {
  if (tk_) tk_->cancel_after(queue_timer_);
}

void Ridgecraft::mainloop() { tk_->mainloop(); }

pipeline::BuildUi& Ridgecraft::build_ui() { return *build_ui_; }

// ---------------------------------------------------------------------------
// Widgets

gui::Command Ridgecraft::bind_click(const char* widget, std::function<void()> action) {
  // A link that cannot be opened is not reported; the window goes on.
  gui::Command cmd = tk_->create_command(
      [action = std::move(action)] {
        try {
          action();
        } catch (const std::exception&) {
        }
      },
      "click");
  // Only the command's name is given to Tk; the callers keep the returned handle in commands_ for
  // as long as the window lives.
  tk_->call("bind", widget, "<Button-1>", cmd.name());
  return cmd;
}

void Ridgecraft::build_sidebar() {
  gui::Interp& tk = *tk_;
  tk.call("ttk::frame", W::sidebar_frame, "-width", 350, "-height", 700, "-style", style::FRAME_SIDEBAR);
  // Keeps the frame at its requested 350 pixels instead of letting it fit its labels and buttons.
  tk.call("grid", "propagate", W::sidebar_frame, 0);
  tk.call("grid", W::sidebar_frame, "-row", 0, "-column", 0, "-rowspan", 2, "-sticky", "nsew");
  // Row 5 takes the spare height. The system frame there sticks to the bottom edge, which places
  // it right above the brand image in row 6.
  tk.call("grid", "rowconfigure", W::sidebar_frame, 5, "-weight", 1);
  tk.call("grid", "columnconfigure", W::sidebar_frame, 0, "-weight", 1);

  auto sidebar_label = [&](const char* path, const std::string& text, const char* font, const char* color) {
    tk.call("ttk::label", path, "-text", text, "-font", font, "-foreground", color, "-style", style::LABEL_SIDEBAR,
            "-justify", "center", "-anchor", "center");
  };
  // pady is either one number for both sides or a pair of top and bottom: {100, 0} leaves 100
  // pixels above the widget and none below.
  auto place = [&](const std::string& path, int row, Obj pady, const char* sticky = "") {
    tk.call("grid", path, "-row", row, "-column", 0, "-padx", 20, "-pady", pady, "-sticky", sticky);
  };

  sidebar_label(W::logo_label, "ZELK\nLANDFORM3D", style::FONT_TITLE, "black");
  place(W::logo_label, 0, Obj::list({20, 10}));

  // The handle is stored first and its name then read through back(), so each button must be made
  // before the next command is pushed.
  commands_.push_back(tk.create_command([this] { step1_grid_gen(); }, "step1"));
  const std::string box1 = std::string(W::sidebar_frame) + ".step1_box";
  style::sized_button(tk, box1, "btn_step1", 140, 40, style::BUTTON, "BƯỚC 1: RẢI ĐIỂM", commands_.back().name());
  place(box1, 1, Obj(10));

  commands_.push_back(tk.create_command([this] { step2_build_3d(); }, "step2"));
  const std::string box2 = std::string(W::sidebar_frame) + ".step2_box";
  style::sized_button(tk, box2, "btn_step2", 140, 40, style::BUTTON_STEP2, "BƯỚC 2: DỰNG 3D", commands_.back().name());
  place(box2, 2, Obj(10));

  sidebar_label(W::help_label, "Lấy cao độ tại:", style::FONT_11, "black");
  place(W::help_label, 3, Obj::list({100, 0}));

  sidebar_label(W::link_label, std::string(settings::ELEVATION_HOST), style::FONT_11_UNDERLINE, style::ACCENT);
  tk.call(W::link_label, "configure", "-cursor", "hand2");
  place(W::link_label, 4, Obj(0));
  commands_.push_back(bind_click(W::link_label, [this] { open_link(std::string(settings::ELEVATION_URL)); }));

  tk.call("ttk::frame", W::system_frame, "-style", style::FRAME_SIDEBAR);
  place(W::system_frame, 5, Obj::list({10, 0}), "s");

  sidebar_label(W::update_label, "Phiên bản: v" + std::string(CURRENT_VERSION) + " (Kiểm tra cập nhật)",
                style::FONT_10, "#aaaaaa");
  tk.call(W::update_label, "configure", "-cursor", "hand2");
  tk.call("pack", W::update_label, "-pady", 2);
  commands_.push_back(bind_click(W::update_label, [this] {
    check_for_updates(std::string(VERSION_URL), std::string(CURRENT_VERSION), std::string(DOWNLOAD_PAGE));
  }));

  tk.call("ttk::frame", W::contact_frame, "-style", style::FRAME_SIDEBAR);
  tk.call("pack", W::contact_frame, "-pady", Obj::list({10, 0}));

  // If no font can draw the book sign, displayable() drops it with the blank behind it, and the
  // label starts at its first word.
  sidebar_label(W::guide_label, displayable("📖 HƯỚNG DẪN SỬ DỤNG (WIKI)"), style::FONT_11_BOLD, "#e67e22");
  tk.call(W::guide_label, "configure", "-cursor", "hand2");
  tk.call("pack", W::guide_label, "-pady", Obj::list({0, 10}));
  commands_.push_back(bind_click(W::guide_label, [this] { open_link(std::string(settings::GUIDE_URL)); }));

  sidebar_label(W::contact_title, "HỖ TRỢ KỸ THUẬT:", style::FONT_9_BOLD, "#888888");
  tk.call("pack", W::contact_title);

  sidebar_label(W::email_label, displayable("📧 " + std::string(settings::SUPPORT_EMAIL)), style::FONT_10,
                style::ACCENT);
  tk.call(W::email_label, "configure", "-cursor", "hand2");
  tk.call("pack", W::email_label, "-pady", 0);
  commands_.push_back(bind_click(W::email_label, [this] { open_link(std::string(settings::SUPPORT_MAILTO)); }));

  sidebar_label(W::phone_label, displayable("📞 " + std::string(settings::SUPPORT_PHONE) + " (Zalo)"),
                style::FONT_10, "#aaaaaa");
  tk.call(W::phone_label, "configure", "-cursor", "hand2");
  tk.call("pack", W::phone_label, "-pady", 0);
  commands_.push_back(bind_click(W::phone_label, [this] { open_link(std::string(settings::SUPPORT_CHAT_URL)); }));

  // Scales a copy under a second name; the full logo stays available for icon_block().
  gui::scale_photo(tk, kLogoPhoto, kBrandPhoto, 120, 120);
  photos_.push_back(kBrandPhoto);
  tk.call("ttk::label", W::brand_label, "-image", kBrandPhoto, "-text", "", "-style", style::LABEL_SIDEBAR);
  place(W::brand_label, 6, Obj::list({0, 20}), "s");
}

void Ridgecraft::build_work_area() {
  gui::Interp& tk = *tk_;
  tk.call("panedwindow", W::paned_window, "-orient", "vertical", "-background", style::DARK, "-sashwidth", 4,
          "-sashpad", 0, "-borderwidth", 0, "-showhandle", 0);
  tk.call("grid", W::paned_window, "-row", 0, "-column", 1, "-padx", 20, "-pady", 20, "-sticky", "nsew");
  tk.call("ttk::frame", W::pane_top, "-style", style::FRAME_PANE);
  tk.call("ttk::frame", W::pane_bottom, "-style", style::FRAME_PANE);
  // With "always" on both panes they share any change in height; the minimum sizes stop the sash
  // from squeezing the table below 200 pixels or the log below 100.
  tk.call(W::paned_window, "add", W::pane_top, "-stretch", "always", "-minsize", 200);
  tk.call(W::paned_window, "add", W::pane_bottom, "-stretch", "always", "-minsize", 100);

  setup_treeview(W::pane_top);

  // The log view. Its line spacing above each line keeps the stacked accents
  // of Vietnamese capitals ("Ễ", "Ỗ") from being cut off at the top.
  log_textbox_ = W::log_textbox;
  const std::string scroll = std::string(W::pane_bottom) + ".log_scroll";
  tk.call("text", log_textbox_, "-font", style::FONT_LOG, "-spacing1", 3, "-wrap", "char", "-height", 10,
          "-background", style::LOG_BG, "-foreground", "#1a1a1a", "-relief", "flat", "-borderwidth", 0,
          "-highlightthickness", 0, "-padx", 8, "-pady", 6);
  // Text and scroll bar refer to each other: the bar's command moves the text, and the text's
  // scroll command moves the bar. Hence the text is created first and gets its scroll command only
  // once the bar exists.
  tk.call("ttk::scrollbar", scroll, "-orient", "vertical", "-command", Obj::list({log_textbox_, "yview"}));
  tk.call(log_textbox_, "configure", "-yscrollcommand", Obj::list({scroll, "set"}));
  // The packer hands out space in packing order, so packing the bar before the text keeps it
  // visible when the pane gets narrow.
  tk.call("pack", scroll, "-side", "right", "-fill", "y");
  tk.call("pack", log_textbox_, "-fill", "both", "-expand", 1);
}

void Ridgecraft::setup_treeview(const std::string& parent_frame) {
  gui::Interp& tk = *tk_;
  // ttk stores style settings in the theme in use, so the theme has to be chosen before Treeview
  // is configured.
  tk.call("ttk::style", "theme", "use", "default");
  // The row height follows the font actually loaded: a line space of 17 pixels gives rows of 25.
  const long long line = tk.call("font", "metrics", style::FONT_TABLE, "-linespace").to_int();
  tk.call("ttk::style", "configure", "Treeview", "-background", style::DARK, "-foreground", "white",
          "-fieldbackground", style::DARK, "-borderwidth", 0, "-font", style::FONT_TABLE, "-rowheight", line + 8);
  tk.call("ttk::style", "map", "Treeview", "-background", Obj::list({"selected", style::ACCENT}));

  tree_ = parent_frame + ".tree";
  // Showing headings only hides the tree column, so the table starts at "stt".
  tk.call("ttk::treeview", tree_, "-columns", Obj::list({"stt", "ma", "ten", "thongso", "note"}), "-show",
          "headings");
  static constexpr style::TableColumn kColumns[] = {
      {"stt", "STT", 50, "center"},
      {"ma", "MÃ", 80, "center"},
      {"ten", "TÊN", 250, "w"},
      {"thongso", "DIỆN TÍCH - ĐỘ DÀI", 180, "center"},
      {"note", "NOTE", 200, "w"},
  };
  style::set_table_columns(tk, tree_, kColumns);
  tk.call("pack", tree_, "-side", "left", "-fill", "both", "-expand", 1);

  const std::string scroll = parent_frame + ".tree_scroll";
  style::make_table_scrollbar(tk, tree_, scroll);
  tk.call("pack", scroll, "-side", "right", "-fill", "y");
}

// The row ids are read as one list and passed to a single delete; an empty table passes an empty
// list, which deletes nothing.
void Ridgecraft::clear_table() {
  const Obj rows = tk_->call(tree_, "children", "");
  tk_->call(tree_, "delete", rows);
}

// Values are matched to columns by position, so a row's fields must come in the order stt, ma,
// ten, thongso, note.
void Ridgecraft::append_table_row(const pipeline::TableRow& row) {
  tk_->call(tree_, "insert", "", "end", "-values", Obj::list(std::vector<std::string>(row.begin(), row.end())));
}

// ---------------------------------------------------------------------------
// Log channel

void Ridgecraft::write_log(const std::string& message) {
  gui::Interp& tk = *tk_;
  // Untagging turns a status line still on show into ordinary text. It stays in the log, and the
  // next update_log() starts a new status line below this message.
  tk.call(log_textbox_, "tag", "remove", kStatusTag, "1.0", "end");
  tk.call(log_textbox_, "insert", "end", "> " + message + "\n");
  tk.call(log_textbox_, "see", "end");
}

void Ridgecraft::update_log(const std::string& message) {
  gui::Interp& tk = *tk_;
  const std::vector<Obj> ranges = tk.call(log_textbox_, "tag", "ranges", kStatusTag).to_list();
  Obj at("end-1c");
  if (ranges.size() >= 2) {
    tk.call(log_textbox_, "delete", ranges.front(), ranges.back());
    at = ranges.front();
  }
  // The tag given here is what lets the next call find and replace this line.
  tk.call(log_textbox_, "insert", at, ">[status] " + message + "\n", kStatusTag);
  tk.call(log_textbox_, "see", "end");
}

void Ridgecraft::check_queue() {
  // A pass never runs inside another one (a box of the first is open).
  if (in_queue_pass_) return;
  in_queue_pass_ = true;
  // A direct call may come while a pass is already scheduled; cancelling that one keeps a single
  // chain of timers.
  tk_->cancel_after(queue_timer_);
  try {
    // Takes items until the queue is empty, so a burst of messages is shown in one pass.
    while (auto item = log_queue_.try_take()) {
      const std::string& kind = item->kind;
      if (kind == "log") {
        write_log(item->text);
      } else if (kind == "status") {
        update_log(item->text);
      } else if (kind == "done" || kind == "error") {
        if (gui::modal_gate().busy()) {
          // A build's prompt or another box is open: this item and those
          // behind it wait for the next pass after it has closed.
          log_queue_.put_front(std::move(*item));
          // Stopping here keeps the order: the item is back at the front, and nothing behind it
          // may overtake it.
          break;
        }
        // Logged before the box opens, so the line can already be read behind it. While the box is
        // open no new pass is scheduled, and messages arriving meanwhile wait in the queue.
        write_log(item->text);
        if (kind == "done") {
          gui::show_info(*tk_, ".", "Thành công", item->text);
        } else {
          gui::show_error(*tk_, ".", "Lỗi", item->text);
        }
        reset_cursor();
      }
      // Any other kind is taken off the queue and dropped.
    }
  } catch (...) {
    // A failure ends the pass silently; the next pass comes as usual.
  }
  // Reached after a failure too. If the flag stayed set or the timer were not armed again, the log
  // would stop for the rest of the run.
  in_queue_pass_ = false;
  queue_timer_ = tk_->after(100, [this] { check_queue(); });
}

// Set on the root window; widgets with a cursor of their own, such as the sidebar links with
// "hand2", keep it.
void Ridgecraft::set_busy_cursor() { tk_->call(".", "configure", "-cursor", "watch"); }

void Ridgecraft::reset_cursor() { tk_->call(".", "configure", "-cursor", ""); }

// ---------------------------------------------------------------------------
// Update check

void Ridgecraft::check_for_updates(const std::string& version_url, const std::string& current_version,
                                   const std::string& download_page) {
  try {
    log_queue_.put("log", "Đang kiểm tra phiên bản mới...");
    // The fetch runs on the GUI thread, so queued log lines appear only in a later polling pass.
    // http_options_ sets how long the transfer may take.
    const std::string latest = fetch_latest_version(version_url, http_options_);
    // The versions are compared as text for equality, with no notion of higher or lower.
    if (latest != current_version) {
      const std::string question = "Đã có phiên bản mới: v" + latest + "\n(Bản hiện tại: v" + current_version +
                                   ")\n\nBạn có muốn mở trang tải về không?";
      if (gui::ask_yes_no(*tk_, ".", "Cập nhật phần mềm", question)) {
        open_link(download_page);
        log_queue_.put("log", "Đã mở trang tải bản cập nhật.");
      }
    } else {
      gui::show_info(*tk_, ".", "Thông báo", "Bạn đang dùng bản mới nhất (v" + current_version + ") rồi!");
      log_queue_.put("log", "Đang dùng phiên bản mới nhất.");
    }
  } catch (const std::exception& e) {
    // A later check_queue() pass logs this item and shows it in an error box, once the warning
    // opened below has been closed.
    log_queue_.put("error", "Không thể check update: " + std::string(e.what()));
    try {
      gui::show_warning(*tk_, ".", "Lỗi", "Không kết nối được với máy chủ cập nhật.");
    } catch (const std::exception&) {
    }
  }
}

// ---------------------------------------------------------------------------
// Steps

StepWindows& Ridgecraft::step_windows() {
  // Created on first use and then kept, so both steps share one object.
  if (!step_windows_) step_windows_ = std::make_unique<StepWindows>(*this);
  return *step_windows_;
}

namespace {

// Offers the KML type first; open_dialog_options() adds the entry for files of any name.
gui::FileDialogOptions kml_dialog(std::string_view title) { return open_dialog_options(title, {{"KML", {"*.kml"}}}); }

}  // namespace

void Ridgecraft::step1_grid_gen() {
  const auto path = gui::ask_open_file(*tk_, ".", kml_dialog(input::kStep1OpenTitle));
  if (!path) return;
  const std::string kml_path = base::path_to_utf8(*path);
  input::KmlReadResult read = input::load_kml_features(kml_path, [this](const std::string& l) { write_log(l); });
  // An alert does not end the step by itself: it is shown first, and the step goes on if features
  // were read. Only an empty feature list stops it.
  if (auto alert = read.alert()) show_alert(*tk_, ".", *alert);
  if (read.features.empty()) return;
  // The features are moved out, so read must not be used for them afterwards.
  step_windows().open_step1(kml_path, std::move(read.features));
}

void Ridgecraft::step2_build_3d() {
  // Taken before the file dialog opens, so the stamp marks the click on the button and not the
  // moment a file was chosen.
  std::string timemask = input::step2_time_stamp();
  const auto path = gui::ask_open_file(*tk_, ".", kml_dialog(input::kStep2OpenTitle));
  if (!path) return;
  const std::string kml_path = base::path_to_utf8(*path);
  input::KmlReadResult read = input::step2_open_kml(kml_path, [this](const std::string& l) { write_log(l); });
  if (auto alert = read.alert()) show_alert(*tk_, ".", *alert);
  if (read.features.empty()) return;
  step_windows().open_step2(std::move(timemask), kml_path, std::move(read.features));
}

// ---------------------------------------------------------------------------
// Links and icons

void Ridgecraft::open_link(const std::string& url) {
  if (url_opener_) {
    url_opener_(url);
  } else {
    open_url(url);
  }
}

std::string Ridgecraft::displayable(std::string_view text) {
  // Decoded to whole code points, because signs such as U+1F4DE take four bytes in UTF-8 and must
  // be tested and replaced as one.
  const std::u32string in = base::to_utf32(text);
  std::u32string out;
  for (size_t i = 0; i < in.size(); ++i) {
    const char32_t c = in[i];
    // Characters below U+2000 pass without a font lookup; that range includes the Vietnamese
    // letters, which end at U+1EF9.
    if (c < 0x2000 || gui::font_has_glyph(c)) {
      out.push_back(c);
      continue;
    }
    char32_t instead = 0;
    for (const Substitute& s : kSubstitutes) {
      // For U+1F4DE without a glyph this picks U+260E if a font has it. Otherwise instead stays 0
      // and the sign is left out below.
      if (s.wanted == c && gui::font_has_glyph(s.instead)) instead = s.instead;
    }
    if (instead) {
      out.push_back(instead);
    } else if (i + 1 < in.size() && in[i + 1] == U' ') {
      ++i;  // the blank that separated the sign from the text goes too
    }
  }
  return base::to_utf8(out);
}

// A failure is printed to standard output and not passed on, so icon_block() goes on to its own
// check for the file and to the window photo.
void Ridgecraft::set_app_icon() {
  try {
    // A new file renamed into place: a link planted under the icon's name is
    // replaced, never followed.
    const auto ico = assets::icon_ico();
    base::write_file_atomic(options_.temp_dir / settings::ICON_FILE_NAME,
                            std::string_view(reinterpret_cast<const char*>(ico.data()), ico.size()));
  } catch (const std::exception& e) {
    std::cout << "Lỗi nạp icon: " << e.what() << std::endl;
  }
}

void Ridgecraft::icon_block() {
  gui::Interp& tk = *tk_;
  try {
    set_app_icon();
    const fs::path temp_ico_path = options_.temp_dir / settings::ICON_FILE_NAME;
    if (fs::exists(temp_ico_path)) {
      // Runs from the event loop, after the photos below are set, so the images from the icon file
      // replace them on the main window.
      tk.after(200, [this, temp_ico_path] { set_icon_from_file(temp_ico_path); });
    }
    // The window photo of this window and of every later toplevel. X11 sends
    // the whole image to the window manager with each window, so the logo
    // goes as a few icon-sized copies.
    icon_photo_ = kLogoPhoto;
    // "-default" applies the photos to later toplevels as well; set_icon_from_file() leaves it out
    // and so changes the main window only.
    std::vector<Obj> argv = {Obj("wm"), Obj("iconphoto"), Obj("."), Obj("-default")};
    // Four square copies, largest first, let the window manager choose a fitting size.
    for (int size : {128, 64, 32, 16}) {
      const std::string name = "::rc::window_photo" + std::to_string(size);
      gui::scale_photo(tk, icon_photo_, name, size, size);
      photos_.push_back(name);
      argv.emplace_back(name);
    }
    tk.call_v(argv);
  } catch (const std::exception& e) {
    write_log("Không tải được logo: " + std::string(e.what()));
  }
}

void Ridgecraft::set_icon_from_file(const fs::path& path) {
  // Failures here are not reported: the window keeps the icon it has.
  try {
    if (fs::file_size(path) > kMaxIconFileSize) return;
    const std::vector<std::string> pngs = gui::png_streams_of_ico(base::read_file(path));
    if (pngs.empty()) return;
    // All photos are created before the one call that sets them, so an image that fails to decode
    // leaves the current icon untouched.
    std::vector<Obj> argv = {Obj("wm"), Obj("iconphoto"), Obj(".")};
    std::vector<int> sizes;
    for (size_t i = 0; i < pngs.size(); ++i) {
      const std::string name = "::rc::window_icon" + std::to_string(i);
      gui::create_photo_from_png(*tk_, name, pngs[i]);
      sizes.push_back(static_cast<int>(tk_->call("image", "width", name).to_int()));
      argv.emplace_back(name);
    }
    tk_->call_v(argv);
    // Stored only after the icon was set, so window_icon_sizes() never reports images that were
    // not applied.
    window_icon_sizes_ = sizes;
  } catch (const std::exception&) {
  }
}

}  // namespace rc::app
