#include "app/road_params_dialog.h"

#include "app/style.h"

namespace rc::app {

// A bold heading and two radio buttons, side by side in the row below it or
// each in a row of its own across both columns.
struct RoadParamsDialog::Choice {
  const char* heading_path;
  const char* heading;
  const char* paths[2];
  const char* labels[2];
  const char* values[2];
  bool side_by_side;
};

RoadParamsDialog::RoadParamsDialog(gui::Interp& tk, const std::string& parent)
    : ParamsDialog(tk, parent, {kClass, 450, 450, 120, std::nullopt, 20, 20, true, nullptr, nullptr, true},
                   design::road_params_form()) {
  const design::ParamsForm form = design::road_params_form();
  // Labels with gaps of 10 around them; the entries without gaps, centred;
  // no column weights, so the grid keeps to the top left when enlarged.
  const EntryLook look{nullptr, 10, 10, "", 120, 0};
  add_entry(0, look);
  add_entry(1, look);

  line_pos_ = "::rc::" + tk_.unique_name("road_line_pos");
  height_mode_ = "::rc::" + tk_.unique_name("road_height_mode");
  tk_.set_var(line_pos_, form.presets[2]);
  tk_.set_var(height_mode_, form.presets[3]);
  add_choice(2,
             {kPosHeading, form.labels[2].c_str(), {kCenterRadio, kEdgeRadio}, {"Tim đường", "Mép biên"},
              {"center", "edge"}, true},
             line_pos_);
  add_choice(4,
             {kModeHeading, form.labels[3].c_str(), {kOptimizeRadio, kFollowRadio},
              {"Tối ưu độ dốc (Mượt)", "Bám sát Line gốc (Thực tế)"}, {"optimize", "follow"}, false},
             height_mode_);

  run([this] {
    std::vector<std::string> f = fields();
    f.push_back(tk_.get_var(line_pos_).str());
    f.push_back(tk_.get_var(height_mode_).str());
    return accept(result, design::read_road_params(f));
  });
}

RoadParamsDialog::~RoadParamsDialog() {
  try {
    tk_.call("unset", "-nocomplain", line_pos_, height_mode_);
  } catch (const gui::TclError&) {
  }
}

void RoadParamsDialog::add_choice(int row, const Choice& c, const std::string& var) {
  tk_.call("ttk::label", top_ + c.heading_path, "-text", c.heading, "-font", style::FONT_DIALOG_LABEL, "-style",
           style::LABEL_CARD);
  tk_.call("grid", top_ + c.heading_path, "-row", row, "-column", 0, "-sticky", "w", "-pady", gui::Obj::list({15, 5}));
  for (int i = 0; i < 2; ++i) {
    const std::string radio = top_ + c.paths[i];
    tk_.call("ttk::radiobutton", radio, "-text", c.labels[i], "-variable", var, "-value", c.values[i], "-style",
             style::RADIO_CARD);
    if (c.side_by_side) {
      tk_.call("grid", radio, "-row", row + 1, "-column", i, "-sticky", "w", "-padx", i == 0 ? 20 : 0);
    } else {
      tk_.call("grid", radio, "-row", row + 1 + i, "-column", 0, "-columnspan", 2, "-sticky", "w", "-padx", 20);
    }
  }
}

}  // namespace rc::app
