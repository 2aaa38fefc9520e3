// A BuildUi for the console: prints every request and every log item as the
// main window would show it, and answers prompts from a script of answers,
// or with defaults when the script runs out.
//
// Printed forms:
//   "log"    -> "> text"               (the log view's line)
//   "status" -> ">[status] text"
//   "done"   -> "> text", then "[info] Thành công: text"
//   "error"  -> "> text", then "[error] Lỗi: text"
//   prompts  -> "[ask] title | label | value1 / value2 ..." then "[answer] ..."
//   boxes    -> "[info] title: text", "[warning] ...", "[error] ..."
//   table    -> "[table] clear", "[table] stt | ma | ten | thongso | note"
//
// Script: each prompt takes the next answer. For ask_text, "<cancel>" closes
// the prompt and "<default>" takes the first offered value; for ask_yes_no,
// "yes"/"y"/"có" answer yes and anything else no. With the script used up,
// ask_text takes the first offered value and ask_yes_no answers no.
#pragma once

#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "pipeline/build_ui.h"

namespace rc::tools {

class ConsoleBuildUi : public pipeline::BuildUi {
 public:
  ConsoleBuildUi(std::ostream& out, std::vector<std::string> answers);

  void post(const std::string& kind, const std::string& text) override;
  std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                      const std::vector<std::string>& values) override;
  bool ask_yes_no(const std::string& title, const std::string& question) override;
  void show_info(const std::string& title, const std::string& text) override;
  void show_warning(const std::string& title, const std::string& text) override;
  void show_error(const std::string& title, const std::string& text) override;
  void clear_table() override;
  void append_table_row(const pipeline::TableRow& row) override;

 private:
  bool next_answer(std::string& a);
  void line(const std::string& s);

  std::mutex mu_;
  std::ostream& out_;
  std::deque<std::string> answers_;
};

}  // namespace rc::tools
