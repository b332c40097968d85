/*
 * Builds the demo schools in memory, translates them, writes them as workbooks and counts what
 * they hold. build() picks a builder by id, sets limits and capabilities, localizes the texts and
 * fills the short names, in that order; write() turns the result into a file. pristine() serves a
 * packaged workbook, else one built into the data folder on first need, and working_copy() copies
 * it into a folder named with the process id. figures() audits the pristine workbook and caches
 * the result by path and modification time. FiguresReader calls figures() on a background thread
 * and keeps the results until they are taken.
 */
#include "core/samples/demos.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/audit/excel_auditor.hpp"
#include "core/base/app_info.hpp"
#include "core/base/logging.hpp"
#include "core/base/text.hpp"
#include "core/i18n/app_paths.hpp"
#include "core/i18n/countries.hpp"
#include "core/i18n/i18n.hpp"
#include "core/samples/sample_data.hpp"
#include "core/school/capabilities.hpp"
#include "core/school/short_names.hpp"
#include "core/workbook/excel_io.hpp"
#include "core/workbook/file_kinds.hpp"
#include "core/xlsx/workbook.hpp"
#include "platform/process.hpp"

namespace core::demos {

namespace fs = std::filesystem;

namespace {

// A language code names a folder level: it never steers a path elsewhere.
const std::string& checked_language(const std::string& language) {
  if (!i18n::is_plain_code(language)) throw std::invalid_argument("not a language code: " + language);
  return language;
}

// Doubles as the check of a demo id: build() calls it for its exception alone, and file_name()
// cannot form a name for an unknown id.
int number_of(std::string_view demo_id) {
  // The numbers do not follow ORDER: the errors demo is 5 and the large one 6.
  static constexpr std::array<std::pair<std::string_view, int>, 6> NUMBERS{
      {{BASIC, 1}, {INTERMEDIATE, 2}, {ADVANCED, 3}, {COMPLEX, 4}, {ERRORS, 5}, {LARGE, 6}}};
  for (const auto& [id, n] : NUMBERS)
    if (id == demo_id) return n;
  throw std::out_of_range("unknown demo: " + std::string(demo_id));
}

// Whether a folder name is the process id of a running program instance.
bool running_instance(const std::string& name) {
  // At most nine digits keep std::stoll far from overflow, and the digit test below keeps it from
  // throwing on a name that is no number.
  if (name.empty() || name.size() > 9) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return platform::process_running(std::stoll(name));
}

}  // namespace

std::string file_name(std::string_view demo_id) {
  return "demo_" + std::to_string(number_of(demo_id)) + "_" + std::string(demo_id) + ".xlsx";
}

// Turns the lessons of one lab into split lessons: the room COMP_D takes two groups at once, and
// an added assistant joins each lesson held there. The sample school must hold that room, a lesson
// in it and that lesson's teacher, since the lookups take them for granted.
SchoolData advanced() {
  SchoolData data = sample_data::build_s3("en", {"B", "D"}).school.deep_copy();
  const auto lab = std::find_if(data.rooms.begin(), data.rooms.end(), [](const auto& r) { return r->id == "COMP_D"; });
  // The lists hold pointers to constant records, so a record is copied, changed and put back in
  // its place. The same pattern follows for the lessons.
  auto room = std::make_shared<Room>(**lab);
  room->simultaneous_groups = 2;
  *lab = room;

  // The lab lessons are collected once, before anything else changes.
  std::vector<std::size_t> lab_lessons;
  for (std::size_t i = 0; i < data.lessons.size(); ++i)
    if (data.lessons[i]->room_id == room->id) lab_lessons.push_back(i);
  const std::string lab_teacher_id = data.lessons[lab_lessons.front()]->teacher_id;
  const Ref<Teacher> lab_teacher =
      *std::find_if(data.teachers.begin(), data.teachers.end(), [&](const auto& t) { return t->id == lab_teacher_id; });

  Teacher assistant{std::string(ASSISTANT), "Dana Axford", "DAX"};
  // The assistant stands in the same lessons as the lab teacher and so gets the same daily limits
  // and, below, the same unavailable times. The lab teacher is the teacher of the first lab
  // lesson.
  assistant.max_periods_day = lab_teacher->max_periods_day;
  assistant.max_gaps_day = lab_teacher->max_gaps_day;
  data.teachers.push_back(std::make_shared<const Teacher>(std::move(assistant)));

  // Collected apart and appended after the loop, because growing data.availability while walking
  // it would invalidate the loop's iterators.
  std::vector<Ref<Availability>> copies;
  for (const auto& row : data.availability)
    if (row->entity_type == EntityType::TEACHER && row->entity_id == lab_teacher->id)
      copies.push_back(std::make_shared<const Availability>(
          Availability{EntityType::TEACHER, std::string(ASSISTANT), row->day, row->period_id, row->reason}));
  data.availability.insert(data.availability.end(), copies.begin(), copies.end());

  for (const std::size_t i : lab_lessons) {
    auto lesson = std::make_shared<Lesson>(*data.lessons[i]);
    lesson->is_split = true;
    lesson->aux_teacher_id = std::string(ASSISTANT);
    // Both labels are keys of the GROUPS table in localize(), which replaces them with the demo
    // language's words. A label that is not in that table would stay as written here.
    lesson->group_1_label = "Grupo A";
    lesson->group_2_label = "Grupo B";
    data.lessons[i] = lesson;
  }
  sample_data::set_contract_hours(data);
  return data;
}

// Plants three faults in a small school: a lesson in a room that is not there, a teacher id used
// twice and a subject without a colour. write() adds a fourth that SchoolData cannot hold, a word
// in a number cell.
SchoolData with_errors() {
  SchoolData data = sample_data::s1("en");
  auto lesson = std::make_shared<Lesson>(*data.lessons.front());
  lesson->room_id = "AULA_QUE_NO_EXISTE";
  data.lessons.front() = lesson;
  const Teacher& last = *data.teachers.back();
  // The copy repeats the id on purpose. rename_people() recognizes the second row by that id and
  // gives it the first row's new name with " 2" added.
  Teacher copy{last.id, last.name + " 2", "JZ"};
  copy.max_periods_day = 4;
  data.teachers.push_back(std::make_shared<const Teacher>(std::move(copy)));
  auto subject = std::make_shared<Subject>(*data.subjects.back());
  subject->color_hex.reset();
  data.subjects.back() = subject;
  return data;
}

SchoolData& apply_demo_limits(SchoolData& data, std::string_view demo_id) {
  struct Limits {
    std::int64_t gaps_day;
    std::optional<std::int64_t> consecutive_gaps;
    std::optional<std::int64_t> section_gaps;
  };
  static const std::map<std::string_view, Limits> DEMO_LIMITS{{COMPLEX, {2, std::nullopt, 0}},
                                                               {LARGE, {5, std::nullopt, 0}}};
  const auto row = DEMO_LIMITS.find(demo_id);
  // A demo without a row keeps the limits its sample school came with. For one with a row all
  // three are overwritten, and std::nullopt clears the limit on consecutive gaps instead of
  // leaving the old value.
  if (row == DEMO_LIMITS.end()) return data;
  data.meta.global_max_gaps_day = row->second.gaps_day;
  data.meta.global_max_consecutive_gaps = row->second.consecutive_gaps;
  data.meta.global_max_section_gaps = row->second.section_gaps;
  return data;
}

SchoolData& with_capabilities(SchoolData& data) {
  // Worked out once for the whole school before the first teacher changes, so that the subjects
  // written for one teacher cannot influence those found for the next. A teacher missing from the
  // map is treated as having an empty set.
  const capabilities::CapabilityMap can = capabilities::effective(data);
  for (auto& teacher : data.teachers) {
    auto changed = std::make_shared<Teacher>(*teacher);
    const auto* subjects = can.find(teacher->id);
    changed->subjects_taught = capabilities::written_ids(data, subjects ? *subjects : std::set<std::string>{});
    teacher = changed;
  }
  return data;
}

SchoolData build(std::string_view demo_id, std::string_view language) {
  number_of(demo_id);  // an unknown id fails before anything is built
  // The table holds functions, not schools, so each call starts from a newly built one. The
  // language given to a sample is only its starting language; localize() replaces the texts
  // afterwards.
  static const std::map<std::string_view, std::function<SchoolData()>> BUILDERS{
      {BASIC, [] { return sample_data::s1("en"); }},
      {INTERMEDIATE, [] { return sample_data::s2("en"); }},
      {ADVANCED, &advanced},
      {COMPLEX, [] { return sample_data::s6("es"); }},
      {LARGE, [] { return sample_data::s7("es"); }},
      {ERRORS, &with_errors},
  };
  SchoolData data = BUILDERS.at(demo_id)();
  apply_demo_limits(data, demo_id);
  with_capabilities(data);
  localize(data, demo_id, language);
  // Short names follow the translated grade names.
  for (auto& section : data.sections) {
    auto changed = std::make_shared<Section>(*section);
    changed->short_name.clear();
    section = changed;
  }
  return short_names::fill(data);
}

namespace {

auto log() { return logging::get("core.demos"); }

// The demo text of a key: the catalogue's "demo_content." text, else `fallback`.
std::string text_of(std::string_view language, const std::string& key, const std::string& fallback,
                    const Params& params = {}) {
  std::string found = i18n::translate(language, "demo_content." + key, params);
  // A result that begins with "[" counts as a missing translation, so a demo text in the catalogue
  // must not begin with that character.
  return found.rfind('[', 0) == 0 ? fallback : found;
}

// Changes a record through a copy and then swaps the pointer in the list, so other holders of the
// old record keep the old values. The old record is released only after the change has run, so the
// callback may still read from it.
template <class T, class F>
void edit(Ref<T>& record, F&& change) {
  auto copy = std::make_shared<T>(*record);
  change(*copy);
  record = std::move(copy);
}

// Tells whether a configuration field is unfilled: no value, false, zero, or a text or list
// without content. rename_people() uses it to leave alone what the sample school does not state.
bool is_empty_value(const FieldValue& v) {
  return std::visit(
      [](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) return true;
        else if constexpr (std::is_same_v<X, bool>) return !x;
        else if constexpr (std::is_same_v<X, std::int64_t> || std::is_same_v<X, double>) return x == 0;
        else if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::vector<std::string>>) return x.empty();
        else return false;
      },
      v);
}

// A name-file value in the neutral form of a configuration field; nullopt for a shape no field has.
std::optional<FieldValue> field_value_of(const nlohmann::ordered_json& v) {
  if (v.is_string()) return FieldValue{v.get<std::string>()};
  if (v.is_boolean()) return FieldValue{v.get<bool>()};
  // Unsigned numbers pass this test too and are read as signed ones. A number written with a
  // fraction, such as 2.0, goes on to the next line and stays a double.
  if (v.is_number_integer()) return FieldValue{v.get<std::int64_t>()};
  if (v.is_number_float()) return FieldValue{v.get<double>()};
  // An empty array passes as an empty list of texts. Null, an object or an array with anything but
  // strings ends as nullopt.
  if (v.is_array() && std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_string(); }))
    return FieldValue{v.get<std::vector<std::string>>()};
  return std::nullopt;
}

// Strict, unlike the optional parts of the name file: a missing list or an entry that is empty or
// no text throws. An empty list is let through, and rename_people() then runs out of names at its
// first teacher.
std::vector<std::string> name_list(const nlohmann::ordered_json& names, const char* member) {
  const auto it = names.find(member);
  if (it == names.end() || !it->is_array()) throw std::runtime_error(std::string("the name list has no \"") + member + "\" list");
  std::vector<std::string> out;
  for (const auto& e : *it) {
    if (!e.is_string() || e.get_ref<const std::string&>().empty())
      throw std::runtime_error(std::string("the \"") + member + "\" list holds an entry that is no name");
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace

// The first letters in upper case, with a number from 2 to 99 when they are taken: "Ana" and
// "Mora" give "AM", or "AM3" when "AM" and "AM2" are in use.
std::string initials(std::string_view given, std::string_view family, const std::set<std::string>& taken) {
  const std::string base = text::upper(text::left(given, 1) + text::left(family, 1));
  if (!taken.count(base)) return base;
  for (int n = 2; n <= 99; ++n)
    if (const std::string candidate = base + std::to_string(n); !taken.count(candidate)) return candidate;
  throw std::runtime_error("no free abbreviation for the initials " + base);
}

nlohmann::ordered_json names(std::string_view language) {
  const fs::path file =
      app_paths::resource_path(std::string(NAMES_FOLDER) + "/" + checked_language(std::string(language)) + ".json");
  std::error_code ec;
  // A language without a name file yields a JSON null, which rename_people() takes as nothing to
  // do, so the sample names stay. A file that exists but cannot be read or parsed throws instead.
  if (!fs::is_regular_file(file, ec)) return nullptr;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read the name list " + file.string());
  return nlohmann::ordered_json::parse(bytes);
}

// Gives the teachers new names in a fixed sequence, so the same school and name file yield the
// same names each time. Bad name lists throw, because no teacher could be named from them; a wrong
// subject abbreviation, country or school value is only logged and skipped.
void rename_people(SchoolData& data, const nlohmann::ordered_json& names) {
  if (names.is_null() || (names.is_object() && names.empty())) return;
  if (!names.is_object()) throw std::runtime_error("the name list is not an object");
  const std::vector<std::string> given = name_list(names, "given");
  const std::vector<std::string> family = name_list(names, "family");
  // The sequence of pairs repeats after g * f steps, so this bound only has to make the search
  // finite.
  const std::uint64_t g = given.size(), f = family.size(), end = 8 * g * f;

  // Pair i: given name i mod G, family name (i div G + 7 i) mod F; made one at a time on demand.
  std::uint64_t next = 0;
  // With ten names in each list, pair 0 is given name 0 with family name 0, pair 1 is 1 with 7,
  // and pair 10 is 0 with (1 + 70) mod 10 = 1.
  std::map<std::string, std::string> handed_out;  // teacher id -> full name
  std::set<std::string> full_names;
  std::set<std::string> taken;
  for (const auto& t : data.teachers) taken.insert(t->abbreviation);

  for (auto& teacher : data.teachers) {
    // A repeated id means a second row of the same teacher: it takes the first row's new name with
    // " 2" and keeps its own abbreviation. No pair is used up for it.
    if (const auto it = handed_out.find(teacher->id); it != handed_out.end()) {
      const std::string name = it->second + " 2";
      edit(teacher, [&](Teacher& t) { t.name = name; });
      continue;
    }
    std::string first, last, full;
    for (;;) {
      // Tested before the divisions below: with an empty list end is 0, so this throws before i %
      // g could divide by zero.
      if (next >= end) throw std::runtime_error("the name list has too few names for the demo's teachers");
      const std::uint64_t i = next++;
      first = given[i % g];
      last = family[(i / g + 7 * i) % f];
      full = first + " " + last;
      // Names that occur twice in a list can form a full name already handed out; the loop then
      // goes on to the next pair.
      if (!full_names.count(full)) break;
    }
    handed_out[teacher->id] = full;
    full_names.insert(full);
    // The teacher's old abbreviation is freed before a new one is sought, so it may be chosen
    // again. Those of teachers still waiting stay reserved, which keeps a new abbreviation from
    // clashing with one not yet replaced.
    taken.erase(teacher->abbreviation);
    const std::string abbreviation = initials(first, last, taken);
    taken.insert(abbreviation);
    edit(teacher, [&](Teacher& t) {
      t.name = full;
      t.abbreviation = abbreviation;
    });
  }

  if (const auto subjects = names.find("subjects"); subjects != names.end() && subjects->is_object()) {
    for (auto& subject : data.subjects) {
      const auto it = subjects->find(subject->id);
      if (it == subjects->end()) continue;
      if (!it->is_string()) {
        log()->warn("The name list gives subject {} an abbreviation that is no text", subject->id);
        continue;
      }
      edit(subject, [&](Subject& s) { s.abbreviation = it->get<std::string>(); });
    }
  }
  if (const auto country = names.find("country"); country != names.end()) {
    if (country->is_string())
      data.config.country = country->get<std::string>();
    else
      log()->warn("The name list's country is no text");
  }
  if (const auto school = names.find("school"); school != names.end() && school->is_object()) {
    for (auto it = school->begin(); it != school->end(); ++it) {
      const auto current = get_field(data.config, it.key());
      // Only fields that the sample school fills are replaced; an unknown key or an empty field is
      // passed over without a warning.
      if (!current || is_empty_value(*current)) continue;
      const auto value = field_value_of(it.value());
      // Stays false for a value of an unusable shape, for one that set_field() refuses and for one
      // that makes it throw std::invalid_argument. All three end in the one warning below, and the
      // remaining fields are still handled.
      bool stored = false;
      if (value) {
        try {
          stored = set_field(data.config, it.key(), *value);
        } catch (const std::invalid_argument&) {
        }
      }
      if (!stored) log()->warn("The name list's value for the school's {} is of the wrong kind", it.key());
    }
  }
}

// Replaces the sample's texts one kind at a time, each falling back to the text already there when
// the catalogue has none. The lookup tables match the exact words the samples use, in Spanish or
// English, so a reason, label or shift reworded in a sample needs its new wording here as well.
SchoolData& localize(SchoolData& data, std::string_view demo_id, std::string_view language) {
  static const std::map<std::string_view, std::string_view> KINDS{
      {BASIC, "school"}, {INTERMEDIATE, "colegio"}, {ADVANCED, "institute"},
      {COMPLEX, "colegio"}, {LARGE, "colegio"},      {ERRORS, "school"}};
  static const std::map<std::string_view, std::string_view> REASONS{
      {"No labora este día", "day_off"},  {"Does not work this day", "day_off"}, {"No disponible", "unavailable"},
      {"Acto cívico", "assembly"},        {"Salida temprana", "early_exit"},    {"Orientación de carrera", "career_guidance"}};
  static const std::map<std::string_view, std::string_view> GROUPS{
      {"Varones", "boys"}, {"Señoritas", "girls"}, {"Grupo A", "group_a"}, {"Grupo B", "group_b"}};
  const std::string demo(demo_id);

  data.config.school_name = text_of(language, "schools." + demo, data.config.school_name);
  data.config.institution_type = countries::institution_text(KINDS.at(demo_id), "", language);
  // The shift as the school form offers it in the demo's language, whichever language's word the
  // sample school holds (a sample built in English says "Morning").
  static const std::map<std::string_view, std::string_view> SHIFTS{
      {"Matutina", "morning"},    {"Matutino", "morning"},    {"Morning", "morning"},
      {"Vespertina", "afternoon"}, {"Vespertino", "afternoon"}, {"Afternoon", "afternoon"}};
  if (const auto shift = SHIFTS.find(data.config.shift); shift != SHIFTS.end()) {
    const std::string text = i18n::translate(language, "school.shift." + std::string(shift->second));
    if (!text.empty() && text.front() != '[') data.config.shift = text;
  }
  for (auto& subject : data.subjects) {
    const std::string name = text_of(language, "subjects." + subject->id, subject->name);
    edit(subject, [&](Subject& s) { s.name = name; });
  }
  std::map<std::string, std::string> homerooms;  // room id -> the last section that names it
  for (const auto& section : data.sections) homerooms[section->homeroom_id] = section->id;
  for (auto& room : data.rooms) {
    const auto home = homerooms.find(room->id);
    // A standard room that serves as a homeroom is named after its section through a template. Any
    // other room, also a homeroom of a special type, is looked up by its own id.
    const std::string name =
        home != homerooms.end() && room->room_type == RoomType::STANDARD
            ? text_of(language, "templates.homeroom", room->name, Params{{"id", home->second}})
            : text_of(language, "rooms." + room->id, room->name);
    edit(room, [&](Room& r) { r.name = name; });
  }
  for (auto& section : data.sections) {
    // The grade is the part of the id before the first dot, so "7.B" gives "7". Without a dot
    // find() returns npos and the whole id is used.
    const std::string grade = section->id.substr(0, section->id.find('.'));
    const std::string name = text_of(language, "grades." + demo + "." + grade, section->grade_name);
    edit(section, [&](Section& s) { s.grade_name = name; });
  }
  // Counts teaching periods only: two periods, a break and another period get the numbers 1, 2,
  // none and 3.
  std::int64_t teaching = 0;
  for (const auto& period : data.ordered_periods()) {
    const std::string label =
        period->is_break ? text_of(language, "templates.break", period->label)
                         : text_of(language, "templates.period", period->label, Params{{"n", ++teaching}});
    for (auto& own : data.periods)
      if (own == period) edit(own, [&](Period& p) { p.label = label; });
  }
  for (auto& row : data.availability) {
    const auto key = REASONS.find(row->reason);
    if (key == REASONS.end()) continue;
    const std::string reason = text_of(language, "reasons." + std::string(key->second), row->reason);
    edit(row, [&](Availability& a) { a.reason = reason; });
  }
  for (auto& lesson : data.lessons) {
    const auto g1 = GROUPS.find(lesson->group_1_label);
    const auto g2 = GROUPS.find(lesson->group_2_label);
    // A lesson with no known label is left uncopied. When only one of the two is known, the other
    // keeps its text.
    if (g1 == GROUPS.end() && g2 == GROUPS.end()) continue;
    const std::string first =
        g1 == GROUPS.end() ? lesson->group_1_label : text_of(language, "groups." + std::string(g1->second), lesson->group_1_label);
    const std::string second =
        g2 == GROUPS.end() ? lesson->group_2_label : text_of(language, "groups." + std::string(g2->second), lesson->group_2_label);
    edit(lesson, [&](Lesson& l) {
      l.group_1_label = first;
      l.group_2_label = second;
    });
  }
  // Comes last, so that a school field given in the name file wins over the texts set above.
  rename_people(data, names(language));
  return data;
}

// Only names the place; the callers test whether a workbook is there.
fs::path packaged(std::string_view demo_id, std::string_view language) {
  return app_paths::resource_path(std::string(FOLDER) + "/" + checked_language(std::string(language)) + "/" +
                                  file_name(demo_id));
}

namespace {

// Guards write_fault, which tests set through testing::set_write_fault() to make write() fail
// between creating the workbook and renaming it.
std::mutex hook_mutex;
std::function<void()> write_fault;

}  // namespace

fs::path write(std::string_view demo_id, std::string_view language, const fs::path& path) {
  const SchoolData data = build(demo_id, language);
  // The workbook is made complete beside the target and then renamed into place, so a failure
  // never leaves a half-made demo that later runs would serve.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::create_directories(folder);
  // In the target's own folder, because a rename cannot cross file systems. The process id keeps
  // two program instances that build the same demo from writing to one temporary file.
  const fs::path temp = folder / ("." + path.stem().string() + "." + std::to_string(::getpid()) + ".tmp.xlsx");
  try {
    excel_io::CreateWorkbookOptions options;
    options.year = YEAR;
    excel_io::create_workbook(data, temp, language, options);
    {
      std::function<void()> hook;
      {
        // The hook is copied under the lock and called after its release, so a hook may itself
        // call set_write_fault() without a deadlock.
        std::lock_guard lock(hook_mutex);
        hook = write_fault;
      }
      if (hook) hook();
    }
    if (demo_id == ERRORS) {
      // A word where the teachers sheet expects a number: the second teacher's daily limit.
      const auto read = excel_io::load_workbook(temp);
      // The finished file is read back to find the cell by its field instead of a fixed address:
      // the sheet's title, the column of max_periods_day and the row number of the second data
      // row, rows[1]. The word is then written as a raw cell value, since the teacher record holds
      // a number there.
      const auto* sheet = read.source.sheets.find("teachers");
      if (!sheet) throw std::runtime_error("the errors demo has no teachers sheet");
      const auto* column = sheet->columns.find("max_periods_day");
      const auto rows = sheet->data_rows();
      if (!column || rows.size() < 2) throw std::runtime_error("the errors demo has no second teacher's limit");
      auto book = xlsx::Workbook::open(temp);
      xlsx::Sheet* target = book->find_sheet(sheet->title);
      if (!target) throw std::runtime_error("the errors demo lost its teachers sheet");
      const std::string word = text_of(language, "errors.not_a_number", "four");
      target->set_value(static_cast<std::uint32_t>(rows[1]->number), static_cast<std::uint32_t>(*column),
                        xlsx::Value{word});
      book->save(temp);
    }
    fs::rename(temp, path);
  } catch (...) {
    std::error_code ec;
    // The error code keeps a failed removal from throwing in place of the exception that is on its
    // way to the caller.
    fs::remove(temp, ec);
    throw;
  }
  return path;
}

// The program version is a folder level, so a new version builds its own demos instead of serving
// those an earlier one left.
fs::path built_path(std::string_view demo_id, std::string_view language) {
  return app_paths::data_dir() / "demos" / "built" / std::string(app_info::APP_VERSION) /
         checked_language(std::string(language)) / file_name(demo_id);
}

fs::path pristine(std::string_view demo_id, std::string_view language) {
  if (const fs::path shipped = packaged(demo_id, language); fs::is_regular_file(shipped)) return shipped;
  const fs::path built = built_path(demo_id, language);
  // A built workbook is only ever renamed into place whole: one that is there is ready, also while
  // another demo is being built.
  if (fs::is_regular_file(built)) return built;
  // One builder at a time: the figures' reader and an opening may both want a missing demo.
  static std::mutex building;
  std::lock_guard lock(building);
  // Tested again under the lock, because another thread may have finished this workbook while this
  // one waited. The lock reaches only this process; between processes, the temporary names and the
  // rename in write() do the separating.
  if (!fs::is_regular_file(built)) write(demo_id, language, built);
  return built;
}

fs::path working_copy(std::string_view demo_id, std::string_view language) {
  const fs::path work = app_paths::data_dir() / "demos" / "work";
  const fs::path own = work / std::to_string(::getpid());
  // Made before the cleaning: clean_work() lists the work folder, which has to exist, and needs
  // this folder to recognize it as the one to keep.
  fs::create_directories(own);
  clean_work(work, own);
  const std::string name = file_kinds::stem(file_name(demo_id)) + std::string(file_kinds::TIMETABLE_SUFFIX);
  const fs::path target = own / name;
  const fs::path source = pristine(demo_id, language);
  // Opening a demo again starts from the pristine state: changes saved in this process's earlier
  // copy are overwritten.
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  // A fresh copy carries the time of copying, not the pristine file's.
  fs::last_write_time(target, fs::file_time_type::clock::now());
  return target;
}

// Removes what ended runs left in the work folder. An entry stays if it is the folder to keep, if
// it is named after a running process whatever its age, if its time cannot be read, or if it is
// not older than max_age_s. A time in the future gives a negative age and so stays too.
void clean_work(const fs::path& work, const fs::path& keep, double max_age_s) {
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(work)) {
    std::error_code ec;
    // Compares the identity of the files rather than the spelling of the paths, so a link or a
    // relative path to the kept folder is recognized.
    if (fs::equivalent(entry.path(), keep, ec)) continue;
    if (entry.is_directory(ec) && running_instance(entry.path().filename().string())) continue;
    const auto modified = fs::last_write_time(entry.path(), ec);
    if (ec) continue;
    const double age = std::chrono::duration<double>(now - modified).count();
    // A failed removal is ignored; the entry is met again at the next cleaning.
    if (age > max_age_s) fs::remove_all(entry.path(), ec);
  }
}

namespace {
// Measured on the program's default solver mode: the large demo's 2276 blocks take about 1.2 s.
constexpr double SECONDS_FACTOR = 1.1e-5;
// The time grows faster than the size: four times the classes take eight times as long.
constexpr double SECONDS_POWER = 1.5;
}  // namespace

// For 2276 classes the power is about 108,600, and times 1.1e-5 that makes about 1.19 seconds.
double Figures::estimate() const {
  return SECONDS_FACTOR * std::pow(static_cast<double>(classes), SECONDS_POWER);
}

std::int64_t Figures::seconds() const {
  // Rounded to whole seconds but never below 1, so a small demo does not show an estimate of zero.
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::nearbyint(estimate())));
}

Figures figures_of(const SchoolData& data, std::int64_t errors, std::int64_t warnings) {
  // Teachers with at least one whole day blocked, that is a row with a named day and the wildcard
  // as its period. The set counts a teacher with two such days once.
  std::set<std::string> hourly;
  for (const auto& row : data.availability)
    if (row->entity_type == EntityType::TEACHER && row->period_id == WILDCARD && row->day != WILDCARD)
      hourly.insert(row->entity_id);
  Figures out;
  // Every row of the list, as the dashboard counts them: a repeated id is a second teacher to fix.
  out.teachers = static_cast<std::int64_t>(data.teachers.size());
  out.subjects = static_cast<std::int64_t>(data.subjects.size());
  out.sections = static_cast<std::int64_t>(data.sections.size());
  out.rooms = static_cast<std::int64_t>(data.rooms.size());
  for (const auto& lesson : data.lessons) {
    // Blocks, not periods: six weekly periods in blocks of two add 3 classes, 6 periods and 3
    // doubles. A block length of zero counts as one, which avoids a division by zero.
    out.classes += lesson->weekly_periods / std::max<std::int64_t>(1, lesson->block_length);
    out.periods += lesson->weekly_periods;
    if (lesson->block_length == 2) out.doubles += lesson->weekly_periods / 2;
    if (lesson->is_split) ++out.splits;
  }
  out.hourly = static_cast<std::int64_t>(hourly.size());
  for (const auto& room : data.rooms)
    if (room->room_type != RoomType::STANDARD) ++out.shared_rooms;
  for (const auto& row : data.availability)
    if (row->entity_type == EntityType::SCHOOL || row->entity_type == EntityType::LEVEL) ++out.closed;
  out.errors = errors;
  out.warnings = warnings;
  return out;
}

namespace {

// Guards both the cache and the set of workbooks being read. It is not held during the reading
// itself.
std::mutex figures_mutex;
// The modification time is part of the key, so a workbook that was replaced misses the cache and
// is read anew.
std::map<std::pair<std::string, std::int64_t>, Figures> figures_cache;
// The workbooks being read and audited now, and the signal that one of them is done: a second
// asker of the same workbook waits for the first instead of reading it again.
std::set<std::pair<std::string, std::int64_t>> figures_reading;
std::condition_variable figures_read;

// Throws fs::filesystem_error when the file is gone, which known_figures() catches.
std::pair<std::string, std::int64_t> figures_key(const fs::path& path) {
  const auto stamp = static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(fs::last_write_time(path).time_since_epoch()).count());
  return {path.string(), stamp};
}

}  // namespace

Figures figures(std::string_view demo_id, std::string_view language) {
  const fs::path path = pristine(demo_id, language);
  std::pair<std::string, std::int64_t> key = figures_key(path);
  {
    std::unique_lock lock(figures_mutex);
    // The signal is shared by all workbooks, so the condition is tested again for this key after
    // every wake-up.
    figures_read.wait(lock, [&] { return !figures_reading.contains(key); });
    if (const auto it = figures_cache.find(key); it != figures_cache.end()) return it->second;
    // Looking in the cache and claiming the key happen under one lock, so only one asker reads a
    // given workbook. After a failed reading a waiter finds no entry, claims the key itself and
    // tries again.
    figures_reading.insert(key);
  }
  // A failed reading is not remembered: the next asker reads again.
  auto done = [&key] {
    {
      std::lock_guard lock(figures_mutex);
      figures_reading.erase(key);
    }
    // Wakes every waiter, since a single one woken might be waiting for another workbook and the
    // right one would sleep on.
    figures_read.notify_all();
  };
  try {
    const auto read = excel_io::load_workbook(path);
    const auto report = excel_auditor::audit(read);
    const Figures out = figures_of(read.data, report.errors(), report.warnings());
    {
      std::lock_guard lock(figures_mutex);
      // Stored before done() runs, so the waiters it wakes find the result instead of reading the
      // workbook again.
      figures_cache.emplace(key, out);
    }
    done();
    return out;
  } catch (...) {
    done();
    throw;
  }
}

// The quick counterpart of figures(): it looks in the same places in the same order, but builds,
// reads and waits for no workbook, and gives nullopt for figures not yet in the cache.
std::optional<Figures> known_figures(std::string_view demo_id, std::string_view language) {
  std::error_code ec;
  fs::path path = packaged(demo_id, language);
  if (!fs::is_regular_file(path, ec)) path = built_path(demo_id, language);
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  try {
    // The file may vanish between the test above and this line; that counts as unknown.
    const auto key = figures_key(path);
    std::lock_guard lock(figures_mutex);
    if (const auto it = figures_cache.find(key); it != figures_cache.end()) return it->second;
  } catch (const fs::filesystem_error&) {
  }
  return std::nullopt;
}

FiguresReader::~FiguresReader() {
  {
    // The flag is set under the mutex so that the thread cannot miss it between testing its
    // condition and going to sleep. Waiting requests are dropped, but a reading under way is not
    // cut short: the join waits for it.
    std::lock_guard lock(mutex_);
    stop_ = true;
    requests_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The caller must hold mutex_. A demo being read now is not queued again, and one already waiting
// moves to the front, so no request stands in the queue twice.
void FiguresReader::queue_front(std::string_view demo_id, std::string_view language) {
  std::pair<std::string, std::string> wanted{std::string(demo_id), std::string(language)};
  if (reading_ == wanted) return;
  std::erase(requests_, wanted);
  requests_.push_front(std::move(wanted));
}

void FiguresReader::request(std::string_view demo_id, std::string_view language) {
  {
    std::lock_guard lock(mutex_);
    queue_front(demo_id, language);
    // The thread starts with the first request and serves all later ones. It cannot take anything
    // before this lock is released, because run() begins by locking the same mutex.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void FiguresReader::request_all(std::string_view language) {
  {
    // All queued before the thread takes one: each goes to the front, the last asked is read first.
    std::lock_guard lock(mutex_);
    // Walked backwards, since each request goes to the front: for an order of A, B, C the pushes
    // are C, B, A, and A is read first.
    for (auto it = ORDER.rbegin(); it != ORDER.rend(); ++it) queue_front(*it, language);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

// Hands over the finished results and leaves the list empty, so each result is delivered once.
std::vector<FiguresReader::Result> FiguresReader::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(done_, {});
}

bool FiguresReader::pending(std::string_view demo_id, std::string_view language) const {
  const std::pair<std::string, std::string> wanted{std::string(demo_id), std::string(language)};
  std::lock_guard lock(mutex_);
  return reading_ == wanted || std::find(requests_.begin(), requests_.end(), wanted) != requests_.end();
}

// Holds the mutex except while a workbook is read, so requests, take() and pending() are not held
// up by a reading.
void FiguresReader::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !requests_.empty(); });
    // Stopping goes before any request still in the queue.
    if (stop_) return;
    reading_ = std::move(requests_.front());
    requests_.pop_front();
    // Copies of both texts, which are used below without the lock.
    const auto [demo, language] = *reading_;
    lock.unlock();
    Result result{demo, language, std::nullopt, {}};
    try {
      result.figures = figures(demo, language);
    } catch (const std::exception& e) {
      // A failed reading also gives a result, with the message and no figures, so the asker learns
      // of it and the thread goes on to the next request.
      result.error = e.what();
    }
    lock.lock();
    // Both steps happen under one lock: once pending() turns false for this demo, its result is
    // already there for take().
    reading_.reset();
    done_.push_back(std::move(result));
  }
}

namespace testing {
// An empty function removes the hook, as write() calls it only when it is set.
void set_write_fault(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  write_fault = std::move(hook);
}
}  // namespace testing

}  // namespace core::demos
