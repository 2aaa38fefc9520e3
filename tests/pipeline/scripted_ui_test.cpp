// The scripted user's answers to the parameter dialogs.
#include "pipeline/scripted_ui.h"

#include <gtest/gtest.h>

#include "support/json.h"

namespace rc::pipeline {
namespace {

// One scripted run of the contour dialog. The answers are used up in order until one is accepted,
// one cancels or none are left, and a result of nullopt stands for the cancelled dialog.
struct DialogCase {
  const char* name;
  std::vector<std::string> answers;
  std::optional<std::pair<double, double>> result;
  std::string answer_text;  // the recorded answer ("null" when cancelled)
  // True only when the answers ran out and the presets stood in. Answering "<default>" gives the
  // same numbers but leaves this false, so a script that is too short can be told from one that
  // chose the presets.
  bool defaulted;
  int warnings;
};

TEST(ScriptedBuildUi, ContourDialogTakesItsFieldsFromOneAnswer) {
  // Blanks around a field are dropped, in the recorded answer too: " 2 , 0.5 " is recorded as
  // "2,0.5". A zero or negative spacing, a word, a wrong separator and an empty answer are each
  // refused, which costs one answer and one warning. So "0,0.7", "x,1" and "" give three warnings
  // before "3,1.5" is taken.
  const DialogCase cases[] = {
      {"typed", {"5,0.7"}, std::pair{5.0, 0.7}, "5,0.7", false, 0},
      {"blanks_around_fields", {" 2 , 0.5 "}, std::pair{2.0, 0.5}, "2,0.5", false, 0},
      {"presets", {"<default>"}, std::pair{1.0, 0.7}, "1.0,0.7", false, 0},
      {"run_out", {}, std::pair{1.0, 0.7}, "1.0,0.7", true, 0},
      {"cancelled", {"<cancel>"}, std::nullopt, "null", false, 0},
      {"refused_then_typed", {"0,0.7", "x,1", "", "3,1.5"}, std::pair{3.0, 1.5}, "3,1.5", false, 3},
      {"refused_then_run_out", {"-1,0.7"}, std::pair{1.0, 0.7}, "1.0,0.7", true, 1},
      {"refused_then_cancelled", {"1;0.7", "<cancel>"}, std::nullopt, "null", false, 1},
  };
  for (const DialogCase& c : cases) {
    ScriptedBuildUi ui(c.answers);
    // The arguments are the presets: they come back for "<default>" and for a script that has run
    // out, and they are the "values" in the JSON below.
    const auto got = ui.ask_contour_params(1.0, 0.7);
    // Must stop the test on a mismatch, because the block below dereferences c.result whenever got
    // holds a value.
    ASSERT_EQ(got.has_value(), c.result.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->spacing, c.result->first) << c.name;
      EXPECT_EQ(got->flat_ratio, c.result->second) << c.name;
    }
    const auto events = ui.events();
    // Each refused entry leaves a warning box, and the dialog itself is recorded once, last,
    // however many tries it took. The indexing and back() below rely on this count.
    ASSERT_EQ(events.size(), static_cast<size_t>(c.warnings) + 1) << c.name;
    for (int i = 0; i < c.warnings; ++i) {
      EXPECT_EQ(events[static_cast<size_t>(i)].type, "warning_box") << c.name;
      EXPECT_EQ(events[static_cast<size_t>(i)].title, "Lỗi") << c.name;
      EXPECT_EQ(events[static_cast<size_t>(i)].text, "Vui lòng nhập số hợp lệ!") << c.name;
    }
    // A cancelled dialog writes a bare null where an answer is a quoted string, and the
    // "defaulted" key appears only when it is true.
    const std::string expected_json =
        R"({"type":"ask_contour_params","title":"Cài đặt thông số cắt tầng cố định","text":"Khoảng cách tầng (m):\nTỷ lệ băng phẳng (0-1):","values":["1.0","0.7"],"answer":)" +
        (c.answer_text == "null" ? std::string("null") : "\"" + c.answer_text + "\"") +
        (c.defaulted ? ",\"defaulted\":true}" : "}");
    EXPECT_EQ(to_json_line(events.back()), expected_json) << c.name;
  }
}

TEST(ScriptedBuildUi, TerraceDialogTakesFourFields) {
  // Three answers serve two calls: the first call refuses "3,3,60" for having three fields and
  // takes "2.5,4,45,1", which leaves "<default>" for the second.
  ScriptedBuildUi ui({"3,3,60", "2.5,4,45,1", "<default>"});
  const auto first = ui.ask_terrace_params();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->W_BENCH, 2.5);
  EXPECT_EQ(first->W_SLOPE_TARGET, 4.0);
  EXPECT_EQ(first->ANGLE_TARGET, 45.0);
  EXPECT_EQ(first->Z_OFFSET, 1.0);
  const auto second = ui.ask_terrace_params();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->ANGLE_TARGET, 60.0);
  const auto events = ui.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, "warning_box");
  EXPECT_EQ(events[0].title, "Lỗi nhập liệu");
  EXPECT_EQ(events[0].text, "Vui lòng chỉ nhập số (ví dụ: 3.0)");
  EXPECT_EQ(events[1].type, "ask_terrace_params");
  // The values are the presets the dialog opened with, not what was typed; the typed text is in
  // the answer.
  EXPECT_EQ(events[1].values, (std::vector<std::string>{"3.0", "3.0", "60", "3.0"}));
  EXPECT_EQ(events[1].answer, "2.5,4,45,1");
  EXPECT_EQ(events[2].answer, "3.0,3.0,60,3.0");
}

// The road dialog: its choices answered in the same form, the dialog's
// warning on a refused entry, closing and the presets.
struct Answered {
  std::optional<design::RoadParams> params;
  std::vector<UiEvent> events;
};

// The events are stored in the result because the scripted user ends with this function. They are
// read after the dialog has run, since that is what records them.
Answered ask(std::vector<std::string> answers) {
  ScriptedBuildUi ui(std::move(answers));
  Answered a;
  a.params = ui.ask_road_params();
  a.events = ui.events();
  return a;
}

TEST(ScriptedRoadDialog, AnswersInTheDocumentedForm) {
  // A decimal comma splits a number in two, so "4.0,0,75,center,optimize" has five fields and is
  // refused. An unknown word such as "centre" is refused as well. With "6,1.5" the only answer is
  // refused, so the presets follow with one warning and defaulted set.
  const struct {
    std::vector<std::string> answers;
    std::optional<design::RoadParams> params;
    int warnings;
    std::optional<std::string> recorded;
    bool defaulted;
  } cases[] = {
      {{"6,1.5,center,optimize"}, design::RoadParams{6, 1.5, "center", "optimize"}, 0, "6,1.5,center,optimize", false},
      {{" 3 , 0.5 , edge , follow "}, design::RoadParams{3, 0.5, "edge", "follow"}, 0, "3,0.5,edge,follow", false},
      {{"<default>"}, design::RoadParams{}, 0, "4.0,0.75,center,optimize", false},
      {{}, design::RoadParams{}, 0, "4.0,0.75,center,optimize", true},
      {{"<cancel>"}, std::nullopt, 0, std::nullopt, false},
      // Refused entries show the dialog's warning and take the next answer.
      {{"4.0,0,75,center,optimize", "4,0.75,edge,optimize"}, design::RoadParams{4, 0.75, "edge", "optimize"}, 1,
       "4,0.75,edge,optimize", false},
      {{"", "abc,1,center,follow", "5,1,centre,follow", "<cancel>"}, std::nullopt, 3, std::nullopt, false},
      {{"6,1.5"}, design::RoadParams{}, 1, "4.0,0.75,center,optimize", true},
  };
  for (const auto& c : cases) {
    // The case with no answers has no first element to name it by.
    SCOPED_TRACE(c.answers.empty() ? "(none)" : c.answers[0]);
    const Answered a = ask(c.answers);
    EXPECT_EQ(a.params, c.params);
    ASSERT_EQ(a.events.size(), static_cast<size_t>(c.warnings) + 1);
    for (int i = 0; i < c.warnings; ++i) {
      EXPECT_EQ(a.events[i].type, "warning_box");
      EXPECT_EQ(a.events[i].title, "Lỗi");
      EXPECT_EQ(a.events[i].text, "Nhập số liệu sai rồi bạn!");
    }
    const UiEvent& e = a.events.back();
    EXPECT_EQ(e.type, "ask_road_params");
    EXPECT_EQ(e.title, "Thiết kế Đường 3D ZELK");
    EXPECT_EQ(e.values, (std::vector<std::string>{"4.0", "0.75", "center", "optimize"}));
    EXPECT_EQ(e.answer, c.recorded);
    EXPECT_EQ(e.defaulted, c.defaulted);
  }
}

TEST(ScriptedRoadDialog, JsonLineCarriesTheAnswer) {
  const Answered a = ask({"6,1.5,edge,follow"});
  ASSERT_FALSE(a.events.empty());
  EXPECT_EQ(to_json_line(a.events.back()),
            R"({"type":"ask_road_params","title":"Thiết kế Đường 3D ZELK","text":"Bề rộng nền đường (m):\nTỷ lệ mái taluy (1:m):\nLine đã chọn là:\nChế độ cao độ:","values":["4.0","0.75","center","optimize"],"answer":"6,1.5,edge,follow"})");
}

// Title, answer and defaulted keep their initial values; tests that need them set them on the
// returned event.
UiEvent event(const std::string& type, const std::string& text, std::vector<std::string> values = {}) {
  UiEvent e;
  e.type = type;
  e.text = text;
  e.values = std::move(values);
  return e;
}

// What a log line's text becomes between the quotes of its JSON line.
std::string json_text(const std::string& text) {
  // An event with only type and text ends right after the text, so cutting the head and the
  // closing quote and brace leaves the escaped text alone.
  const std::string line = to_json_line(event("log", text));
  const std::string head = R"({"type":"log","text":")";
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns a string.
  EXPECT_EQ(line.substr(0, head.size()), head);
  EXPECT_EQ(line.substr(line.size() - 2), "\"}");
  return line.substr(head.size(), line.size() - head.size() - 2);
}

TEST(JsonLine, TextIsEscapedOnlyWhereJsonNeedsIt) {
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"quotes_and_backslashes", R"(Lô "đồi" \ chè\n)", R"(Lô \"đồi\" \\ chè\\n)"},
      {"tab_newline_return", "a\tb\nc\rd", R"(a\tb\nc\rd)"},
      {"other_controls", std::string("\x01\x08\x0c\x1f", 4) + std::string(1, '\0'), R"(\u0001\b\f\u001f\u0000)"},
      {"delete_and_slash_as_they_are", "a\x7f/b", "a\x7f/b"},
      {"vietnamese_and_emoji_as_utf8", "Đồi Chè 📖", "Đồi Chè 📖"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(c.text), c.written) << c.name;
    // Reading the line back must give the original bytes, including the zero byte, which the
    // string holds because it was built with an explicit length.
    EXPECT_EQ(test::Json::parse(to_json_line(event("log", c.text))).at("text"), c.text) << c.name;
  }
}

TEST(JsonLine, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const std::string fffd = "\xef\xbf\xbd";
  // The "1" of the first case is a separate literal, since "\xff1" would be read as one longer hex
  // escape. In "cut_at_the_end" the two bytes of one unfinished character become a single
  // replacement, not two.
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"stray_byte", std::string("V\xff") + "1", "V" + fffd + "1"},
      {"lead_byte_without_its_tail", "L\xc3 1", "L" + fffd + " 1"},
      {"cut_at_the_end", "h\xe1\xbb", "h" + fffd},
      {"latin1_name", "caf\xe9", "caf" + fffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(c.text), c.written) << c.name;
    // Only parsing is checked here: the replaced bytes are lost, so the text cannot be compared
    // with the original.
    EXPECT_NO_THROW(test::Json::parse(to_json_line(event("log", c.text)))) << c.name;
  }
  // Every field of a request, not only the text.
  UiEvent ask = event("ask_text", "x", {"\xfe"});
  ask.title = "T\xff";
  ask.answer = "a\xc3";
  EXPECT_EQ(to_json_line(ask), R"({"type":"ask_text","title":"T)" + fffd + R"(","text":"x","values":[")" + fffd +
                                   R"("],"answer":"a)" + fffd + R"("})");
}

TEST(JsonLine, KeysInTheirOrderAndOnlyWhenTheyApply) {
  // An empty title and an empty values list are left out, while the text is written even when
  // empty, as the table row shows.
  EXPECT_EQ(to_json_line(event("done", "xong")), R"({"type":"done","text":"xong"})");
  EXPECT_EQ(to_json_line(event("table_row", "", {"1", ""})), R"({"type":"table_row","text":"","values":["1",""]})");
  UiEvent question = event("ask_yes_no", "?");
  question.title = "Q";
  // The unset answer is written as null for a question but is absent from the "done" and
  // "table_row" lines, so the event's type decides whether the key appears.
  EXPECT_EQ(to_json_line(question), R"({"type":"ask_yes_no","title":"Q","text":"?","answer":null})");
  UiEvent picker = event("pick_route_points", "t", {"0", "1", "2", "3"});
  picker.title = "P";
  // The mark does not depend on an answer being set: it follows the null as the last key.
  picker.defaulted = true;
  EXPECT_EQ(
      to_json_line(picker),
      R"({"type":"pick_route_points","title":"P","text":"t","values":["0","1","2","3"],"answer":null,"defaulted":true})");
}

}  // namespace
}  // namespace rc::pipeline
