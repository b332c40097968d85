#include "ui/widgets/inputs.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/elide.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::widgets {

namespace {

// The labels as the drop-down list shows them: none longer than any list shows (a label may hold a
// name of thousands of characters), each cut with the ellipsis.
tk::Obj listed(const ChoiceModel& model) {
  const std::string ellipsis = core::i18n::t("format.ellipsis");
  std::vector<std::string> labels;
  labels.reserve(model.options().size());
  for (const ChoiceOption& option : model.options()) labels.push_back(at_most(option.label, FIRST_PROBE, ellipsis));
  return tk::Obj::list_of(labels);
}

}  // namespace

Choice::Choice(const tk::Widget& parent, ChoiceOptions options, const std::optional<std::string>& value, int width,
               std::function<void()> on_change)
    : model_(std::move(options), value), on_change_(std::move(on_change)) {
  combobox_ = tk::Combobox(theme_layer::themed(
      parent, "ttk::combobox", "", {{"-values", listed(model_)}, {"-state", "readonly"}, {"-width", width}}));
  show_selection();
  // The user's pick: the combobox knows which entry was chosen (also among equal labels).
  combobox_.bind("<<ComboboxSelected>>", [this](const tk::Event&) {
    model_.pick(combobox_.current());
    show_selection();
    if (on_change_) on_change_();
  }, tk::Bind::Add);
  combobox_.bind("<Configure>", [this](const tk::Event&) { show_selection(); }, tk::Bind::Add);
  attach(combobox_, [this] {
    const std::string head = hint ? hint() : std::string();
    if (!cut_) return head;
    return head.empty() ? shown_label() : head + "\n" + shown_label();
  });
}

std::string Choice::shown_label() const {
  const int index = model_.index();
  const ChoiceOptions& options = model_.options();
  return index >= 0 && index < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(index)].label
                                                                 : std::string();
}

void Choice::refit() { show_selection(); }

void Choice::show_selection() {
  cut_ = false;
  if (model_.index() < 0) return;
  combobox_.set_current(model_.index());
  // A label wider than the field shows cut with an ellipsis (the list keeps as much as a list
  // shows) and whole as the field's tooltip. The room leaves out the field's padding and its arrow.
  const std::string label = shown_label();
  const int outer = combobox_.width() > 1 ? combobox_.width() : combobox_.reqwidth();
  const int room = outer - theme::px(FIELD_CHROME);
  const tk::Font font = tk::Font::named(combobox_.interp(), combobox_.cget_str("-font"));
  if (fits_whole(label, [&font](std::string_view text) { return font.measure(text); }, room)) return;
  cut_ = true;
  combobox_.set(elide_right(label, font, room, core::i18n::t("format.ellipsis")));
}

void Choice::set_value(const std::optional<std::string>& value) {
  model_.set_value(value);
  show_selection();
}

void Choice::set_options(ChoiceOptions options, const std::optional<std::string>& value) {
  model_.set_options(std::move(options), value);
  combobox_.configure("-values", listed(model_));
  show_selection();
}

}  // namespace ui::widgets
