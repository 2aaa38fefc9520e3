// The main window under test: a fresh Ridgecraft with its icon file in a
// scratch folder, links recorded instead of opened, and a watchdog.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ridgecraft.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace rc::app {

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    app.set_url_opener([this](const std::string& url) { opened.push_back(url); });
  }

  // The log view's whole text.
  std::string log_text() { return tk.call(app.log_textbox(), "get", "1.0", "end-1c").str(); }
  // The log view's text after the ready line.
  std::string log_after_ready() {
    const std::string ready = "> Hệ thống đã sẵn sàng. Chào !\n";
    const std::string all = log_text();
    EXPECT_EQ(all.rfind(ready, 0), 0u) << all;
    return all.substr(std::min(all.size(), ready.size()));
  }
  std::string cursor() { return tk.call(".", "cget", "-cursor").str(); }
  // Waits until the main window is on screen and laid out.
  void show_window() {
    ASSERT_TRUE(test::pump_until(tk, [&] { return tk.call("winfo", "ismapped", ".").to_bool(); }));
    ASSERT_TRUE(test::settle(tk)) << "the windows kept moving";
  }

  test::ScratchDir temp;
  Ridgecraft app{Ridgecraft::Options{temp.path()}};
  gui::Interp& tk = app.tk();
  test::GuiWatchdog watchdog{tk};
  std::vector<std::string> opened;
};

}  // namespace rc::app
