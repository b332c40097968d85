/*
 * Works out what the teachers screen shows and where its commands lead, as free functions that
 * read the school data and return plain values. A roster fill counts the planned loads and picks
 * the colours once; cells, tags and avatars then look them up in that result. The centre builds
 * its rows in one of two shapes, the classes of one teacher or the subjects of several, and an
 * empty `plan_classes` marks a subject row. The detail plan and the tick routing read that mark
 * later to choose their path, so the row builders and these readers have to change together.
 */
#include "ui/views/teachers/teachers_logic.hpp"

#include <algorithm>
#include <utility>

#include "core/base/text.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/teacher_colors.hpp"
#include "core/workbook/excel_io.hpp"
#include "ui/look/palette.hpp"

namespace ui::views::teachers {

namespace {

namespace cp = core::class_plan;
namespace al = assign_list;
using core::SchoolData;
using core::i18n::t;
using core::i18n::tn;

// Linear scan in list order, so a repeated id resolves to its first teacher. The pointer is
// borrowed from `data`; null means that no teacher has the id.
const core::Teacher* find_teacher(const SchoolData& data, std::string_view id) {
  for (const auto& teacher : data.teachers)
    if (teacher->id == id) return teacher.get();
  return nullptr;
}

// Null for an unknown id, which search_text answers by falling back to the id itself.
const core::Subject* find_subject(const SchoolData& data, std::string_view id) {
  for (const auto& subject : data.subjects)
    if (subject->id == id) return subject.get();
  return nullptr;
}

bool contains(const std::vector<std::string>& items, std::string_view item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// The teachers' effective subjects; an id that is no teacher can teach nothing.
bool can_teach(const core::capabilities::CapabilityMap& can, const std::string& teacher_id,
               const std::string& subject_id) {
  // A teacher absent from the map gives null here, so the pointer is tested before the set is
  // read.
  const auto* subjects = can.find(teacher_id);
  return subjects && subjects->count(subject_id) > 0;
}

}  // namespace

const catalog::CatalogSettings& settings() {
  using catalog::Col;
  using catalog::Field;
  const std::string integer(catalog::INTEGER);
  // Built on the first call and handed out by reference afterwards, so nothing in it may depend on
  // the data or the language of the moment. The spans add up to FORM_COLUMNS row by row: 3+3+4+2,
  // then 3+3+3+3, 6+6 and 12. Widening one field therefore upsets the row it stands in.
  static const catalog::CatalogSettings value{
      .SHEET = std::string(core::catalog_edits::TEACHERS),
      .NAME = "teachers",
      .ICON = "users",
      .FIRST = Col{"teacher", 190, true},
      .COLUMNS = {Col{"id", 86}, Col{"abbreviation", 56, false, "center"}, Col{"load", 150, false, "e"}},
      .FIELDS = {Field{.column = "name", .span = 3},
                 Field{.column = "abbreviation", .span = 3},
                 Field{.column = "contract_hours", .kind = integer, .span = 4},
                 Field{.column = "color_hex", .kind = std::string(catalog::AVATAR), .span = 2},
                 Field{.column = "max_periods_day", .kind = integer, .span = 3},
                 Field{.column = "max_consecutive", .kind = integer, .span = 3},
                 Field{.column = "max_gaps_day", .kind = integer, .span = 3},
                 Field{.column = "max_consecutive_gaps", .kind = integer, .span = 3},
                 Field{.column = "email", .span = 6},
                 Field{.column = "phone", .span = 6},
                 Field{.column = "notes", .span = 12}},
      .FORM_COLUMNS = 12,
      .MORE = {"email", "phone", "notes"},
      .HAS_AVAILABILITY = true,
      .CENTER = true,
      .CENTER_WEIGHTS = {6, 5, 9},
      .MULTI = true,
  };
  return value;
}

// ---- the roster -----------------------------------------------------------------------------------

core::OrderedMap<std::string, std::string> colors(const std::vector<core::Ref<core::Teacher>>& teachers) {
  core::OrderedMap<std::string, std::string> out;
  for (std::size_t i = 0; i < teachers.size(); ++i) {
    const core::Teacher& teacher = *teachers[i];
    // An unset colour and an empty one both fall back to the palette. The index counts all
    // teachers, not just those without a colour: if only the second of three has its own, the
    // others get the defaults for 0 and 2. Reordering the list can thus change a default colour.
    out.insert(teacher.id, teacher.color_hex && !teacher.color_hex->empty()
                               ? *teacher.color_hex
                               : core::teacher_colors::default_color(static_cast<std::int64_t>(i)));
  }
  return out;
}

Roster fill_roster(const SchoolData* data) {
  // The empty roster still works for lookups: load_of reads 0 and avatar_color gives none.
  if (!data) return {};
  return {core::catalog_stats::teacher_load(*data), colors(data->teachers)};
}

std::size_t color_position(const std::vector<core::Ref<core::Teacher>>& teachers, std::string_view teacher_id) {
  for (std::size_t i = 0; i < teachers.size(); ++i)
    if (teachers[i]->id == teacher_id) return i;
  // An unknown id shares the first teacher's position, so default_color still has an index to work
  // with.
  return 0;
}

// Goes by the first matching position, which gives a teacher without a colour of its own the same
// palette entry here as in colors.
std::string default_color(const std::vector<core::Ref<core::Teacher>>& teachers, std::string_view teacher_id) {
  return core::teacher_colors::default_color(static_cast<std::int64_t>(color_position(teachers, teacher_id)));
}

std::int64_t load_of(const Counts& load, std::string_view teacher_id) {
  // The map is searched by std::string, hence the copy of the view. An id without an entry counts
  // as 0 planned periods.
  const std::int64_t* n = load.find(std::string(teacher_id));
  return n ? *n : 0;
}

// A contract of 0 is still a contract: 0 contracted and 4 planned is unbalanced, while a teacher
// with no contract set never is.
bool unbalanced(const Counts& load, const core::Teacher& teacher) {
  return teacher.contract_hours.has_value() && *teacher.contract_hours != load_of(load, teacher.id);
}

std::string load_text(const Counts& load, const core::Teacher& teacher) {
  const std::int64_t assigned = load_of(load, teacher.id);
  // The unset contract has to leave first, because the lines below dereference it.
  if (!teacher.contract_hours) return t("catalog.teachers.load_unset", {{"assigned", assigned}, {"empty", t("format.empty")}});
  const std::int64_t contract = *teacher.contract_hours;
  const core::Params params{{"assigned", assigned}, {"contract", contract}};
  // The noun is counted by the gap, so each branch subtracts the smaller figure to keep it
  // positive. With a contract of 20, 17 assigned is 3 pending, 23 is 3 extra, and 20 falls through
  // to the plain cell.
  if (assigned < contract) return tn("catalog.teachers.load_pending", contract - assigned, params);
  if (assigned > contract) return tn("catalog.teachers.load_extra", assigned - contract, params);
  return t("catalog.teachers.load_cell", params);
}

// The order follows COLUMNS in settings: id, abbreviation, load. The teacher's name belongs to the
// FIRST column and is not among these cells.
std::vector<std::string> row_cells(const Roster& roster, const core::Teacher& teacher) {
  return {teacher.id, teacher.abbreviation, load_text(roster.load, teacher)};
}

std::vector<std::string> row_tags(const Roster& roster, const core::Teacher& teacher) {
  // The contract hours hint takes its warning colour from the same test, so the row and the form
  // judge a load by one rule.
  if (unbalanced(roster.load, teacher)) return {"warn"};
  return {};
}

std::string avatar_letters(std::string_view abbreviation) { return core::text::left(abbreviation, AVATAR_LETTERS); }

std::optional<std::string> avatar_color(const Roster& roster, std::string_view teacher_id) {
  if (const std::string* color = roster.colors.find(std::string(teacher_id))) return *color;
  return std::nullopt;
}

// ---- the inspector and the commands ---------------------------------------------------------------

core::OrderedMap<std::string, std::string> new_fields() {
  core::OrderedMap<std::string, std::string> out;
  out.insert_or_assign("name", t("catalog.teachers.new_name"));
  out.insert_or_assign("abbreviation", t("catalog.teachers.new_abbreviation"));
  return out;
}

// The first matching column decides. A column not named here gets the catalogue's general hint at
// the end.
std::pair<std::string, std::string> field_hint(const catalog::Field& field, const SchoolData* data,
                                               const core::Teacher* teacher, const Counts& load) {
  const std::string& muted = palette::TOKENS.text_muted;
  // Leaves before `meta` and the teacher are read, since either pointer may be null.
  if (!data || !teacher) return {"", muted};
  const core::ProjectMeta& meta = data->meta;
  const auto global = [](std::int64_t value) { return t("catalog.teachers.global_hint", {{"value", value}}); };
  // The text gives the assigned periods alone; the comparison with the contract shows only in the
  // colour. With 18 assigned, a contract of 20 turns the hint to warning, while a contract of 18
  // or none leaves it muted.
  if (field.column == "contract_hours")
    return {tn("catalog.teachers.assigned_hint", load_of(load, teacher->id)),
            unbalanced(load, *teacher) ? palette::TOKENS.warning : muted};
  if (field.column == "max_periods_day") return {global(meta.global_max_periods_day), muted};
  if (field.column == "max_gaps_day") return {global(meta.global_max_gaps_day), muted};
  // This school-wide limit is optional, unlike the two above, so an unset one is worded as no
  // limit instead of being dereferenced.
  if (field.column == "max_consecutive_gaps")
    return {meta.global_max_consecutive_gaps ? global(*meta.global_max_consecutive_gaps)
                                             : t("catalog.teachers.no_limit_hint"),
            muted};
  // No school-wide figure is read for this limit: the hint says "no limit" while the teacher's own
  // value is unset, and disappears once there is one.
  if (field.column == "max_consecutive")
    return {teacher->max_consecutive ? std::string() : t("catalog.teachers.no_limit_hint"), muted};
  return catalog::field_hint(field);
}

std::string field_tooltip(const catalog::Field& field) {
  if (field.column == "max_gaps_day" || field.column == "max_consecutive_gaps") return t("constraints.limits.gaps_note");
  return {};
}

std::string reassign_warning(const SchoolData& data, const core::excel_io::LoadResult& result,
                             const std::vector<core::Ref<core::Placement>>& placements, const Counts& load,
                             const std::string& old_id, const std::string& new_id) {
  const core::Teacher* target = find_teacher(data, new_id);
  // An unknown target ends here, before its name and contract are needed for the texts.
  if (!target) return {};
  const std::string_view sheet = core::catalog_edits::TEACHERS;
  const std::set<core::catalog_stats::Slot> mine = core::catalog_stats::slots_in_use(data, placements, sheet, old_id);
  std::set<core::catalog_stats::Slot> busy = core::catalog_stats::slots_in_use(data, placements, sheet, new_id);
  // Blocked slots join the occupied ones in a single set, so a slot that is both still counts as
  // one clash.
  for (const auto& [slot, reason] : core::catalog_edits::blocked_slots(result, sheet, new_id)) busy.insert(slot);
  std::vector<std::string> lines;
  // Counts slots, not placements: two placements of the old teacher in one slot are one entry in
  // `mine`. If the old teacher uses slots A, B and C and the new one is busy in B, C and D, the
  // clash is 2.
  const auto clash = static_cast<std::int64_t>(
      std::count_if(mine.begin(), mine.end(), [&busy](const auto& slot) { return busy.count(slot) > 0; }));
  if (clash > 0) lines.push_back(tn("catalog.delete.warn_teacher_clash", clash, {{"name", target->name}}));
  // Both loads come from the caller's `load`, where a missing teacher adds 0. With 12 and 10
  // periods, a contract of 20 brings the warning for 22; a contract of exactly 22 brings none.
  const std::int64_t together = load_of(load, new_id) + load_of(load, old_id);
  if (target->contract_hours && together > *target->contract_hours)
    lines.push_back(tn("catalog.delete.warn_teacher_load", together,
                       {{"name", target->name}, {"contract", *target->contract_hours}}));
  std::string out;
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::vector<widgets::status_bar::Check> status_checks(const SchoolData& data) {
  // Counted from `data` on each call, not taken from a roster fill.
  const Counts load = core::catalog_stats::teacher_load(data);
  // The load is checked against the teachers who have contract periods only: a teacher without a
  // contract has no load to keep. Without such a teacher (or without any) nothing is ticked.
  std::int64_t balanced = 0, contracted = 0, idle = 0;
  for (const auto& teacher : data.teachers) {
    const std::int64_t planned = load_of(load, teacher->id);
    if (teacher->contract_hours) {
      ++contracted;
      if (*teacher->contract_hours == planned) ++balanced;
    }
    // Idle counts teachers with and without a contract. One with a contract of 0 and nothing
    // planned is therefore both balanced and idle.
    if (planned == 0) ++idle;
  }
  const auto total = static_cast<std::int64_t>(data.teachers.size());
  namespace sb = widgets::status_bar;
  // The lambdas capture their counts by value, so they stay valid after `data` is gone. They also
  // keep the old figures after an edit, until status_checks is called again.
  return {
      [balanced, contracted] {
        // Has to come before the comparison below: with nobody contracted, 0 == 0 would show as
        // passed.
        if (contracted == 0) return sb::unchecked(t("catalog.teachers.check_no_contract"));
        // Counted against the teachers with contract periods: the noun follows their number.
        return sb::CheckResult(tn("catalog.teachers.check_balanced", contracted, {{"balanced", balanced}}),
                               balanced == contracted);
      },
      [idle, total] {
        const std::string text = tn("catalog.teachers.check_idle", idle);
        // Without teachers `idle` is 0 and would pass as well, so `total` is tested first.
        return total > 0 ? sb::CheckResult(text, idle == 0) : sb::unchecked(text);
      },
  };
}

// ---- the centre -----------------------------------------------------------------------------------

std::string search_text(const SchoolData& data, std::string_view subject_id) {
  const core::Subject* subject = find_subject(data, subject_id);
  if (!subject) return std::string(subject_id);
  return subject->abbreviation + " " + subject->id;
}

std::string center_title(std::size_t teachers) {
  if (teachers <= 1) return t("catalog.teachers.center_title");
  return tn("catalog.teachers.center_many", static_cast<std::int64_t>(teachers));
}

namespace {

// One teacher: a row per class under its subject, a subject row for each subject without one.
void load_classes(const SchoolData& data, const std::string& teacher_id, Center& out) {
  const std::vector<SchoolClass> classes = cp::of_teacher(data, teacher_id);
  const core::capabilities::CapabilityMap can = core::capabilities::effective(data);
  // Rows follow the order of the subject list, and a class gets a row only through its subject, so
  // one whose subject is not in that list does not appear.
  for (const auto& subject : data.subjects) {
    // Holds pointers into `classes`, which must not change while the loop runs.
    std::vector<const SchoolClass*> mine;
    for (const SchoolClass& item : classes)
      if (item.subject_id == subject->id) mine.push_back(&item);
    for (const SchoolClass* item : mine) {
      std::size_t siblings = 0;
      // The class counts itself, so the result is at least 1. Two classes of this subject in one
      // section both get 2, and a third in another section gets 1.
      for (const SchoolClass* other : mine) siblings += other->section_id == item->section_id ? 1 : 0;
      ClassRow row{.key = item->key(),
                   .label = class_editing::class_label(&data, *item, siblings),
                   .subject_id = item->subject_id};
      // A filled `plan_classes` is what makes this a class row for detail_plan and route_check,
      // and route_check looks the class up by this teacher id.
      row.plan_classes[teacher_id].push_back(*item);
      const std::string grade = class_editing::grade_name_of(&data, item->section_id);
      // Ticked because the teacher has the class; the capability map is not asked here.
      out.states[row.key] = std::string(al::ON);
      out.notes[row.key] = {grade, tn("classes.note_teacher", item->periods, {{"grade", grade}})};
      if (std::string tip = class_editing::row_tip(data, *item); !tip.empty()) out.tips[row.key] = std::move(tip);
      // The move comes last, as the maps above are still keyed by row.key.
      out.rows.push_back(std::move(row));
    }
    // From here on the subject has no class of this teacher. Its one row leaves `plan_classes`
    // empty, which marks it as a subject row.
    if (!mine.empty()) continue;
    ClassRow row{.key = std::string(SUBJECT) + subject->id, .label = subject->name, .subject_id = subject->id};
    if (can_teach(can, teacher_id, subject->id)) {
      out.states[row.key] = std::string(al::ON);
      out.notes[row.key] = {t("classes.no_classes"), t("classes.no_classes_whole")};
      // Only a subject that the teacher can teach but has no class in is listed as quiet. One that
      // cannot be taught gets a tip instead.
      out.quiet.push_back(row.key);
    } else {
      out.states[row.key] = std::string(al::OFF);
      out.tips[row.key] = t("classes.cannot_teach_tip");
    }
    out.rows.push_back(std::move(row));
  }
  const core::Teacher* teacher = find_teacher(data, teacher_id);
  const std::int64_t assigned = load_of(core::catalog_stats::teacher_load(data), teacher_id);
  // An unknown teacher and one without a contract share the label that gives the assigned periods
  // alone.
  out.label = teacher && teacher->contract_hours
                  ? t("catalog.teachers.foot", {{"assigned", assigned}, {"contract", *teacher->contract_hours}})
                  : tn("catalog.teachers.foot_free", assigned);
}

// Several teachers: a row per subject, ticked by how many of them can teach it.
void load_subjects(const SchoolData& data, const std::vector<std::string>& ids, Center& out) {
  const core::capabilities::CapabilityMap can = core::capabilities::effective(data);
  const class_editing::SectionOrder order = class_editing::_section_order(data);
  for (const auto& subject : data.subjects) {
    ClassRow row{.key = std::string(SUBJECT) + subject->id, .label = subject->name, .subject_id = subject->id};
    std::size_t count = 0;
    for (const std::string& id : ids) count += can_teach(can, id, subject->id) ? 1 : 0;
    // With three teachers, 3 who can teach it give ON, 1 or 2 MIXED, and 0 OFF. `ids` must not be
    // empty, or 0 == 0 would tick every subject; center returns before that can happen.
    out.states[row.key] = std::string(count == ids.size() ? al::ON : count > 0 ? al::MIXED : al::OFF);
    // The set drops a section that several of the teachers share, but it sorts by id text, so
    // order.sort has to restore the section order afterwards.
    std::set<std::string> distinct;
    for (const std::string& id : ids)
      for (std::string& section : core::capabilities::sections_teaching(data, id, subject->id))
        distinct.insert(std::move(section));
    std::vector<std::string> sections(distinct.begin(), distinct.end());
    order.sort(sections);
    if (!sections.empty()) {
      std::vector<std::string> labels;
      for (const std::string& section : sections) labels.push_back(class_editing::grade_name_of(&data, section));
      // A single section is named in the short note and several are only counted; the long note
      // lists them all.
      const std::string short_note =
          labels.size() == 1 ? labels.front()
                             : tn("catalog.teachers.sections_short", static_cast<std::int64_t>(labels.size()));
      out.notes[row.key] = {short_note, t("catalog.teachers.sections_whole", {{"sections", class_editing::joined(labels)}})};
    }
    out.rows.push_back(std::move(row));
  }
}

}  // namespace

Center center(const SchoolData* data, const std::vector<std::string>& ids, const std::string& blocked_reason) {
  Center out;
  out.enabled = blocked_reason.empty() && !ids.empty();
  // The reason is filled in even when the pane is enabled, so `enabled` has to be read to know
  // whether it applies.
  out.reason = blocked_reason.empty() ? t("catalog.teachers.center_none") : blocked_reason;
  out.title = center_title(ids.size());
  // Title, enabled state and reason are set above this exit, so they hold without data too.
  if (!data || ids.empty()) return out;
  out.active = true;
  if (ids.size() == 1)
    load_classes(*data, ids.front(), out);
  else
    load_subjects(*data, ids, out);
  // Runs after either loader, so both kinds of row get their list elements in the same way and in
  // row order.
  for (const ClassRow& row : out.rows)
    out.elements.push_back({.key = row.key, .label = row.label, .search = search_text(*data, row.subject_id)});
  return out;
}

// ---- the class detail -----------------------------------------------------------------------------

DetailPlan detail_plan(const SchoolData* data, const std::string& blocked_reason, const std::vector<std::string>& ids,
                       const std::optional<ClassRow>& row, const std::string& row_state,
                       const std::function<class_editing::Targets()>& targets) {
  // The checks go from the whole selection down to the row, and the first that fails gives the
  // message. `ids` is known to hold exactly one teacher once the next line is passed.
  if (!data || !blocked_reason.empty() || ids.empty()) return {.message = t("classes.select_row")};
  if (ids.size() > 1) return {.message = t("catalog.teachers.center_many_detail")};
  if (!row) return {.message = t("classes.select_row")};
  const std::string& teacher = ids.front();
  // A subject row has no class to show. It offers the grades only while ticked; otherwise the
  // message asks for the tick first.
  if (row->plan_classes.empty()) {
    if (row_state != al::ON) return {.message = t("classes.mark_to_teach")};
    return {.kind = DetailPlan::SUBJECT_ROW, .title = row->label};
  }
  // Called only now, when the row is known to hold classes, so the other cases never run the
  // callback.
  const class_editing::Targets found = targets();
  // The result is either a message, passed on as it stands, or the list of classes read below.
  if (const auto* message = std::get_if<std::string>(&found)) return {.message = *message};
  // Requires a list with at least one class, since front() does not check. Only the first class is
  // shown.
  const SchoolClass item = std::get<std::vector<SchoolClass>>(found).front();
  return {.kind = DetailPlan::CLASS_ROW,
          .title = t("classes.title",
                     {{"subject", row->label}, {"grade", class_editing::grade_name_of(data, item.section_id)}}),
          .item = item,
          .another_grade = !class_editing::_grade_choices(*data, teacher, item.subject_id).empty()};
}

// ---- ticks, remove-all and opening a row -----------------------------------------------------------

CheckRoute route_check(const std::vector<std::string>& ids, const std::vector<ClassRow>& rows,
                       const std::map<std::string, bool>& changes) {
  if (ids.empty() || changes.empty()) return {};
  // The map is sorted by key, so with several changes this is the one with the smallest key, not
  // the one ticked first.
  const auto& [key, ticked] = *changes.begin();
  const auto row = class_editing::class_row(rows, key);
  if (!row) return {};
  // Several teachers, or a row without a class, are handled by subject, and the new tick goes
  // along. Past this line `ticked` is no longer read: load_classes shows a class row as ON, so a
  // change to it means leaving the class.
  if (ids.size() > 1 || row->plan_classes.empty()) return CenterTick{row->subject_id, ticked};
  const std::string& teacher = ids.front();
  const auto* mine = row->plan_classes.find(teacher);
  // A row built for another teacher has no entry under this id, and then nothing happens.
  if (!mine || mine->empty()) return {};
  return Leave{teacher, mine->front()};
}

std::vector<std::string> remove_all_subjects(const std::vector<ClassRow>& rows, const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  // Several class rows can share a subject: with the keys of two classes of one subject given,
  // that subject is returned once, at the place of the first.
  for (const ClassRow& row : rows)
    if (contains(keys, row.key) && !contains(out, row.subject_id)) out.push_back(row.subject_id);
  return out;
}

std::optional<std::string> first_section_teaching(const SchoolData& data, const std::vector<std::string>& ids,
                                                  std::string_view subject_id) {
  const class_editing::SectionOrder order = class_editing::_section_order(data);
  std::optional<std::string> best;
  // Looks for the minimum over all the teachers, not the first hit. If one teaches at places 4 and
  // 2 of the section order and another at place 1, the result is the section at 1. The strict
  // comparison keeps the earlier find on a tie.
  for (const std::string& id : ids)
    for (const std::string& section : core::capabilities::sections_teaching(data, id, subject_id))
      if (!best || order(section) < order(*best)) best = section;
  return best;
}

std::string leave_question(const SchoolData& data, const std::string& teacher_id, const SchoolClass& item,
                           const std::string& placed) {
  // May be null; the question then names the teacher by id.
  const core::Teacher* teacher = find_teacher(data, teacher_id);
  const std::string text = tn("catalog.teachers.leave_class", item.periods,
                              {{"teacher", teacher ? teacher->name : teacher_id},
                               {"subject", class_editing::subject_name(&data, item.subject_id)},
                               {"grade", class_editing::grade_name_of(&data, item.section_id)}});
  // The finished question becomes a parameter of the longer text, so its plural, chosen by the
  // class's periods, is settled before the wrapping.
  if (placed.empty()) return text;
  return t("catalog.teachers.without_placed", {{"text", text}, {"placed", placed}});
}

}  // namespace ui::views::teachers
