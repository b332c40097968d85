/*
 * Builds a modal form from a Setting and turns what the user enters back into one. The constructor
 * creates the fields and one row per recess, then lets refresh() start working through the built_
 * flag. From there every edit takes the same path: fields() collects the raw text, the logic's
 * refresh() judges it with the caller's preview, and the answer sets the summary, the warning and
 * the state of OK. accept() reads the fields again and stores the result before closing, and ask()
 * picks it up after show().
 */
#include "ui/views/school_day/generate_periods.hpp"

#include <algorithm>

#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views::generate_periods {

using core::i18n::t;
using theme::px;
using theme::TOKENS;
using theme_layer::button_style;

namespace {

tk::Widget generate_label(const tk::Widget& parent, std::string_view key) {
  return theme_layer::themed(parent, "ttk::label", "", {{"-text", t(key)}});
}

// A spin box over a text variable. The variable is set again once the box exists: a typed value
// outside the arrows' range (a count of 30, a recess after period 0) stays as it was prefilled.
tk::Widget generate_spin(const tk::Widget& parent, const tk::Variable& var, int low, int high, int width) {
  const std::string value = var.get();
  tk::Widget box = tk::Widget::create(parent, "ttk::spinbox",
                                      {{"-from", static_cast<double>(low)},
                                       {"-to", static_cast<double>(high)},
                                       {"-increment", 1},
                                       {"-width", width},
                                       {"-justify", "center"},
                                       {"-textvariable", var.name()}});
  // Callers attach their on_write handlers after this returns, so restoring the prefill does not
  // set off a refresh.
  var.set(value);
  return box;
}

}  // namespace

GeneratePeriodsDialog::GeneratePeriodsDialog(const tk::Widget& parent, std::string_view title, const Setting& setting,
                                             Preview preview)
    : Modal(parent, title), preview_(std::move(preview)) {
  tk::Widget grid = tk::Widget::create(body(), "ttk::frame");
  grid.pack({.fill = tk::Fill::X});
  // Puts a label in column 0. The entry or spin box that belongs to it goes in column 1 under the
  // same row number, so the two numbers must be changed together.
  const auto field_label = [&](int row, std::string_view key) {
    generate_label(grid, key).grid({.row = row, .column = 0, .sticky = "w", .padx = {0, px(12)}, .pady = {px(3), px(3)}});
  };
  field_label(0, "generate.start");
  start = tk::Variable::create(widget(), setting.start);
  start_entry = tk::Widget::create(grid, "ttk::entry", {{"-textvariable", start.name()}, {"-width", 8}, {"-justify", "center"}});
  start_entry.grid({.row = 0, .column = 1, .sticky = "w"});
  field_label(1, "generate.length");
  length = tk::Variable::create(widget(), std::to_string(setting.length));
  length_box = generate_spin(grid, length, 10, 120, 6);
  length_box.grid({.row = 1, .column = 1, .sticky = "w"});
  field_label(2, "generate.count");
  count = tk::Variable::create(widget(), std::to_string(setting.count));
  count_box = generate_spin(grid, count, 1, 16, 6);
  count_box.grid({.row = 2, .column = 1, .sticky = "w"});
  for (const tk::Variable* var : {&start, &length, &count}) var->on_write([this] { refresh(); });

  theme_layer::themed(body(), "ttk::label", "", {{"-text", t("generate.recesses")}, {"-font", theme::font("body_bold").name()}})
      .pack({.pady = {px(12), px(4)}, .anchor = "w"});
  recess_frame = tk::Widget::create(body(), "ttk::frame");
  recess_frame.pack({.fill = tk::Fill::X});
  add_recess_button = tk::Widget::create(body(), "ttk::button",
                                         {{"-text", t("generate.add_recess")}, {"-style", button_style("primary-link")}});
  theme::make_compact(add_recess_button, {0, 0});
  // next_after() runs at each click, so the proposal follows the rows present at that moment. The
  // 20 is the new recess's length in minutes.
  add_recess_button.set_command([this] { add_recess(Recess{next_after(), 20}); });
  add_recess_button.pack({.pady = {px(4), 0}, .anchor = "w"});
  // Needs recess_frame and add_recess_button, which add_recess() uses, but runs before
  // result_label, warning and ok are created. The refresh() at the end of each add_recess()
  // returns early here because built_ is still false.
  for (const Recess& recess : setting.recesses) add_recess(recess);

  result_label = theme_layer::themed(body(), "ttk::label", "", {{"-wraplength", px(440)}, {"-justify", "left"}, {"-anchor", "w"}});
  result_label.pack({.fill = tk::Fill::X, .pady = {px(14), 0}, .anchor = "w"});
  warning = theme_layer::themed(body(), "ttk::label", "",
                                {{"-wraplength", px(440)}, {"-justify", "left"}, {"-anchor", "w"}, {"-foreground", TOKENS.warning}});
  warning.pack({.fill = tk::Fill::X, .pady = {px(4), 0}, .anchor = "w"});
  tk::Widget buttons = tk::Widget::create(body(), "ttk::frame");
  buttons.pack({.fill = tk::Fill::X, .pady = {px(18), 0}});
  cancel = tk::Widget::create(buttons, "ttk::button", {{"-text", t("dialog.cancel")}, {"-style", button_style("secondary")}});
  // Leaves result_ unset, which is how the caller learns of a cancel.
  cancel.set_command([this] { destroy(); });
  // Packed before OK, so Cancel takes the right edge and OK lands to its left.
  cancel.pack({.side = tk::Side::Right});
  ok = tk::Widget::create(buttons, "ttk::button", {{"-text", t("generate.ok")}, {"-style", button_style("primary")}});
  ok.set_command([this] { accept(); });
  ok.pack({.side = tk::Side::Right, .padx = {0, px(8)}});
  // On the window, so that Return accepts from any of its fields.
  widget().bind("<Return>", [this](const tk::Event&) { accept(); });
  focus_on_show(start_entry);
  // Set only once all widgets that refresh() writes to exist. The single call that follows
  // evaluates the whole prefill once instead of once per recess row.
  built_ = true;
  refresh();
}

// Hands over the number fields as typed, even when empty or not a number; read_setting() decides
// whether they make a setting. A check box counts as ticked only when its variable holds exactly
// "1".
Fields GeneratePeriodsDialog::fields() const {
  Fields out{start.get(), length.get(), count.get(), {}};
  for (const auto& row : recesses)
    out.rows.push_back({row->after.get(), row->length.get(), row->lunch.get() == "1", row->by_level.get() == "1"});
  return out;
}

std::optional<Setting> GeneratePeriodsDialog::setting() const { return read_setting(fields()); }

int GeneratePeriodsDialog::next_after() const {
  std::vector<std::string> afters;
  for (const auto& row : recesses) afters.push_back(row->after.get());
  return generate_periods::next_after(afters);
}

void GeneratePeriodsDialog::add_recess(const Recess& recess) {
  // A prefill with more recesses than the limit is cut here: the extra ones get no row and so are
  // missing from the setting read back.
  if (recesses.size() >= static_cast<std::size_t>(MAX_RECESSES)) return;
  auto row = std::make_shared<RecessRow>();
  row->frame = tk::Widget::create(recess_frame, "ttk::frame");
  row->frame.pack({.fill = tk::Fill::X, .pady = {0, px(3)}});
  const tk::Widget& f = row->frame;
  generate_label(f, "generate.after").pack({.side = tk::Side::Left});
  row->after = tk::Variable::create(f, std::to_string(recess.after));
  generate_spin(f, row->after, 1, 15, 4).pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  generate_label(f, "generate.of").pack({.side = tk::Side::Left, .padx = {px(8), 0}});
  row->length = tk::Variable::create(f, std::to_string(recess.length));
  generate_spin(f, row->length, 5, 120, 4).pack({.side = tk::Side::Left, .padx = {px(6), 0}});
  generate_label(f, "generate.minutes").pack({.side = tk::Side::Left, .padx = {px(4), 0}});
  row->lunch = tk::Variable::create(f, recess.lunch ? "1" : "0");
  tk::Widget lunch_box = theme_layer::themed(f, "ttk::checkbutton", "", {{"-text", t("generate.lunch")}, {"-variable", row->lunch.name()}});
  // The check boxes refresh through their command, not through their variable, so code that sets
  // lunch or by_level directly must call refresh() itself.
  lunch_box.set_command([this] { refresh(); });
  lunch_box.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  row->by_level = tk::Variable::create(f, recess.by_level ? "1" : "0");
  row->level_box = theme_layer::themed(f, "ttk::checkbutton", "", {{"-text", t("generate.by_level")}, {"-variable", row->by_level.name()}});
  row->level_box.set_command([this] { refresh(); });
  row->level_box.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  widgets::attach(row->level_box, [] { return t("generate.by_level_tip"); });
  tk::Widget remove = tk::Widget::create(f, "ttk::button", {{"-text", t("generate.remove")}, {"-style", button_style("danger-link")}});
  theme::make_compact(remove, {0, 0});
  // The button's command holds the row weakly, so it does not keep a removed row alive. While it
  // runs, the locked pointer keeps the row valid even after remove_recess() drops it from the
  // list.
  const std::weak_ptr<RecessRow> weak = row;
  remove.set_command([this, weak] {
    if (const auto held = weak.lock()) remove_recess(held);
  });
  remove.pack({.side = tk::Side::Left, .padx = {px(12), 0}});
  for (const tk::Variable* var : {&row->after, &row->length}) var->on_write([this] { refresh(); });
  recesses.push_back(std::move(row));
  // Tested after the push: with a limit of four, the third row leaves the button enabled and the
  // fourth disables it.
  add_recess_button.set_state(recesses.size() < static_cast<std::size_t>(MAX_RECESSES) ? "normal" : "disabled");
  refresh();
}

// Finds the row by pointer identity, so two recesses with equal values stay distinct and removing
// a row twice does nothing.
void GeneratePeriodsDialog::remove_recess(const std::shared_ptr<RecessRow>& row) {
  const auto it = std::find(recesses.begin(), recesses.end(), row);
  if (it == recesses.end()) return;
  // The row's own button runs this: the dispatcher keeps the command alive while its widget goes.
  if (row->frame.exists()) row->frame.destroy();
  // The row parameter may refer to an element of recesses itself, so it must not be used after the
  // erase.
  recesses.erase(it);
  // One row has just gone, so there is room for another without checking the count.
  add_recess_button.set_state("normal");
  refresh();
}

void GeneratePeriodsDialog::refresh() {
  if (!built_) return;
  const Refresh shown = generate_periods::refresh(fields(), [this](const Setting& s) {
    // Counts inside the callback, so previews grows with the calls the logic makes, not with the
    // number of refreshes.
    ++previews;
    return preview_(s);
  });
  result_label.configure("-text", shown.summary);
  warning.configure("-text", shown.warning);
  ok.set_state(shown.ok ? "normal" : "disabled");
}

void GeneratePeriodsDialog::accept() {
  const auto read = setting();
  // Return reaches this without going through the button, so the disabled state has to be checked
  // here too. Readable fields alone are not enough, since OK can also be disabled by what the
  // preview answered.
  if (!read || ok.instate("disabled")) return;
  result_ = read;
  destroy();
}

std::optional<Setting> ask(const tk::Widget& parent, std::string_view title, const Setting& setting, Preview preview) {
  if (responder) return responder(setting);
  auto dialog = tk::make<GeneratePeriodsDialog>(parent, title, setting, std::move(preview));
  dialog->show();
  return dialog->result();
}

}  // namespace ui::views::generate_periods
