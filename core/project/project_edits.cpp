// The project's edits: undoable batches of raw edits to the school data, rule settings, audit
// fixes, and manual timetable edits with their undo and redo.
#include <algorithm>
#include <exception>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>

#include "core/base/logging.hpp"
#include "core/base/scoped_flag.hpp"
#include "core/project/project.hpp"
#include "core/school/excel_schema.hpp"
#include "core/solver/manual_edit.hpp"

namespace core::project {

namespace {

auto log() { return logging::get("core.project"); }

std::vector<RawEdit> joined(const std::vector<RawEdit>& head, const std::vector<RawEdit>& tail) {
  std::vector<RawEdit> out = head;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// The edits of the batches, in batch order.
std::vector<RawEdit> edits_of(const std::vector<DataBatch>& batches, std::size_t count) {
  std::vector<RawEdit> out;
  for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), batches[i].edits.begin(), batches[i].edits.end());
  return out;
}

constexpr std::string_view WEIGHT_PREFIX = "weight_";

bool is_rule_setting(std::string_view key) {
  return std::find(Project::RULE_SETTINGS.begin(), Project::RULE_SETTINGS.end(), key) != Project::RULE_SETTINGS.end();
}

bool is_optional_setting(std::string_view key) {
  return std::find(Project::OPTIONAL_SETTINGS.begin(), Project::OPTIONAL_SETTINGS.end(), key) !=
         Project::OPTIONAL_SETTINGS.end();
}

// The meta field of a global limit, as an optional value either way.
std::optional<std::int64_t> limit_of(const ProjectMeta& meta, std::string_view key) {
  if (key == "global_max_periods_day") return meta.global_max_periods_day;
  if (key == "global_max_gaps_day") return meta.global_max_gaps_day;
  if (key == "global_max_consecutive_gaps") return meta.global_max_consecutive_gaps;
  if (key == "global_max_section_gaps") return meta.global_max_section_gaps;
  throw std::out_of_range("unknown rule setting " + std::string(key));
}

void set_limit(ProjectMeta& meta, std::string_view key, std::optional<std::int64_t> value) {
  if (key == "global_max_consecutive_gaps") {
    meta.global_max_consecutive_gaps = value;
  } else if (key == "global_max_section_gaps") {
    meta.global_max_section_gaps = value;
  } else if (!value) {
    throw std::invalid_argument("the rule setting " + std::string(key) + " needs a value");
  } else if (key == "global_max_periods_day") {
    meta.global_max_periods_day = *value;
  } else if (key == "global_max_gaps_day") {
    meta.global_max_gaps_day = *value;
  } else {
    throw std::out_of_range("unknown rule setting " + std::string(key));
  }
}

Violation read_only() {
  Violation v;
  v.rule_id = "HARD_09";
  v.slot = {"", ""};
  v.message_key = "rule.read_only";
  return v;
}

}  // namespace

// ---- data edits ------------------------------------------------------------------------------------------

bool Project::can_edit_data() const { return is_open() && !solving_ && !saving(); }

bool Project::text_over_save_limit() const {
  return is_open() && excel_io::held_text_bytes(result_->source) > excel_io::MAX_SAVED_TEXT_BYTES;
}

namespace {

std::int64_t megabytes(std::size_t bytes) { return static_cast<std::int64_t>((bytes + (1u << 20) - 1) >> 20); }

// The bytes of the texts the edits write into cells: what they may add at most to the texts a
// reading holds (excel_io::held_text_bytes), since a cell written loses the text it held.
std::size_t written_text_bytes(const std::vector<RawEdit>& edits) {
  std::size_t bytes = 0;
  const auto add = [&](const xlsx::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) bytes += text->size();
  };
  for (const RawEdit& e : edits) {
    if (const auto* cell = std::get_if<xlsx::Value>(&e.value)) add(*cell);
    else if (const auto* cells = std::get_if<workbook_fixes::RowCells>(&e.value))
      for (const auto& [column, value] : *cells) add(value);
  }
  return bytes;
}

// Whether edits may bring texts of `before` bytes over the bound of a save.
bool may_cross_save_limit(std::size_t before, const std::vector<RawEdit>& edits) {
  return before + written_text_bytes(edits) > excel_io::MAX_SAVED_TEXT_BYTES;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> Project::text_megabytes() const {
  require_open();
  return {megabytes(excel_io::held_text_bytes(result_->source)), megabytes(excel_io::MAX_SAVED_TEXT_BYTES)};
}

Params Project::text_limit_params() const {
  require_open();
  return excel_io::over_limit_params(excel_io::held_text_bytes(result_->source), excel_io::MAX_SAVED_TEXT_BYTES);
}

void Project::refuse_over_save_limit(std::size_t before, const LoadResult& fresh) const {
  const std::size_t after = excel_io::held_text_bytes(fresh.source);
  if (after <= excel_io::MAX_SAVED_TEXT_BYTES || after <= before) return;
  Params params = excel_io::over_limit_params(after, excel_io::MAX_SAVED_TEXT_BYTES);
  params.set("file", result_->source.path.filename().string());
  throw excel_io::WorkbookError("error.edit_too_large", std::move(params));
}
bool Project::can_undo_data() const { return can_edit_data() && !batches_.empty(); }
bool Project::can_redo_data() const { return can_edit_data() && !undone_.empty(); }

// The workbook read again so that it holds exactly `all`: only `added` applied to the workbook
// `from` holds in memory when it still holds one, else the file opened anew with every edit. The
// document's placements (the same records) and meta go over into the new data; nothing of the
// document changes here. So do the rows of the hidden timetable sheet kept as read: the same sheet,
// told apart by the school as it was read.
std::unique_ptr<LoadResult> Project::reread(LoadResult& from, const std::vector<RawEdit>& all,
                                            const std::vector<RawEdit>* added, bool keep) const {
  std::unique_ptr<LoadResult> fresh;
  if (added && from.book && keep) {
    LoadResult copy;
    copy.source.path = from.source.path;
    copy.file = from.file;
    copy.source.has_grid = from.source.has_grid;
    copy.book = from.book->copy();
    fresh = std::make_unique<LoadResult>(excel_io::reinterpret(copy, *aliases_, *added, false));
  } else if (added && from.book)
    fresh = std::make_unique<LoadResult>(excel_io::reinterpret(from, *aliases_, *added, false));
  else if (applying_refused_ && changed_on_disk())
    // The file holds another program's changes now: read again, it would mix them into the work.
    throw WorkbookChangedError(result_->source.path);
  else
    fresh = std::make_unique<LoadResult>(excel_io::load_workbook(result_->source.path, aliases_, all));
  fresh->data.placements = result_->data.placements;
  fresh->data.meta = result_->data.meta;
  fresh->source.grid = result_->source.grid;
  return fresh;
}

void Project::install_reread(std::unique_ptr<LoadResult> fresh, std::vector<RawEdit> all) {
  install(std::move(fresh));
  edits_ = std::move(all);
}

// Puts a changed copy of a stored placement where it stood, in the data and among the displaced
// records, so that a displaced placement stays known as displaced.
void Project::replace_placement(Ref<Placement>& record, Ref<Placement> changed) {
  for (auto& d : displaced_)
    if (d.get() == record.get()) d = changed;
  record = std::move(changed);
}

void Project::rename_rooms(const DataBatch& batch, bool forward) {
  // Forward the renames run in their order, backward the other way round, each one undone.
  const auto rename = [&](const std::string& from, const std::string& to) {
    for (auto& p : result_->data.placements) {
      const bool main = p->room_id == from;
      const bool aux = p->aux_room_id && *p->aux_room_id == from;
      if (!main && !aux) continue;
      replace_placement(p, modified(p, [&](Placement& x) {
                          if (main) x.room_id = to;
                          if (aux) x.aux_room_id = to;
                        }));
    }
  };
  if (forward)
    for (const auto& [before, after] : batch.rooms) rename(before, after);
  else
    for (auto it = batch.rooms.rbegin(); it != batch.rooms.rend(); ++it) rename(it->second, it->first);
}

namespace {

// The rooms the blocks of each lesson meet in, as the timetable places them: the lesson's own, its
// subject's or its section's homeroom, and for a split lesson its second group's.
using LessonRooms = std::map<std::string, std::pair<std::string, std::optional<std::string>>>;

LessonRooms lesson_rooms(const SchoolData& data) {
  LessonRooms out;
  for (const auto& lesson : data.lessons)
    out.try_emplace(lesson->id, data.effective_room_id(*lesson).value_or(""), data.effective_aux_room_id(*lesson));
  return out;
}

// What the rooms of the lessons depend on, kept across an edit (the records are shared, not copied).
SchoolData room_basis(const SchoolData& data) {
  SchoolData out;
  out.lessons = data.lessons;
  out.subjects = data.subjects;
  out.sections = data.sections;
  return out;
}

}  // namespace

// A placement is in the rooms of its block: where an edit of the school changed the rooms a
// lesson meets in (its room deleted, moved to another, its section's homeroom changed), the
// placements that were in the lesson's rooms go with them.
void Project::follow_lesson_rooms(const SchoolData& before) {
  const LessonRooms was = lesson_rooms(before), now = lesson_rooms(result_->data);
  for (auto& p : result_->data.placements) {
    const auto parts = block_id_parts(p->block_id);
    if (!parts) continue;
    const auto old_rooms = was.find(std::string(parts->first)), new_rooms = now.find(std::string(parts->first));
    if (old_rooms == was.end() || new_rooms == now.end() || old_rooms->second == new_rooms->second) continue;
    const bool main = p->room_id == old_rooms->second.first && p->room_id != new_rooms->second.first;
    const bool aux = p->aux_room_id == old_rooms->second.second && p->aux_room_id != new_rooms->second.second;
    if (!main && !aux) continue;
    replace_placement(p, modified(p, [&](Placement& x) {
                        if (main) x.room_id = new_rooms->second.first;
                        if (aux) x.aux_room_id = new_rooms->second.second;
                      }));
  }
}

void Project::move_placements(const DataBatch& batch, bool forward) {
  if (batch.moved.empty()) return;
  std::map<std::string, std::pair<std::string, std::string>> moves;  // the last triple of a block wins
  for (const auto& [block, before, after] : batch.moved)
    moves.insert_or_assign(block, forward ? std::pair(before, after) : std::pair(after, before));
  for (auto& p : result_->data.placements) {
    const auto found = moves.find(p->block_id);
    if (found == moves.end() || p->period_id != found->second.first) continue;
    replace_placement(p, modified(p, [&](Placement& x) { x.period_id = found->second.second; }));
  }
}

void Project::data_changed(DataBatch& batch, std::vector<Ref<Placement>> from, const std::set<std::string>& known) {
  solution_.reset();
  // The timetable's history stays: its actions name blocks, and what each took it holds itself.
  last_edit_.reset();
  last_edit_undone_ = false;
  changed();  // the undo list of the data holds the way back
  refresh(batch.late);
  auto& stored = result_->data.placements;
  batch.replaced.clear();
  batch.removed.clear();
  if (stored.size() == from.size())
    for (std::size_t i = 0; i < stored.size(); ++i)
      if (stored[i].get() != from[i].get()) batch.replaced.emplace_back(from[i], stored[i]);
  // A placement of a block the edit removed from the school leaves the list with it, as the
  // batch's undo brings it back: none waits unseen to come back with another block of that id.
  if (state_) {
    const auto& index = state_->problem().index_of;
    std::vector<Ref<Placement>> kept;
    kept.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      if (known.contains(stored[i]->block_id) && !index.contains(stored[i]->block_id))
        batch.removed.emplace_back(i, stored[i]);
      else
        kept.push_back(stored[i]);
    }
    if (!batch.removed.empty()) {
      // Audited again without them; what this edit took off the timetable is still told.
      auto taken_off = std::move(last_displaced_);
      stored = std::move(kept);
      refresh(batch.late);
      last_displaced_ = std::move(taken_off);
    }
  }
  batch.from = std::move(from);
  batch.to = stored;
  notify({DATA, AUDIT, SOLUTION, DIRTY});
}

namespace {

bool same_records(const std::vector<Ref<Placement>>& a, const std::vector<Ref<Placement>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Ref<Placement>& x, const Ref<Placement>& y) { return x.get() == y.get(); });
}

bool holds_equal(const std::vector<Ref<Placement>>& list, const Placement& p) {
  return std::any_of(list.begin(), list.end(), [&](const Ref<Placement>& q) { return *q == p; });
}

}  // namespace

void Project::unstock(const DataBatch& batch) {
  auto& stored = result_->data.placements;
  std::unordered_map<const Placement*, Ref<Placement>> before;
  for (const auto& [old_record, new_record] : batch.replaced) before.emplace(new_record.get(), old_record);
  const auto as_before = [&](const Ref<Placement>& p) {
    const auto found = before.find(p.get());
    return found == before.end() ? p : found->second;
  };
  std::unordered_set<const Placement*> held;
  for (const auto& p : stored) held.insert(p.get());
  std::vector<Ref<Placement>> out;
  out.reserve(stored.size() + batch.removed.size());
  for (const auto& p : stored) out.push_back(as_before(p));
  for (const auto& [index, p] : batch.removed) {
    const Ref<Placement> record = as_before(p);
    if (!holds_equal(out, *record)) out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(index, out.size())), record);
  }
  // A record the edit changed (set aside, most often) that a later timetable edit let go, its
  // block left with no placement at all: it comes back as it was before the edit.
  std::set<std::string> placed;
  for (const auto& p : out) placed.insert(p->block_id);
  for (const auto& [old_record, new_record] : batch.replaced) {
    if (held.contains(new_record.get()) || placed.contains(old_record->block_id)) continue;
    out.push_back(old_record);
    placed.insert(old_record->block_id);
  }
  stored = std::move(out);
}

bool Project::apply_data_edit(std::vector<RawEdit> edits, std::vector<std::pair<std::string, std::string>> renamed_rooms,
                              std::set<std::string> late, std::vector<PeriodMove> moved) {
  if (edits.empty() || !can_edit_data() || !gated()) return false;
  if (!applying_refused_ && changed_on_disk()) {
    refused_ = [this, edits, renamed_rooms, late, moved] { return apply_data_edit(edits, renamed_rooms, late, moved); };
    throw WorkbookChangedError(result_->source.path);
  }
  refused_ = nullptr;
  DataBatch batch{std::move(edits), std::move(renamed_rooms), {}, std::move(late), std::move(moved)};
  std::vector<RawEdit> all = joined(edits_, batch.edits);
  // Only an edit that may bring the texts over the bound of a save is measured, on a copy of the
  // workbook: refused, it leaves the document as it was.
  const std::size_t before = excel_io::held_text_bytes(result_->source);
  const bool measured = may_cross_save_limit(before, batch.edits);
  auto fresh = reread(*result_, all, &batch.edits, measured);
  if (measured) refuse_over_save_limit(before, *fresh);
  const SchoolData school_before = room_basis(result_->data);
  std::vector<Ref<Placement>> from = result_->data.placements;
  const std::set<std::string> known = known_blocks();
  install_reread(std::move(fresh), std::move(all));
  follow_lesson_rooms(school_before);
  rename_rooms(batch, true);
  move_placements(batch, true);
  batches_.push_back(std::move(batch));
  undone_.clear();
  data_changed(batches_.back(), std::move(from), known);
  return true;
}

bool Project::apply_chained_edit(std::vector<RawEdit> first,
                                 const std::function<std::vector<RawEdit>(const LoadResult&)>& follow,
                                 std::vector<PeriodMove> moved) {
  if (!can_edit_data() || !gated()) return false;
  if (!applying_refused_ && changed_on_disk()) {
    refused_ = [this, first, follow, moved] { return apply_chained_edit(first, follow, moved); };
    throw WorkbookChangedError(result_->source.path);
  }
  refused_ = nullptr;
  // Both steps are read into results of their own; the document takes the last one only when
  // everything succeeded.
  std::vector<RawEdit> chained = std::move(first);
  std::unique_ptr<LoadResult> step;
  const std::size_t before = excel_io::held_text_bytes(result_->source);
  try {
    // The first step is made on a copy of the workbook held when it may bring the texts over the
    // bound of a save, as apply_data_edit does.
    if (!chained.empty())
      step = reread(*result_, joined(edits_, chained), &chained, may_cross_save_limit(before, chained));
    LoadResult& current = step ? *step : *result_;
    std::vector<RawEdit> more = follow(current);
    if (!more.empty()) {
      step = reread(current, joined(edits_, joined(chained, more)), &more,
                    !step && may_cross_save_limit(before, more));
      chained.insert(chained.end(), more.begin(), more.end());
    }
    if (step && may_cross_save_limit(before, chained)) refuse_over_save_limit(before, *step);
  } catch (...) {
    // A workbook taken over by a step that failed is lost with it: read the file again with the
    // pending edits so that the document holds a workbook in step with its data.
    if (!result_->book) {
      try {
        auto fresh = reread(*result_, edits_, nullptr);
        install(std::move(fresh));
      } catch (const std::exception& e) {
        log()->warn("Could not read the workbook again after a failed edit: {}", e.what());
      }
    }
    throw;
  }
  if (chained.empty()) return false;
  const SchoolData school_before = room_basis(result_->data);
  std::vector<Ref<Placement>> from = result_->data.placements;
  const std::set<std::string> known = known_blocks();
  install_reread(std::move(step), joined(edits_, chained));
  follow_lesson_rooms(school_before);
  DataBatch batch{std::move(chained), {}, {}, {}, std::move(moved)};
  move_placements(batch, true);
  batches_.push_back(std::move(batch));
  undone_.clear();
  data_changed(batches_.back(), std::move(from), known);
  return true;
}

bool Project::apply_refused_edit() {
  if (!refused_) return false;
  const std::function<bool()> edit = std::move(refused_);
  refused_ = nullptr;
  if (!is_open()) return false;
  if (!result_->book) throw WorkbookChangedError(result_->source.path);
  const ScopedFlag applying(applying_refused_);
  return edit();
}

bool Project::undo_data() {
  if (!can_undo_data() || !gated() || !can_undo_data()) return false;
  refused_ = nullptr;
  require_unchanged();
  DataBatch& batch = batches_.back();
  // Right after the batch, its undo gives back the very list it started from; after timetable
  // edits, the records it changed come back in theirs, and the edits' own stay.
  const bool right_after = same_records(result_->data.placements, batch.to);
  if (!batch.edits.empty()) {
    std::vector<RawEdit> all = edits_of(batches_, batches_.size() - 1);
    auto fresh = reread(*result_, all, nullptr);
    const SchoolData school_before = room_basis(result_->data);
    install_reread(std::move(fresh), std::move(all));
    if (!right_after) {
      unstock(batch);
      follow_lesson_rooms(school_before);
    }
  } else if (!right_after) {
    unstock(batch);
  }
  set_rule_settings(batch.settings, false);
  if (right_after) {
    result_->data.placements = batch.from;
  } else {
    rename_rooms(batch, false);
    move_placements(batch, false);
  }
  undone_.push_back(std::move(batch));
  batches_.pop_back();
  DataBatch& done = undone_.back();
  // What the batch did is kept for its redo; the undo's own trace is not a batch.
  DataBatch trace;
  data_changed(trace, result_->data.placements, {});
  done.went_straight_back = same_records(result_->data.placements, done.from);
  return true;
}

bool Project::redo_data() {
  if (!can_redo_data() || !gated() || !can_redo_data()) return false;
  refused_ = nullptr;
  require_unchanged();
  DataBatch& batch = undone_.back();
  const bool right_after = batch.went_straight_back && same_records(result_->data.placements, batch.from);
  std::vector<Ref<Placement>> from = result_->data.placements;
  const std::set<std::string> known = known_blocks();
  if (!batch.edits.empty()) {
    std::vector<RawEdit> all = joined(edits_, batch.edits);
    auto fresh = reread(*result_, all, &batch.edits);
    const SchoolData school_before = room_basis(result_->data);
    install_reread(std::move(fresh), std::move(all));
    if (!right_after) follow_lesson_rooms(school_before);
  }
  set_rule_settings(batch.settings, true);
  if (right_after) {
    result_->data.placements = batch.to;
  } else {
    rename_rooms(batch, true);
    move_placements(batch, true);
  }
  batches_.push_back(std::move(batch));
  undone_.pop_back();
  if (right_after) {
    // Its trace stands: the list it started from and left are those again.
    DataBatch trace;
    data_changed(trace, result_->data.placements, {});
  } else {
    data_changed(batches_.back(), std::move(from), known);
  }
  return true;
}

// ---- rule settings and audit fixes ------------------------------------------------------------------------

std::optional<std::int64_t> Project::rule_setting(std::string_view key) const {
  if (!is_rule_setting(key)) throw std::out_of_range("unknown rule setting " + std::string(key));
  require_open();
  const ProjectMeta& m = result_->data.meta;
  if (key.starts_with(WEIGHT_PREFIX)) {
    const std::int64_t* weight = m.soft_weights.find(std::string(key.substr(WEIGHT_PREFIX.size())));
    return weight ? *weight : 0;
  }
  return limit_of(m, key);
}

bool Project::apply_rule_settings(const OrderedMap<std::string, std::optional<std::int64_t>>& values) {
  if (!can_edit_data()) return false;
  const auto changes_now = [&] {
    std::vector<SettingChange> changes;
    for (const auto& [key, value] : values) {
      if (!is_rule_setting(key)) continue;
      if (!value && !is_optional_setting(key))
        throw std::invalid_argument("the rule setting " + key + " needs a value");
      const std::optional<std::int64_t> current = rule_setting(key);
      if (value != current) changes.emplace_back(key, current, value);
    }
    return changes;
  };
  // Only a change passes the gate; what it commits may change the settings, which are read again.
  if (changes_now().empty() || !gated()) return false;
  std::vector<SettingChange> changes = changes_now();
  if (changes.empty()) return false;
  std::vector<Ref<Placement>> from = result_->data.placements;
  const std::set<std::string> known = known_blocks();
  set_rule_settings(changes, true);
  batches_.push_back(DataBatch{{}, {}, std::move(changes)});
  undone_.clear();
  data_changed(batches_.back(), std::move(from), known);
  return true;
}

void Project::set_rule_settings(const std::vector<SettingChange>& changes, bool forward) {
  ProjectMeta& m = result_->data.meta;
  for (const auto& [key, before, after] : changes) {
    const std::optional<std::int64_t>& value = forward ? after : before;
    if (std::string_view(key).starts_with(WEIGHT_PREFIX)) {
      if (value) m.soft_weights.insert_or_assign(key.substr(WEIGHT_PREFIX.size()), *value);
    } else {
      set_limit(m, key, value);
    }
  }
}

bool Project::apply_fix(const audit_types::AuditIssue& issue, const audit_types::Value& value) {
  if (!can_edit_data() || !gated()) return false;
  return apply_data_edit(workbook_fixes::edits_for(*result_, issue, value, *aliases_));
}

// ---- manual timetable edits ----------------------------------------------------------------------------------

bool Project::can_edit() const { return is_open() && state_ && !solving_ && !saving(); }

Ref<Placement> Project::placement(const std::string& block_id) const {
  if (!state_) return nullptr;
  const auto& problem = state_->problem();
  const auto found = problem.index_of.find(block_id);
  if (found == problem.index_of.end() || state_->assign(found->second) < 0) return nullptr;
  for (const auto& p : result_->data.placements) {
    if (p->block_id != block_id) continue;
    const bool displaced = std::any_of(displaced_.begin(), displaced_.end(),
                                       [&](const Ref<Placement>& d) { return d.get() == p.get(); });
    if (!displaced) return p;
  }
  return nullptr;
}

std::optional<history::Snapshot> Project::snapshot(const std::string& block_id) const {
  const Ref<Placement> p = placement(block_id);
  if (!p) return std::nullopt;
  return history::Snapshot{p->day, p->period_id, p->pinned, p->origin};
}

std::vector<Violation> Project::apply_action(const Action& action, const HeldPlacements& back, HeldPlacements& taken) {
  if (!can_edit()) return {read_only()};
  // An action of the history may name a block a data edit took from the school since: it is
  // refused as a block the timetable does not hold.
  for (const auto& change : action.changes)
    if (!state_->problem().index_of.contains(change.block_id))
      return constraints::check_placement(*state_, change.block_id, "", "");
  auto refused = manual_edit::apply(*state_, action);
  if (!refused.empty()) return refused;
  taken = restock(action, back);
  follow_marks();
  return {};
}

HeldPlacements Project::restock(const Action& action, const HeldPlacements& back) {
  auto& stored = result_->data.placements;
  const auto& problem = state_->problem();
  const std::vector<std::string> ids = action.block_ids();
  const auto named = [&](const std::string& block) { return std::find(ids.begin(), ids.end(), block) != ids.end(); };
  std::map<std::string, const history::Snapshot*> after;
  for (const auto& change : action.changes)
    if (change.after) after.emplace(change.block_id, &*change.after);
  // A record the step taken back took returns where it stood when it is the block's place now.
  const auto stands = [](const Placement& p, const history::Snapshot& s) {
    return !p.displaced && p.day == s.day && p.period_id == s.period_id && p.pinned == s.pinned && p.origin == s.origin;
  };
  HeldPlacements insert;
  std::set<std::string> given;
  for (const auto& [index, p] : back) {
    const auto found = after.find(p->block_id);
    if (found == after.end() || given.contains(p->block_id) || !stands(*p, *found->second)) continue;
    insert.emplace_back(index, p);
    given.insert(p->block_id);
  }
  // Every record of a block the action names leaves the list: the block stands where the action
  // puts it, in the place of its record in force. So does every set-aside one whose slot is free
  // now: a reading of the list would put it back in force, which the timetable does not show.
  HeldPlacements taken;
  std::vector<Ref<Placement>> out;
  out.reserve(stored.size() + after.size());
  std::map<std::string, std::size_t> hole;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const Ref<Placement>& p = stored[i];
    if (named(p->block_id)) {
      taken.emplace_back(i, p);
      if (!p->displaced && after.contains(p->block_id) && !given.contains(p->block_id) && !hole.contains(p->block_id)) {
        hole.emplace(p->block_id, out.size());
        out.push_back(nullptr);
      }
      continue;
    }
    if (p->displaced && constraints::takes_back_its_slot(*state_, *p)) {
      taken.emplace_back(i, p);
      continue;
    }
    out.push_back(p);
  }
  for (const auto& change : action.changes) {
    if (!change.after || given.contains(change.block_id)) continue;
    const auto& block = problem.blocks[static_cast<std::size_t>(problem.index_of.at(change.block_id))];
    auto record = make_ref(Placement{change.block_id, change.after->day, change.after->period_id, block.room_id,
                                     block.aux_room_id, change.after->pinned, change.after->origin});
    if (const auto found = hole.find(change.block_id); found != hole.end())
      out[found->second] = std::move(record);
    else
      out.push_back(std::move(record));
  }
  std::erase_if(out, [](const Ref<Placement>& p) { return p == nullptr; });
  // The set-aside records the step taken back took come back as they were, where a reading of the
  // list keeps them off the timetable as the state does.
  const auto unplaced = [&](const Placement& p) {
    const auto block = problem.index_of.find(p.block_id);
    return block == problem.index_of.end() || state_->assign(block->second) < 0;
  };
  for (const auto& [index, p] : back)
    if (p->displaced && unplaced(*p) && !constraints::takes_back_its_slot(*state_, *p) && !holds_equal(out, *p))
      insert.emplace_back(index, p);
  std::stable_sort(insert.begin(), insert.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, p] : insert)
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(index, out.size())), p);
  stored = std::move(out);
  return taken;
}

void Project::edited(const Action& action, bool undone) {
  last_edit_ = action;
  last_edit_undone_ = undone;
  changed();
  notify({PLACEMENTS, DIRTY});
}

EditOutcome Project::apply_edit(const Action& action) {
  // Refused already while editing is not allowed: the gate commits nothing for a refused edit.
  if (!can_edit()) return {.refused = {read_only()}, .held = false};
  // What the gate commits may change the school and the timetable: the action is checked after.
  if (!gated()) return {.refused = {}, .held = true};
  HeldPlacements taken;
  auto refused = apply_action(action, {}, taken);
  if (!refused.empty()) return {.refused = std::move(refused), .held = false};
  history_.record(action);
  done_held_.push_back(std::move(taken));
  undone_held_.clear();
  // The history drops its oldest actions beyond its limit, and what they took with them.
  if (done_held_.size() > history_.done().size())
    done_held_.erase(done_held_.begin(),
                     done_held_.begin() + static_cast<std::ptrdiff_t>(done_held_.size() - history_.done().size()));
  edited(action, false);
  return {};
}

std::optional<Action> Project::undo() {
  if (!can_edit() || !history_.can_undo() || !gated() || !history_.can_undo()) return std::nullopt;
  Action action = history_.pop_undo();
  HeldPlacements taken;
  if (!apply_action(action.inverse(), done_held_.back(), taken).empty()) {
    history_.push_back(action, true);
    return std::nullopt;
  }
  done_held_.pop_back();
  undone_held_.push_back(std::move(taken));
  edited(action, true);
  return action;
}

std::optional<Action> Project::redo() {
  if (!can_edit() || !history_.can_redo() || !gated() || !history_.can_redo()) return std::nullopt;
  Action action = history_.pop_redo();
  HeldPlacements taken;
  if (!apply_action(action, undone_held_.back(), taken).empty()) {
    history_.push_back(action, false);
    return std::nullopt;
  }
  undone_held_.pop_back();
  done_held_.push_back(std::move(taken));
  edited(action, false);
  return action;
}

}  // namespace core::project
