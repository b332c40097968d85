#include "ui/widgets/inputs.hpp"

#include "ui/look/theme_layer.hpp"

namespace ui::widgets {

Choice::Choice(const tk::Widget& parent, ChoiceOptions options, const std::optional<std::string>& value, int width,
               std::function<void()> on_change)
    : model_(std::move(options), value), on_change_(std::move(on_change)) {
  combobox_ = tk::Combobox(theme_layer::themed(
      parent, "ttk::combobox", "", {{"-values", tk::Obj::list_of(model_.labels())}, {"-state", "readonly"}, {"-width", width}}));
  show_selection();
  // The user's pick: the combobox knows which entry was chosen (also among equal labels).
  combobox_.bind("<<ComboboxSelected>>", [this](const tk::Event&) {
    model_.pick(combobox_.current());
    if (on_change_) on_change_();
  }, tk::Bind::Add);
}

void Choice::show_selection() {
  if (model_.index() >= 0) combobox_.set_current(model_.index());
}

void Choice::set_value(const std::optional<std::string>& value) {
  model_.set_value(value);
  show_selection();
}

void Choice::set_options(ChoiceOptions options, const std::optional<std::string>& value) {
  model_.set_options(std::move(options), value);
  combobox_.set_values(model_.labels());
  show_selection();
}

}  // namespace ui::widgets
