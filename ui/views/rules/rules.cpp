/*
 * Shows the scheduling rules as five panels: fixed rules, numeric limits, quality weights, blocked
 * slots and a test run. The widgets are built once; reload() then fills them from one state taken
 * from the model, and user actions go back through the model's commit calls. A limit's text stays
 * pending until Return, leaving the box or commit_pending() hands it over. The model's loading
 * flag keeps a refresh from being taken for user input. Model calls and dialogs can run other
 * code, so the frame is checked again before widgets are touched afterwards.
 */
#include "ui/views/rules/rules.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "core/base/scoped_flag.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "ui/dialogs/delete_entity.hpp"
#include "ui/look/icons.hpp"
#include "ui/look/theme.hpp"
#include "ui/look/theme_layer.hpp"
#include "ui/widgets/availability_grid.hpp"
#include "ui/widgets/message.hpp"
#include "ui/widgets/scroll_frame.hpp"
#include "ui/widgets/section_panel.hpp"
#include "ui/widgets/segmented.hpp"
#include "ui/widgets/tooltip.hpp"

namespace ui::views {

namespace {

namespace cp = rules_logic;
namespace pj = core::project;
namespace ag = widgets::availability_grid;
using theme::px;
using theme::TOKENS;

const char* state_of(bool enabled) { return enabled ? "normal" : "disabled"; }

std::shared_ptr<widgets::SectionPanel> panel(const tk::Widget& parent, std::string_view icon) {
  return tk::make<widgets::SectionPanel>(parent, icon, widgets::SectionPanel::Options{.subtitle = false});
}

// The body is returned unpacked, because the callers differ: the blocked slots let it grow in both
// directions, the other panels only fill the width.
tk::Widget surface_body(const widgets::SectionPanel& section) {
  return tk::Widget::create(section.body(), "frame", {{"-bg", TOKENS.surface}, {"-padx", px(12)}, {"-pady", px(4)}});
}

}  // namespace

// All panels must be built before the closing retranslate(), because it calls reload(), which
// looks up the limit and weight widgets with at() and would throw on a missing entry.
RulesView::RulesView(const tk::Widget& parent, pj::Project& project, cp::RulesDelegate& host)
    : model_(project, host) {
  frame_ = tk::Widget::create(parent, "frame", {{"-bg", TOKENS.bg}, {"-padx", px(16)}, {"-pady", px(6)}});
  const int gap = px(cp::PANEL_GAP);

  left_column = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}, {"-width", px(cp::LEFT_WIDTH)}});
  left_column.pack({.side = tk::Side::Left, .fill = tk::Fill::Y});
  // Without this the packer would resize the column to fit its content and the width set above
  // would have no effect.
  left_column.pack_propagate(false);
  right_column = tk::Widget::create(frame_, "frame", {{"-bg", TOKENS.bg}});
  right_column.pack({.side = tk::Side::Left, .fill = tk::Fill::Both, .expand = true, .padx = {gap, 0}});

  left_scroll = tk::make<widgets::ScrollFrame>(left_column);
  left_scroll->widget().pack({.fill = tk::Fill::Both, .expand = true});
  const tk::Widget& left = left_scroll->body();
  fixed_panel = build_fixed(left);
  fixed_panel->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::X});
  limits_panel = build_limits(left);
  limits_panel->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::X, .pady = {gap, 0}});
  quality_panel = build_quality(left);
  quality_panel->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true, .pady = {gap, 0}});
  // The test run first, at the bottom: the blocked slots take exactly the height left above it.
  trial_panel = build_trial(right_column);
  trial_panel->widget().pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {gap, 0}});
  blocks_panel = build_blocks(right_column);
  blocks_panel->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});

  retranslate();
}

// ---- building ------------------------------------------------------------------------------------

std::shared_ptr<widgets::SectionPanel> RulesView::build_fixed(const tk::Widget& parent) {
  auto section = panel(parent, "lock");
  bind_text(section->title_label(), "constraints.fixed.title");
  tk::Widget body = surface_body(*section);
  body.pack({.fill = tk::Fill::X});
  // One picture for every line, kept for the life of the tab.
  lock_ = icons::icon("lock", 16, TOKENS.text_muted);
  for (const auto rule : cp::FIXED_RULES) {
    tk::Widget row = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
    row.pack({.fill = tk::Fill::X});
    tk::Widget::create(row, "label",
                       {{"-image", lock_.name()}, {"-bg", TOKENS.surface}, {"-bd", 0}, {"-highlightthickness", 0}})
        .pack({.side = tk::Side::Left, .padx = {0, px(8)}});
    tk::Widget label = theme::make_label(row, {.role = "small", .color = {}, .bg = TOKENS.surface}, {{"-anchor", "w"}});
    label.pack({.side = tk::Side::Left});
    bind_text(label, "constraints.fixed." + std::string(rule));
    fixed_labels[std::string(rule)] = label;
  }
  return section;
}

std::shared_ptr<widgets::SectionPanel> RulesView::build_limits(const tk::Widget& parent) {
  auto section = panel(parent, "sliders");
  bind_text(section->title_label(), "constraints.limits.title");
  tk::Widget body = surface_body(*section);
  body.pack({.fill = tk::Fill::X});
  // The shared uniform group keeps both columns equally wide, however long the texts in one of
  // them are.
  body.grid_columnconfigure(0, {.weight = 1, .uniform = "limits"});
  body.grid_columnconfigure(1, {.weight = 1, .uniform = "limits"});
  for (std::size_t i = 0; i < cp::LIMITS.size(); ++i) {
    const cp::Limit& row = cp::LIMITS[i];
    const std::string key(row.key);
    const int index = static_cast<int>(i);
    tk::Widget cell = tk::Widget::create(body, "frame", {{"-bg", TOKENS.surface}});
    // Limits fill the grid row by row, two to a row: index 2 goes to row 1, column 0 and index 3
    // to row 1, column 1. Only the left cell has space on its right, which parts the columns.
    cell.grid({.row = index / 2, .column = index % 2, .sticky = "ew",
               .padx = {0, index % 2 == 0 ? px(12) : 0}, .pady = px(1)});
    tk::Widget label = theme::make_label(cell, {.role = "small", .color = {}, .bg = TOKENS.surface}, {{"-anchor", "w"}});
    label.pack({.side = tk::Side::Top, .anchor = "w"});
    bind_text(label, "constraints.limits." + key);
    tk::Widget line = tk::Widget::create(cell, "frame", {{"-bg", TOKENS.surface}});
    line.pack({.side = tk::Side::Top, .fill = tk::Fill::X});
    // The box knows the variable by name; commits read the typed text and refreshes replace it
    // through the handle kept in limit_vars.
    const tk::Variable var = tk::Variable::create(line);
    tk::Widget box = tk::Widget::create(line, "ttk::spinbox",
                                        {{"-from", static_cast<double>(row.lowest)},
                                         {"-to", static_cast<double>(row.highest)},
                                         {"-increment", 1},
                                         {"-width", 5},
                                         {"-textvariable", var.name()}});
    // A step, by an arrow of the box or by an arrow key, changes the text as typing does: Return or
    // leaving the box stores it, Escape puts the stored value back. The keys step the box alone.
    for (const auto& [sequence, step] : {std::pair{"<Key-Up>", "<<Increment>>"}, std::pair{"<Key-Down>", "<<Decrement>>"}}) {
      box.bind(sequence, tk::EventHandler([box, step = std::string(step)](const tk::Event&) {
                 box.event_generate(step);
                 // Break ends the handling of this key press here. Otherwise the spinbox's own
                 // class binding would step the value a second time.
                 return tk::Flow::Break;
               }));
    }
    box.bind("<Return>", [this, key](const tk::Event&) { commit_limit(key); });
    // A focus that came back to the box before its leaving was told (the gate put it back on a
    // refused text) is no leaving.
    box.bind("<FocusOut>", [this, key, box](const tk::Event&) {
      // If no widget of the program has the focus, the result is empty and this counts as leaving
      // the box, so the text is committed.
      const auto focused = box.interp().focus();
      if (focused && focused->path() == box.path()) return;
      commit_limit(key);
    });
    box.bind("<Escape>", [this, key](const tk::Event&) { revert_limit(key); });
    box.pack({.side = tk::Side::Left});
    tk::Widget note =
        theme::make_label(line, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface}, {{"-anchor", "w"}});
    note.pack({.side = tk::Side::Left, .padx = {px(8), 0}});
    // The tooltip gets a callback instead of a finished text, so its words are not fixed in the
    // language in use when the panel was built.
    for (const tk::Widget* w : {&label, &box, &note}) widgets::attach(*w, [key] { return cp::limit_tooltip(key); });
    // Why a typed text was refused, under the box until the limit is shown anew.
    tk::Widget hint = theme::make_label(cell, {.role = "small", .color = TOKENS.danger, .bg = TOKENS.surface},
                                        {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(cp::LEFT_WIDTH / 2 - 24)}});
    // It wraps at the width of its cell, never cut at the cell's edge.
    theme::wrap_in(cell, hint);
    // The hint is stored unpacked and takes no room; show_limit_problem() packs it when there is a
    // reason to show.
    limit_hints[key] = hint;
    limit_vars[key] = var;
    limit_boxes[key] = box;
    limit_labels[key] = label;
    limit_notes[key] = note;
  }
  gaps_note = theme::make_label(body, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                {{"-anchor", "nw"}, {"-justify", "left"}, {"-wraplength", px(cp::LEFT_WIDTH - 40)}});
  // Row 2 is free as long as there are at most four limits, which take rows 0 and 1. A fifth would
  // land in this row, so the note has to move down if the table grows.
  gaps_note.grid({.row = 2, .column = 0, .columnspan = 2, .sticky = "w", .pady = {px(1), 0}});
  bind_text(gaps_note, "constraints.limits.gaps_note");
  return section;
}

std::shared_ptr<widgets::SectionPanel> RulesView::build_quality(const tk::Widget& parent) {
  auto section = panel(parent, "bar-chart");
  bind_text(section->title_label(), "constraints.quality.title");
  defaults_button = theme_layer::themed(section->actions(), "ttk::button", "info-outline");
  defaults_button.set_command([this] { restore_defaults(); });
  defaults_button.pack({.side = tk::Side::Right});
  bind_text(defaults_button, "constraints.quality.defaults");
  theme::make_compact(defaults_button, {8, 2});

  tk::Widget body = surface_body(*section);
  body.pack({.fill = tk::Fill::X});
  body.grid_columnconfigure(0, {.weight = 1});
  int row = 0;
  for (const auto id : core::excel_schema::SOFT_RULES) {
    const std::string rule(id);
    tk::Widget name = theme::make_label(body, {.role = "small", .color = {}, .bg = TOKENS.surface}, {{"-anchor", "w"}});
    name.grid({.row = row, .column = 0, .sticky = "w", .pady = px(4)});
    bind_text(name, "constraints.quality." + rule);
    // The zero is a starting value that reload() replaces with the stored weight.
    const tk::Variable var = tk::Variable::create(body, "0");
    tk::Widget scale = tk::Widget::create(body, "ttk::scale",
                                          {{"-from", 0.0},
                                           {"-to", 100.0},
                                           {"-orient", "horizontal"},
                                           {"-variable", var.name()},
                                           {"-length", px(cp::SCALE_WIDTH)}});
    // Moving the scale only updates the number beside it. Storing waits for the mouse button or
    // the key to be released, so one drag does not write to the project at every step.
    scale.set_command(tk::ArgsCommand([this, rule](std::span<const tk::Obj>) { weight_moved(rule); }), "-command");
    scale.grid({.row = row, .column = 1, .sticky = "e", .padx = px(8), .pady = px(4)});
    scale.bind("<ButtonRelease-1>", [this, rule](const tk::Event&) { commit_weight(rule); });
    scale.bind("<KeyRelease>", [this, rule](const tk::Event& e) { key_released(rule, e); });
    // Presses are recorded as well as releases, so that key_released() can tell a held key that
    // repeats from one that was let go.
    scale.bind("<KeyPress>", [this, rule](const tk::Event& e) { releases_[rule].press(e.keycode, e.time); });
    // The fixed width in characters keeps the scale from shifting sideways when the number gains
    // or loses a digit.
    tk::Widget value = theme::make_label(body, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                         {{"-anchor", "e"}, {"-width", cp::VALUE_CHARS}});
    value.grid({.row = row, .column = 2, .sticky = "e", .pady = px(4)});
    weight_vars[rule] = var;
    weight_scales[rule] = scale;
    weight_values[rule] = value;
    ++row;
  }
  return section;
}

std::shared_ptr<widgets::SectionPanel> RulesView::build_blocks(const tk::Widget& parent) {
  auto section = panel(parent, "lock");
  bind_text(section->title_label(), "constraints.blocks.title");
  // The first refresh gives the switch its real options.
  scope_switch = tk::make<widgets::Segmented>(section->actions(), widgets::ChoiceOptions{{std::string(cp::SCHOOL), ""}},
                                              std::string(cp::SCHOOL), [this] { scope_chosen(); });
  scope_switch->widget().pack({.side = tk::Side::Right});

  tk::Widget body = surface_body(*section);
  body.pack({.fill = tk::Fill::Both, .expand = true});
  // The hint first, at the bottom: the grid takes the rest of the height.
  blocks_hint = theme::make_label(body, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                  {{"-anchor", "w"}, {"-justify", "left"}});
  blocks_hint.pack({.side = tk::Side::Bottom, .fill = tk::Fill::X, .pady = {px(4), 0}, .anchor = "w"});
  // The wrap length follows the label's real width. It is kept at 1 or more because Tk takes 0 as
  // no wrapping at all, which would put the hint on one long line.
  blocks_hint.bind("<Configure>", [this](const tk::Event& e) { blocks_hint.configure("-wraplength", std::max(1, e.width)); });
  bind_text(blocks_hint, "constraints.blocks.hint");

  ag::Callbacks callbacks;
  callbacks.on_change = [this](const ag::SlotTexts& blocked) { set_blocks(blocked); };
  callbacks.on_reason = [this](const std::vector<ag::Slot>& slots) { on_reason(slots); };
  // The grid asks the same gate before an edit that scope_chosen() asks before it changes the
  // scope.
  callbacks.before_edit = [this] { return model_.pass_gate(); };
  grid_widget = tk::make<widgets::AvailabilityGrid>(body, std::move(callbacks), TOKENS.surface);
  grid_widget->widget().pack({.side = tk::Side::Top, .fill = tk::Fill::Both, .expand = true});
  return section;
}

std::shared_ptr<widgets::SectionPanel> RulesView::build_trial(const tk::Widget& parent) {
  auto section = panel(parent, "play");
  bind_text(section->title_label(), "constraints.trial.title");
  // The caption is not bound to a key here, because it changes with the state of the run; reload()
  // sets it from the state's trial_key.
  trial_button = theme_layer::themed(section->actions(), "ttk::button", "primary-outline");
  trial_button.set_command([this] { run_trial(); });
  trial_button.pack({.side = tk::Side::Right});
  theme::make_compact(trial_button, {8, 2});

  tk::Widget body = surface_body(*section);
  body.pack({.fill = tk::Fill::X});
  trial_text = theme::make_label(body, {.role = "small", .color = TOKENS.text_muted, .bg = TOKENS.surface},
                                 {{"-anchor", "w"}, {"-justify", "left"}, {"-wraplength", px(640)}});
  trial_text.pack({.anchor = "w"});
  return section;
}

// ---- refreshing ----------------------------------------------------------------------------------

void RulesView::reload() {
  model_.refresh_owed = false;
  // Setting the variables below can set off the same handlers as user input. While this flag is
  // up, weight_moved() and limit_commit() return at once, so a refresh does not store anything
  // through them. It is lowered on every way out of the function.
  const core::ScopedFlag loading(model_.loading);
  const cp::RulesState state = model_.state();
  for (const auto& limit : state.limits) {
    limit_vars.at(limit.key).set(limit.text);
    // Remembered so that commit_pending() can tell a typed text from one that was only shown.
    limit_loaded[limit.key] = limit.text;
    limit_boxes.at(limit.key).set_state(state_of(limit.enabled));
    limit_notes.at(limit.key).configure("-text", limit.note);
    show_limit_problem(limit.key, {});
  }
  for (const auto& weight : state.weights) {
    weight_vars.at(weight.rule).set(std::to_string(weight.weight));
    weight_scales.at(weight.rule).set_state(state_of(weight.enabled));
    weight_values.at(weight.rule).configure("-text", weight.text);
  }
  defaults_button.set_state(state_of(state.defaults_enabled));

  // The state may name another scope than the model held. Taking it back here keeps the model, the
  // switch and the grid on the same one.
  model_.scope = state.scope;
  scope_switch->set_options(state.scope_options, state.scope);
  scope_switch->set_all_enabled(state.scope_enabled);
  // Another scope's week: nothing painted or selected on the last one stays (a reason asked next
  // is for slots of the scope shown).
  if (grid_scope_ != state.scope) grid_widget->forget_marks();
  grid_scope_ = state.scope;
  if (state.grid) {
    grid_widget->model().enabled = state.grid_enabled;
    grid_widget->set_data(state.grid->days, {state.grid->periods, state.grid->numbers}, state.grid->blocked,
                          state.grid->locked, {}, state.grid->closed);
    grid_widget->set_mode(ag::EDIT);
  } else {
    // Without a grid in the state, the old week is cleared as well as disabled, so no slots of an
    // earlier scope stay on view.
    grid_widget->model().enabled = false;
    grid_widget->set_data({}, {}, {});
  }

  trial_button.configure("-text", core::i18n::t(state.trial_key));
  trial_button.set_state(state_of(state.trial_enabled));
  trial_text.configure("-text", state.trial_text);
  trial_text.configure("-foreground", state.trial_muted ? TOKENS.text_muted : TOKENS.text);
  ++reload_count;
}

void RulesView::retranslate() {
  // Both steps are needed: the base class handles the texts registered with bind_text(), while
  // limit notes, weight texts, scope options and the test run's texts come from the state and are
  // renewed by reload().
  Translatable::retranslate();
  reload();
}

void RulesView::on_project(const pj::Changes& changes) {
  if (!frame_.exists()) return;
  // The model decides whether a change is drawn now. When the tab comes up, on_show() asks it
  // again through shown(), so a refresh can wait until then.
  if (model_.notified(changes)) reload();
}

void RulesView::on_show() {
  if (frame_.exists() && model_.shown()) reload();
}

bool RulesView::handle_key(const std::string& key) {
  std::string focus_class;
  // The class name stays empty when nothing has the focus. For a limit box it is the Tk class
  // "TSpinbox", which lets the model treat a key differently while text is being edited.
  if (const auto focused = frame_.interp().focus(); focused && focused->exists()) focus_class = focused->winfo_class();
  return model_.handle_key(key, focus_class);
}

// ---- limits --------------------------------------------------------------------------------------

bool RulesView::commit_limit(const std::string& key) { return limit_commit(key).changed; }

// Stores the typed text of one limit and shows the outcome at its box. With `keep`, a refused text
// stays in place and the box takes the focus; without it, the stored value comes back if the model
// supplies one. During a refresh, after the frame is gone or for an unknown key, nothing is stored
// and an empty result is returned.
rules_logic::RulesModel::LimitCommit RulesView::limit_commit(const std::string& key, bool keep) {
  const auto var = limit_vars.find(key);
  if (model_.loading || !frame_.exists() || var == limit_vars.end()) return {};
  const std::string text = var->second.get();
  const auto result = model_.commit_limit(key, text);
  // The commit can set off a redraw or the removal of the tab, so the widgets are touched only if
  // the frame still exists. The result is returned either way.
  if (!frame_.exists()) return result;
  if (result.problem.empty()) {
    // What the box remembers as loaded is what it stored, shown again or not.
    if (limit_vars.at(key).get() == text) limit_loaded[key] = text;
    show_limit_problem(key, {});
  } else if (keep) {
    // The text stays typed under its reason, the box holding the focus: corrected, or put back by
    // Escape, as the refusal advises.
    show_limit_problem(key, result.problem);
    const tk::Widget& box = limit_boxes.at(key);
    // A box that is not on screen, for example on a hidden tab, does not get the focus.
    if (box.viewable()) box.focus_set();
  } else if (result.reset_text) {
    // Left with a refused text: the box shows the stored value again, and says so.
    limit_vars.at(key).set(*result.reset_text);
    // Recorded as loaded, so a later commit_pending() does not take the restored value for a typed
    // one.
    limit_loaded[key] = *result.reset_text;
    show_limit_problem(key, result.problem + " " + core::i18n::t("constraints.limits.shown_again"));
  } else {
    show_limit_problem(key, result.problem);
  }
  return result;
}

// Hands over every limit text that is typed but not yet stored. Returns the first refusal, or an
// empty string if there was none; later limits are still tried after a refusal, so one bad text
// does not hold back the good ones.
std::string RulesView::commit_pending() {
  std::string refused;
  // By key: a commit redraws the panels.
  std::vector<std::string> keys;
  for (const auto& [key, var] : limit_vars) keys.push_back(key);
  for (const std::string& key : keys) {
    // Looked up and checked anew on each turn, because the commit before it may have started a
    // refresh or taken the tab down.
    const auto var = limit_vars.find(key);
    if (model_.loading || !frame_.exists() || var == limit_vars.end()) break;
    // Only a text typed since the limits were shown: a screen not refreshed yet holds older values.
    if (const auto loaded = limit_loaded.find(key); loaded != limit_loaded.end() && loaded->second == var->second.get())
      continue;
    const auto result = limit_commit(key, true);
    if (refused.empty()) refused = result.problem;
  }
  return refused;
}

// Puts the stored value back and records it as loaded, so it no longer counts as typed. The whole
// text is then selected, so the next key typed replaces it.
void RulesView::revert_limit(const std::string& key) {
  limit_vars.at(key).set(model_.stored_limit_text(key));
  limit_loaded[key] = limit_vars.at(key).get();
  show_limit_problem(key, {});
  limit_boxes.at(key).call("selection", {"range", 0, "end"});
}

void RulesView::show_limit_problem(const std::string& key, const std::string& problem) {
  const tk::Widget& hint = limit_hints.at(key);
  hint.configure("-text", problem);
  // Returns when the hint is already in the right state. No problem and an unpacked hint compare
  // as true == true, a problem and a packed hint as false == false; only a hint that has to appear
  // or vanish goes on to change the layout.
  if (problem.empty() == !hint.managed()) return;
  if (problem.empty())
    hint.pack_forget();
  else
    hint.pack({.side = tk::Side::Top, .anchor = "w"});
  // The column's height changes with no size event of the scrolling area's own: its scroll region
  // follows at once, so that every control below stays within reach.
  if (left_scroll) left_scroll->refresh();
}

// ---- weights -------------------------------------------------------------------------------------

std::optional<double> RulesView::position(const std::string& rule) const {
  const std::string text = weight_vars.at(rule).get();
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be a number: "37.5" gives 37.5, while an empty text or "37x" gives no
  // position. Callers then leave the weight as it is.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Shows the rounded weight while the scale moves, without storing it. Writes made by reload() are
// skipped, as reload() sets the label itself.
void RulesView::weight_moved(const std::string& rule) {
  if (model_.loading) return;
  if (const auto at = position(rule)) weight_values.at(rule).configure("-text", cp::weight_text(cp::round_weight(*at)));
}

bool RulesView::commit_weight(const std::string& rule) {
  const auto at = position(rule);
  if (!at) return false;
  const std::int64_t value = cp::commit_value(*at);
  // The scale moves to the value about to be stored, so the handle does not stay between two
  // steps. This comes before the model call, so a refresh started by that call has the last word.
  weight_vars.at(rule).set(std::to_string(value));
  const bool changed = model_.commit_weight(rule, static_cast<double>(value)).changed;
  // A release the project did not take (the gate stopped it for a text typed elsewhere): the scale
  // shows the stored weight again.
  if (!changed && frame_.exists() && !model_.loading)
    for (const auto& weight : model_.state().weights)
      if (weight.rule == rule) {
        // The scale already stands at the value that was tried, so both it and the number beside
        // it have to go back.
        weight_vars.at(rule).set(std::to_string(weight.weight));
        weight_values.at(rule).configure("-text", weight.text);
      }
  return changed;
}

void RulesView::key_released(const std::string& rule, const tk::Event& event) {
  releases_[rule].release(event.keycode, event.time);
  // A repeated key's press is queued with its release: it has run before the idle call.
  release_jobs_[rule].cancel();
  release_jobs_[rule] = frame_.after_idle([this, rule] {
    if (releases_[rule].take()) commit_weight(rule);
  });
}

// Takes the same path as a drag and its release. A weight of 37.5 is written as "37.500000", read
// back by position() as 37.5 and then brought to a whole number by commit_weight().
bool RulesView::set_weight(const std::string& rule, double weight) {
  weight_vars.at(rule).set(std::to_string(weight));
  weight_moved(rule);
  return commit_weight(rule);
}

bool RulesView::restore_defaults() { return model_.restore_defaults(); }

// ---- blocked slots -------------------------------------------------------------------------------

void RulesView::scope_chosen() {
  // Another scope shows every control anew: what is typed goes in first, or the switch stays.
  if (!model_.pass_gate()) {
    // The switch already shows the new choice when this runs, so it has to be set back to the
    // scope the model still holds.
    if (frame_.exists()) scope_switch->set_value(model_.scope);
    return;
  }
  if (!frame_.exists()) return;
  // The model must have the new scope before reload(), which takes the grid's week from the
  // model's state. If the switch has no value, the old scope stays.
  if (const auto& value = scope_switch->value()) model_.scope = *value;
  reload();
}

bool RulesView::set_blocks(const ag::SlotTexts& blocked) {
  // The question runs an event loop: the tab stays alive until this returns.
  const auto self = shared_from_this();
  using Outcome = cp::RulesModel::BlocksOutcome;
  const Outcome outcome = model_.set_blocks(cp::to_blocked(blocked), [this](std::int64_t count) {
    const cp::BlocksQuestion q = cp::blocks_question(count);
    std::vector<widgets::message::Button> buttons;
    for (const auto& b : q.buttons) buttons.push_back({b.answer, b.label, b.style});
    // Any answer other than BLOCK_ANSWER counts as a no, and the stored slots are then shown again
    // below.
    return widgets::message::ask(frame_.toplevel(), q.title, q.message, buttons, q.default_answer) == cp::BLOCK_ANSWER;
  });
  // A refused confirmation, or a write the changed file stopped: show the stored slots again.
  if ((outcome == Outcome::CANCELLED || outcome == Outcome::CHANGED_OUTSIDE) && frame_.exists()) reload();
  // True only when the slots were written; a cancelled question and a project changed outside both
  // give false.
  return outcome == Outcome::WRITTEN;
}

void RulesView::on_reason(const std::vector<ag::Slot>& slots) {
  // The lines below read the first slot, which an empty list does not have.
  if (slots.empty()) return;
  // Asking for the reason can let other events run, so the view holds itself alive until the
  // answer has been used.
  const auto self = shared_from_this();
  const std::string* held = grid_widget->model().blocked().find(slots.front());
  // The dialog starts with the reason of the first slot alone, or empty if that slot is not
  // blocked. With three slots selected it is told the count 3, and the answer is applied to all
  // three.
  const std::string current = held ? *held : std::string();
  const auto reason =
      dialogs::delete_entity::ask_reason(frame_.toplevel(), current, static_cast<std::int64_t>(slots.size()));
  // No reason returned means no change. An empty text that was confirmed is still an answer and is
  // passed on.
  if (reason && frame_.exists()) grid_widget->set_reason(slots, *reason);
}

// ---- the test run --------------------------------------------------------------------------------

bool RulesView::run_trial() {
  // The run can finish after the tab has closed. A weak pointer lets the callback do nothing then,
  // where a strong one would keep the view alive until the end of the run.
  const std::weak_ptr<RulesView> weak = weak_from_this();
  const bool started = model_.run_trial([weak](const pj::Solution* solution) {
    if (const auto view = weak.lock()) view->trial_done(solution);
  });
  // Shows the button and text of the running state at once; trial_done() refreshes them again at
  // the end. If the run did not start, nothing is redrawn.
  if (started && frame_.exists()) reload();
  return started;
}

void RulesView::trial_done(const pj::Solution* solution) {
  // The model takes the result before the refresh, because reload() draws the outcome from the
  // model's state. It is told even when the frame is gone, so its record of the run is still
  // brought to an end.
  model_.trial_done(solution);
  if (frame_.exists()) reload();
}

}  // namespace ui::views
