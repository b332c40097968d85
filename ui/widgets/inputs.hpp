#pragma once
// The read-only drop-down list with which a screen offers a choice among many values: the user
// sees labels and picks one, the program sets and reads values. The position picked is kept by the
// control itself, so options that share a label still give back the value of the one chosen.
// Made with tk::make<Choice>(...).
#include <functional>
#include <optional>
#include <string>

#include "ui/tk/tk.hpp"
#include "ui/widgets/choice_logic.hpp"

namespace ui::widgets {

class Choice : public tk::Object {
 public:
  // `width` is the field's width in average characters. on_change runs after every pick of the
  // user (not after the program's own selections); the owner reads `value` in it.
  Choice(const tk::Widget& parent, ChoiceOptions options, const std::optional<std::string>& value = std::nullopt,
         int width = 18, std::function<void()> on_change = {});

  const tk::Combobox& widget() const { return combobox_; }
  // The value of the option selected, none when there is none.
  std::optional<std::string> value() const { return model_.value(); }
  // Selects the first option with `value`, else the first option (nothing without options).
  void set_value(const std::optional<std::string>& value);
  // Replaces the options and selects `value` (else the first option). With no options the list is
  // empty, the field keeps its text and `value` gives none.
  void set_options(ChoiceOptions options, const std::optional<std::string>& value = std::nullopt);
  const ChoiceModel& model() const { return model_; }
  // Shows the selected label again for the field's width now: cut with an ellipsis when too wide.
  void refit();
  // Whether the field shows its label cut.
  bool cut() const { return cut_; }
  // A text the field's tooltip always shows (above the whole label when that is cut).
  std::function<std::string()> hint;

  // Design pixels of a field that its text cannot use: padding, border and the arrow.
  static constexpr int FIELD_CHROME = 30;

 private:
  void show_selection();
  std::string shown_label() const;
  bool cut_ = false;

  ChoiceModel model_;
  std::function<void()> on_change_;
  tk::Combobox combobox_;
};

}  // namespace ui::widgets
