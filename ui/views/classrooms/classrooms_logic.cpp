/*
 * Turns school data and placements into the texts, tags, figures and lists the classrooms screen
 * shows, holding no state of its own beyond the constant settings. The roster works in two steps:
 * one fill yields an occupancy record per room, and the cells, tags, tooltip and inspector
 * sentence then look their room up in it, so they show that fill's figures until the next one. The
 * centre and the status checks compute occupancy afresh instead. The centre's rows come back
 * later: an untick is resolved against the rows built for the same room, and yields a change that
 * is only returned, not applied.
 */
#include "ui/views/classrooms/classrooms_logic.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "core/base/numbers.hpp"
#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"

namespace ui::views::classrooms {

namespace {

namespace cp = core::class_plan;
using core::SchoolData;
using core::i18n::t;
using core::i18n::tn;

// The result points into `data`, so it is usable only while that data keeps the room; an unknown
// id gives null, which the callers test.
const core::Room* find_room(const SchoolData& data, std::string_view id) {
  for (const auto& room : data.rooms)
    if (room->id == id) return room.get();
  return nullptr;
}

const core::Subject* find_subject(const SchoolData& data, std::string_view id) {
  for (const auto& subject : data.subjects)
    if (subject->id == id) return subject.get();
  return nullptr;
}

// Section id -> student count (none counts 0); the first section of an id wins, as every other
// lookup of a section by id here.
std::map<std::string, std::int64_t> students_by_section(const SchoolData& data) {
  std::map<std::string, std::int64_t> out;
  for (const auto& section : data.sections) out.emplace(section->id, section->student_count.value_or(0));
  return out;
}

// Only the percentage is capped: 45 used of 40 available gives used 45, available 40, percent 100.
core::Params figures(const Occupancy& occupancy) {
  return {{"used", occupancy.used}, {"available", occupancy.available}, {"percent", percent(occupancy)}};
}

}  // namespace

// The order of COLUMNS is also the order in which row_cells returns its texts, so a column added
// or moved here needs the same step there. cell_tooltip matches the "occupancy" column by its
// name.
const catalog::CatalogSettings& settings() {
  using catalog::Col;
  using catalog::Field;
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const catalog::CatalogSettings value{
      .SHEET = std::string(core::catalog_edits::ROOMS),
      .NAME = "classrooms",
      .ICON = "door-open",
      .FIRST = Col{"room", 230, true},
      .COLUMNS = {Col{"id", 96}, Col{"room_type", 92}, Col{"capacity", 70, false, "e"},
                  Col{"shared", 76, false, "center"}, Col{"occupancy", 108, false, "e"}},
      .FIELDS = {Field{.column = "name", .span = 3},
                 Field{.column = "abbreviation", .span = 1},
                 Field{.column = "capacity", .kind = std::string(catalog::INTEGER), .span = 1},
                 Field{.column = "type", .kind = std::string(catalog::ENUM), .enum_ = "room_type", .span = 2},
                 Field{.column = "simultaneous_groups", .kind = std::string(catalog::INTEGER), .span = 4,
                       .hint = "catalog.hint.simultaneous_groups"}},
      .FORM_COLUMNS = 6,
      .HAS_AVAILABILITY = true,
      .CENTER = true,
      .CENTER_WEIGHTS = {6, 5, 9},
  };
  return value;
}

// ---- the roster --------------------------------------------------------------------------------------

std::int64_t percent(const Occupancy& occupancy) {
  // Held at 100 as the fraction is; a room short of full never reads 100.
  return core::numbers::share_percent(std::min(occupancy.used, occupancy.available), occupancy.available);
}

// Without data the map is empty; later lookups then find no record, which gives the placeholder
// cell, no tag and no sentence.
Occupancies fill_roster(const SchoolData* data, const std::vector<core::Ref<core::Placement>>& placements) {
  if (!data) return {};
  return core::catalog_stats::room_occupancy(*data, placements);
}

// A full week is not over: 40 of 40 is false, 41 of 40 true. With nothing available a single used
// period is already over, though percent shows 0.
bool over(const Occupancy& occupancy) { return occupancy.used > occupancy.available; }

std::vector<std::string> row_cells(const Occupancies& occupancy, const core::Room& room) {
  const std::string empty = t("format.empty");
  const Occupancy* record = occupancy.find(room.id);
  // Capacity is tested for presence, not for being positive, so a capacity of 0 shows as "0" and
  // only a missing one as the placeholder.
  return {room.id,
          t("room_type." + std::string(core::to_text(room.room_type))),
          room.capacity ? std::to_string(*room.capacity) : empty,
          room.simultaneous_groups > 1 ? t("catalog.classrooms.shared_badge") : std::string(),
          record ? t("catalog.classrooms.occupancy_cell", figures(*record)) : empty};
}

std::vector<std::string> row_tags(const Occupancies& occupancy, const core::Room& room) {
  const Occupancy* record = occupancy.find(room.id);
  if (record && over(*record)) return {"warn"};
  return {};
}

std::optional<std::string> cell_tooltip(const SchoolData* data, const Occupancies& occupancy, const std::string& row,
                                        const std::string& column) {
  if (column != "occupancy" || !data) return std::nullopt;
  const core::Room* room = find_room(*data, row);
  const Occupancy* record = occupancy.find(row);
  // The test for more than one group also keeps the division below from dividing by zero.
  if (!room || !record || room->simultaneous_groups <= 1) return std::nullopt;
  // The available figure counts each period once per group, so dividing by the groups gives the
  // periods back: 80 available with 2 groups reads as 40 periods. This holds only while the
  // occupancy was filled from data with the same group count.
  return t("catalog.classrooms.occupancy_shared_tip",
           {{"periods", record->available / room->simultaneous_groups},
            {"groups", room->simultaneous_groups},
            {"available", record->available}});
}

std::string occupancy_sentence(const Occupancies& occupancy, const core::Room* room) {
  const Occupancy* record = room ? occupancy.find(room->id) : nullptr;
  if (!record) return {};
  // What the class plan asks of the room, and apart from it what the timetable takes.
  const std::string demand = t("catalog.classrooms.occupancy_demand", figures(*record));
  if (!record->placed) return demand;
  return demand + " " + tn("catalog.classrooms.occupancy_placed", record->in_timetable);
}

std::string idle_detail(const std::string& sentence, const std::string& base) {
  return sentence.empty() ? base : sentence + "\n" + base;
}

// The name and abbreviation are put into words now, in the current language, and stay as the
// room's values. The type is a stored value and must not be translated; row_cells finds its label.
core::OrderedMap<std::string, std::string> new_fields() {
  core::OrderedMap<std::string, std::string> fields;
  fields.insert_or_assign("name", t("catalog.classrooms.new_name"));
  fields.insert_or_assign("abbreviation", t("catalog.classrooms.new_abbreviation"));
  fields.insert_or_assign("type", "standard");
  return fields;
}

std::vector<widgets::status_bar::Check> status_checks(const SchoolData& data,
                                                      const std::vector<core::Ref<core::Placement>>& placements) {
  std::int64_t over_count = 0;
  for (const auto& [id, record] : core::catalog_stats::room_occupancy(data, placements))
    if (over(record)) ++over_count;
  const auto rooms = static_cast<std::int64_t>(data.rooms.size());
  // Without a room there is nothing to count or to check: neither ticked nor warned of.
  namespace sb = widgets::status_bar;
  // The lambdas capture plain numbers and no reference to `data`, which may be gone when they run.
  // The texts are looked up inside them, so each run uses the language of that moment.
  return {
      [rooms] {
        const std::string text = tn("catalog.classrooms.check_count", rooms);
        return rooms > 0 ? sb::CheckResult(text) : sb::unchecked(text);
      },
      [over_count, rooms] {
        const std::string text = tn("catalog.classrooms.check_over", over_count);
        return rooms > 0 ? sb::CheckResult(text, over_count == 0) : sb::unchecked(text);
      },
  };
}

// Compares one section at a time, not a sum: with sections of 24 and 31 students in the old room,
// a new room for 28 warns with 31, and one for 31 does not.
std::string reassign_warning(const SchoolData& data, const std::string& old_id, const std::string& new_id) {
  const core::Room* room = find_room(data, new_id);
  if (!room || !room->capacity) return {};
  const std::map<std::string, std::int64_t> students = students_by_section(data);
  std::int64_t biggest = 0;
  for (const auto& lesson : data.lessons) {
    // A lesson counts when either of its two room columns names the old room; it is skipped only
    // when both differ.
    if (lesson->room_id != old_id && lesson->aux_room_id != old_id) continue;
    const auto found = students.find(lesson->section_id);
    // A lesson of an unknown section, or of one without a student count, does not raise the
    // figure, so missing counts cause no warning.
    if (found != students.end()) biggest = std::max(biggest, found->second);
  }
  if (biggest <= *room->capacity) return {};
  return t("catalog.delete.warn_capacity",
           {{"name", room->name}, {"capacity", *room->capacity}, {"students", biggest}});
}

// ---- the centre --------------------------------------------------------------------------------------

ClassTexts default_texts(const SchoolData& data) {
  // Both functions keep a reference to `data`, so the result must not outlive it. Of the siblings
  // only their number is passed on to the label.
  return {[&data](const SchoolClass& item, const std::vector<SchoolClass>& siblings) {
            return class_editing::class_label(&data, item, siblings.size());
          },
          [&data](const SchoolClass& item) { return class_editing::row_tip(data, item); }};
}

// The order of the tests decides the text: a second group is explained by the first group's room
// even when its subject has a required room. A required room that is an empty string counts as
// none, and an unknown subject falls through to the homeroom text.
std::string usual_here(const SchoolData& data, const SchoolClass& item) {
  if (item.group == cp::GROUP_2) return t("catalog.classrooms.usual_group_1_tip");
  const core::Subject* subject = find_subject(data, item.subject_id);
  if (subject && subject->required_room_id && !subject->required_room_id->empty())
    return t("catalog.classrooms.usual_required_tip", {{"subject", subject->name}});
  return t("catalog.classrooms.usual_homeroom_tip",
           {{"grade", class_editing::grade_name_of(&data, item.section_id)}});
}

std::string search_text(const SchoolData& data, const ClassRow& row) {
  const core::Subject* subject = find_subject(data, row.subject_id);
  std::string text = (subject ? subject->abbreviation : std::string()) + " " + row.subject_id;
  for (const auto& [room, items] : row.plan_classes)
    for (const auto& item : items) text += " " + class_editing::grade_name_of(&data, item.section_id);
  return text;
}

Pane room_pane(const SchoolData* data, const std::vector<core::Ref<core::Placement>>& placements,
               const std::vector<std::string>& rooms, const std::string& blocked_reason, const ClassTexts& texts) {
  Pane out;
  const std::vector<std::string> shown = data ? rooms : std::vector<std::string>{};
  // Missing data empties `shown`, so one test covers both no data and no room.
  out.enabled = blocked_reason.empty() && !shown.empty();
  // Filled in even when the pane is enabled, so it has a meaning only after `enabled` was found
  // false. A blocked screen's reason goes before the hint that no room is selected.
  out.reason = blocked_reason.empty() ? t("catalog.classrooms.center_none") : blocked_reason;
  out.title = t("catalog.classrooms.center_title");
  if (!data || shown.empty()) return out;

  // A blocked screen with a room selected gets this far too: the pane is then active but not
  // enabled, and its classes are still listed.
  out.active = true;
  const std::string& room_id = shown.front();
  // Sort keys once per class: the folded subject name, the section's place, the key.
  using Key = std::tuple<std::string, class_editing::SectionKey, std::string>;
  const class_editing::SectionOrder order = class_editing::_section_order(*data);
  std::vector<std::pair<Key, SchoolClass>> keyed;
  for (auto& item : cp::in_room(*data, room_id)) {
    // The key must be complete before the next statement moves the class away.
    Key key{core::text::casefold(class_editing::subject_name(data, item.subject_id)), order(item.section_id),
            item.key()};
    keyed.emplace_back(std::move(key), std::move(item));
  }
  // Compares the keys alone, so classes need no ordering of their own; those with equal keys stay
  // in the order in_room gave them.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SchoolClass> classes;
  classes.reserve(keyed.size());
  for (auto& [key, item] : keyed) classes.push_back(std::move(item));

  const core::Room* room = find_room(*data, room_id);
  const std::map<std::string, std::int64_t> students = students_by_section(*data);
  for (const SchoolClass& item : classes) {
    // Siblings are sought in this room only: a split class with both groups here has two, but one
    // whose other group sits elsewhere has just itself.
    std::vector<SchoolClass> siblings;
    for (const SchoolClass& other : classes)
      if (other.subject_id == item.subject_id && other.section_id == item.section_id) siblings.push_back(other);
    ClassRow row{item.key(), texts.class_label(item, siblings), item.subject_id};
    // Each row holds exactly one class, filed under the room's id; untick_item relies on this when
    // it takes the first class found there.
    row.plan_classes.insert_or_assign(room_id, std::vector<SchoolClass>{item});
    out.states[row.key] = std::string(assign_list::ON);
    const std::string grade = class_editing::grade_name_of(data, item.section_id);
    out.notes[row.key] = {grade, tn("classes.note_teacher", item.periods, {{"grade", grade}})};

    std::vector<std::string> lines{texts.row_tip(item)};
    // A class already in its usual room, or without one, has nowhere to be sent back to, so its
    // row is locked. untick_item refuses by the same test, and the two must stay in step.
    const std::optional<std::string> usual = cp::usual_room(*data, item);
    if (!usual || *usual == room_id) {
      out.locked.push_back(row.key);
      lines.push_back(usual_here(*data, item));
    }
    if (room && room->capacity) {
      // The whole section's count is compared, for one group of a split class too. With a capacity
      // of 28, 28 students pass and 29 warn; an unknown section counts 0.
      const auto found = students.find(item.section_id);
      const std::int64_t count = found == students.end() ? 0 : found->second;
      if (count > *room->capacity) {
        out.warnings.push_back(row.key);
        lines.push_back(t("catalog.classrooms.over_capacity_tip",
                          {{"grade", grade}, {"students", count}, {"capacity", *room->capacity}}));
      }
    }
    // Blank lines are dropped before joining, so an empty row tip leaves no leading line break,
    // and a row with nothing to say gets no entry in `tips`.
    std::string tip;
    for (const auto& line : lines) {
      if (line.empty()) continue;
      if (!tip.empty()) tip += "\n";
      tip += line;
    }
    if (!tip.empty()) out.tips[row.key] = std::move(tip);
    // Reads the row, so it has to come before the row is moved into the list.
    out.elements.push_back({row.key, row.label, search_text(*data, row)});
    out.rows.push_back(std::move(row));
  }
  // Worked out from the same data as the rows, not taken from the roster's last fill. The used
  // figure is not capped, and a room without a record leaves the label empty.
  const Occupancies occupancy = core::catalog_stats::room_occupancy(*data, placements);
  if (const Occupancy* record = occupancy.find(room_id))
    out.usage = t("catalog.classrooms.usage", {{"used", record->used}, {"available", record->available}});
  return out;
}

std::optional<SchoolClass> untick_item(const SchoolData& data, const std::vector<ClassRow>& rows,
                                       const std::vector<std::string>& rooms, const std::string& key, bool ticked) {
  // Testing for an empty room list first is what makes the later calls to front() valid.
  if (rooms.empty() || ticked) return std::nullopt;
  const std::optional<ClassRow> row = class_editing::class_row(rows, key);
  if (!row) return std::nullopt;
  // Rows built for another room hold nothing under this id, so an untick that arrives after the
  // selection moved on gives no change.
  const std::vector<SchoolClass>* items = row->plan_classes.find(rooms.front());
  if (!items || items->empty()) return std::nullopt;
  const SchoolClass& item = items->front();
  const std::optional<std::string> usual = cp::usual_room(data, item);
  if (!usual || *usual == rooms.front()) return std::nullopt;
  // Returned as a copy, since `item` refers into the local `row`.
  return item;
}

std::optional<cp::Change> untick_change(const core::excel_io::LoadResult& result,
                                        const core::excel_aliases::ExcelAliases& aliases,
                                        const std::vector<ClassRow>& rows, const std::vector<std::string>& rooms,
                                        const std::string& key, bool ticked) {
  const std::optional<SchoolClass> item = untick_item(result.data, rows, rooms, key, ticked);
  if (!item) return std::nullopt;
  // Passing no room clears the class's own entry instead of writing the usual room into it, so the
  // class follows its usual room again.
  return cp::set_room(result, aliases, *item, std::nullopt);
}

}  // namespace ui::views::classrooms
