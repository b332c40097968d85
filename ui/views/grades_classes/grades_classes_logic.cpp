/*
 * Turns the loaded school data into what the grades and classes screen shows, and user choices
 * back into plan edits. fill_roster takes a snapshot of names and counts that the row functions
 * read later, so it has to be refilled when the data changes. For the centre, class_rows groups
 * the plan by subject, center derives ticks, notes and warnings from those rows, and detail builds
 * the panel of the focused row. The tick functions queue their edits in a Writer the caller passes
 * in, while the question functions only build the text to ask. Nothing here keeps state between
 * calls except the constant settings.
 */
#include "ui/views/grades_classes/grades_classes_logic.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "core/base/errors.hpp"
#include "core/base/text.hpp"
#include "core/catalog/bulk_plan.hpp"
#include "core/catalog/catalog_edits.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/short_names.hpp"
#include "core/school/slots.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"

namespace ui::views::grades_classes {

namespace {

namespace cp = core::class_plan;
using core::Level;
using core::Ref;
using core::SchoolData;
using core::Section;
using core::i18n::t;
using core::i18n::tn;

// A key without an entry counts as zero, so a section with no planned classes needs no entry of
// its own.
std::int64_t count_of(const Counts& counts, const std::string& key) {
  const std::int64_t* n = counts.find(key);
  return n ? *n : 0;
}

// Linear scan; the pointer returned belongs to data and is null for an unknown id. Callers rely on
// that null to fall back to showing the raw id.
const core::Subject* find_subject(const SchoolData& data, std::string_view id) {
  for (const auto& subject : data.subjects)
    if (subject->id == id) return subject.get();
  return nullptr;
}

const core::Teacher* find_teacher(const SchoolData& data, std::string_view id) {
  for (const auto& teacher : data.teachers)
    if (teacher->id == id) return teacher.get();
  return nullptr;
}

const Section* find_section(const SchoolData& data, std::string_view id) {
  for (const auto& section : data.sections)
    if (section->id == id) return section.get();
  return nullptr;
}

// Who teaches a class, as its note names it.
std::string who(const SchoolData& data, const std::string& teacher_id) {
  // The marker for any teacher is a value in the teacher id field, not a teacher's id, so it is
  // tested before the lookup.
  if (teacher_id == core::ANY_TEACHER) return t("classes.any_teacher");
  if (teacher_id.empty()) return t("classes.no_teacher");
  const core::Teacher* teacher = find_teacher(data, teacher_id);
  // An id that matches no teacher is shown as it stands, so the note still tells which id the
  // class holds.
  if (!teacher) return teacher_id;
  return teacher->name.empty() ? t("classes.no_teacher") : teacher->name;
}

// Any teacher counts as none here: such a class still has nobody named, and center warns about its
// row.
bool without_teacher(const SchoolClass& item) {
  return item.teacher_id.empty() || item.teacher_id == core::ANY_TEACHER;
}

}  // namespace

// Built on the first call and shared from then on; the view's constructor hands it to its base
// class.
const catalog::CatalogSettings& settings() {
  using catalog::Col;
  using catalog::Field;
  // COLUMNS after FIRST must keep the order of the cells that row_cells returns. The field spans
  // fill whole form rows of FORM_COLUMNS = 12: 4 + 3 + 2 + 3 for the first row, then 3 + 6 + 3 for
  // the second.
  static const catalog::CatalogSettings value{
      .SHEET = std::string(core::catalog_edits::SECTIONS),
      .NAME = "grades_classes",
      .ICON = "graduation-cap",
      .FIRST = Col{"section_id", 64},
      .COLUMNS = {Col{"short_name", 96}, Col{"level", 96}, Col{"grade_name", 110, true},
                  Col{"students", 72, false, "e"}, Col{"homeroom", 104, true}, Col{"homeroom_teacher", 124, true},
                  Col{"periods", 70, false, "e"}},
      .FIELDS = {Field{.column = "level", .kind = std::string(catalog::ENUM), .enum_ = "level", .span = 4},
                 Field{.column = "grade_name", .span = 3},
                 Field{.column = "section", .span = 2},
                 Field{.column = "student_count", .kind = std::string(catalog::INTEGER), .span = 3},
                 Field{.column = "homeroom_id", .kind = std::string(catalog::REFERENCE), .target = "rooms", .span = 3},
                 Field{.column = "homeroom_teacher_id", .kind = std::string(catalog::REFERENCE), .target = "teachers",
                       .span = 6},
                 Field{.column = "short_name", .span = 3}},
      .FORM_COLUMNS = 12,
      .HAS_AVAILABILITY = true,
      .CENTER = true,
      .CENTER_WEIGHTS = {6, 5, 9},
      .WHOLE_HEADINGS = {"students", "homeroom_teacher"},
      .MULTI = true,
  };
  return value;
}

// ---- the roster ------------------------------------------------------------------------------------

Counts free_slots(const SchoolData& data) {
  // One index serves all sections; building it inside the loop would repeat that work for each of
  // them.
  const core::slots::SlotIndex index(data);
  std::map<Level, std::vector<Ref<core::Period>>> periods;  // the teaching periods of each level, once
  Counts out;
  for (const auto& section : data.sections) {
    auto found = periods.find(section->level);
    // Teaching periods depend only on the level, so they are looked up once per level and reused:
    // ten sections on two levels cost two lookups.
    if (found == periods.end())
      found = periods.emplace(section->level, index.teaching_periods(std::set<Level>{section->level})).first;
    out.insert_or_assign(section->id, index.free_slot_count(core::EntityType::SECTION, section->id, found->second));
  }
  return out;
}

// Without data the roster stays empty, and the lookups below then read zero counts and show raw
// ids.
Roster fill_roster(const SchoolData* data) {
  Roster roster;
  if (!data) return roster;
  roster.periods = core::catalog_stats::section_periods(*data);
  for (const auto& room : data->rooms) roster.rooms.insert(room->id, room->name);
  for (const auto& teacher : data->teachers) roster.teachers.insert(teacher->id, teacher->name);
  roster.slots = free_slots(*data);
  return roster;
}

// Strictly more planned than free: 30 periods in 30 free slots is a full week, not an excess. A
// section the snapshot does not know compares 0 with 0 and is not over.
bool over(const Roster& roster, const Section& section) {
  return count_of(roster.periods, section.id) > count_of(roster.slots, section.id);
}

// The cells follow the order of COLUMNS in settings(), without the id, which is the FIRST column.
// Adding or moving a column means changing both places.
std::vector<std::string> row_cells(const Roster& roster, const Section& section) {
  const std::string empty = t("format.empty");
  const std::string* room = roster.rooms.find(section.homeroom_id);
  std::string teacher = empty;
  // An unset teacher and an empty id both show the empty mark; an id with no entry in the roster
  // is shown itself.
  if (section.homeroom_teacher_id && !section.homeroom_teacher_id->empty()) {
    const std::string* name = roster.teachers.find(*section.homeroom_teacher_id);
    teacher = name ? *name : *section.homeroom_teacher_id;
  }
  return {section.short_name,
          t("level." + std::string(core::to_text(section.level))),
          section.grade_name,
          section.student_count ? std::to_string(*section.student_count) : empty,
          room ? *room : section.homeroom_id,
          teacher,
          t("catalog.grades_classes.periods_cell",
            {{"used", count_of(roster.periods, section.id)}, {"available", count_of(roster.slots, section.id)}})};
}

std::vector<std::string> row_tags(const Roster& roster, const Section& section) {
  if (over(roster, section)) return {"warn"};
  return {};
}

// ---- new sections ------------------------------------------------------------------------------------

Ref<Section> template_section(const SchoolData* data, const Ref<Section>& shown) {
  // The section on show wins over the last one of the sheet, so a new section continues the grade
  // the user is looking at. Null means there is nothing to copy from, which the functions below
  // accept.
  if (shown) return shown;
  if (!data || data->sections.empty()) return nullptr;
  return data->sections.back();
}

// Picks the first of LETTERS not yet used by a section with the template's exact grade name,
// letter case aside, so an existing "a" also blocks "A". Without a template nothing counts as used
// and the first letter is returned.
std::string next_letter(const SchoolData& data, const Section* tmpl) {
  std::set<std::string> used;
  if (tmpl)
    for (const auto& section : data.sections)
      if (section->grade_name == tmpl->grade_name) used.insert(core::text::casefold(section->section));
  for (char letter : LETTERS) {
    const std::string text(1, letter);
    if (!used.contains(core::text::casefold(text))) return text;
  }
  // With all letters used the first one is given again, so the result is a proposal and not a
  // guarantee of uniqueness; new_id checks its candidate for that reason.
  return std::string(1, LETTERS.front());
}

// Keeps the template's id up to its last dot and swaps what follows for the next letter: "P.5.A"
// with B as the next letter gives "P.5.B". An id without a dot, or a candidate already taken,
// falls back to the generic suggestion.
std::string new_id(const core::excel_io::LoadResult& result, const SchoolData& data, const Section* tmpl) {
  namespace ce = core::catalog_edits;
  if (tmpl) {
    const auto dot = tmpl->id.rfind('.');
    if (dot != std::string::npos) {
      const std::string candidate = tmpl->id.substr(0, dot) + "." + next_letter(data, tmpl);
      const std::string folded = core::text::casefold(candidate);
      bool taken = false;
      // The comparison ignores letter case, so "5.b" already blocks "5.B". The ids come from the
      // load result's sheet rather than from data.sections.
      for (const auto& id : ce::ids(result, ce::SECTIONS)) taken = taken || core::text::casefold(id) == folded;
      if (!taken) return candidate;
    }
  }
  return ce::suggest_id(result, ce::SECTIONS);
}

namespace {

// Ids that differ only in case or outer spacing share one key, so they count as the same homeroom.
std::string room_key(std::string_view id) { return core::text::casefold(core::text::strip(id)); }

}  // namespace

// Proposes the fields of a new section, taking grade and level from the template or using defaults
// without one. A school without rooms gives none, since there would be no homeroom to propose.
std::optional<NewSection> new_section(const SchoolData& data, const Section* tmpl) {
  if (data.rooms.empty()) return std::nullopt;
  std::map<std::string, std::int64_t> homed;  // by room, letter case and spacing aside
  for (const auto& section : data.sections) ++homed[room_key(section->homeroom_id)];
  // How many sections already have this room as their homeroom; a room not in the map has none.
  const auto homing = [&](const core::Room& room) {
    const auto found = homed.find(room_key(room.id));
    return found == homed.end() ? std::int64_t{0} : found->second;
  };
  // When at least one standard room exists the other types are left out, even if one of them is
  // free and every standard room is taken.
  const bool ordinary = std::any_of(data.rooms.begin(), data.rooms.end(),
                                    [](const auto& room) { return room->room_type == core::RoomType::STANDARD; });
  // The room of the kind looked at homing the fewest sections, the first of them: a free one first.
  const core::Room* homeroom = nullptr;
  // The filter only applies when a standard room exists and the list is not empty, so homeroom is
  // never null after the loop. The strict comparison keeps the earlier room on a tie: counts of 1,
  // 0 and 0 choose the second room.
  for (const auto& room : data.rooms) {
    if (ordinary && room->room_type != core::RoomType::STANDARD) continue;
    if (!homeroom || homing(*room) < homing(*homeroom)) homeroom = room.get();
  }
  const std::string grade = tmpl ? tmpl->grade_name : t("catalog.grades_classes.new_grade");
  const std::string letter = next_letter(data, tmpl);
  NewSection out;
  out.fields.insert_or_assign("level", std::string(core::to_text(tmpl ? tmpl->level : Level::PRIMARY)));
  out.fields.insert_or_assign("grade_name", grade);
  out.fields.insert_or_assign("section", letter);
  out.fields.insert_or_assign("homeroom_id", homeroom->id);
  // Suggested from the same grade and letter as the fields above, so the three agree in the
  // proposal.
  out.fields.insert_or_assign("short_name", core::short_names::suggest(grade, letter));
  // Counted before the new section joins the room: 0 means the room was free, 2 means it would be
  // the third section there.
  out.sharing = homing(*homeroom);
  return out;
}

// Empty when the proposed room was free, so the caller has nothing to tell. Otherwise the text
// names the room, by its id if it has no name or is no longer in the data.
std::string shared_homeroom_note(const SchoolData& data, const NewSection& added) {
  if (added.sharing == 0) return {};
  const std::string* id = added.fields.find("homeroom_id");
  if (!id) return {};
  std::string room = *id;
  bool standard = false;
  for (const auto& candidate : data.rooms)
    if (candidate->id == *id) {
      if (!candidate->name.empty()) room = candidate->name;
      standard = candidate->room_type == core::RoomType::STANDARD;
    }
  // A standard room is chosen among the standard ones only: the rooms of other types (a lab) may
  // home none.
  return tn(standard ? "catalog.grades_classes.shared_standard_homeroom" : "catalog.grades_classes.shared_homeroom",
            added.sharing, {{"room", room}});
}

std::string field_tooltip(const catalog::Field& field) {
  return field.column == "short_name" ? t("catalog.grades_classes.short_name_hint") : std::string();
}

// Marks each period that does not apply to the section's level, on every school day. With 5 days
// and 2 such periods that makes 10 locked slots.
std::set<catalog::Slot> locked_slots(const SchoolData& data, const Section& section) {
  std::set<catalog::Slot> out;
  for (const auto& day : data.config.school_days)
    for (const auto& period : data.periods)
      if (!period->applies_to_level(section.level)) out.insert(catalog::Slot{day, period->id});
  return out;
}

// The counts are taken once here and copied into the returned checks, so these can run later
// without touching data. The texts are translated when a check runs, not now.
std::vector<widgets::status_bar::Check> status_checks(const SchoolData& data) {
  const Counts periods = core::catalog_stats::section_periods(data);
  const Counts slots = free_slots(data);
  std::int64_t over_count = 0, free_count = 0, planned_sections = 0;
  for (const auto& section : data.sections) {
    const std::int64_t planned = count_of(periods, section->id), available = count_of(slots, section->id);
    // A section planned exactly to its free slots counts in neither group. With 25 slots, 26
    // planned periods are over and 20 leave some free, while 0 planned is left out as not
    // configured yet.
    if (planned > available) ++over_count;
    if (planned > 0 && planned < available) ++free_count;
    if (planned > 0) ++planned_sections;
  }
  const auto sections = static_cast<std::int64_t>(data.sections.size());
  // No section, or no section with a class plan: nothing to count or to check, neither ticked nor
  // warned of.
  namespace sb = widgets::status_bar;
  return {
      [sections] {
        const std::string text = tn("catalog.grades_classes.check_configured", sections);
        return sections > 0 ? sb::CheckResult(text) : sb::unchecked(text);
      },
      [over_count, planned_sections] {
        const std::string text = tn("catalog.grades_classes.check_over", over_count);
        return planned_sections > 0 ? sb::CheckResult(text, over_count == 0) : sb::unchecked(text);
      },
      [free_count, planned_sections] {
        const std::string text = tn("catalog.grades_classes.check_free", free_count);
        return planned_sections > 0 ? sb::CheckResult(text, free_count == 0) : sb::unchecked(text);
      },
  };
}

// ---- the centre: rows ----------------------------------------------------------------------------------

ClassTexts class_texts(const SchoolData& data) {
  // Both functions keep a reference to data, so they must not be used after it is gone or
  // replaced.
  return {[&data](const SchoolClass& item, const std::vector<SchoolClass>& siblings) {
            return class_editing::class_label(&data, item, siblings.size());
          },
          [&data](const SchoolClass& item) { return class_editing::row_tip(data, item); }};
}

// Builds the rows of the centre list in two shapes. With one grade each class has its own row, and
// a subject without classes gets a bare subject row; with several grades there is one row per
// subject, holding the classes of the grades that have it. The key tells the shapes apart: a class
// key or SUBJECT followed by the subject id.
std::vector<ClassRow> class_rows(const SchoolData& data, const std::vector<std::string>& grades,
                                 const ClassTexts& texts) {
  // Each section's classes in plan order, from one pass over the plan.
  std::vector<std::vector<SchoolClass>> plans(grades.size());
  // Maps a section id to its positions in grades, so the plan is walked once however many sections
  // are selected. A list of positions lets an id given twice fill both of its plans.
  std::map<std::string, std::vector<std::size_t>, std::less<>> places;
  for (std::size_t g = 0; g < grades.size(); ++g) places[grades[g]].push_back(g);
  for (const auto& item : cp::classes(data))
    if (const auto found = places.find(item.section_id); found != places.end())
      for (const std::size_t g : found->second) plans[g].push_back(item);

  // The subjects: the sheet's, each id once, then the ids only classes use, sorted.
  core::OrderedMap<std::string, std::string> subjects;
  for (const auto& subject : data.subjects) subjects.insert(subject->id, subject->name);
  std::set<std::string> unknown;
  for (const auto& plan : plans)
    for (const auto& item : plan)
      if (!subjects.contains(item.subject_id)) unknown.insert(item.subject_id);
  // Ids used by classes but not by any subject of the sheet get a row too, with the id as label;
  // otherwise those classes could be neither seen nor unticked.
  for (const auto& id : unknown) subjects.insert(id, id);

  std::vector<ClassRow> rows;
  for (const auto& [subject_id, name] : subjects) {
    const std::string subject_key = std::string(SUBJECT) + subject_id;
    std::vector<std::vector<SchoolClass>> gathered(grades.size());
    for (std::size_t g = 0; g < grades.size(); ++g)
      for (const auto& item : plans[g])
        if (item.subject_id == subject_id) gathered[g].push_back(item);
    if (grades.size() == 1) {
      if (gathered[0].empty()) {
        // Without classes plan_classes stays empty, which center reads as an unticked row.
        rows.push_back({subject_key, name, subject_id});
        continue;
      }
      // A subject with two classes in this section gives two rows. Each holds only its own class,
      // so unticking one leaves the other in place.
      for (const auto& item : gathered[0]) {
        // The label receives all classes of the subject because its text depends on how many
        // siblings there are.
        ClassRow row{item.key(), texts.class_label(item, gathered[0]), subject_id};
        row.plan_classes.insert_or_assign(grades[0], std::vector<SchoolClass>{item});
        rows.push_back(std::move(row));
      }
      continue;
    }
    // Grades without the subject get no entry in plan_classes. Its size is therefore the number of
    // selected grades that have the subject, which center uses for the tick state and tick_on for
    // finding the gaps.
    ClassRow row{subject_key, name, subject_id};
    for (std::size_t g = 0; g < grades.size(); ++g)
      if (!gathered[g].empty()) row.plan_classes.insert(grades[g], gathered[g]);
    rows.push_back(std::move(row));
  }
  // A row of the list is one line: a line break or tab stored in a name reads as a blank.
  for (ClassRow& row : rows) row.label = core::text::one_line(row.label);
  return rows;
}

// Computes the counts of the whole school for a single value, so it suits one lookup and not a
// loop over sections; fill_roster keeps them all for that.
std::int64_t periods_of(const SchoolData& data, std::string_view grade) {
  return count_of(core::catalog_stats::section_periods(data), std::string(grade));
}

std::int64_t slots_of(const SchoolData& data, std::string_view grade) {
  return count_of(free_slots(data), std::string(grade));
}

// Lets a row be found by abbreviation or id as well as by its label. An id without a subject in
// the sheet is searched by itself.
std::string search_text(const SchoolData& data, std::string_view subject_id) {
  const core::Subject* subject = find_subject(data, subject_id);
  return subject ? subject->abbreviation + " " + subject->id : std::string(subject_id);
}

std::string center_title(std::size_t grades) {
  if (grades < 2) return t("catalog.grades_classes.center_title");
  return tn("catalog.grades_classes.center_many", static_cast<std::int64_t>(grades));
}

// The section's short name, or its id when that is empty; an id that matches no section is
// returned unchanged.
std::string grade_label(const SchoolData& data, std::string_view grade) {
  const Section* section = find_section(data, grade);
  if (!section) return std::string(grade);
  return section->short_name.empty() ? section->id : section->short_name;
}

std::string subject_name(const SchoolData& data, std::string_view subject_id) {
  const core::Subject* subject = find_subject(data, subject_id);
  return subject ? subject->name : std::string(subject_id);
}

std::string teacher_name(const SchoolData& data, std::string_view teacher_id) {
  const core::Teacher* teacher = find_teacher(data, teacher_id);
  return teacher ? teacher->name : std::string(teacher_id);
}

Center center(const SchoolData* data, const std::vector<std::string>& grades, const std::string& blocked_reason,
              const ClassTexts& texts) {
  Center out;
  // Without data the selection counts as empty, so the title, the reason and the enabled flag
  // below need no separate null case.
  const std::vector<std::string> shown = data ? grades : std::vector<std::string>{};
  out.enabled = blocked_reason.empty() && !shown.empty();
  out.reason = blocked_reason.empty() ? t("catalog.grades_classes.center_none") : blocked_reason;
  out.title = center_title(shown.size());
  // A blocked reason alone does not end it here: the rows are still built and shown, only with
  // enabled false.
  if (!data || shown.empty()) return out;

  out.active = true;
  out.rows = class_rows(*data, shown, texts);
  for (const auto& row : out.rows) {
    out.elements.push_back({row.key, row.label, search_text(*data, row.subject_id)});
    // The tick compares the grades having the subject with those selected: of three sections, 3
    // give ON, 0 give OFF, and 1 or 2 give MIXED. With one section MIXED cannot occur.
    const std::size_t having = row.plan_classes.size();
    out.states[row.key] = std::string(having == shown.size() ? assign_list::ON
                                      : having == 0          ? assign_list::OFF
                                                             : assign_list::MIXED);
    // Flattened over the grades, so that the tip and the warning look at classes and not at
    // sections.
    std::vector<SchoolClass> classes;
    for (const auto& [grade, items] : row.plan_classes) classes.insert(classes.end(), items.begin(), items.end());
    if (classes.empty()) {
      out.tips[row.key] = t("classes.not_received_tip");
      continue;
    }
    // The class tip describes one particular class, so a row that gathers several has none.
    if (classes.size() == 1) {
      std::string tip = texts.row_tip(classes.front());
      if (!tip.empty()) out.tips[row.key] = std::move(tip);
    }
    // One class without a named teacher is enough to mark the whole row.
    if (std::any_of(classes.begin(), classes.end(), without_teacher)) out.warnings.push_back(row.key);
    if (shown.size() == 1) {
      // With one section selected a row holds exactly one class, so the first is the only one.
      const SchoolClass& item = classes.front();
      out.notes[row.key] = {std::to_string(item.periods),
                            tn("classes.note_whole", item.periods, {{"teacher", who(*data, item.teacher_id)}})};
      continue;
    }
    // One sum per section that has the subject: a section with classes of 3 and 2 periods adds 5.
    // Sections without the subject are left out and do not count as zero.
    std::vector<std::int64_t> sums;
    std::string detail;
    for (const auto& [grade, items] : row.plan_classes) {
      std::int64_t sum = 0;
      for (const auto& item : items) sum += item.periods;
      sums.push_back(sum);
      if (!detail.empty()) detail += t("assign.separator");
      detail += t("classes.note_grade", {{"grade", grade_label(*data, grade)}, {"periods", sum}});
    }
    // Sums of 4 and 4 show "4", while 4 and 5 show the text for several values; the detail lists
    // the periods of each section either way. The sums are not empty, as rows without classes were
    // handled above.
    const bool same = std::all_of(sums.begin(), sums.end(), [&](std::int64_t n) { return n == sums.front(); });
    out.notes[row.key] = {same ? std::to_string(sums.front()) : t("classes.several"), detail};
  }
  if (shown.size() == 1)
    out.label = t("catalog.grades_classes.foot",
                  {{"used", periods_of(*data, shown.front())}, {"available", slots_of(*data, shown.front())}});
  return out;
}

// ---- the centre: the detail's title and teacher list -------------------------------------------------

std::string detail_title(const SchoolData& data, const std::vector<std::string>& grades, const ClassRow& row) {
  // With one section the title names it; with more it gives their number instead.
  if (grades.size() == 1)
    return t("classes.title", {{"subject", row.label}, {"grade", grade_label(data, grades.front())}});
  return tn("classes.title_many", static_cast<std::int64_t>(grades.size()), {{"subject", row.label}});
}

// The teacher id shared by all targets, or none when they differ or there are no targets. An empty
// string is a real answer: all the classes agree on having no teacher.
std::optional<std::string> current_teacher(const std::vector<SchoolClass>& targets) {
  std::set<std::string> ids;
  for (const auto& item : targets) ids.insert(item.teacher_id);
  if (ids.size() != 1) return std::nullopt;
  return *ids.begin();
}

// The list runs in a fixed order: the present teacher if not listed as able to teach the subject,
// the capable teachers, any teacher, no teacher, and last the others, either unfolded or behind
// one entry.
Options teacher_options(const SchoolData& data, const std::vector<SchoolClass>& targets,
                        const std::optional<std::string>& current, bool show_others, const Counts& loads,
                        const TeacherOption& option) {
  namespace pl = pick_list;
  Options options;
  if (targets.empty()) return options;
  // The first target's subject stands for all of them, so the targets must share one subject.
  const std::string& subject = targets.front().subject_id;
  const std::vector<std::string> capable = cp::capable(data, subject);
  const std::set<std::string> able(capable.begin(), capable.end());
  const auto option_of = [&](const core::Teacher& teacher) {
    // Counts only the periods the teacher would gain by being chosen. With targets of 3 and 2
    // periods, a teacher who already holds the first gains 2, and one who holds neither gains 5.
    std::int64_t added = 0;
    for (const auto& item : targets)
      if (item.teacher_id != teacher.id) added += item.periods;
    return option(teacher, loads, added);
  };

  const std::vector<Ref<core::Teacher>> teachers = class_editing::teachers_by_name(data);
  for (const auto& teacher : teachers)
    if (able.contains(teacher->id)) options.push_back(option_of(*teacher));
  options.push_back({std::string(core::ANY_TEACHER), t("classes.any_teacher"), "", t("classes.any_teacher_tip")});
  options.push_back({std::string(), t("classes.no_teacher"), "", t("classes.no_teacher_option_tip")});

  std::vector<Ref<core::Teacher>> others;
  for (const auto& teacher : teachers)
    if (!able.contains(teacher->id)) others.push_back(teacher);
  // A present teacher who is not among the capable ones would otherwise be hidden with the others,
  // and the list would lack its own current value. They move to the top and leave the others, so
  // they do not appear twice.
  if (current && !current->empty() && !able.contains(*current) && *current != core::ANY_TEACHER) {
    std::erase_if(others, [&](const auto& teacher) { return teacher->id == *current; });
    const core::Teacher* held = find_teacher(data, *current);
    // A teacher id that no longer matches anyone still gets an entry, with the id as both value
    // and text.
    options.insert(options.begin(), held ? option_of(*held) : PickOption{*current, *current});
  }
  if (others.empty()) return options;
  if (show_others) {
    // The separator has a value of its own, so it differs from the selectable entries.
    options.push_back({std::string(OTHERS_SEPARATOR), t("classes.other_separator"), std::string(pl::SEPARATOR)});
    for (const auto& teacher : others) options.push_back(option_of(*teacher));
  } else {
    // Stands for the whole group while it is folded. Its value is not a teacher id, so it must be
    // handled before a choice is written to a class.
    options.push_back({std::string(OTHERS), t("classes.other_teachers"), std::string(pl::MUTED),
                       t("classes.other_teachers_tip")});
  }
  return options;
}

class_panel::Detail detail(const SchoolData* data, const std::vector<std::string>& grades,
                           const std::vector<ClassRow>& rows, const std::optional<std::string>& focus_key,
                           const std::string& blocked_reason, bool show_others, const Counts& loads) {
  // A blocked screen shows the same prompt as one without data; the reason itself is shown by
  // center.
  if (!data || !blocked_reason.empty()) return {.message = t("classes.select_row")};
  const class_editing::Targets targets =
      class_editing::class_targets(data, rows, focus_key, class_editing::default_unticked_message);
  // class_targets returns either a message to show in place of the detail or the classes to edit.
  if (const auto* message = std::get_if<std::string>(&targets)) return {.message = *message};
  const auto& list = std::get<std::vector<SchoolClass>>(targets);
  const std::optional<ClassRow> row = class_editing::class_row(rows, focus_key);
  const std::optional<std::string> current = current_teacher(list);
  class_editing::DetailExtras extras;
  extras.other = teacher_options(*data, list, current, show_others, loads,
                                 [](const core::Teacher& teacher, const Counts& load, std::int64_t added) {
                                   return class_editing::teacher_option(teacher, load, added);
                                 });
  extras.legend = class_editing::load_legend();
  // Targets with different teachers show the marker for several, which teacher_options does not
  // offer as a choice.
  extras.other_value = current ? *current : std::string(class_panel::SEVERAL);
  return class_editing::class_detail(*data, detail_title(*data, grades, *row), list, extras);
}

// ---- the centre: ticks and the teacher choice -------------------------------------------------------

void tick_on(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
             const std::vector<std::string>& grades, const ClassRow& row, cp::Writer& writer) {
  // Sections that already have the subject are skipped, so ticking a MIXED row fills the gaps
  // without adding a second class anywhere.
  for (const auto& grade : grades) {
    if (row.plan_classes.contains(grade)) continue;
    // Suggested separately for each section, so periods and teacher may differ between them. The
    // suggestion reads the loaded data, not the additions already gathered in the writer.
    const cp::Suggestion suggested = cp::suggestion(result.data, grade, row.subject_id);
    cp::add(result, aliases, grade, row.subject_id, suggested.periods, suggested.doubles, suggested.teacher_id,
            std::nullopt, &writer);
  }
}

// Ticking a subject on in a single section replaces its bare subject row with a class row under
// another key, so the old key no longer finds it. This returns the first class row of that
// subject; rows must be the list built after the edit.
std::optional<std::string> focus_after_tick(const std::vector<ClassRow>& rows, std::string_view key,
                                            std::size_t grades, bool applied) {
  if (!applied || grades != 1 || !key.starts_with(SUBJECT)) return std::nullopt;
  const std::string_view subject = key.substr(SUBJECT.size());
  for (const auto& row : rows)
    if (row.subject_id == subject && !row.plan_classes.empty()) return row.key;
  return std::nullopt;
}

// All classes of the row across the selected sections. On a single section's class row this is
// just that class.
std::vector<SchoolClass> tick_off_items(const ClassRow& row) {
  std::vector<SchoolClass> items;
  for (const auto& [grade, classes] : row.plan_classes) items.insert(items.end(), classes.begin(), classes.end());
  return items;
}

// Asks once at most, naming the section of the first split class found, however many of the items
// are split. None means the classes can be removed without asking.
std::optional<Question> split_question(const SchoolData& data, const ClassRow& row,
                                       const std::vector<SchoolClass>& items) {
  const auto split = std::find_if(items.begin(), items.end(), [](const SchoolClass& item) { return item.is_split(); });
  if (split == items.end()) return std::nullopt;
  // The section is named by the label the user sees in the roster and the other messages.
  return Question{t("classes.remove_title"),
                  t("classes.split_remove",
                    {{"subject", subject_name(data, row.subject_id)}, {"grade", grade_label(data, split->section_id)}}),
                  t("classes.remove_ok")};
}

// Every removal goes into the same writer, so unticking in several sections remains one edit for
// the caller to apply.
void tick_off(const core::excel_io::LoadResult& result, const core::excel_aliases::ExcelAliases& aliases,
              const std::vector<SchoolClass>& items, cp::Writer& writer) {
  for (const auto& item : items) cp::remove(result, aliases, item, &writer);
}

// Setting no teacher or any teacher names nobody whose capability could be in doubt, so these
// values never raise the question.
bool asks_capability(const SchoolData& data, std::string_view value, std::string_view subject_id) {
  if (value.empty() || value == core::ANY_TEACHER) return false;
  return cp::lacks(data, value, subject_id);
}

Question capability_question(const SchoolData& data, std::string_view value, std::string_view subject_id) {
  return {t("classes.capability_title"),
          t("classes.capability_text",
            {{"teacher", teacher_name(data, value)}, {"subject", subject_name(data, subject_id)}}),
          t("classes.capability_ok")};
}

// ---- the class plan paste and its example workbook ---------------------------------------------------

core::bulk::ShownNames plan_shown_names(const std::vector<std::string>& languages) {
  // Collects the headings each plan column may carry, in every language given, so a sheet copied
  // under one interface language is still recognised under another. A column listed in
  // PLAN_HEADINGS gets its alternative headings as well.
  core::bulk::ShownNames out;
  for (const std::string_view column : core::bulk::columns(core::bulk::PLAN)) {
    std::vector<std::string>& texts = out[std::string(column)];
    for (const std::string& language : languages) {
      texts.push_back(core::i18n::translate(language, "catalog.field." + std::string(column)));
      for (const auto& [heading_column, key] : PLAN_HEADINGS)
        if (heading_column == column) texts.push_back(core::i18n::translate(language, key));
    }
  }
  return out;
}

std::optional<dialogs::paste_rows::Paste> plan_paste(std::string_view text,
                                                     const core::excel_aliases::ExcelAliases& aliases,
                                                     const std::vector<std::string>& languages) {
  // The read is capped, so a huge clipboard does not become an equally huge table. No rows at all
  // gives none, which the view reports to the user.
  core::bulk::Rows rows = core::bulk::read(text, PLAN_READ_LIMIT);
  if (rows.empty()) return std::nullopt;
  // The guess comes before any trimming, because only it tells whether the first row is a heading.
  core::bulk::Guess guess = core::bulk::guess_columns(core::bulk::PLAN, rows, aliases, plan_shown_names(languages));
  // Without a heading row the last row read is one data row more than needed.
  if (!guess.header && rows.size() > core::bulk::MAX_ROWS + 1) rows.resize(core::bulk::MAX_ROWS + 1);
  return dialogs::paste_rows::Paste{std::move(rows), std::move(guess.columns), guess.header};
}

// Repeated rows and rows with errors both count as skipped: 12 new, 2 repeated and 1 wrong give a
// warning with 12 added and 3 skipped.
catalog_rows::Toast plan_toast(const core::bulk::Check& found) {
  const std::int64_t added = found.count(core::bulk::NEW);
  const std::int64_t skipped = found.count(core::bulk::REPEATED) + found.count(core::bulk::ERROR);
  std::string text = tn("bulk.done.plan", added);
  if (skipped == 0) return {std::move(text), "OK"};
  return {t("bulk.done.skipped", {{"text", text}, {"skipped", tn("bulk.done.rows", skipped)}}), "WARN"};
}

// Tries the most specific type first: the application's own errors carry a translatable key, and
// system errors, file system ones included, give the plain message of their code. That message
// leaves out the path, which the caller adds itself. Other exceptions show their what() text
// untranslated.
std::string write_failure(const std::exception& error) {
  if (const auto* user = dynamic_cast<const core::UserError*>(&error)) return t(user->message_key, user->params);
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
  return error.what();
}

}  // namespace ui::views::grades_classes
