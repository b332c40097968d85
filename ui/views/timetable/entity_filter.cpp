/*
 * Builds a modal list of check buttons, one for each entity of a view, and hands back the set of
 * ids ticked. ask() is the way in: it answers through the responder if one is set, or else shows
 * the dialog and reads its result. The constructor lays out the groups and stores a Tcl variable
 * for each entity in variables_, which set_all() writes and accept() reads. The result stays unset
 * unless accept() runs, so a cancelled choice differs from an empty one.
 */
#include "ui/views/timetable/entity_filter.hpp"

#include <algorithm>
#include <memory>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/scroll_frame.hpp"

namespace ui::views::entity_filter {

namespace model = entity_filter_logic;
using theme::px;

using theme_layer::button_style;

// A visible set that is absent ticks every box, while one that is present but empty ticks none.
// The title key is built from the view's name, so a view needs its own "matrix.filter.title_"
// text.
EntityFilterDialog::EntityFilterDialog(const tk::Widget& parent, const core::SchoolData& data, std::string_view view,
                                       const std::optional<std::set<std::string>>& visible)
    : Modal(parent, core::i18n::t("matrix.filter.title_" + std::string(view))) {
  tk::Widget buttons = tk::Widget::create(body(), "ttk::frame");
  buttons.pack({.fill = tk::Fill::X, .pady = {0, 8}});
  tk::Widget all = tk::Widget::create(
      buttons, "ttk::button", {{"-text", core::i18n::t("matrix.filter.all")}, {"-style", button_style("info-outline")}});
  all.set_command([this] { set_all(true); });
  all.pack({.side = tk::Side::Left});
  tk::Widget none = tk::Widget::create(
      buttons, "ttk::button", {{"-text", core::i18n::t("matrix.filter.none")}, {"-style", button_style("info-outline")}});
  none.set_command([this] { set_all(false); });
  none.pack({.side = tk::Side::Left, .padx = {8, 0}});

  tk::Widget holder = tk::Widget::create(
      body(), "frame",
      {{"-bg", theme::TOKENS.bg}, {"-width", px(model::LIST_WIDTH)}, {"-height", px(model::LIST_HEIGHT)}});
  // Without this the frame would shrink or grow to its contents and ignore the width and height
  // given to it, including the width set further down.
  holder.pack_propagate(false);
  holder.pack({.fill = tk::Fill::Both, .expand = true});
  auto scroll = tk::make<widgets::ScrollFrame>(holder);
  scroll->widget().pack({.fill = tk::Fill::Both, .expand = true});
  for (const auto& [label, entries] : model::groups(data, view)) {
    if (!label.empty())
      tk::Widget::create(scroll->body(), "ttk::label",
                         {{"-text", core::i18n::t(label)}, {"-font", theme::font("body_bold").name()}})
          .pack({.pady = {8, 2}, .anchor = "w"});
    tk::Widget group = tk::Widget::create(scroll->body(), "ttk::frame");
    group.pack({.fill = tk::Fill::X});
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& [id, text] = entries[i];
      // The variable's name is generated: ids from the workbook never become Tcl names.
      tk::Variable var = tk::Variable::create(group, (!visible || visible->count(id)) ? "1" : "0");
      tk::Widget check = tk::Widget::create(group, "ttk::checkbutton",
                                            {{"-text", text}, {"-variable", var.name()}, {"-onvalue", "1"},
                                             {"-offvalue", "0"}});
      // Entries fill the rows from left to right: with three columns, entry 7 lands in row 2,
      // column 1.
      check.grid({.row = static_cast<int>(i) / model::COLUMNS,
                  .column = static_cast<int>(i) % model::COLUMNS,
                  .sticky = "w",
                  .padx = {0, 18},
                  .pady = {2, 2}});
      variables_.emplace_back(id, var);
    }
  }
  // The list is as wide as its widest row of names (within the screen), so that no name is cut;
  // it scrolls down only.
  holder.interp().update_idletasks();
  int widest = 0;
  // Requested widths are read, not actual ones, as the dialog is not shown yet. Tk works them out
  // when idle, hence the update just before.
  for (const tk::Widget& child : scroll->body().children()) widest = std::max(widest, child.reqwidth());
  const int room = holder.screenwidth() - px(120);
  holder.configure("-width", std::clamp(widest + scroll->bar().widget().reqwidth() + px(4), px(model::LIST_WIDTH), room));

  tk::Widget actions = tk::Widget::create(body(), "ttk::frame");
  actions.pack({.fill = tk::Fill::X, .pady = {14, 0}});
  tk::Widget cancel = tk::Widget::create(
      actions, "ttk::button", {{"-text", core::i18n::t("dialog.cancel")}, {"-style", button_style("secondary")}});
  cancel.set_command([this] { destroy(); });
  cancel.pack({.side = tk::Side::Right});
  apply_ = tk::Widget::create(actions, "ttk::button",
                              {{"-text", core::i18n::t("dialog.apply")}, {"-style", button_style("primary")}});
  apply_.set_command([this] { accept(); });
  set_default(apply_);
  apply_.pack({.side = tk::Side::Right, .padx = {0, 8}});
}

// Only the variables change; the check buttons follow because they are linked to them by name. The
// result is left alone until Apply.
void EntityFilterDialog::set_all(bool value) {
  for (const auto& [id, var] : variables_) var.set(value ? "1" : "0");
}

void EntityFilterDialog::accept() {
  std::set<std::string> chosen;
  for (const auto& [id, var] : variables_)
    if (var.get() == "1") chosen.insert(id);
  // Set before the dialog is destroyed, and set even when nothing is ticked: the caller then gets
  // an empty set, not the none of a cancel.
  result_ = std::move(chosen);
  destroy();
}

std::optional<std::set<std::string>> ask(const tk::Widget& parent, const core::SchoolData& data, std::string_view view,
                                         const std::optional<std::set<std::string>>& visible) {
  // The responder sees the groups flattened into one list, and no widget is created.
  if (responder) return responder(model::entries(model::groups(data, view)));
  auto dialog = tk::make<EntityFilterDialog>(parent, data, view, visible);
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::entity_filter
