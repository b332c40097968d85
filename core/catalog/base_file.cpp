/*
 * Supplies the words of the base lists workbook and sets out the project's lists in them. The
 * caption functions join a prefix and a sheet, column or value name into a catalogue key and have
 * i18n translate it. For reading headers back, shown_names gathers the captions of every available
 * language and adds the older headings. For the rows, current_rows first maps ids to names, then
 * fills one table per sheet in which references stand as names.
 */
#include "core/catalog/base_file.hpp"

#include <map>
#include <unordered_map>

#include "core/base/text.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"

namespace core::base_file {

namespace {

// The teachers' rows join several subjects with ", " in one cell, where a name holding either sign
// would look like two names.
bool has_separator(std::string_view text) { return text.find_first_of(",;") != std::string_view::npos; }

// The decimal text of a number, "" for none.
std::string number(const std::optional<std::int64_t>& value) { return value ? std::to_string(*value) : std::string(); }

// When two entities share an id, the name of the later one wins.
template <class T>
std::unordered_map<std::string, std::string> names_by_id(const std::vector<Ref<T>>& list) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& entity : list) out.insert_or_assign(entity->id, entity->name);
  return out;
}

// No id, an empty id and an id missing from the map all give "", so a reference to something
// deleted becomes a blank cell, not a raw id.
std::string lookup(const std::unordered_map<std::string, std::string>& names, const std::optional<std::string>& id) {
  if (!id || id->empty()) return {};
  const auto it = names.find(*id);
  return it == names.end() ? std::string() : it->second;
}

}  // namespace

std::string header(std::string_view language, std::string_view column) {
  return i18n::translate(language, "catalog.field." + std::string(column));
}

std::vector<std::string> headers(std::string_view sheet, std::string_view language) {
  std::vector<std::string> out;
  for (const auto column : bulk::columns(sheet)) out.push_back(header(language, column));
  return out;
}

std::string sheet_title(std::string_view sheet, std::string_view language) {
  return i18n::translate(language, "base_file.sheet." + std::string(sheet));
}

std::vector<std::string_view> earlier_headings(std::string_view column) {
  // Built once, on the first call. The views point at string literals, so the copies handed out
  // stay valid for the whole run.
  static const std::map<std::string_view, std::vector<std::string_view>> EARLIER{
      {"capacity", {"Seats", "Cupo"}},
      {"plan_subject", {"Materia", "Course"}},
      {"subjects_taught", {"Materias"}},
      {"level", {"Stage", "Etapa"}},
      {"grade_name", {"Year", "Grado"}},
      {"section", {"Group", "Paralelo"}},
      {"student_count", {"Pupils", "Alumnos"}},
      {"homeroom_id", {"Home room", "Salón base"}},
      {"homeroom_teacher_id", {"Tutor"}},
      {"plan_grade", {"Class", "Clase", "Grado y sección"}},
      {"plan_form", {"Lessons", "Lecciones"}},
      {"plan_teacher", {"Profesor"}},
      {"plan_room", {"Salón"}}};
  const auto found = EARLIER.find(column);
  return found == EARLIER.end() ? std::vector<std::string_view>{} : found->second;
}

bulk::ShownNames shown_names(std::string_view sheet) {
  // Headings that base lists files written by earlier versions carry are recognised still.
  bulk::ShownNames out;
  const auto columns = bulk::columns(sheet);
  const auto languages = i18n::available_languages();
  for (const auto column : columns) {
    // Indexing creates the column's entry; the reference is used only until the next column is
    // added, since an insertion may move earlier entries.
    auto& texts = out[std::string(column)];
    for (const auto& [language, name] : languages) {
      texts.push_back(i18n::translate(language, "catalog.field." + std::string(column)));
      texts.push_back(i18n::translate(language, "catalog.column." + std::string(column)));
    }
    // These are fixed texts, not catalogue keys, so they are added once per column, after the loop
    // over the languages.
    for (const std::string_view name : earlier_headings(column)) texts.emplace_back(name);
  }
  return out;
}

std::string shown(std::string_view language, std::string_view enumeration, std::string_view value) {
  return i18n::translate(language, std::string(enumeration) + "." + std::string(value));
}

std::string form_name(std::string_view language, std::string_view form) {
  return i18n::translate(language, "classes.form_" + std::string(form));
}

std::string grade_label(std::string_view grade_name, std::string_view section) {
  std::string out;
  // The blank between the two parts also keeps them from running together: " 10th  grade" and "A "
  // split into "10th", "grade" and "A" and give "10th grade A", while an empty section gives "10th
  // grade" with no blank at the end.
  for (const auto& piece : text::split_whitespace(std::string(grade_name) + " " + std::string(section))) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

SheetRows current_rows(const SchoolData& data, std::string_view language) {
  const auto rooms = names_by_id(data.rooms);
  const auto teachers = names_by_id(data.teachers);
  const auto subjects = names_by_id(data.subjects);
  // Kept apart from the plain names because only the teachers' cells hold several subjects; the
  // class plan still shows the full name. "Art, Craft" with the abbreviation "AC" is listed as
  // "AC", with "A;C" by its id.
  std::unordered_map<std::string, std::string> taught;
  for (const auto& subject : data.subjects) {
    std::string text = subject->name;
    if (has_separator(text))
      text = !subject->abbreviation.empty() && !has_separator(subject->abbreviation) ? subject->abbreviation : subject->id;
    taught.insert_or_assign(subject->id, text);
  }
  std::unordered_map<std::string, Ref<Section>> sections;
  for (const auto& section : data.sections) sections.insert_or_assign(section->id, section);

  SheetRows out;
  // Indexing alone creates an empty table, so each sheet key is present, in ORDER, even when the
  // project has nothing to list.
  for (const auto sheet : ORDER) out[std::string(sheet)];

  // Cells are told apart by position alone, here and in the four tables below: their order must
  // match bulk::columns for the sheet, from which the headers come.
  auto& subject_rows = out[std::string(SUBJECTS)];
  for (const auto& s : data.subjects)
    subject_rows.push_back({s->name, s->abbreviation,
                            s->cognitive_load ? shown(language, "cognitive_load", to_text(*s->cognitive_load)) : "",
                            lookup(rooms, s->required_room_id), s->color_hex.value_or(""), s->notes});

  auto& room_rows = out[std::string(ROOMS)];
  for (const auto& r : data.rooms)
    room_rows.push_back({r->name, r->abbreviation, shown(language, "room_type", to_text(r->room_type)),
                         number(r->capacity), number(r->simultaneous_groups)});

  auto& teacher_rows = out[std::string(TEACHERS)];
  for (const auto& t : data.teachers) {
    std::string list;
    for (const auto& id : t->subjects_taught) {
      const auto it = taught.find(id);
      if (!list.empty()) list += ", ";
      // An id with no subject is written as it is, unlike in lookup, so the teacher's list does
      // not silently lose an entry.
      list += it == taught.end() ? id : it->second;
    }
    // Absent hours and zero hours stay distinct: number gives "" for the first and "0" for the
    // second.
    teacher_rows.push_back({t->name, t->abbreviation, number(t->contract_hours), list, t->email, t->phone, t->notes});
  }

  auto& section_rows = out[std::string(SECTIONS)];
  for (const auto& s : data.sections)
    section_rows.push_back({i18n::translate(language, "level." + std::string(to_text(s->level))), s->grade_name,
                            s->section, number(s->student_count), lookup(rooms, s->homeroom_id),
                            lookup(teachers, s->homeroom_teacher_id), s->short_name});

  auto& plan_rows = out[std::string(PLAN)];
  for (const auto& item : class_plan::classes(data)) {
    const auto section = sections.find(item.section_id);
    // The label below reads through this iterator, so a class whose section was not found has to
    // be skipped before that.
    if (section == sections.end() || item.is_split()) continue;
    // The any-teacher marker is tested before the lookup, which would treat it as an id and leave
    // the cell blank when no teacher has it.
    const std::string teacher = item.teacher_id == ANY_TEACHER ? i18n::translate(language, "classes.any_teacher")
                                                               : lookup(teachers, item.teacher_id);
    plan_rows.push_back({grade_label(section->second->grade_name, section->second->section),
                         lookup(subjects, item.subject_id), std::to_string(item.periods),
                         form_name(language, item.form()), teacher, lookup(rooms, item.room_id)});
  }
  return out;
}

}  // namespace core::base_file
