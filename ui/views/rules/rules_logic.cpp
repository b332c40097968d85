/*
 * Works out what the rules tab shows and carries out its edits. The free functions derive
 * everything from the project: rules_state asks gate first, then fills the limits, weights,
 * scopes, grid and test run texts that depend on its answer. RulesModel adds what the tab
 * remembers between calls, the chosen scope and the last test run, and turns typed text, scale
 * positions and grid slots into project edits. Those edits share one order: refuse while loading,
 * busy or gated, drop an edit that changes nothing, let pending typed input in through pass_gate,
 * check again, apply with busy set, then tell the host.
 */
#include "ui/views/rules/rules_logic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "core/base/numbers.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/base/text.hpp"
#include "core/catalog/school_day.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/school_blocks.hpp"
#include "ui/matrix/canvas_grid_logic.hpp"

namespace ui::views::rules_logic {

namespace {

namespace pj = core::project;
using core::i18n::t;

// No value means either that the teacher has no limit of their own or that the field name is
// unknown; limit_note counts neither.
std::optional<std::int64_t> teacher_value(const core::Teacher& teacher, std::string_view field) {
  if (field == "max_periods_day") return teacher.max_periods_day;
  if (field == "max_gaps_day") return teacher.max_gaps_day;
  if (field == "max_consecutive_gaps") return teacher.max_consecutive_gaps;
  return std::nullopt;
}

// An unknown rule gives 0, which looks like a real weight of 0. A rule listed in SOFT_RULES
// therefore needs its entry in DEFAULT_SOFT_WEIGHTS, or restoring the defaults would write 0 for
// it.
std::int64_t default_weight(std::string_view rule) {
  for (const auto& [id, weight] : core::DEFAULT_SOFT_WEIGHTS)
    if (id == rule) return weight;
  return 0;
}

// An unset limit becomes an empty text while a stored 0 becomes "0", so the two stay distinct in a
// box.
std::string decimal(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : std::string(); }

}  // namespace

// The result points into the LIMITS table itself; it is null for an unknown key, which callers
// have to check.
const Limit* limit_row(std::string_view key) {
  for (const auto& row : LIMITS)
    if (row.key == key) return &row;
  return nullptr;
}

// Weights share the project's rule settings with the limits, under a prefix: rule "x" is stored as
// "weight_x". Reads, writes and defaults all have to build the key here to meet the same entry.
std::string weight_key(std::string_view rule) { return "weight_" + std::string(rule); }

// ---- the gate --------------------------------------------------------------------------------

Gate gate(const pj::Project& project) {
  // The order decides which reason the user gets when several hold: a missing file comes before a
  // missing sheet, and a running solver is named last.
  if (!project.is_open()) return Gate::NO_FILE;
  const core::SchoolData* data = project.data();
  // Data without a single period counts as no sheet too. An OPEN gate thus guarantees that data()
  // is not null, which set_blocks relies on when it dereferences it.
  if (data == nullptr || data->periods.empty()) return Gate::NO_SHEET;
  if (project.solving()) return Gate::SOLVING;
  return Gate::OPEN;
}

// The empty text doubles as "editing is allowed": RulesModel tests blocked_reason().empty(). Each
// closed gate must therefore give a text that is not empty, the host's needs_file_reason included.
std::string gate_text(Gate gate, const std::string& needs_file_reason) {
  switch (gate) {
    case Gate::OPEN: return {};
    case Gate::NO_FILE: return needs_file_reason;
    case Gate::NO_SHEET: return t("catalog.blocked_no_sheet");
    case Gate::SOLVING: return t("export_view.blocked_solving");
  }
  // Reached only by a value outside the enumerators; the switch has no default so that a compiler
  // can warn about an enumerator without a case.
  return {};
}

// ---- scopes ----------------------------------------------------------------------------------

std::vector<core::Level> levels(const core::SchoolData* data) {
  // Looping over the levels outside and the sections inside gives each level at most once, in the
  // order of members<Level>() whatever the order of the sections. The break keeps a level with
  // several sections from being added again.
  std::vector<core::Level> out;
  if (data == nullptr) return out;
  for (const core::Level level : core::members<core::Level>()) {
    for (const auto& section : data->sections) {
      if (section->level == level) {
        out.push_back(level);
        break;
      }
    }
  }
  return out;
}

// The whole school comes first and is offered even without data. The value of an option is
// language-independent; only its label is translated, so a chosen scope survives a language
// change.
widgets::ChoiceOptions scope_options(const core::SchoolData* data) {
  widgets::ChoiceOptions options{{std::string(SCHOOL), t("constraints.blocks.school")}};
  for (const core::Level level : levels(data)) {
    const std::string value(core::to_text(level));
    options.push_back({value, t("level." + value)});
  }
  return options;
}

// Falls back to the whole school when the chosen level is no longer offered, for instance after
// its last section was removed.
std::string scope_or_school(const std::string& scope, const widgets::ChoiceOptions& options) {
  for (const auto& option : options)
    if (option.value == scope) return scope;
  return std::string(SCHOOL);
}

// No level means the whole school; the block functions below take the optional in that same sense.
std::optional<core::Level> scope_level(std::string_view scope) {
  if (scope == SCHOOL) return std::nullopt;
  return core::from_text<core::Level>(scope);
}

// ---- blocked slots ---------------------------------------------------------------------------

GridInputs grid_inputs(const core::SchoolData& data, std::optional<core::Level> level) {
  // Splits the slots by who may change them here: `blocked` holds the scope's own blocks, while
  // `closed` and `locked` are filled only for a single level. School-wide blocks stay out of a
  // level's own set this way and appear as closed, with their reason.
  GridInputs in;
  in.days = data.config.school_days;
  in.periods = data.ordered_periods();
  in.numbers = core::school_day::numbers(data);
  in.blocked = to_slot_texts(core::school_blocks::own(data, level));
  if (level) {
    for (const auto& [slot, block] : core::school_blocks::school_wide(data))
      in.closed.insert_or_assign({slot.day, slot.period_id}, matrix::canvas_grid_logic::closed_text(block.scope, block.reason));
    // A period that does not apply to the level is locked on every school day, since a grid cell
    // is a pair of day and period.
    for (const auto& day : in.days)
      for (const auto& period : data.periods)
        if (!period->applies_to_level(*level)) in.locked.insert({day, period->id});
  }
  return in;
}

// Converts the grid's slots to the core's slot type; to_slot_texts is the inverse, and both have
// to map the same fields for a set to survive the round trip.
Blocked to_blocked(const ag::SlotTexts& slots) {
  Blocked out;
  for (const auto& [slot, reason] : slots) out.insert_or_assign({slot.day, slot.period}, reason);
  return out;
}

ag::SlotTexts to_slot_texts(const Blocked& blocked) {
  ag::SlotTexts out;
  for (const auto& [slot, reason] : blocked) out.insert_or_assign({slot.day, slot.period_id}, reason);
  return out;
}

// The order of entries does not matter. With equal sizes and unique slots, finding every entry of
// `a` in `b` is enough. A changed reason alone makes the sets differ, so rewording one is still
// written.
bool same_blocks(const Blocked& a, const Blocked& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [slot, reason] : a) {
    const std::string* other = b.find(slot);
    if (other == nullptr || *other != reason) return false;
  }
  return true;
}

// Counts the placed blocks that would lose their slot if `blocked` replaced `own`. Placements
// whose lesson, section or start period cannot be found are passed over.
std::int64_t displaced_by(const core::SchoolData& data, std::optional<core::Level> level, const Blocked& own,
                          const Blocked& blocked, const std::vector<core::Ref<core::Placement>>& placements,
                          const std::vector<core::Ref<core::Placement>>& displaced) {
  // Only newly blocked slots matter: one that was already blocked, even with another reason now,
  // takes nothing more off the timetable. With none added, the lookup tables need not be built.
  std::set<core::school_blocks::Slot> added;
  for (const auto& [slot, reason] : blocked)
    if (!own.contains(slot)) added.insert(slot);
  if (added.empty()) return 0;

  // The keys are views into ids owned by `data`, so these tables are valid only while it stays
  // unchanged; they live no longer than this call.
  std::unordered_map<std::string_view, const core::Section*> sections;
  for (const auto& section : data.sections) sections.emplace(section->id, section.get());
  std::unordered_map<std::string_view, const core::Lesson*> lessons;
  for (const auto& lesson : data.lessons) lessons.emplace(lesson->id, lesson.get());
  // Kept in timetable order, because a lesson of several periods is taken to cover consecutive
  // entries of this list.
  std::vector<std::string> period_ids;
  for (const auto& period : data.ordered_periods()) period_ids.push_back(period->id);

  std::int64_t count = 0;
  for (const auto& placement : placements) {
    // The lesson id is everything before the last '#', so an id that contains one itself stays
    // whole: "a#b#2" gives "a#b".
    const std::size_t hash = placement->block_id.rfind('#');
    const std::string_view lesson_id =
        hash == std::string::npos ? std::string_view() : std::string_view(placement->block_id).substr(0, hash);
    const auto lesson = lessons.find(lesson_id);
    if (lesson == lessons.end()) continue;
    const auto section = sections.find(lesson->second->section_id);
    if (section == sections.end()) continue;
    // Compares addresses, not contents: both lists must refer to the same placement objects for a
    // displaced one to be left out.
    if (std::any_of(displaced.begin(), displaced.end(), [&](const auto& d) { return d.get() == placement.get(); }))
      continue;
    // A block for one level affects only the sections of that level; without a level every section
    // counts.
    if (level && section->second->level != *level) continue;
    const auto start = std::find(period_ids.begin(), period_ids.end(), placement->period_id);
    if (start == period_ids.end()) continue;
    const auto left = period_ids.end() - start;
    // Cut to the periods left in the day, so the loop cannot run past the end. With 6 periods, a
    // block of length 3 starting in the fifth has left = 2 and covers only the fifth and sixth.
    const auto span = std::clamp<std::int64_t>(lesson->second->block_length, 0, left);
    for (auto id = start; id != start + span; ++id) {
      if (added.contains({placement->day, *id})) {
        // One hit settles it: a block covering two newly blocked slots still counts once.
        ++count;
        break;
      }
    }
  }
  return count;
}

// Compares with the set the project stores now, so it has to run before the edit is applied;
// afterwards nothing would count as added.
std::int64_t displaced_by(const pj::Project& project, std::optional<core::Level> level, const Blocked& blocked) {
  const core::SchoolData* data = project.data();
  if (data == nullptr || project.state() == nullptr) return 0;
  return displaced_by(*data, level, core::school_blocks::own(*data, level), blocked, project.placements(),
                      project.displaced());
}

// The count goes through tn, which picks the plural form. The answer ids stay untranslated, so the
// reply can be compared in any language.
BlocksQuestion blocks_question(std::int64_t count) {
  return {t("constraints.blocks.confirm_title"),
          core::i18n::tn("constraints.blocks.confirm", count),
          {{"cancel", t("dialog.cancel"), "secondary"},
           {std::string(BLOCK_ANSWER), t("constraints.blocks.confirm_button"), "danger"}},
          "cancel"};
}

// ---- the test run ----------------------------------------------------------------------------

std::string trial_summary(const TrialFacts& facts) {
  // The first fact that holds wins. A run under way outranks a reason the solver is blocked, and
  // `failed` has to come before the null test: a failed run leaves no trial either and would
  // otherwise read as idle.
  if (!facts.open) return {};
  if (facts.running) return t("constraints.trial.running");
  if (!facts.solver_blocked_reason.empty()) return facts.solver_blocked_reason;
  if (facts.failed) return t("constraints.trial.failed");
  if (facts.trial == nullptr) return t("constraints.trial.idle");
  const core::project::Solution& s = *facts.trial;
  std::string text = t("constraints.trial.result", {{"placed", s.placed()},
                                                    {"total", s.total_blocks},
                                                    {"quality", core::i18n::decimal(core::numbers::one_decimal(s.quality))},
                                                    {"conflicts", static_cast<std::int64_t>(s.conflicts.size())}});
  if (facts.has_timetable)
    text += "\n" + t("constraints.trial.current", {{"placed", facts.placed_blocks},
                                                   {"total", facts.total_blocks},
                                                   {"quality", core::i18n::decimal(core::numbers::one_decimal(facts.quality))}});
  return text;
}

// ---- limits ----------------------------------------------------------------------------------

LimitInput parse_limit(std::string_view text, const Limit& row) {
  // An empty LimitInput means refused. Stripping first lets " 5 " pass as 5, while a space between
  // digits is refused.
  const std::u32string stripped = core::text::decode(core::text::strip(text));
  // Blank text clears a limit that may be empty; for any other limit it is refused instead of
  // being read as 0.
  if (stripped.empty()) return row.may_be_empty ? LimitInput{LimitInput::NONE, 0} : LimitInput{};
  // Every range is far below this: a longer number is out of range without being added up.
  constexpr std::int64_t CAP = 1'000'000;
  std::int64_t value = 0;
  for (const char32_t c : stripped) {
    // A sign or a decimal point is refused here as well, so "-1" never reaches the range check.
    if (!core::text::is_decimal_digit(c)) return {};
    // Capping at each step keeps the sum from overflowing however long the text is: "12345678"
    // reaches 123456, then 1000000 in place of 1234567, and stays there.
    value = std::min(CAP, value * 10 + core::text::digit_value(c));
  }
  if (value < row.lowest || value > row.highest) return {};
  return {LimitInput::VALUE, value};
}

// Expects a text parse_limit has refused and only picks the message. "-5" and "999999" count as
// digits and get the range message; "5a", a lone "-" and blank text get the one about not being a
// number.
std::string limit_problem(std::string_view text, const Limit& row) {
  const core::Params range{{"lowest", row.lowest}, {"highest", row.highest}};
  std::u32string stripped = core::text::decode(core::text::strip(text));
  // Every range starts at 0 or above: a negative number is out of it.
  if (!stripped.empty() && stripped.front() == U'-') stripped.erase(0, 1);
  const bool digits = !stripped.empty() && std::all_of(stripped.begin(), stripped.end(), core::text::is_decimal_digit);
  return t(digits ? "constraints.limits.out_of_range" : "constraints.limits.not_number", range);
}

// A limit with no teacher field gets the hint about leaving it empty; the others tell how many
// teachers have a value of their own.
std::string limit_note(const pj::Project& project, std::string_view key) {
  const core::SchoolData* data = project.data();
  const Limit* row = limit_row(key);
  if (!project.is_open() || data == nullptr || row == nullptr) return {};
  if (row->teacher_field.empty()) return t("constraints.limits.empty_hint");
  std::int64_t count = 0;
  for (const auto& teacher : data->teachers)
    if (teacher_value(*teacher, row->teacher_field)) ++count;
  return core::i18n::tn("constraints.limits.own", count);
}

std::string limit_tooltip(std::string_view key) {
  return t("constraints.limits." + std::string(key) + "_tip", {{"note", t("constraints.limits.gaps_note")}});
}

// Must cover the same two tables as restore_defaults_values, or the defaults button would stay
// enabled after a restore or go grey while a value still differs. A weight with no stored value
// counts as different, even from a default of 0.
bool at_defaults(const pj::Project& project) {
  for (const auto& rule : core::excel_schema::SOFT_RULES)
    if (project.rule_setting(weight_key(rule)) != default_weight(rule)) return false;
  for (const auto& [key, value] : LIMIT_DEFAULTS)
    if (project.rule_setting(key) != value) return false;
  return true;
}

// ---- weights ---------------------------------------------------------------------------------

std::int64_t round_weight(double position) {
  // NaN has to be caught first: it fails both comparisons below and would reach the cast, where
  // converting it to an integer is undefined. The two bounds keep infinities and huge values out
  // of the cast too.
  if (std::isnan(position)) return 0;
  constexpr double LIMIT = 1e15;  // far outside any weight, exact as a double
  if (position >= LIMIT) return static_cast<std::int64_t>(LIMIT);
  if (position <= -LIMIT) return -static_cast<std::int64_t>(LIMIT);
  return static_cast<std::int64_t>(core::numbers::round_half_even(position));
}

// Ties go to the even number before clamping: 62.5 gives 62 and 63.5 gives 64, while 100.4 ends at
// 100 and -3 at 0.
std::int64_t commit_value(double position) { return std::clamp<std::int64_t>(round_weight(position), 0, 100); }

// The upper bounds are inclusive: 33 is still low, 34 and 66 are medium, 67 is high.
std::string_view importance(std::int64_t weight) {
  if (weight <= 33) return "low";
  if (weight <= 66) return "medium";
  return "high";
}

std::string weight_text(std::int64_t weight) {
  return t("constraints.quality.value",
           {{"weight", weight}, {"importance", t("constraints.quality." + std::string(importance(weight)))}});
}

// Collects weights and limits in one map so that apply_settings writes them as a single edit,
// undone in one step.
core::OrderedMap<std::string, std::optional<std::int64_t>> restore_defaults_values() {
  core::OrderedMap<std::string, std::optional<std::int64_t>> values;
  for (const auto& rule : core::excel_schema::SOFT_RULES) values.insert_or_assign(weight_key(rule), default_weight(rule));
  for (const auto& [key, value] : LIMIT_DEFAULTS) values.insert_or_assign(std::string(key), value);
  return values;
}

// ---- refreshing ------------------------------------------------------------------------------

TrialFacts trial_facts(const pj::Project& project, const RulesInputs& inputs) {
  TrialFacts facts{.open = project.is_open(),
                   .running = inputs.trial_running,
                   .solver_blocked_reason = inputs.solver_blocked_reason,
                   .failed = inputs.trial_failed,
                   .trial = inputs.trial};
  // The current timetable's figures are filled only when there is one; has_timetable tells
  // trial_summary whether to add the comparison line. A missing quality is shown as 0.
  if (facts.open && project.has_timetable()) {
    facts.has_timetable = true;
    facts.placed_blocks = project.placed_blocks();
    facts.total_blocks = project.total_blocks();
    facts.quality = project.quality().value_or(0.0);
  }
  return facts;
}

RulesState rules_state(const pj::Project& project, const RulesInputs& inputs) {
  RulesState s;
  const bool open = project.is_open();
  s.gate = gate(project);
  s.enabled = s.gate == Gate::OPEN;
  for (const auto& row : LIMITS) {
    LimitState limit;
    limit.key = std::string(row.key);
    // Without a file the limit boxes are blank, while the scales below show the default weights.
    // With a file open, a weight that is not stored shows as 0, not as its default.
    limit.text = open ? decimal(project.rule_setting(row.key)) : std::string();
    limit.enabled = s.enabled;
    limit.note = limit_note(project, row.key);
    s.limits.push_back(std::move(limit));
  }
  for (const auto& rule : core::excel_schema::SOFT_RULES) {
    WeightState weight;
    weight.rule = std::string(rule);
    weight.weight = open ? project.rule_setting(weight_key(rule)).value_or(0) : default_weight(rule);
    weight.text = weight_text(weight.weight);
    weight.enabled = s.enabled;
    s.weights.push_back(std::move(weight));
  }
  s.defaults_enabled = s.enabled && !at_defaults(project);
  s.scope_options = scope_options(project.data());
  s.scope = scope_or_school(inputs.scope, s.scope_options);
  // Switching the scope only changes what is looked at, so an open file is enough. Editing the
  // grid needs the open gate as well.
  s.scope_enabled = open;
  const core::SchoolData* data = project.data();
  if (open && data != nullptr) {
    s.grid = grid_inputs(*data, scope_level(s.scope));
    s.grid_enabled = s.enabled;
  }
  s.trial_key = project.solving() && inputs.trial_running ? "constraints.trial.stop" : "constraints.trial.button";
  // The button also stops a run. It has to stay enabled during one, although a solving project
  // closes the gate and makes s.enabled false.
  s.trial_enabled = (s.enabled && inputs.solver_blocked_reason.empty()) || inputs.trial_running;
  s.trial_text = trial_summary(trial_facts(project, inputs));
  s.trial_muted = inputs.trial == nullptr;
  return s;
}

// Only a change of file resets what the tab remembers. Any of the five kinds asks for a reload;
// others leave the tab alone.
ProjectReaction on_project(const pj::Changes& changes) {
  ProjectReaction r;
  r.reset = changes.count(pj::FILE) > 0;
  for (const auto kind : {pj::FILE, pj::DATA, pj::META, pj::SOLVER, pj::SOLUTION})
    if (changes.count(kind) > 0) r.reload = true;
  return r;
}

// ---- keys ------------------------------------------------------------------------------------

KeyAction key_action(std::string_view key, std::string_view focus_class) {
  // The focus test comes last and overrides the key: while a text field has the focus, undo and
  // redo are left to it and do not touch the project.
  KeyAction action = KeyAction::NONE;
  if (key == "undo") action = KeyAction::UNDO;
  if (key == "redo") action = KeyAction::REDO;
  for (const std::string_view text_class : {"Entry", "TEntry", "TSpinbox", "Text"})
    if (focus_class == text_class) return KeyAction::NONE;
  return action;
}

// A held key may repeat as pairs of release and press with the same time stamp, as on X11. A
// release is therefore only remembered here; a matching press cancels it, and take tells later
// whether it was a real one. A newer release replaces the pending one.
void ReleaseFilter::release(int keycode, std::int64_t time) {
  pending_ = std::make_pair(keycode, time);
  cancelled_ = false;
}

// True only when this press cancels the pending release. After release(38, 500), press(38, 500)
// cancels it, but press(38, 530) is a new key stroke and leaves it standing.
bool ReleaseFilter::press(int keycode, std::int64_t time) {
  if (!pending_ || cancelled_ || pending_->first != keycode || pending_->second != time) return false;
  cancelled_ = true;
  return true;
}

// Asking also clears the state, so one release commits at most once.
bool ReleaseFilter::take() {
  const bool commits = pending_.has_value() && !cancelled_;
  pending_.reset();
  cancelled_ = false;
  return commits;
}

// ---- the edits -------------------------------------------------------------------------------

std::string RulesModel::blocked_reason() const { return gate_text(gate(project_), host_.needs_file_reason()); }

// `trial` points into the model's own optional: use the result at once, since a new run's result
// or a reset invalidates it.
RulesInputs RulesModel::inputs() const {
  return RulesInputs{.needs_file_reason = host_.needs_file_reason(),
                     .solver_blocked_reason = host_.solver_blocked_reason(),
                     .scope = scope,
                     .trial_running = trial_running,
                     .trial_failed = trial_failed,
                     .trial = trial ? &*trial : nullptr};
}

RulesState RulesModel::state() const { return rules_state(project_, inputs()); }

// True asks the caller to redraw now. The reset happens before that decision, so a redraw after a
// change of file never shows the previous file's scope or result. trial_running is left alone, as
// the end of the run clears it.
bool RulesModel::notified(const pj::Changes& changes) {
  const ProjectReaction reaction = on_project(changes);
  if (reaction.reset) {
    scope = std::string(SCHOOL);
    trial.reset();
    trial_failed = false;
  }
  if (!reaction.reload) return false;
  // Behind another tab, a run's start and end wait for the next showing; an opening or an edit of
  // the data is taken at once.
  if (host_.rules_in_view() || changes.count(pj::FILE) > 0 || changes.count(pj::DATA) > 0) return true;
  // Remembers the skipped redraw for when the tab is shown again.
  refresh_owed = true;
  return false;
}

// The common path for limits, weights and defaults. False covers both a refused edit and one that
// changed nothing.
bool RulesModel::apply_settings(const core::OrderedMap<std::string, std::optional<std::int64_t>>& values) {
  if (loading || busy || !blocked_reason().empty()) return false;
  // A limit typed and not left (or a field on another screen) goes in before the change asked for;
  // a value that changes nothing asks nothing of the gate.
  bool changes = false;
  for (const auto& [key, value] : values) changes = changes || project_.rule_setting(key) != value;
  // `busy` is not set while the gate runs, because limits committed by it come through this method
  // too and would be refused. Since the gate can do such work, the flags are tested again after
  // it.
  if (!changes || !host_.pass_gate() || loading || busy) return false;
  bool changed = false;
  {
    // The guard's block ends before after_data_edit, so the host's follow-up work is not refused
    // on account of this edit.
    const core::ScopedFlag guard(busy);
    changed = project_.apply_rule_settings(values);
  }
  if (changed) host_.after_data_edit();
  return changed;
}

// An unknown key does nothing. Refused text leaves the project untouched and brings back the
// stored value and the message, or neither when no file is open.
RulesModel::LimitCommit RulesModel::commit_limit(std::string_view key, std::string_view text) {
  LimitCommit out;
  const Limit* row = limit_row(key);
  if (row == nullptr) return out;
  const LimitInput input = parse_limit(text, *row);
  if (input.kind == LimitInput::REFUSED) {
    if (project_.is_open()) {
      out.reset_text = decimal(project_.rule_setting(key));
      out.problem = limit_problem(text, *row);
    }
    return out;
  }
  // A cleared box is written as no value, which removes the limit; a typed 0 is written as 0.
  const std::optional<std::int64_t> value =
      input.kind == LimitInput::VALUE ? std::optional<std::int64_t>(input.value) : std::nullopt;
  out.changed = apply_settings({{std::string(key), value}});
  return out;
}

std::string RulesModel::stored_limit_text(std::string_view key) const {
  return project_.is_open() ? decimal(project_.rule_setting(key)) : std::string();
}

// The rounded value is returned even when nothing changed or the edit was refused, so the caller
// knows which whole weight the position stands for: 41.6 gives 42.
RulesModel::WeightCommit RulesModel::commit_weight(std::string_view rule, double position) {
  WeightCommit out;
  out.value = commit_value(position);
  out.changed = apply_settings({{weight_key(rule), out.value}});
  return out;
}

bool RulesModel::restore_defaults() { return apply_settings(restore_defaults_values()); }

// `confirm` is called only when placed blocks would lose their slot, and nothing is written unless
// it returns true. The outcome tells the caller why a set was not taken.
RulesModel::BlocksOutcome RulesModel::set_blocks(const Blocked& blocked,
                                                 const std::function<bool(std::int64_t count)>& confirm) {
  if (loading || busy || !blocked_reason().empty()) return BlocksOutcome::REFUSED;
  const std::optional<core::Level> level = scope_level(scope);
  // Writing the stored set again would record an empty step and mark the project unsaved.
  if (same_blocks(blocked, core::school_blocks::own(*project_.data(), level))) return BlocksOutcome::UNCHANGED;
  // What is typed goes in first, before the question counts what the change takes off.
  if (!host_.pass_gate() || loading || busy) return BlocksOutcome::REFUSED;
  // Counted after the gate, as an edit the gate lets in can change the placements or the stored
  // blocks.
  const std::int64_t count = displaced_by(project_, level, blocked);
  if (count != 0 && !confirm(count)) return BlocksOutcome::CANCELLED;
  // The question may have run a nested event loop: look again.
  if (busy || !blocked_reason().empty()) return BlocksOutcome::REFUSED;
  bool applied = false;
  try {
    const core::ScopedFlag guard(busy);
    // The edit is built from the project's current result, after all checks. If the workbook was
    // changed outside, the exception ends the attempt: the host is told and after_data_edit is not
    // called.
    applied = project_.apply_data_edit(
        core::catalog_edits::set_common_blocks(*project_.result(), level, blocked, project_.aliases()));
  } catch (const pj::WorkbookChangedError&) {
    host_.changed_outside();
    return BlocksOutcome::CHANGED_OUTSIDE;
  }
  if (!applied) return BlocksOutcome::NOT_APPLIED;
  host_.after_data_edit();
  return BlocksOutcome::WRITTEN;
}

// While a run is under way the same call asks the solver to stop and drops `done`. The flag stays
// set until trial_done reports the end, so a second click does not start another run in between.
bool RulesModel::run_trial(std::function<void(const pj::Solution* solution)> done) {
  if (trial_running) {
    host_.stop_solver();
    return false;
  }
  if (!blocked_reason().empty() || !host_.solver_blocked_reason().empty()) return false;
  // Set before the start, so that whatever reads the state during start_trial already sees a run,
  // and a `done` called inside it is not overwritten afterwards.
  trial_running = true;
  bool started = false;
  try {
    started = host_.start_trial(std::move(done));
  } catch (...) {
    // Without this, a start that throws would leave the flag set and every later click would be
    // taken as a stop.
    trial_running = false;
    throw;
  }
  if (!started) trial_running = false;
  return started;
}

// Null stands for a run without a result: it drops the earlier one and marks the failure. A
// solution is copied, so the caller's object need not outlive the call.
void RulesModel::trial_done(const pj::Solution* solution) {
  trial_running = false;
  if (solution != nullptr)
    trial = *solution;
  else
    trial.reset();
  trial_failed = solution == nullptr;
}

std::string RulesModel::trial_summary() const {
  return rules_logic::trial_summary(trial_facts(project_, inputs()));
}

// False covers a key that is not for this tab, nothing to undo or redo, and a workbook changed
// outside, which the host has been told about by then. after_data_edit follows only a real change.
bool RulesModel::handle_key(std::string_view key, std::string_view focus_class) {
  const KeyAction action = key_action(key, focus_class);
  if (action == KeyAction::NONE) return false;
  bool changed = false;
  try {
    changed = action == KeyAction::UNDO ? project_.undo_data() : project_.redo_data();
  } catch (const pj::WorkbookChangedError&) {
    host_.changed_outside();
    return false;
  }
  if (changed) host_.after_data_edit();
  return changed;
}

}  // namespace ui::views::rules_logic
