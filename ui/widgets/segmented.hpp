#pragma once
// A row of toggle buttons offering a choice among a few values: one selected (or none after
// `clear`), single buttons disabled. The owner hears of a choice made by the user through one
// callback without arguments and then asks `value`; changes made by the program never call it.
// Texts are not translated here: owners pass new labels through `set_options`, which relabels the
// same buttons when the values stay. Made with tk::make<Segmented>(...).
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/tk/tk.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::widgets {

class Segmented : public tk::Object {
 public:
  Segmented(const tk::Widget& parent, ChoiceOptions options, const std::optional<std::string>& value = std::nullopt,
            std::function<void()> on_change = {}, std::string role = "small");

  const tk::Widget& widget() const { return frame_; }
  const std::optional<std::string>& value() const { return model_.value(); }
  // Selects a value (the first option when no button has it) without calling on_change.
  void set_value(const std::optional<std::string>& value);
  void clear();
  // New options (and a value to select, else the current one); see SegmentedModel::set_options.
  void set_options(ChoiceOptions options, const std::optional<std::string>& value = std::nullopt);
  void set_enabled(const std::string& value, bool enabled);
  const std::set<std::string>& disabled_values() const { return model_.disabled_values(); }
  void set_all_enabled(bool enabled, const std::set<std::string>& except_for = {});
  // Acts as a click on the button of `value`, callback included.
  void invoke(const std::string& value) { click(value); }

  // One button (a label) per option, in option order; owners attach hover tips to them.
  const std::vector<std::pair<std::string, tk::Widget>>& buttons() const { return buttons_; }
  const tk::Widget& button(const std::string& value) const;
  const SegmentedModel& model() const { return model_; }

 private:
  void build();
  void paint();
  void click(const std::string& value);

  std::function<void()> on_change_;
  std::string role_;
  SegmentedModel model_;
  tk::Widget frame_;
  std::vector<std::pair<std::string, tk::Widget>> buttons_;
};

}  // namespace ui::widgets
