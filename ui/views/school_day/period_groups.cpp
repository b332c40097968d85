/*
 * Draws an editable table for each level group and hands what the user does to the owner through
 * Actions. `PeriodGroups::show` destroys the old boxes and builds a GroupEditor per group, giving
 * it callbacks that look across the boxes together. A field commits on Return or when it loses
 * focus; if the focus went to an add or remove button, that button's `press` has the field
 * committed before its own action. Such a call may lead the owner back into `show`, so the code
 * that makes it must not touch its box afterwards.
 */
#include "ui/views/school_day/period_groups.hpp"

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/click_once.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

using core::i18n::t;
using theme::px;
using theme::TOKENS;


// The box is filled just once, here; changed rows appear when `show` builds a new one. Without
// `editable` the same widgets are made but disabled. `group` is moved from, so the body reads
// `group_`.
GroupEditor::GroupEditor(const tk::Widget& parent, Levels group, const std::vector<core::school_day::Draft>& rows,
                         const core::school_day::RecessMap& recess, const std::set<int>& problems, bool editable,
                         Actions actions, Owner owner)
    : group_(std::move(group)), actions_(std::move(actions)), owner_(std::move(owner)) {
  const std::string state = editable ? "normal" : "disabled";
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.surface}});

  // The title line: the group's levels, then add and remove at the right.
  const tk::Widget head = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}});
  head.pack({.fill = tk::Fill::X, .pady = {0, px(2)}});
  title = theme::make_label(head, {.role = "body_bold", .bg = TOKENS.surface},
                            {{"-anchor", "w"}, {"-text", period_groups::title(group_)}});
  title.pack({.side = tk::Side::Left});
  remove_button = theme_layer::themed(head, "ttk::button", "danger-outline", {{"-text", t("school_day.group.remove")}});
  remove_button.set_command([this] { press(&Actions::remove); });
  // Packed before the add button, and so placed at the outer right edge with add to its left.
  remove_button.pack({.side = tk::Side::Right});
  add_button = theme_layer::themed(head, "ttk::button", "info-outline", {{"-text", t("school_day.group.add")}});
  add_button.set_command([this] { press(&Actions::add); });
  add_button.pack({.side = tk::Side::Right, .padx = {0, px(6)}});
  theme::make_compact(add_button, {8, 1});
  theme::make_compact(remove_button, {8, 1});
  widgets::attach(add_button, [] { return t("school_day.group.add_tip"); });
  widgets::attach(remove_button, [] { return t("school_day.group.remove_tip"); });
  add_button.set_state(state);
  remove_button.set_state(state);
  // One period per click: the editors are made again after each, so the later presses of a double
  // click land on the new editor's buttons.
  for (const tk::Widget* b : {&add_button, &remove_button}) {
    widgets::once_per_click(*b);
    widgets::keep_out_of_gesture(*b);
  }

  // The table: a header band over the whole width, then one line per row of the group's day.
  const tk::Widget table = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.surface}});
  table.pack({.fill = tk::Fill::X});
  for (std::size_t c = 0; c < period_groups::WIDTHS.size(); ++c) {
    const auto& [key, width] = period_groups::WIDTHS[c];
    const int column = static_cast<int>(c);
    table.grid_columnconfigure(column, {.weight = 0, .minsize = px(width)});
    const tk::Widget heading =
        theme::make_label(table, {.role = "body_bold", .color = TOKENS.text_muted, .bg = TOKENS.surface_alt},
                          {{"-padx", px(6)},
                           {"-anchor", key == period_groups::NAME ? "w" : "center"},
                           {"-text", t("school_day.column." + std::string(key))}});
    heading.grid({.row = 0, .column = column, .sticky = "ew", .ipady = px(2)});
  }
  // The one column with a weight takes all the spare width, so the others stay at their set
  // widths. The empty frame below carries the header colour across it.
  table.grid_columnconfigure(static_cast<int>(period_groups::WIDTHS.size()), {.weight = 1});
  tk::Widget::create(table, "frame", {{"-bg", TOKENS.surface_alt}})
      .grid({.row = 0, .column = static_cast<int>(period_groups::WIDTHS.size()), .sticky = "nsew"});
  tk::Style(frame_.interp()).configure("Break.TCheckbutton", {{"-background", TOKENS.surface}});

  const std::string body_font = theme::font("body").name();
  int grid_row = 0;
  for (const period_groups::Line& line : period_groups::lines(rows, recess, group_, problems)) {
    // Raised before use because grid row 0 holds the headings.
    ++grid_row;
    names.push_back(line.name);
    // In the order of the first four WIDTHS, which the loop pairs by position; a change of order
    // there must be made here too. The fifth column is the recess box further down.
    const std::string values[] = {line.name, line.start, line.end, line.minutes};
    for (std::size_t c = 0; c < 4; ++c) {
      const std::string column(period_groups::WIDTHS[c].key);
      const bool is_name = c == 0;
      // The entry asks for one character of width, so that the column's least width decides and
      // "ew" stretches the entry to fill it.
      const tk::Entry entry(tk::Widget::create(table, "entry",
                                               {{"-width", 1},
                                                {"-justify", is_name ? "left" : "center"},
                                                {"-relief", "flat"},
                                                {"-bd", 0},
                                                {"-highlightthickness", 1},
                                                {"-highlightbackground", TOKENS.border},
                                                {"-highlightcolor", TOKENS.primary},
                                                {"-bg", TOKENS.surface_alt},
                                                {"-fg", TOKENS.get(line.color)},
                                                {"-insertbackground", TOKENS.text},
                                                {"-disabledbackground", TOKENS.surface},
                                                {"-disabledforeground", TOKENS.text_muted},
                                                {"-font", body_font},
                                                {"-cursor", "xterm"}}));
      // Inserted before the state is set: a disabled Tk entry ignores inserts and would stay
      // empty.
      entry.call("insert", {0, values[c]});
      entry.set_state(state);
      entry.grid({.row = grid_row,
                  .column = static_cast<int>(c),
                  .sticky = "ew",
                  .padx = {is_name ? px(6) : px(2), px(2)},
                  .pady = 1,
                  .ipady = px(2)});
      // The row's position in the whole day, not `grid_row`: a group showing day rows 0, 2 and 5
      // must commit its third line as 5. Copied because `line` is gone by the time a handler runs.
      const std::size_t index = line.index;
      const tk::EventHandler commit_here = [this, index, column](const tk::Event&) { return commit(index, column); };
      entry.bind("<Return>", commit_here);
      // Left for an add or remove button, the field is committed by the button's command: a commit
      // here would make the boxes again under the pointer, and the click would be lost.
      entry.bind("<FocusOut>", [this, commit_here](const tk::Event& e) {
        if (owner_.button_focused && owner_.button_focused()) return tk::Flow::Continue;
        return commit_here(e);
      });
      // Escape puts back the text last shown or committed: leaving the box then stores nothing.
      entry.bind("<Escape>", [this, index, column](const tk::Event&) { revert(index, column); });
      // In Tk, Enter and Leave are the pointer coming and going, not the Return key.
      entry.bind("<Enter>", [entry](const tk::Event&) { entry.configure("-highlightbackground", TOKENS.primary); });
      entry.bind("<Leave>", [entry](const tk::Event&) { entry.configure("-highlightbackground", TOKENS.border); });
      entries[{index, column}] = Field{entry, values[c]};
    }
    // Rows that are breaks for the whole day end here, with the last column left empty.
    if (!line.has_check) continue;
    // The box's variable belongs to the box frame: it is unset when the box goes.
    const tk::Variable ticked = tk::Variable::create(frame_, line.checked ? "1" : "0");
    // With "-takefocus" 0 the Tab key passes over the box and goes from field to field.
    const tk::Widget check = tk::Widget::create(
        table, "ttk::checkbutton",
        {{"-variable", ticked.name()}, {"-style", "Break.TCheckbutton"}, {"-takefocus", 0}});
    const std::string period_id = line.period_id;
    // Hands on the period alone, not the new tick: the owner is asked to toggle and works out the
    // direction itself.
    check.set_command([this, period_id] {
      if (actions_.toggle_break) actions_.toggle_break(group_, period_id);
    });
    check.set_state(state);
    check.grid({.row = grid_row, .column = 4});
    widgets::attach(check, [] { return t("school_day.group.break_tip"); });
    breaks[period_id] = {check, ticked};
  }
}

tk::Flow GroupEditor::commit(std::size_t index, const std::string& column) {
  auto it = entries.find({index, column});
  // An unknown cell, or an entry already destroyed by a rebuild, is ignored and the event goes on.
  if (it == entries.end() || !it->second.entry.exists()) return tk::Flow::Continue;
  const std::string text = core::text::strip(it->second.entry.get());
  if (text == it->second.original) return tk::Flow::Continue;
  // Updated before the call, so that a second event for the same text finds no difference. After
  // "08:00" is changed to "08:10" and sent with Return, leaving the field sends nothing more.
  it->second.original = text;
  // The owner may rebuild every box from inside the call: nothing of this box is touched after it.
  if (actions_.set_value) actions_.set_value(index, column, text);
  return tk::Flow::Break;
}

// The pointer to member lets both buttons share this order of steps.
void GroupEditor::press(std::function<bool(const Levels&)> Actions::*act) {
  // Values: the commit may make every box again, this one too.
  const std::function<bool(const Levels&)> action = actions_.*act;
  const Levels group = group_;
  const std::function<void()> commit_typed = owner_.commit_typed;
  // Comes before the action because a rebuild caused by the action would discard the text still in
  // the field. Should this commit itself rebuild the boxes, the action still runs, on the copied
  // group.
  if (commit_typed) commit_typed();
  if (action) action(group);
}

// Looks through every box, since the focus can go from a field in one box to a button in another.
// Without a focused widget the answer is false, and a field being left is then committed.
bool PeriodGroups::button_focused() const {
  const std::optional<tk::Widget> focused = widget().interp().focus();
  if (!focused) return false;
  for (const auto& editor : editors_)
    if (focused->path() == editor->add_button.path() || focused->path() == editor->remove_button.path()) return true;
  return false;
}

void PeriodGroups::commit_typed() {
  // Uses the same comparison as `GroupEditor::commit`, so a field found here is one that `commit`
  // will send.
  for (const auto& editor : editors_)
    for (const auto& [cell, field] : editor->entries)
      if (field.entry.exists() && core::text::strip(field.entry.get()) != field.original) {
        // The commit may rebuild every box: nothing is read after it.
        const auto [index, column] = cell;
        // `show` may clear `editors_` during the call; this second pointer keeps the editor and
        // its `actions_` alive until `commit` returns.
        const std::shared_ptr<GroupEditor> keep = editor;
        keep->commit(index, column);
        // Going on would use iterators into containers that the rebuild may have emptied.
        return;
      }
}

void GroupEditor::revert(std::size_t index, const std::string& column) {
  auto it = entries.find({index, column});
  if (it == entries.end() || !it->second.entry.exists()) return;
  const tk::Entry& entry = it->second.entry;
  entry.call("delete", {0, "end"});
  entry.call("insert", {0, it->second.original});
  // The restored text is selected whole, so the next character typed replaces it.
  entry.call("selection", {"range", 0, "end"});
}

PeriodGroups::PeriodGroups(const tk::Widget& parent, Actions actions)
    : ScrollFrame(parent, TOKENS.surface), actions_(std::move(actions)) {}

void PeriodGroups::show(const std::vector<core::school_day::Draft>& rows, const core::school_day::RecessMap& recess,
                        const std::vector<Levels>& groups, const std::set<int>& problems, bool editable) {
  // The widgets go before the pointers are dropped, because their handlers hold the editor's bare
  // `this`.
  for (const auto& editor : editors_)
    if (editor->widget().exists()) editor->widget().destroy();
  editors_.clear();
  for (const Levels& group : groups) {
    // Both callbacks hold this object's `this`, so it must outlive the handlers of the boxes it
    // makes.
    GroupEditor::Owner owner{.button_focused = [this] { return button_focused(); }, .commit_typed = [this] { commit_typed(); }};
    auto editor = tk::make<GroupEditor>(body(), group, rows, recess, problems, editable, actions_, std::move(owner));
    // `editors_` is still empty for the first box, which therefore gets no gap above; the push has
    // to stay after this line.
    editor->widget().pack({.fill = tk::Fill::X, .pady = {editors_.empty() ? 0 : px(10), 0}});
    editors_.push_back(std::move(editor));
  }
  // Once for the whole stack, and also when `groups` is empty and no box is left.
  refresh();
}

}  // namespace ui::views
