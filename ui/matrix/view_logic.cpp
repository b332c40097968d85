/*
 * Turns the school's data and a list of placements into the grid's model for one view: rows,
 * blocked cells, chips and gap markers. build_model indexes the records by id and adds the rows
 * first, because the later steps find their cells through the row numbers that ModelBuilder keeps
 * for each entity. An entity may own several rows, its lanes; blocked cells and markers go on all
 * of them, a chip on one. In the teacher and room views chips wait as offers until the builder has
 * dealt out lanes, with the slots already taken remembered per row. Once all chips are stored,
 * each learns the names shown around it, and the model is moved out.
 */
#include "ui/matrix/view_logic.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

#include "core/base/text.hpp"
#include "core/catalog/recesses.hpp"
#include "core/school/excel_schema.hpp"
#include "core/school/school_blocks.hpp"
#include "core/school/short_names.hpp"

namespace ui::matrix::view_logic {

namespace {

using core::Ref;
namespace sb = core::school_blocks;

template <class T>
std::unordered_map<std::string, Ref<T>> by_id(const std::vector<Ref<T>>& records) {
  std::unordered_map<std::string, Ref<T>> out;
  out.reserve(records.size());
  for (const auto& r : records) out.insert_or_assign(r->id, r);  // a later record wins
  return out;
}

// Null when the key is missing. The pointer leads into the map itself, so it is good only while
// that entry exists.
template <class M>
const typename M::mapped_type* lookup(const M& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

std::size_t abbreviation_chars(const core::excel_schema::SheetSpec& sheet) {
  const auto& column = sheet.column("abbreviation");
  return column.max_length ? static_cast<std::size_t>(*column.max_length) : 0;
}

// One chip (or one group's chip) waiting for its row.
struct Offer {
  std::size_t order;  // position in block-id order
  std::string key;    // teacher or room id
  std::vector<Slot> covered;
  std::size_t start;  // position of the first covered period
  // Empty until the lanes are dealt out, and still empty afterwards when the entity has no row;
  // such an offer is not stored.
  std::optional<int> row{};
  BadgeSpec badge;
  std::string day, period_id;
};

}  // namespace

// Any view other than the teacher and room ones counts as the section view, the same rule
// build_model follows with by_grade.
core::EntityType entity_of(std::string_view view) {
  if (view == BY_TEACHER) return core::EntityType::TEACHER;
  if (view == BY_CLASSROOM) return core::EntityType::ROOM;
  return core::EntityType::SECTION;
}

// Read from the sheet description at the first call and kept for the life of the program.
std::size_t subject_chars() {
  static const std::size_t value = abbreviation_chars(core::excel_schema::SUBJECTS);
  return value;
}

std::size_t teacher_chars() {
  static const std::size_t value = abbreviation_chars(core::excel_schema::TEACHERS);
  return value;
}

// The running value is shifted into each step, so the order of the fields counts: the same two
// texts swapped between day and period normally hash differently.
std::size_t CellHash::operator()(const Cell& cell) const noexcept {
  std::size_t h = std::hash<int>{}(cell.row);
  h ^= std::hash<std::string>{}(cell.day) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<std::string>{}(cell.period_id) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

// An entity with several lanes has several rows with the same key; this gives the topmost.
std::optional<int> GridModel::first_row(std::string_view key) const {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].key == key) return static_cast<int>(i);
  return std::nullopt;
}

bool GridModel::operator==(const GridModel& other) const {
  if (view != other.view || rows != other.rows || unavailable != other.unavailable || closed != other.closed ||
      recess != other.recess || markers != other.markers || badges.size() != other.badges.size())
    return false;
  // The sizes are already known to be equal, so finding each of this model's cells in the other
  // with an equal chip is enough. The order in which the chips are stored does not count.
  for (const auto& [cell, badge] : badges) {
    const BadgeSpec* theirs = other.badges.find(cell);
    if (!theirs || !(*theirs == badge)) return false;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> row_keys(const core::SchoolData& data, std::string_view view) {
  std::vector<std::pair<std::string, std::string>> out;
  if (view == BY_TEACHER) {
    // A copy is sorted, so the data keeps its own order. The id settles the order of teachers with
    // the same name; rooms and sections stay in the order of the data.
    std::vector<Ref<core::Teacher>> teachers = data.teachers;
    std::stable_sort(teachers.begin(), teachers.end(), [](const auto& a, const auto& b) {
      return std::tie(a->name, a->id) < std::tie(b->name, b->id);
    });
    for (const auto& t : teachers) out.emplace_back(t->id, t->name);
  } else if (view == BY_CLASSROOM) {
    for (const auto& r : data.rooms) out.emplace_back(r->id, r->name);
  } else {
    for (const auto& s : data.sections) out.emplace_back(s->id, core::short_names::label(*s));
  }
  return out;
}

// "Ing" with the label "a1" becomes "Ing(A)"; without a label the abbreviation stays bare.
// subject_badge::without_group_tag takes the tag off again.
std::string group_tag(std::string_view abbreviation, std::string_view group_label) {
  if (group_label.empty()) return std::string(abbreviation);
  return std::string(abbreviation) + "(" + core::text::upper(core::text::left(group_label, 1)) + ")";
}

// ---- builder --------------------------------------------------------------------------------------

ModelBuilder::ModelBuilder(std::string_view view, Visible visible, std::vector<Ref<core::Period>> periods)
    : visible_(std::move(visible)), periods_(std::move(periods)) {
  model.view = std::string(view);
  // Position in the ordered list, by period id. Should an id occur twice, the later position wins.
  for (std::size_t i = 0; i < periods_.size(); ++i) position_.insert_or_assign(periods_[i]->id, i);
}

// Without a set every key is shown; with an empty set none is.
bool ModelBuilder::shown(const std::string& key) const { return !visible_ || visible_->count(key) != 0; }

void ModelBuilder::add_row(const std::string& key, const std::string& title, const std::vector<TipLine>& info,
                           int lanes) {
  // The row number is taken just before the row is appended, so it is the row's index in
  // model.rows. Rows must not be removed or reordered afterwards, or the stored numbers and the
  // cells built from them would point at other rows.
  for (int lane = 0; lane < lanes; ++lane) {
    rows_of_[key].push_back(static_cast<int>(model.rows.size()));
    model.rows.push_back(RowSpec{key, title, info, lane});
  }
}

std::optional<std::size_t> ModelBuilder::position(const std::string& period_id) const {
  auto it = position_.find(period_id);
  if (it == position_.end()) return std::nullopt;
  return it->second;
}

// Slots are consecutive entries of the ordered periods and stop at the end of the day: with 6
// periods, a start at position 4 and a duration of 3, positions 4 and 5 are returned.
std::vector<Slot> ModelBuilder::cells(const core::Placement& placement, std::int64_t duration) const {
  const std::size_t start = position(placement.period_id).value_or(0);
  std::vector<Slot> out;
  for (std::int64_t k = 0; k < duration; ++k) {
    const std::size_t at = start + static_cast<std::size_t>(k);
    if (at >= periods_.size()) break;
    out.emplace_back(placement.day, periods_[at]->id);
  }
  return out;
}

// A key without rows, such as a hidden entity, gives a shared empty list, so callers can loop over
// the result without a check.
const std::vector<int>& ModelBuilder::rows_of(const std::string& key) const {
  static const std::vector<int> none;
  const auto* rows = rows_of_.find(key);
  return rows ? *rows : none;
}

// First fit: the topmost lane with none of the covered slots taken gets the chip and has those
// slots marked. With P1 and P2 taken on lane 0, a chip over P2 and P3 goes to lane 1. When no lane
// is free the first one is returned and nothing is marked. The result depends on earlier calls, so
// the order of offering matters.
std::optional<int> ModelBuilder::lane_for(const std::string& key, const std::vector<Slot>& covered) {
  const auto& rows = rows_of(key);
  if (rows.empty()) return std::nullopt;
  for (int index : rows) {
    auto& taken = busy_[index];
    const bool clash =
        std::any_of(covered.begin(), covered.end(), [&taken](const Slot& s) { return taken.count(s) != 0; });
    if (clash) continue;
    taken.insert(covered.begin(), covered.end());
    return index;
  }
  return rows.front();
}

// ---- build_model ------------------------------------------------------------------------------------

GridModel build_model(const core::SchoolData& data, const std::vector<Ref<core::Placement>>& placements,
                      std::string_view view, const Visible& visible,
                      const std::vector<core::timetable_view::TeacherGap>& gaps) {
  const auto subjects = by_id(data.subjects);
  const auto teachers = by_id(data.teachers);
  const auto rooms = by_id(data.rooms);
  const auto sections = by_id(data.sections);
  const auto lessons = by_id(data.lessons);
  std::unordered_map<std::string, core::Block> blocks;
  for (auto& b : data.blocks()) blocks.insert_or_assign(b.id, std::move(b));
  std::unordered_map<std::string, std::string> grade;
  for (const auto& [id, section] : sections) grade.emplace(id, core::short_names::label(*section));
  const auto& days = data.config.school_days;
  // A set, so a block that occurs in two placements still counts once in the teachers' sums below.
  std::set<std::string> placed_ids;
  for (const auto& p : placements) placed_ids.insert(p->block_id);

  const bool by_teacher = view == BY_TEACHER;
  const bool by_classroom = view == BY_CLASSROOM;
  const bool by_grade = !by_teacher && !by_classroom;

  ModelBuilder builder(view, visible, data.ordered_periods());
  GridModel& model = builder.model;
  const auto& periods = builder.periods();
  // An id without a section serves as its own label.
  const auto grade_of = [&grade](const std::string& section_id) {
    const std::string* label = lookup(grade, section_id);
    return label ? *label : section_id;
  };

  // Rows.
  if (by_teacher) {
    // Sums per teacher id. A split lesson counts in full for its second teacher as well: with 4
    // weekly periods and one block of 2 placed, both get 4 in total and 2 placed.
    std::unordered_map<std::string, std::int64_t> total, placed, week_gaps;
    for (const auto& lesson : data.lessons) {
      std::int64_t placed_here = 0;
      for (const auto& b : lesson->blocks())
        if (placed_ids.count(b.id)) placed_here += b.duration;
      std::vector<std::string> ids{lesson->teacher_id};
      if (lesson->is_split && lesson->aux_teacher_id) ids.push_back(*lesson->aux_teacher_id);
      for (const auto& id : ids) {
        if (id.empty()) continue;
        total[id] += lesson->weekly_periods;
        placed[id] += placed_here;
      }
    }
    for (const auto& gap : gaps) week_gaps[gap.teacher_id] += 1;
    // Looks up without inserting, so a teacher without lessons or gaps reads as 0.
    const auto count = [](const auto& map, const std::string& id) -> std::int64_t {
      auto it = map.find(id);
      return it == map.end() ? 0 : it->second;
    };
    for (const auto& [id, name] : row_keys(data, BY_TEACHER)) {
      if (!builder.shown(id)) continue;
      // at() finds every id here, because row_keys takes its ids from the same data.teachers that
      // the index was built from.
      const auto& teacher = *teachers.at(id);
      std::vector<TipLine> info;
      info.emplace_back("matrix.row_tip.name", core::Params{{"name", name}});
      info.emplace_back("matrix.row_tip.periods",
                        core::Params{{"placed", count(placed, id)}, {"total", count(total, id)}});
      if (teacher.contract_hours) info.emplace_back("matrix.row_tip.contract", core::Params{{"hours", *teacher.contract_hours}});
      info.emplace_back("matrix.row_tip.gaps", core::Params{{"count", count(week_gaps, id)}});
      const std::string title =
          teacher.abbreviation.empty() ? id : core::text::left(teacher.abbreviation, teacher_chars());
      builder.add_row(id, title, info);
    }
  } else if (by_classroom) {
    // Occupancy is counted in periods times groups. A split block of 2 periods whose two rooms are
    // the same adds 4 to that room, in step with the total below, which multiplies the slots by
    // the groups.
    std::unordered_map<std::string, std::int64_t> used;
    for (const auto& p : placements) {
      const core::Block* block = lookup(blocks, p->block_id);
      if (!block) continue;
      const Ref<core::Lesson>* lesson = lookup(lessons, block->lesson_id);
      std::vector<std::string> ids{p->room_id};
      if (lesson && (*lesson)->is_split && p->aux_room_id) ids.push_back(*p->aux_room_id);
      for (const auto& id : ids)
        if (!id.empty()) used[id] += block->duration;
    }
    const auto teaching =
        std::count_if(periods.begin(), periods.end(), [](const auto& p) { return !p->is_break; });
    // Teaching periods of the whole week for one group: 8 periods that are not breaks on 5 days
    // give 40, and a room for 2 groups then has a total of 80.
    const std::int64_t slots = static_cast<std::int64_t>(teaching) * static_cast<std::int64_t>(days.size());
    // A room's lanes stop at the most groups that can meet in it at once, whatever its figure says.
    const std::int64_t most_lanes = std::max<std::int64_t>(1, data.most_groups_at_once());
    for (const auto& room : data.rooms) {
      if (!builder.shown(room->id)) continue;
      const std::int64_t groups = std::max<std::int64_t>(1, room->simultaneous_groups);
      auto it = used.find(room->id);
      std::int64_t total = 0;
      // Held at the largest count when the room's figure is too large to multiply.
      if (__builtin_mul_overflow(slots, groups, &total)) total = INT64_MAX;
      std::vector<TipLine> info;
      info.emplace_back("matrix.row_tip.name", core::Params{{"name", room->name}});
      info.emplace_back("matrix.row_tip.room_type",
                        core::Params{{"type_key", "room_type." + std::string(core::to_text(room->room_type))}});
      if (room->capacity) info.emplace_back("matrix.row_tip.capacity", core::Params{{"count", *room->capacity}});
      info.emplace_back("matrix.row_tip.groups", core::Params{{"count", groups}});
      info.emplace_back("matrix.row_tip.occupancy",
                        core::Params{{"used", it == used.end() ? 0 : it->second}, {"total", total}});
      // With a figure of 30 groups and at most 3 meeting at once, the room gets 3 lanes, while its
      // tip still tells 30.
      builder.add_row(room->id, room->abbreviation.empty() ? room->id : room->abbreviation, info,
                      static_cast<int>(std::min(groups, most_lanes)));
    }
  } else {
    for (const auto& section : data.sections) {
      if (!builder.shown(section->id)) continue;
      std::vector<TipLine> info;
      info.emplace_back("matrix.row_tip.grade",
                        core::Params{{"grade", section->grade_name}, {"section", section->section}});
      info.emplace_back("matrix.row_tip.level",
                        core::Params{{"level_key", "level." + std::string(core::to_text(section->level))}});
      if (section->student_count)
        info.emplace_back("matrix.row_tip.students", core::Params{{"count", *section->student_count}});
      // The homeroom teacher and the homeroom get a line only when their ids lead to a record.
      if (section->homeroom_teacher_id)
        if (const auto* t = lookup(teachers, *section->homeroom_teacher_id))
          info.emplace_back("matrix.row_tip.homeroom_teacher", core::Params{{"name", (*t)->name}});
      if (const auto* r = lookup(rooms, section->homeroom_id))
        info.emplace_back("matrix.row_tip.homeroom", core::Params{{"name", (*r)->name}});
      builder.add_row(section->id, grade_of(section->id), info);
    }
  }

  const auto level_of = [&sections](const std::string& key) -> std::optional<core::Level> {
    const auto* section = lookup(sections, key);
    if (!section) return std::nullopt;
    return (*section)->level;
  };
  // Marks the slot on all lanes of an entity; a repeated mark changes nothing, since the cells
  // form a set.
  const auto mark_all = [&](const std::vector<int>& rows, const std::string& day, const std::string& period_id) {
    for (int row : rows) model.unavailable.insert(Cell{row, day, period_id});
  };

  // Periods that are not part of a section's level's day.
  if (by_grade) {
    for (const auto& [key, rows] : builder.entities()) {
      const auto level = level_of(key);
      if (!level) continue;
      for (const auto& period : periods) {
        // Breaks are left out here. The other periods are marked on every school day, and this
        // step gives no cause: it writes neither a closed nor a recess entry.
        if (period->is_break || period->applies_to_level(*level)) continue;
        for (const auto& day : days) mark_all(rows, day, period->id);
      }
    }
  }

  // Blocked slots common to the school or to a level.
  const auto everyone = sb::school_wide(data);
  // Left empty in the teacher and room views, so the helpers below find no recess there and no
  // recess cell is made.
  const core::recesses::RecessMap own_breaks = by_grade ? core::recesses::by_level(data) : core::recesses::RecessMap{};
  std::unordered_map<std::string, Ref<core::Period>> times;
  for (const auto& p : periods) times.insert_or_assign(p->id, p);
  // Filled on demand: sections of the same level share one map instead of having it worked out
  // again for each.
  std::map<core::Level, sb::SlotMap<sb::CommonBlock>> level_blocks;
  // A level's own recesses, looked up once per entity: null without a level or without recesses.
  using LevelRecesses = core::recesses::RecessMap::value_type;
  const auto recesses_of = [&own_breaks](const std::optional<core::Level>& level) -> const LevelRecesses* {
    if (!level) return nullptr;
    auto it = own_breaks.find(*level);
    return it == own_breaks.end() ? nullptr : &*it;
  };
  const auto is_recess = [](const LevelRecesses* recesses, const std::string& period_id) {
    return recesses && std::find(recesses->second.begin(), recesses->second.end(), period_id) != recesses->second.end();
  };
  // The times stay empty when the period is not among the ordered ones.
  const auto recess_of = [&times](const LevelRecesses& recesses, const std::string& period_id) {
    RecessCell cell{std::string(core::to_text(recesses.first)), "", ""};
    if (const auto* p = lookup(times, period_id)) {
      cell.start = (*p)->start_time;
      cell.end = (*p)->end_time;
    }
    return cell;
  };
  for (const auto& [key, rows] : builder.entities()) {
    const std::optional<core::Level> level = by_grade ? level_of(key) : std::nullopt;
    // The school-wide map serves teachers, rooms and sections without a known level. A known
    // level's map takes its place and is not merged with it here.
    const sb::SlotMap<sb::CommonBlock>* common = &everyone;
    if (level) {
      auto it = level_blocks.find(*level);
      if (it == level_blocks.end()) it = level_blocks.emplace(*level, sb::for_level(data, level)).first;
      common = &it->second;
    }
    const LevelRecesses* recesses = recesses_of(level);
    for (const auto& [slot, cause] : *common) {
      for (int row : rows) {
        Cell cell{row, slot.day, slot.period_id};
        model.unavailable.insert(cell);
        // Only a cause of level scope on one of the level's own recess periods is shown as a
        // recess: the reason is dropped and the recess entry carries the level and the times. A
        // cause of another scope keeps its scope and reason even on that period.
        if (cause.scope == sb::LEVEL && is_recess(recesses, slot.period_id)) {
          model.closed.insert_or_assign(cell, ClosedCell{std::string(sb::LEVEL), ""});
          model.recess.insert_or_assign(cell, recess_of(*recesses, slot.period_id));
        } else {
          model.closed.insert_or_assign(cell, ClosedCell{cause.scope, cause.reason});
        }
      }
    }
  }

  // The entities' own availability rows.
  const core::EntityType entity = entity_of(view);
  // Entries of another entity type are passed over before their id is used, so an id shared by,
  // say, a room and a teacher cannot block the wrong row.
  for (const auto& entry : data.availability) {
    if (entry->entity_type != entity) continue;
    const auto& rows = builder.rows_of(entry->entity_id);
    if (rows.empty()) continue;
    const LevelRecesses* recesses = by_grade ? recesses_of(level_of(entry->entity_id)) : nullptr;
    for (const auto& day : days) {
      for (const auto& period : periods) {
        if (period->is_break || !entry->covers(day, period->id)) continue;
        mark_all(rows, day, period->id);
        // These cells count as unavailable without a closed entry, but a section's recess still
        // gets its times.
        if (is_recess(recesses, period->id))
          for (int row : rows)
            model.recess.insert_or_assign(Cell{row, day, period->id}, recess_of(*recesses, period->id));
      }
    }
  }

  // Chips, in block-id order.
  std::vector<Ref<core::Placement>> ordered = placements;
  // The sort is stable, so placements of the same block keep the caller's order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a->block_id < b->block_id; });
  std::vector<Offer> offers;
  const std::size_t subject_cut = subject_chars();
  const std::size_t teacher_cut = teacher_chars();
  for (std::size_t order = 0; order < ordered.size(); ++order) {
    const core::Placement& p = *ordered[order];
    const core::Block* block = lookup(blocks, p.block_id);
    if (!block) continue;
    const Ref<core::Lesson>* lesson_ref = lookup(lessons, block->lesson_id);
    if (!lesson_ref) continue;
    const core::Lesson& lesson = **lesson_ref;
    const Ref<core::Subject>* subject_ref = lookup(subjects, lesson.subject_id);
    const Ref<core::Teacher>* teacher_ref = lookup(teachers, lesson.teacher_id);
    // A chip needs its block, lesson, subject and main teacher; a placement that lacks one of them
    // is passed over.
    if (!subject_ref || !teacher_ref) continue;
    const core::Subject& subject = **subject_ref;
    const core::Teacher& teacher = **teacher_ref;
    const std::string abbreviation = core::text::left(subject.abbreviation, subject_cut);

    const core::Subject* aux_subject = nullptr;
    const core::Teacher* aux_teacher = nullptr;
    if (lesson.is_split) {
      // The second subject falls back to the lesson's own when none is given or its id is unknown,
      // whereas a missing second teacher stays null. From here on a non-null aux_subject means
      // that the lesson is split.
      aux_subject = &subject;
      if (lesson.aux_subject_id && !lesson.aux_subject_id->empty())
        if (const auto* s = lookup(subjects, *lesson.aux_subject_id)) aux_subject = s->get();
      if (lesson.aux_teacher_id && !lesson.aux_teacher_id->empty())
        if (const auto* t = lookup(teachers, *lesson.aux_teacher_id)) aux_teacher = t->get();
    }
    const auto room_name = [&rooms](const std::string& id) {
      const auto* r = lookup(rooms, id);
      return r ? (*r)->name : id;
    };
    std::vector<std::string> room_names{room_name(p.room_id)};
    // When both groups share a room, its name is listed once.
    if (lesson.is_split && p.aux_room_id && !p.aux_room_id->empty() && *p.aux_room_id != p.room_id)
      room_names.push_back(room_name(*p.aux_room_id));

    // Holds what the chips of one block have in common; each view copies it and fills in the
    // texts, colours and groups.
    BadgeSpec shared{p.block_id, "", "", std::nullopt};
    shared.span = block->duration;
    shared.pinned = p.pinned;
    shared.section = grade_of(lesson.section_id);
    shared.subjects = {subject.name};
    // Comparing addresses is enough, because both pointers come from the same index: the same
    // subject is the same record.
    if (aux_subject && aux_subject != &subject) shared.subjects.push_back(aux_subject->name);
    shared.teachers = {teacher.name};
    if (aux_teacher) shared.teachers.push_back(aux_teacher->name);
    shared.rooms = room_names;
    shared.origin = std::string(core::to_text(p.origin));

    const std::string main_text = lesson.is_split ? group_tag(abbreviation, lesson.effective_group_1_label()) : abbreviation;
    const std::string aux_text =
        aux_subject ? group_tag(core::text::left(aux_subject->abbreviation, subject_cut), lesson.effective_group_2_label())
                    : std::string();
    const auto covered = builder.cells(p, block->duration);

    // The section view shows a block as one chip, split or not, in the section's first row at the
    // block's first period; span carries its length. It needs no lane and skips the offers.
    if (by_grade) {
      const auto& rows = builder.rows_of(lesson.section_id);
      if (rows.empty()) continue;
      BadgeSpec badge = shared;
      badge.text = main_text;
      badge.secondary = core::text::left(teacher.abbreviation, teacher_cut);
      badge.color = subject.color_hex;
      if (aux_subject) badge.split = SplitHalf{aux_text, aux_subject->color_hex};
      if (lesson.is_split) badge.groups = {lesson.effective_group_1_label(), lesson.effective_group_2_label()};
      model.badges.insert_or_assign(Cell{rows.front(), p.day, p.period_id}, std::move(badge));
      continue;
    }

    struct Half {
      std::string teacher_id, room_id, text;
      std::optional<std::string> color;
      std::string group;
    };
    // In the other two views a split lesson gives one chip for each group, because the groups may
    // belong to different teachers or rooms.
    std::vector<Half> halves{{lesson.teacher_id, p.room_id, main_text, subject.color_hex,
                              lesson.is_split ? lesson.effective_group_1_label() : std::string()}};
    if (lesson.is_split) {
      // Without a room of its own the second group meets in the first one's, so both chips are
      // offered to the same room and need two lanes there.
      const std::string aux_room = p.aux_room_id && !p.aux_room_id->empty() ? *p.aux_room_id : p.room_id;
      halves.push_back({lesson.aux_teacher_id.value_or(""), aux_room, aux_text,
                        aux_subject ? aux_subject->color_hex : std::nullopt, lesson.effective_group_2_label()});
    }
    const std::size_t start = covered.empty() ? 0 : builder.position(covered.front().second).value_or(0);
    for (auto& half : halves) {
      std::string key = by_teacher ? half.teacher_id : half.room_id;
      // A group without a teacher has no row to go to in the teacher view.
      if (key.empty()) continue;
      BadgeSpec badge = shared;
      badge.text = half.text;
      badge.secondary = grade_of(lesson.section_id);
      badge.color = half.color;
      // The section's id is the short form the painter may fall back on when the label is too
      // wide.
      badge.secondary_short = lesson.section_id;
      if (!half.group.empty()) badge.groups = {half.group};
      offers.push_back(Offer{order, std::move(key), covered, start, std::nullopt, std::move(badge), p.day, p.period_id});
    }
  }

  // Lanes: offered by day and start period, then block id, so that first fit never overlaps two
  // chips on one lane while another lane is free; the chips are then stored in block-id order.
  std::vector<std::size_t> lane_order(offers.size());
  // Indices are sorted, not the offers, which stay in block-id order for storing. With two lanes,
  // taking P1, P4, P3 to P4 and then P1 to P3 would leave the last without a lane; by start, P1
  // and P3 to P4 share lane 0, and P1 to P3 and P4 share lane 1. Days compare as text, which does
  // no harm, since slots of different days never clash.
  std::iota(lane_order.begin(), lane_order.end(), 0);
  std::stable_sort(lane_order.begin(), lane_order.end(), [&offers](std::size_t a, std::size_t b) {
    const Offer& x = offers[a];
    const Offer& y = offers[b];
    return std::tie(x.day, x.start, x.order) < std::tie(y.day, y.start, y.order);
  });
  for (std::size_t i : lane_order) offers[i].row = builder.lane_for(offers[i].key, offers[i].covered);
  // An offer without a row belongs to an entity that is not shown, and is dropped.
  for (auto& offer : offers)
    if (offer.row) model.badges.insert_or_assign(Cell{*offer.row, offer.day, offer.period_id}, std::move(offer.badge));

  // Each chip's second line reads apart from those of the other chips of its entity's row, else
  // from those of its entity's chips of the same day, drawn right beside it.
  std::map<std::string, std::vector<std::string>> row_names;
  // Keyed by entity rather than by row, so the lanes of one room pool their names.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> day_names;
  for (const auto& [cell, badge] : model.badges) {
    if (cell.row < 0 || static_cast<std::size_t>(cell.row) >= model.rows.size()) continue;
    const std::string& key = model.rows[static_cast<std::size_t>(cell.row)].key;
    // The same choice as in subject_badge::fit, which cuts the short form when there is one; the
    // names compared must be the ones that get cut.
    const std::string& name = badge.secondary_short.empty() ? badge.secondary : badge.secondary_short;
    row_names[key].push_back(name);
    day_names[{key, cell.day}].push_back(name);
  }
  const auto distinct = [](std::vector<std::string>& names) {
    // unique removes only neighbouring duplicates, so the names are sorted first: "1A", "1B", "1A"
    // become "1A", "1B".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
  };
  for (auto& [key, names] : row_names) distinct(names);
  for (auto& [key, names] : day_names) distinct(names);
  for (auto& [cell, badge] : model.badges) {
    if (cell.row < 0 || static_cast<std::size_t>(cell.row) >= model.rows.size()) continue;
    const std::string& key = model.rows[static_cast<std::size_t>(cell.row)].key;
    // A single distinct name is the chip's own, so the list stays empty. Longer lists still
    // contain the chip's own name, which is why the fitting looks for more than one entry.
    if (const auto names = row_names.find(key); names != row_names.end() && names->second.size() > 1)
      badge.beside = names->second;
    if (const auto names = day_names.find({key, cell.day}); names != day_names.end() && names->second.size() > 1)
      badge.near = names->second;
  }

  // Gap markers.
  if (by_teacher) {
    // Every lane of the teacher gets the marker, with whether the gap is over the limit as its
    // value; a teacher who is not shown has no rows and gets none.
    for (const auto& gap : gaps)
      for (int row : builder.rows_of(gap.teacher_id))
        model.markers.insert_or_assign(Cell{row, gap.day, gap.period_id}, gap.over_limit);
  }
  // The model is a member of the local builder, so without the move it would be copied. Nothing
  // may use the builder or the model reference after this.
  return std::move(builder.model);
}

}  // namespace ui::matrix::view_logic
