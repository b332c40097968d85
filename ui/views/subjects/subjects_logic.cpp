/*
 * Computes what the subjects screen shows and decides, as plain values that a view can turn into
 * widgets. The central function is center(), which builds the rows of one subject together with a
 * map from row key to teacher. Those rows and that map are then passed back in to plan the detail,
 * route ticks and picks, and match week slots to rows, so they must come from the same build. A
 * row with empty plan_classes stands for a teacher without a class of the subject, and the detail
 * and the routing branch on that. Apart from the settings table no state is kept between calls, so
 * results go stale once the data changes.
 */
#include "ui/views/subjects/subjects_logic.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/base/text.hpp"
#include "core/i18n/i18n.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/subject_colors.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"

namespace ui::views::subjects {

namespace cp = core::class_plan;
namespace ag = widgets::availability_grid;
namespace al = assign_list;
using core::Ref;
using core::SchoolData;
using core::i18n::t;
using core::i18n::tn;

namespace {

// Linear scan by id that returns null when nothing matches. The pointer refers into the object
// held by the list, so it must not outlive that object.
template <class T>
const T* first_with(const std::vector<Ref<T>>& list, std::string_view id) {
  for (const auto& item : list)
    if (item->id == id) return item.get();
  return nullptr;
}

// A key missing from the counts reads as zero, so a subject without lessons needs no entry of its
// own.
std::int64_t count_of(const Counts& counts, const std::string& key) {
  const std::int64_t* found = counts.find(key);
  return found ? *found : 0;
}

// Explicit ASCII ranges keep the test independent of the locale and well defined for negative char
// values, which std::isxdigit is not.
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Ordered by (section position, class key).
void sort_by_section(const SchoolData& data, std::vector<SchoolClass>& items) {
  // The class key breaks ties inside a section. Classes of an unknown section get a position one
  // past the last section and therefore come last.
  std::stable_sort(items.begin(), items.end(), [&data](const SchoolClass& a, const SchoolClass& b) {
    return std::make_tuple(section_position(data, a.section_id), a.key()) <
           std::make_tuple(section_position(data, b.section_id), b.key());
  });
}

// Two cases count as teacherless here: no teacher at all, and the ANY_TEACHER marker. Code that
// tests teacher_id.empty() alone deliberately sees just the first, so the two tests are not
// interchangeable.
bool teacherless(const SchoolClass& item) { return item.teacher_id.empty() || item.teacher_id == core::ANY_TEACHER; }

// The slot's occupant belongs to the class: one of its lessons, its group or the whole lesson.
bool holds(const SchoolClass& item, const core::entity_week::Occupant& occupant) {
  // An occupant of group 0 is the whole lesson and matches a class of either group. For a class of
  // group 2, occupants of groups 2 and 0 match and one of group 1 does not, provided the lesson id
  // is among the class's rows.
  const std::vector<std::string> rows = item.rows();
  return std::find(rows.begin(), rows.end(), occupant.lesson_id) != rows.end() &&
         (occupant.group == item.group || occupant.group == 0);
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The order of COLUMNS is also the order in which row_cells must return its values.
const catalog::CatalogSettings& settings() {
  using catalog::Field;
  static const catalog::CatalogSettings s{
      .SHEET = "subjects",
      .NAME = "subjects",
      .ICON = "book",
      .FIRST = {"subject", 170, true},
      .COLUMNS = {{"id", 96},
                  {"abbreviation", 60, false, "center"},
                  {"cognitive_load", 84},
                  {"required_room", 150},
                  {"periods_week", 64, false, "e"}},
      .FIELDS = {{.column = "name", .span = 2},
                 {.column = "abbreviation"},
                 {.column = "cognitive_load", .kind = std::string(catalog::ENUM), .enum_ = "cognitive_load",
                  .default_ = "normal"},
                 {.column = "required_room_id", .kind = std::string(catalog::REFERENCE), .target = "rooms", .span = 2},
                 {.column = "color_hex", .kind = std::string(catalog::COLOR), .span = 4},
                 {.column = "notes", .span = 4}},
      .MORE = {"color_hex", "notes"},
      .MORE_TAB_TEXT = "catalog.subjects.tab_more",
      .HAS_AVAILABILITY = true,
      .WEEK_ONLY = true,
      .WEEK_TITLE = "catalog.subjects.week_title",
      .CENTER = true,
      .CENTER_WEIGHTS = {6, 5, 9},
      .MULTI = false,
  };
  return s;
}

// ---- colours ------------------------------------------------------------------------------------------

std::optional<std::string> valid_color(const std::optional<std::string>& text) {
  // The size is checked before the first character is read, so an empty text is rejected without
  // indexing into it. "#1a2B3c" passes; "#abc" and "1a2B3c0" do not.
  if (!text || text->size() != 7 || (*text)[0] != '#') return std::nullopt;
  if (!std::all_of(text->begin() + 1, text->end(), hex_digit)) return std::nullopt;
  return text;
}

// One entry per subject with a valid colour, so a colour shared by two subjects appears twice.
std::vector<std::optional<std::string>> taken_colors(const SchoolData& data) {
  std::vector<std::optional<std::string>> out;
  for (const auto& subject : data.subjects)
    if (auto color = valid_color(subject->color_hex)) out.push_back(std::move(color));
  return out;
}

// Uses the same validity test as recolor_colors, so this is the number of subjects a recolouring
// outside the ALL scope would touch. A malformed colour counts as none.
std::int64_t bare_count(const SchoolData& data) {
  return std::count_if(data.subjects.begin(), data.subjects.end(),
                       [](const auto& subject) { return !valid_color(subject->color_hex); });
}

core::OrderedMap<std::string, std::string> recolor_colors(const SchoolData& data,
                                                          const subject_colors::ColorChoice& choice) {
  const bool all = choice.scope == subject_colors::ALL;
  std::vector<core::subject_colors::SubjectRef> targets;
  for (const auto& subject : data.subjects)
    if (all || !valid_color(subject->color_hex)) targets.emplace_back(subject->id, subject->name);
  // With no subject to colour the map is empty, which tells the caller there is nothing to write.
  if (targets.empty()) return {};
  // When all subjects are recoloured their present colours are about to go, so none is reported as
  // taken. Otherwise the valid colours stay in use and are passed along for the assignment to take
  // into account.
  return core::subject_colors::assign(targets, all ? std::vector<std::optional<std::string>>{} : taken_colors(data),
                                      choice.palette, choice.variant);
}

core::OrderedMap<std::string, std::string> new_fields(const SchoolData& data, std::string_view palette) {
  const std::string name = t("catalog.subjects.new_name");
  // "new" is a placeholder id for a subject that does not exist yet. The result is keyed by it, so
  // the lookup below must use the same word.
  const auto colors = core::subject_colors::assign({{"new", name}}, taken_colors(data), palette, 0);
  return {{"name", name}, {"abbreviation", t("catalog.subjects.new_abbreviation")}, {"color_hex", colors.at("new")}};
}

std::string palette_of(std::string_view stored) {
  // A stored palette name that is no longer among the known ones falls back to the default, so
  // callers always get a usable palette.
  for (const auto palette : core::subject_colors::PALETTES)
    if (palette == stored) return std::string(palette);
  return std::string(core::subject_colors::DEFAULT_PALETTE);
}

// ---- the roster ---------------------------------------------------------------------------------------

Roster fill_roster(const SchoolData* data) {
  Roster out;
  if (!data) return out;
  out.periods = core::catalog_stats::subject_periods(*data);
  // The first room wins when two share an id, because later ones are skipped rather than
  // overwriting the name.
  for (const auto& room : data->rooms)
    if (!out.rooms.contains(room->id)) out.rooms.insert(room->id, room->name);
  return out;
}

std::vector<std::string> row_cells(const Roster& roster, const core::Subject& subject) {
  std::string room;
  // No required room leaves the cell empty. A reference to a room that is not in the roster shows
  // the raw id, so the broken link stays visible.
  if (subject.required_room_id && !subject.required_room_id->empty()) {
    const std::string* name = roster.rooms.find(*subject.required_room_id);
    room = name ? *name : *subject.required_room_id;
  }
  // One value for each entry of COLUMNS in settings(), in the same order; adding or moving a
  // column means changing both places.
  return {subject.id, subject.abbreviation,
          t("cognitive_load." + std::string(core::to_text(subject.effective_cognitive_load()))), room,
          std::to_string(count_of(roster.periods, subject.id))};
}

std::vector<widgets::status_bar::Check> status_checks(const SchoolData& data) {
  const Counts counts = core::catalog_stats::lesson_counts(data, "subject_id");
  std::int64_t unused = 0;
  for (const auto& subject : data.subjects)
    if (count_of(counts, subject->id) == 0) ++unused;
  const auto total = static_cast<std::int64_t>(data.subjects.size());
  // Without a subject there is nothing to count or to check: neither ticked nor warned of.
  namespace sb = widgets::status_bar;
  // The checks capture finished numbers by value, so they stay valid after the data has gone. The
  // texts are looked up when a check runs and not when the list is made.
  return {
      [total] {
        const std::string text = tn("catalog.subjects.check_count", total);
        return total > 0 ? sb::CheckResult(text) : sb::unchecked(text);
      },
      [unused, total] {
        const std::string text = tn("catalog.subjects.check_unused", unused);
        return total > 0 ? sb::CheckResult(text, unused == 0) : sb::unchecked(text);
      },
  };
}

// Strips before cutting, so leading blanks do not use up the three places: "  Biology" gives
// "Bio".
std::string abbreviation_preview(std::string_view typed) { return core::text::left(core::text::strip(typed), 3); }

// ---- the centre ---------------------------------------------------------------------------------------

std::string grade_label(const SchoolData& data, std::string_view section_id) {
  // Falls back from the short name to the id, and for an unknown section to the id that was passed
  // in, so a label is empty just when the id is.
  const core::Section* section = first_with(data.sections, section_id);
  if (!section) return std::string(section_id);
  return section->short_name.empty() ? section->id : section->short_name;
}

std::size_t section_position(const SchoolData& data, std::string_view section_id) {
  for (std::size_t i = 0; i < data.sections.size(); ++i)
    if (data.sections[i]->id == section_id) return i;
  // An unknown section gets the position after the last one, which sorts it behind the known
  // sections.
  return data.sections.size();
}

std::string teacher_label(const SchoolData& data, const std::string& name, const SchoolClass& item,
                          const std::vector<SchoolClass>& classes) {
  // A split class is always told apart by its group's label, even when it is the teacher's sole
  // class in that section.
  if (item.is_split()) {
    const std::vector<std::string> rows = item.rows();
    const Ref<core::Lesson> lesson = cp::lesson_of(data, rows.empty() ? std::nullopt : std::optional(rows.front()));
    // Any group other than GROUP_2 takes the label of group 1. The fixed texts "G1" and "G2" stand
    // in when the lesson cannot be found.
    std::string detail = item.group == cp::GROUP_2 ? (lesson ? lesson->effective_group_2_label() : "G2")
                                                   : (lesson ? lesson->effective_group_1_label() : "G1");
    return t("classes.qualified", {{"subject", name}, {"detail", detail}});
  }
  // The count includes the class itself, hence the test for more than one. Two classes of one
  // teacher in the same section both get a qualifying detail, while one class in each of two
  // sections leaves both with the plain name.
  const auto same = std::count_if(classes.begin(), classes.end(),
                                  [&item](const SchoolClass& other) { return other.section_id == item.section_id; });
  if (same > 1) return t("classes.qualified", {{"subject", name}, {"detail", class_editing::shape_words(item)}});
  return name;
}

std::string search_text(const SchoolData& data, const ClassRow& row, const std::map<std::string, std::string>& row_teacher,
                        const std::map<std::string, std::string>& abbreviations) {
  const auto teacher = row_teacher.find(row.key);
  const std::string id = teacher == row_teacher.end() ? std::string() : teacher->second;
  const auto abbreviation = abbreviations.find(id);
  // The teacher's abbreviation and id come first, then the grade labels of the row's classes. A
  // row for a teacher without classes is therefore found by abbreviation or id, besides whatever
  // its label offers.
  std::vector<std::string> parts{abbreviation == abbreviations.end() ? std::string() : abbreviation->second, id};
  for (const auto& [key, items] : row.plan_classes)
    for (const auto& item : items) parts.push_back(grade_label(data, item.section_id));
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + parts[i];
  return out;
}

// The levels run from the most detailed to the shortest. choose_level relies on that order, and
// demand_tip takes the first as the full text. Without a grade there is a single level, with an
// empty second part.
std::vector<DemandLevel> demand_levels(std::int64_t grades, std::int64_t periods, std::int64_t without) {
  if (grades == 0) return {{t("catalog.subjects.demand_none"), {}}};
  const auto missing = [without](std::string_view key) { return without > 0 ? tn(key, without) : std::string(); };
  return {
      {tn("catalog.subjects.demand", grades, {{"weekly", tn("catalog.subjects.demand_periods", periods)}}), missing("catalog.subjects.without")},
      {tn("catalog.subjects.demand_short", grades, {{"periods", periods}}), missing("catalog.subjects.without_short")},
      {tn("catalog.subjects.demand_grades", grades), missing("catalog.subjects.without_short")},
  };
}

Center center(const SchoolData* data, const std::vector<std::string>& ids, const std::string& blocked_reason,
              const Counts& periods) {
  Center out;
  // Enabled needs both a selected subject and no blocking reason. The reason text is filled in
  // either way, so it must be read together with this flag.
  out.enabled = blocked_reason.empty() && !ids.empty();
  out.reason = blocked_reason.empty() ? t("catalog.subjects.center_none") : blocked_reason;
  out.title = t("catalog.subjects.center_title");
  if (!data || ids.empty()) return out;
  out.active = true;
  const std::string& subject = ids.front();

  std::vector<SchoolClass> mine;
  for (auto& item : cp::classes(*data))
    if (item.subject_id == subject) mine.push_back(std::move(item));
  const core::capabilities::CapabilityMap can = core::capabilities::effective(*data);

  // Adds one class as a ticked row and fills all maps under the same key.
  const auto add_class = [&](const SchoolClass& item, std::string label) {
    const std::string key = item.key();
    ClassRow row{.key = key, .label = std::move(label), .subject_id = subject};
    // The class is filed under its own teacher id, empty or ANY_TEACHER included. row_teacher
    // below must hold the same id, because route_other uses it to look the class up again.
    row.plan_classes[item.teacher_id] = {item};
    out.rows.push_back(std::move(row));
    out.states[key] = std::string(al::ON);
    const std::string grade = grade_label(*data, item.section_id);
    out.notes[key] = {grade, tn("classes.note_teacher", item.periods, {{"grade", grade}})};
    if (std::string tip = class_editing::row_tip(*data, item); !tip.empty()) out.tips[key] = std::move(tip);
    out.row_teacher[key] = item.teacher_id;
  };

  // Teacherless classes come first, then teachers with their classes, then capable teachers
  // without one, and last the teachers who cannot teach the subject.
  std::vector<SchoolClass> loose;
  for (const auto& item : mine)
    if (teacherless(item)) loose.push_back(item);
  sort_by_section(*data, loose);
  for (const auto& item : loose) {
    add_class(item, item.teacher_id.empty() ? t("classes.no_teacher") : t("classes.any_teacher"));
    out.warnings.push_back(item.key());
  }

  const std::vector<Ref<core::Teacher>> teachers = class_editing::teachers_by_name(*data);
  std::vector<Ref<core::Teacher>> idle, others;
  // Each teacher goes exactly one way: one row per class when there are any, otherwise into idle
  // or others by capability. The name order of the list carries over into each block.
  for (const auto& teacher : teachers) {
    std::vector<SchoolClass> own;
    for (const auto& item : mine)
      if (item.teacher_id == teacher->id) own.push_back(item);
    sort_by_section(*data, own);
    for (const auto& item : own) add_class(item, teacher_label(*data, teacher->name, item, own));
    if (!own.empty()) continue;
    // A teacher missing from the capability map counts as unable to teach the subject.
    const std::set<std::string>* able = can.find(teacher->id);
    (able && able->contains(subject) ? idle : others).push_back(teacher);
  }
  const auto add_teacher = [&](const core::Teacher& teacher) {
    // The prefix marks the key as a teacher's and not a class's. plan_classes stays empty on
    // purpose, since plan_detail and route_other read that as a teacher who has no class yet.
    const std::string key = std::string(TEACHER) + teacher.id;
    out.rows.push_back({.key = key, .label = teacher.name, .subject_id = subject});
    out.row_teacher[key] = teacher.id;
    return key;
  };
  for (const auto& teacher : idle) {
    const std::string key = add_teacher(*teacher);
    // The tick here means that the teacher can teach the subject, not that there is a class, so
    // the key is also listed as quiet.
    out.states[key] = std::string(al::ON);
    out.notes[key] = {t("classes.no_classes"), t("catalog.subjects.no_classes_whole")};
    out.quiet.push_back(key);
  }
  for (const auto& teacher : others) {
    const std::string key = add_teacher(*teacher);
    out.states[key] = std::string(al::OFF);
    out.tips[key] = t("catalog.subjects.cannot_teach_tip");
  }
  // Holds the classes of ANY_TEACHER as well, whereas the missing count further down takes just
  // the sections with a class of no teacher. The two sizes can therefore differ.
  out.without = out.warnings;

  std::map<std::string, std::string> abbreviations;
  for (const auto& teacher : data->teachers) abbreviations.emplace(teacher->id, teacher->abbreviation);
  for (const auto& row : out.rows)
    out.elements.push_back({row.key, row.label, search_text(*data, row, out.row_teacher, abbreviations)});

  // Sets count a section once however many classes it has: two group classes of one section make
  // one grade, and one missing grade if either lacks a teacher.
  std::set<std::string> grades, missing;
  for (const auto& item : mine) {
    grades.insert(item.section_id);
    if (item.teacher_id.empty()) missing.insert(item.section_id);
  }
  out.demand_texts = demand_levels(static_cast<std::int64_t>(grades.size()), count_of(periods, subject),
                                   static_cast<std::int64_t>(missing.size()));
  return out;
}

// Takes the first level that fits, so the longest possible one. With levels measuring 300, 200 and
// 90 a room of 210 gives index 1, and a room of 50 gives index 2 because the last level is used
// even when it does not fit.
std::size_t choose_level(const std::vector<DemandLevel>& levels, int room,
                         const std::function<int(std::string_view)>& measure) {
  if (levels.empty()) return 0;
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (measure(levels[i].first + levels[i].second) <= room) return i;
  return levels.size() - 1;
}

std::size_t fit_level(const std::vector<DemandLevel>& levels, int width, int reserved, int title_width,
                      const std::function<int(std::string_view)>& measure) {
  // Tk reports a width of 1 for a widget that has not been laid out, so such a width says nothing
  // about the room and the fullest level is kept.
  if (width <= 1) return 0;
  // A width of 500 with 40 reserved and a title of 120 leaves 340 for the demand line. The
  // difference may be negative, which ends at the shortest level.
  return choose_level(levels, width - reserved - title_width, measure);
}

std::string demand_tip(const std::vector<DemandLevel>& levels) {
  // The first level is the fullest, so the tip tells the whole demand even while the header shows
  // a shorter one.
  const std::string full = levels.empty() ? std::string() : core::text::strip(levels.front().first + levels.front().second);
  const std::string explanation = t("catalog.subjects.demand_tip");
  if (full.empty()) return explanation;
  if (explanation.empty()) return full;
  return full + "\n" + explanation;
}

std::string without_tip(const SchoolData* data, const std::vector<std::string>& ids,
                        const std::vector<std::string>& without) {
  if (!data || ids.empty() || without.empty()) return {};
  std::vector<std::string> sections;
  for (const auto& item : cp::classes(*data))
    if (item.subject_id == ids.front() && item.teacher_id.empty() &&
        std::find(sections.begin(), sections.end(), item.section_id) == sections.end())
      sections.push_back(item.section_id);
  // The id as second key gives a fixed order to unknown sections, which all share the same
  // position.
  std::stable_sort(sections.begin(), sections.end(), [data](const std::string& a, const std::string& b) {
    return std::make_tuple(section_position(*data, a), a) < std::make_tuple(section_position(*data, b), b);
  });
  // Classes of any teacher alone name no section: nothing to tell.
  if (sections.empty()) return {};
  std::vector<std::string> labels;
  for (const auto& section : sections) labels.push_back(grade_label(*data, section));
  return t("catalog.subjects.without_tip", {{"grades", class_editing::joined(labels)}});
}

// ---- the week grid ------------------------------------------------------------------------------------

ag::Cells week_cells(const SchoolData* data, const std::string& subject_id, const Week& week, bool full_names,
                     const std::function<std::string(const std::string&)>& grade_text) {
  // Cells come out just for occupied slots. A subject that is not found gives cells without a
  // colour and does not stop the build.
  ag::Cells out;
  if (!data) return out;
  const core::Subject* subject = first_with(data->subjects, subject_id);
  const std::optional<std::string> color = subject ? valid_color(subject->color_hex) : std::nullopt;
  for (const auto& [slot, occupants] : week) {
    if (occupants.empty()) continue;
    std::vector<std::string> sections, teachers;
    int span = 1;
    bool split = false;
    // Sections and teachers are gathered without duplicates. The cell spans the longest occupant,
    // so durations 1 and 2 give a span of 2, and one split occupant marks the whole cell as split.
    for (const auto& occupant : occupants) {
      if (std::find(sections.begin(), sections.end(), occupant.section_id) == sections.end())
        sections.push_back(occupant.section_id);
      if (std::find(teachers.begin(), teachers.end(), occupant.teacher_id) == teachers.end())
        teachers.push_back(occupant.teacher_id);
      span = std::max(span, static_cast<int>(occupant.duration()));
      split = split || occupant.is_split;
    }
    ag::CellPart part;
    part.color = color;
    // The teacher is named when the slot has a single section and a single teacher. Two groups of
    // one grade with different teachers show the grade alone, and several sections show their
    // number.
    if (sections.size() == 1) {
      part.text = grade_text(sections.front());
      if (teachers.size() == 1)
        if (const core::Teacher* teacher = first_with(data->teachers, teachers.front()))
          part.secondary = full_names ? teacher->name : teacher->abbreviation;
    } else {
      part.text = tn("catalog.subjects.week_grades", static_cast<std::int64_t>(sections.size()));
      part.short_text = tn("catalog.subjects.week_grades_short", static_cast<std::int64_t>(sections.size()));
    }
    out.insert_or_assign({slot.first, slot.second}, ag::GridCell{.parts = {part}, .span = span, .split = split});
  }
  return out;
}

ag::Highlight highlight(const Week& week, const Targets& targets) {
  ag::Highlight out;
  const auto* list = std::get_if<std::vector<SchoolClass>>(&targets);
  // A message in place of a list, or any number of classes other than one, highlights nothing. The
  // set {0} names the sole part that week_cells puts in a cell.
  if (!list || list->size() != 1) return out;
  for (const auto& [slot, occupants] : week)
    if (std::any_of(occupants.begin(), occupants.end(), [&](const auto& o) { return holds(list->front(), o); }))
      out.insert_or_assign({slot.first, slot.second}, std::set<int>{0});
  return out;
}

std::vector<std::string> rows_in_slot(const std::vector<ClassRow>& rows, const Week& week,
                                      const core::entity_week::Slot& slot) {
  std::vector<std::string> found;
  const auto occupants = week.find(slot);
  if (occupants == week.end()) return found;
  // Keys follow the order of the occupants, and the first matching row answers for an occupant. A
  // row matched by several occupants is listed once, which next_pick needs to move on at each
  // step.
  for (const auto& occupant : occupants->second) {
    for (const auto& row : rows) {
      bool match = false;
      for (const auto& [key, items] : row.plan_classes)
        for (const auto& item : items) match = match || holds(item, occupant);
      if (!match) continue;
      if (std::find(found.begin(), found.end(), row.key) == found.end()) found.push_back(row.key);
      break;
    }
  }
  return found;
}

std::optional<std::string> next_pick(const std::vector<ClassRow>& rows, const Week& week,
                                     const core::entity_week::Slot& slot, const std::optional<std::string>& focused) {
  const std::vector<std::string> found = rows_in_slot(rows, week, slot);
  if (found.empty()) return std::nullopt;
  const auto at = focused ? std::find(found.begin(), found.end(), *focused) : found.end();
  if (at == found.end()) return found.front();
  // Steps to the next row and wraps around: with found a, b, c a focus on b gives c, and on c
  // gives (2 + 1) % 3 = 0, so a. A focus outside the slot starts at the first row.
  return found[static_cast<std::size_t>(at - found.begin() + 1) % found.size()];
}

// ---- the class detail, ticks and picks ---------------------------------------------------------------

DetailPlan plan_detail(const SchoolData* data, bool blocked, const std::vector<std::string>& ids,
                       const std::vector<ClassRow>& rows, const std::optional<std::string>& focus_key,
                       const std::map<std::string, std::string>& row_teacher, std::string_view tick) {
  using Kind = DetailPlan::Kind;
  const std::optional<ClassRow> row = class_editing::class_row(rows, focus_key);
  // Without data, subject or focused row, or while blocked, the plan is just a message to select a
  // row.
  if (!data || blocked || ids.empty() || !row) return {.message = t("classes.select_row")};
  const auto found = row_teacher.find(row->key);
  const std::string teacher = found == row_teacher.end() ? std::string() : found->second;
  // A teacher's row without a class offers the grades to choose from once it is ticked; until then
  // the message asks for the tick.
  if (row->plan_classes.empty()) {
    if (tick != al::ON) return {.message = t("catalog.subjects.mark_to_teach")};
    return {.kind = Kind::GradeChooser, .title = row->label, .teacher = teacher, .subject = row->subject_id};
  }
  const Targets targets =
      class_editing::class_targets(data, rows, focus_key, [] { return t("catalog.subjects.mark_to_teach"); });
  if (const auto* message = std::get_if<std::string>(&targets)) return {.message = *message};
  const auto& list = std::get<std::vector<SchoolClass>>(targets);
  const SchoolClass& first = list.front();
  // A class without a teacher is offered teachers, any other is offered grades. A class of
  // ANY_TEACHER has a non-empty id and so falls on the side of the grades.
  return {.kind = first.teacher_id.empty() ? Kind::Teachers : Kind::Grades,
          .title = t("classes.title", {{"subject", row->label}, {"grade", grade_label(*data, first.section_id)}}),
          .teacher = teacher,
          .subject = first.subject_id,
          .targets = list};
}

CheckRoute route_check(const std::vector<std::string>& ids, bool blocked, const std::map<std::string, bool>& changes,
                       const std::map<std::string, std::string>& row_teacher) {
  if (ids.empty() || blocked || changes.empty()) return {};
  // Changes are ordered by key, and the first one alone is routed.
  const auto& [key, ticked] = *changes.begin();
  const auto found = row_teacher.find(key);
  const std::string teacher = found == row_teacher.end() ? std::string() : found->second;
  // A row without a teacher has no capability to change, so the tick turns into a focus on that
  // row.
  if (teacher.empty()) return {.action = CheckRoute::Action::Focus, .key = key};
  return {.action = CheckRoute::Action::ApplyCenter, .subject = ids.front(), .teacher = teacher, .ticked = ticked};
}

OtherRoute route_other(const std::vector<ClassRow>& rows, const std::optional<std::string>& focus_key,
                       const std::map<std::string, std::string>& row_teacher, const std::optional<std::string>& value,
                       bool blocked) {
  using Action = OtherRoute::Action;
  const std::optional<ClassRow> row = class_editing::class_row(rows, focus_key);
  // Tested before the row and the block, so picking the separator refreshes the detail even when
  // no other choice would be carried out.
  if (value && *value == SEPARATOR_VALUE) return {.action = Action::RefreshDetail};
  if (!row || !value || blocked) return {};
  const auto found = row_teacher.find(row->key);
  const std::string teacher = found == row_teacher.end() ? std::string() : found->second;
  if (row->plan_classes.empty())
    return {.action = Action::Give, .value = *value, .teacher = teacher, .subject = row->subject_id};
  // The classes are keyed by teacher id, with the empty id for a class that has none, so the
  // teacher from row_teacher finds the row's class in both cases.
  const auto* items = row->plan_classes.find(teacher);
  if (!items || items->empty()) return {};
  const SchoolClass& item = items->front();
  // The meaning of the value depends on the class: a teacher to give when it has none, otherwise
  // the section to move to. Choosing the section it is already in does nothing.
  if (item.teacher_id.empty()) return {.action = Action::GiveTeacher, .item = item, .value = *value};
  if (*value == item.section_id) return {};
  return {.action = Action::Move, .item = item, .value = *value, .teacher = teacher, .subject = item.subject_id};
}

}  // namespace ui::views::subjects
