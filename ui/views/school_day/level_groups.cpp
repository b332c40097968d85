/*
 * Shows one row per level with a choice of group number and turns the picked numbers into a
 * Grouping. The constructor lays out the rows, taking the numbers and starting choices from the
 * logic side; `accept` reads the choices back, stores the result and destroys the window. `ask`
 * makes the dialog, shows it and then reads the result.
 */
#include "ui/views/school_day/level_groups.hpp"

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/inputs.hpp"

namespace ui::views::level_groups {

using core::i18n::t;
using theme::px;
using theme_layer::button_style;

LevelGroupsDialog::LevelGroupsDialog(const tk::Widget& parent, const Levels& levels, const Grouping& current)
    : Modal(parent, t("school_day.groups.title")) {
  theme_layer::themed(body(), "ttk::label", "",
                      {{"-text", t("school_day.groups.intro")}, {"-wraplength", px(460)}, {"-justify", "left"}})
      .pack({.pady = {0, px(10)}, .anchor = "w"});
  tk::Widget grid = tk::Widget::create(body(), "ttk::frame");
  grid.pack({.anchor = "w"});
  widgets::ChoiceOptions numbers;
  // As many numbers as levels, so that every level can have a group of its own.
  for (auto& [value, label] : options(levels.size())) numbers.push_back({value, label});
  const std::vector<int> first = preselected(levels, current);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int row = static_cast<int>(i);
    theme_layer::themed(grid, "ttk::label", "", {{"-text", t("level." + std::string(core::to_text(levels[i])))}})
        .grid({.row = row, .column = 0, .sticky = "w", .padx = {0, px(12)}, .pady = {px(3), px(3)}});
    // The starting value is decimal text because that is the form `options` gives its values.
    auto choice = tk::make<widgets::Choice>(grid, numbers, std::to_string(first[i]), 12);
    choice->widget().grid({.row = row, .column = 1, .sticky = "w", .pady = {px(3), px(3)}});
    choices.emplace_back(levels[i], std::move(choice));
  }
  tk::Widget buttons = tk::Widget::create(body(), "ttk::frame");
  buttons.pack({.fill = tk::Fill::X, .pady = {px(16), 0}});
  cancel = tk::Widget::create(buttons, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  // Leaves `result_` unset, which is how `ask` comes to return none.
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  ok = tk::Widget::create(buttons, "ttk::button", {{"-text", t("school_day.groups.ok")}, {"-style", button_style("primary")}});
  ok.set_command([this] { accept(); });
  set_default(ok);
  ok.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  if (!choices.empty()) focus_on_show(choices.front().second->widget());
}

void LevelGroupsDialog::accept() {
  Levels levels;
  std::vector<std::optional<std::string>> values;
  // Both lists grow together: `grouping` pairs a level with its value by index.
  for (const auto& [level, choice] : choices) {
    levels.push_back(level);
    values.push_back(choice->value());
  }
  // The result is kept in the dialog object and not in the window, so it can still be read once
  // the window is gone.
  result_ = grouping(levels, values);
  destroy();
}

std::optional<Grouping> ask(const tk::Widget& parent, const Levels& levels, const Grouping& current) {
  if (responder) return responder(levels, current);
  auto dialog = tk::make<LevelGroupsDialog>(parent, levels, current);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::level_groups
