/*
 * Echoes build requests to a stream as text lines and answers prompts from a queue of scripted
 * answers. All output goes through line() and each prompt takes its answer through next_answer();
 * both lock the same mutex, so calls from several threads neither mix their lines nor take one
 * answer twice. A prompt prints its request, takes an answer and prints the result in separate
 * locked steps, so lines from other threads may fall between them.
 */
#include "console_build_ui.h"

#include "base/strings.h"

namespace rc::tools {

ConsoleBuildUi::ConsoleBuildUi(std::ostream& out, std::vector<std::string> answers)
    : out_(out), answers_(answers.begin(), answers.end()) {}

// Locks mu_, which is not recursive, so it must not be called while the lock is already held.
void ConsoleBuildUi::line(const std::string& s) {
  std::lock_guard<std::mutex> lock(mu_);
  out_ << s << '\n';
  out_.flush();
}

bool ConsoleBuildUi::next_answer(std::string& a) {
  std::lock_guard<std::mutex> lock(mu_);
  if (answers_.empty()) return false;
  a = answers_.front();
  answers_.pop_front();
  return true;
}

// A kind other than these four prints nothing.
void ConsoleBuildUi::post(const std::string& kind, const std::string& text) {
  if (kind == "log") {
    line("> " + text);
  } else if (kind == "status") {
    line(">[status] " + text);
  } else if (kind == "done") {
    line("> " + text);
    line("[info] Thành công: " + text);
  } else if (kind == "error") {
    line("> " + text);
    line("[error] Lỗi: " + text);
  }
}

std::optional<std::string> ConsoleBuildUi::ask_text(const std::string& title, const std::string& label,
                                                    const std::vector<std::string>& values) {
  line("[ask] " + title + " | " + label + " | " + base::join(values, " / "));
  std::string a;
  std::optional<std::string> result;
  if (!next_answer(a) || a == "<default>") {
    // With no offered values the result stays empty, so a default then reads as a cancelled
    // prompt.
    if (!values.empty()) result = std::string(base::strip(values.front()));
  } else if (a != "<cancel>") {
    // An answer of blanks alone strips to empty text and ends as a cancel below.
    result = std::string(base::strip(a));
  }
  if (result && result->empty()) result.reset();  // the prompt refuses empty text
  line(result ? "[answer] " + *result : "[answer] <cancel>");
  return result;
}

bool ConsoleBuildUi::ask_yes_no(const std::string& title, const std::string& question) {
  line("[ask] " + title + " | " + question + " | yes / no");
  std::string a;
  bool yes = false;
  if (next_answer(a)) {
    const std::string l = base::ascii_lower(base::strip(a));
    yes = l == "yes" || l == "y" || l == "có";
  }
  line(yes ? "[answer] yes" : "[answer] no");
  return yes;
}

void ConsoleBuildUi::show_info(const std::string& title, const std::string& text) {
  line("[info] " + title + ": " + text);
}
void ConsoleBuildUi::show_warning(const std::string& title, const std::string& text) {
  line("[warning] " + title + ": " + text);
}
void ConsoleBuildUi::show_error(const std::string& title, const std::string& text) {
  line("[error] " + title + ": " + text);
}

void ConsoleBuildUi::clear_table() { line("[table] clear"); }

void ConsoleBuildUi::append_table_row(const pipeline::TableRow& row) {
  line("[table] " + row[0] + " | " + row[1] + " | " + row[2] + " | " + row[3] + " | " + row[4]);
}

}  // namespace rc::tools
