/*
 * Builds the sample schools from fixed tables, along with a complete timetable for those that have
 * one. s1 and s4 are put together anew on each call, whereas s2 and s3 are built once per key,
 * kept, and handed out as deep copies. While make_s2 and make_s3 create lessons they also record
 * the cells those lessons occupy, so reference_placements can later join the two by lesson id.
 * Contract hours are summed from the lessons, so that step has to follow the last lesson. s6 and
 * s7 take their school and cells from their own builders and only tighten the gap limits here.
 */
#include "core/samples/sample_data.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/base/numbers.hpp"
#include "core/samples/sample_s6.hpp"
#include "core/samples/sample_s7.hpp"
#include "core/school/short_names.hpp"

namespace core::sample_data {

namespace {

// The placeholders must match the names given to format: {n} in the period and grade texts, {id}
// in the homeroom text. The grades passed in run from 4 to 6, which is why a plain "th" is enough
// in English.
constexpr Texts TEXT_EN{"Period {n}", "Recess", "Grade {id} Room", "{n}th Grade"};
constexpr Texts TEXT_ES{"Periodo {n}", "Receso", "Aula {id}", "{n}.º grado"};

// Replaces every "{name}" in the format with the value.
std::string format(std::string_view pattern, std::string_view name, std::string_view value) {
  // The braces are part of the search text, so the name "n" matches "{n}" but not a bare letter n.
  const std::string field = "{" + std::string(name) + "}";
  std::string out;
  std::size_t pos = 0;
  // The search resumes behind the placeholder in the pattern, not in the output, so a value that
  // itself contains "{n}" is copied as it is and cannot make the loop run on.
  for (std::size_t hit; (hit = pattern.find(field, pos)) != std::string_view::npos; pos = hit + field.size()) {
    out.append(pattern.substr(pos, hit - pos));
    out.append(value);
  }
  // Adds the tail after the last hit, which is the whole pattern when the placeholder does not
  // occur.
  out.append(pattern.substr(pos));
  return out;
}

// Numbers go in without padding: format("Period {n}", "n", 3) gives "Period 3".
std::string format(std::string_view pattern, std::string_view name, long long value) {
  return format(pattern, name, std::to_string(value));
}

// Pads with zeros to at least the width: ("LEC_", 3, 7) gives "LEC_007". A longer number is not
// cut, so width 2 with 123 gives "123", and ids then stop sorting as text in number order.
std::string numbered(std::string_view prefix, int width, long long n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, n);
  return std::string(prefix) + buf;
}

// Turns a section id into the form used in room ids: "B1.A" becomes "B1A".
std::string without_dots(std::string_view id) {
  std::string out;
  for (char c : id)
    if (c != '.') out += c;
  return out;
}

// Name by language of a sample table row: "es" or the English name.
struct Names {
  // Any language other than "es" falls back to English, the same rule as in text().
  std::string_view en, es;
  std::string_view for_language(std::string_view language) const { return language == "es" ? es : en; }
};

// The key is the short code by which week patterns and teacher tables refer to the subject, and it
// also becomes the abbreviation. Lessons store the id instead, so a key has to agree across the
// tables of one sample.
struct TableSubject {
  std::string_view key, id;
  Names name;
  std::string_view color;
  CognitiveLoad load;
};

struct Person {
  std::string_view id, name, abbreviation;
};

// Every builder ends here: the classes get their short names.
SchoolData finished(SchoolData data) {
  // The parameter is this function's own object. Callers pass in a moved school or a fresh deep
  // copy, so the names are not written into a kept build.
  short_names::fill(data);
  return data;
}

// Leaving out required_room gives a subject tied to no room, as for s1 and s3.
Ref<Subject> subject_record(const TableSubject& row, std::string_view language,
                            std::optional<std::string> required_room = std::nullopt) {
  return make_ref(Subject{.id = std::string(row.id),
                          .name = std::string(row.name.for_language(language)),
                          .abbreviation = std::string(row.key),
                          .color_hex = std::string(row.color),
                          .cognitive_load = row.load,
                          .required_room_id = std::move(required_room)});
}

// ---- s1 tables ---------------------------------------------------------------------------------

constexpr std::array<TableSubject, 4> S1_SUBJECTS{{
    {"Ma", "MAT_MATH", {"Mathematics", "Matemáticas"}, "#2563EB", CognitiveLoad::HIGH},
    {"Sp", "MAT_SPA", {"Spanish Language", "Comunicación y Lenguaje"}, "#FF8C00", CognitiveLoad::HIGH},
    {"Sc", "MAT_SCI", {"Natural Sciences", "Ciencias Naturales"}, "#22C55E", CognitiveLoad::NORMAL},
    {"En", "MAT_ENG", {"English Language", "Inglés"}, "#A020F0", CognitiveLoad::NORMAL},
}};

// Entry i teaches entry i of S1_SUBJECTS in both classes, so the two tables must keep the same
// length and order. The first two entries are also the homeroom teachers of 4.A and 4.B.
constexpr std::array<Person, 4> S1_TEACHERS{{
    {"DOC_T1", "Julia Ramos", "JR"},
    {"DOC_T2", "Marco Toledo", "MT"},
    {"DOC_T3", "Sofía Cabrera", "SC"},
    {"DOC_T4", "Andrés Lemus", "AL"},
}};

// ---- s2 tables ---------------------------------------------------------------------------------

constexpr std::array<std::array<std::string_view, 8>, 5> S2_PATTERN{{
    {"Ma", "Ss", "En", "It", "Ma", "Ci", "Sp", "Pr"},
    {"Ss", "Sp", "Sc", "Sc", "Ci", "En", "Pr", "Ki"},
    {"Ki", "Ma", "Ar", "Ss", "Sc", "Ma", "En", "Sp"},
    {"Sp", "Mu", "It", "Ma", "Pe", "Pe", "Ss", "En"},
    {"Ar", "En", "Ma", "Sp", "Mu", "Ss", "Ma", "Sc"},
}};

// Subjects whose neighbouring cells may merge into one block of two. "Sc" also stands alone in
// some pattern rows, so a class gets both single and double lessons of it.
constexpr std::array<std::string_view, 2> DOUBLE_BLOCK_SUBJECTS{"Sc", "Pe"};

// A room named here applies to every lesson of the subject. The science lab is therefore not
// listed: only the double "Sc" lessons use it, and make_s2 sets it on them directly.
struct S2Subject {
  TableSubject subject;
  std::string_view required_room;  // "" for none
};

// The order of the rows sets the order in which the lessons of a class are numbered, so moving a
// row changes lesson ids. Each required room must also be in S2_SPECIAL_ROOMS.
constexpr std::array<S2Subject, 12> S2_SUBJECTS{{
    {{"Ma", "MAT_MATH", {"Mathematics", "Matemáticas"}, "#2563EB", CognitiveLoad::HIGH}, ""},
    {{"Sp", "MAT_SPA", {"Spanish Language", "Comunicación y Lenguaje"}, "#FF8C00", CognitiveLoad::HIGH}, ""},
    {{"En", "MAT_ENG", {"English Language", "Inglés"}, "#A020F0", CognitiveLoad::NORMAL}, ""},
    {{"Sc", "MAT_SCI", {"Natural Sciences", "Ciencias Naturales"}, "#22C55E", CognitiveLoad::HIGH}, ""},
    {{"Ss", "MAT_SOC", {"Social Studies", "Ciencias Sociales"}, "#FFC107", CognitiveLoad::NORMAL}, ""},
    {{"Pe", "MAT_PE", {"Physical Ed", "Educación Física"}, "#FF3E8A", CognitiveLoad::NORMAL}, "GR504"},
    {{"Ar", "MAT_ART", {"Art", "Artes Plásticas"}, "#14B8A6", CognitiveLoad::NORMAL}, ""},
    {{"Mu", "MAT_MUS", {"Music", "Música"}, "#6366F1", CognitiveLoad::NORMAL}, ""},
    {{"It", "MAT_IT", {"Computing", "Computación"}, "#0EA5E9", CognitiveLoad::NORMAL}, "AULA_COMP"},
    {{"Ci", "MAT_CIV", {"Civics", "Formación Ciudadana"}, "#EF4444", CognitiveLoad::NORMAL}, ""},
    {{"Pr", "MAT_PROD", {"Productivity", "Productividad y Desarrollo"}, "#DAA520", CognitiveLoad::NORMAL}, ""},
    {{"Ki", "MAT_KICHE", {"K'iche' Language", "Idioma K'iche'"}, "#84CC16", CognitiveLoad::NORMAL}, ""},
}};

// Teacher n of the school is entry n - 1. Teachers 1, 15 and 24 go by one name.
constexpr std::array<Person, 24> S2_TEACHERS{{
    {"DOC_YOLANDA", "Yolanda", "Yo"},
    {"DOC_JESTRADA", "Jorge Estrada", "JE"},
    {"DOC_LPACHECO", "Lorena Pacheco", "LP"},
    {"DOC_RSOLIS", "Ricardo Solís", "RS"},
    {"DOC_AGUTIERREZ", "Ana Gutiérrez", "AG"},
    {"DOC_BLIMA", "Beatriz Lima", "BL"},
    {"DOC_CMEJIA", "Carlos Mejía", "CM"},
    {"DOC_DFUENTES", "Dora Fuentes", "DF"},
    {"DOC_ERAMIREZ", "Eduardo Ramírez", "ER"},
    {"DOC_GTOBAR", "Gloria Tobar", "GT"},
    {"DOC_HQUIROA", "Héctor Quiroa", "HQ"},
    {"DOC_IBARRIENTOS", "Inés Barrientos", "IB"},
    {"DOC_JOCHOA", "Javier Ochoa", "JO"},
    {"DOC_KVILLAGRAN", "Karen Villagrán", "KV"},
    {"DOC_TITO", "Tito", "Ti"},
    {"DOC_LCORDON", "Liliana Cordón", "LC"},
    {"DOC_MALARCON", "Mario Alarcón", "MA"},
    {"DOC_NRUANO", "Natalia Ruano", "NR"},
    {"DOC_PDAVILA", "Pablo Dávila", "PD"},
    {"DOC_RMALDONADO", "Raquel Maldonado", "RM"},
    {"DOC_SCHINCHILLA", "Samuel Chinchilla", "SC"},
    {"DOC_TXOY", "Tomasa Xoy", "TX"},
    {"DOC_VTUM", "Vicente Tum", "VT"},
    {"DOC_CHEPE", "Chepe", "Ch"},
}};

// Subject key to its pool of teachers (numbers from 1, as in S2_TEACHERS).
const std::vector<std::pair<std::string_view, std::vector<int>>>& s2_teacher_of() {
  // Pools hold one, two or four teachers, the sizes s2_teacher knows how to share out. With three,
  // its index would stay 0 and the first teacher would get every class.
  static const std::vector<std::pair<std::string_view, std::vector<int>>> table{
      {"Ma", {1, 2, 3, 4}}, {"Sp", {5, 6, 7, 8}}, {"En", {9, 10}}, {"Sc", {11, 12}},
      {"Ss", {13, 14}},     {"Pe", {15}},         {"Ar", {16}},    {"Mu", {17}},
      {"It", {18}},         {"Ci", {19}},         {"Pr", {20, 21}}, {"Ki", {22, 23}},
  };
  return table;
}

// A number from 1 like those in the pools, so 1 is subtracted on lookup. This teacher is in no
// pool and gets hours only from the split lesson.
constexpr int S2_AUX_TEACHER = 24;

// Must cover each section that make_s2 creates, since a section without an entry ends up with 0
// students.
constexpr std::array<std::pair<std::string_view, int>, 8> S2_STUDENTS{{
    {"5.A", 32}, {"5.B", 30}, {"5.C", 28}, {"5.D", 31}, {"6.A", 29}, {"6.B", 33}, {"6.C", 27}, {"6.D", 30},
}};

// The class whose "Pe" lesson is divided into two groups with a second teacher, subject and room.
constexpr std::string_view S2_SPLIT_SECTION = "5.D";

// The groups value becomes the room's simultaneous_groups. It is 2 for GR504 and 1 for the others.
struct SpecialRoom {
  std::string_view id;
  Names name;
  std::string_view other_name;  // for any other language
  std::string_view abbreviation;
  RoomType type;
  int capacity;
  int groups;
};

// These rooms are added before the homerooms. Their ids are referred to as plain text by
// S2_SUBJECTS and make_s2, so a renamed id has to change there too.
constexpr std::array<SpecialRoom, 4> S2_SPECIAL_ROOMS{{
    {"GR504", {"Gym / Sports Field", "Gimnasio / Cancha"}, "Gym", "GR504", RoomType::SPORTS, 100, 2},
    {"AULA_LAB1", {"Science Lab 01", "Laboratorio de Ciencias 01"}, "Lab", "LAB1", RoomType::LAB, 35, 1},
    {"AULA_COMP", {"Computer Lab", "Laboratorio de Computación"}, "Computers", "COMP", RoomType::LAB, 35, 1},
    {"AULA_SUM", {"Multipurpose Room", "Salón de Usos Múltiples"}, "Hall", "SUM", RoomType::SPECIAL, 60, 1},
}};

// Ten boundaries for nine rows: row i runs from entry i to entry i + 1. Row 4, from 10:00 to
// 10:30, is the recess; the other rows last 45 minutes.
constexpr std::array<std::string_view, 10> SCHOOL_DAY_TIMES{"07:00", "07:45", "08:30", "09:15", "10:00",
                                                            "10:30", "11:15", "12:00", "12:45", "13:30"};

// ---- s3 tables ---------------------------------------------------------------------------------

constexpr std::array<TableSubject, 10> S3_SUBJECTS{{
    {"Ma", "MAT_MATH", {"Mathematics", "Matemáticas"}, "#2563EB", CognitiveLoad::HIGH},
    {"Sp", "MAT_SPA", {"Spanish Language", "Comunicación y Lenguaje"}, "#FF8C00", CognitiveLoad::HIGH},
    {"En", "MAT_ENG", {"English Language", "Inglés"}, "#A020F0", CognitiveLoad::NORMAL},
    {"Sc", "MAT_SCI", {"Natural Sciences", "Ciencias Naturales"}, "#22C55E", CognitiveLoad::HIGH},
    {"Ss", "MAT_SOC", {"Social Studies", "Ciencias Sociales"}, "#FFC107", CognitiveLoad::NORMAL},
    {"Pe", "MAT_PE", {"Physical Ed", "Educación Física"}, "#FF3E8A", CognitiveLoad::NORMAL},
    {"It", "MAT_IT", {"Computing", "Computación"}, "#0EA5E9", CognitiveLoad::NORMAL},
    {"Ar", "MAT_ART", {"Art", "Artes Plásticas"}, "#14B8A6", CognitiveLoad::NORMAL},
    {"Mu", "MAT_MUS", {"Music", "Música"}, "#6366F1", CognitiveLoad::NORMAL},
    {"Ci", "MAT_CIV", {"Civics", "Formación Ciudadana"}, "#EF4444", CognitiveLoad::NORMAL},
}};

// The sections list holds the first half and then the second, so its length must be twice the half
// value. A section's index gives its half (index / half) and its position (index % half): "2.B"
// has index 6, thus half 1 and position 1. Sections of one half share their teachers in the main
// subjects, and the position decides how far their week is shifted.
struct Family {
  Level level;
  std::string_view prefix;
  int half;
  std::vector<std::string_view> sections;
};

// The order of the sections is part of the timetable: moving one gives it another position, and
// with it other days and possibly other teachers.
const std::vector<Family>& s3_families() {
  static const std::vector<Family> table{
      {Level::PRIMARY, "P", 5, {"1.A", "2.A", "3.A", "4.A", "5.A", "1.B", "2.B", "3.B", "4.B", "5.B"}},
      {Level::LOWER_SECONDARY, "B", 5, {"B1.A", "B1.B", "B2.A", "B2.B", "B3.A", "B1.C", "B1.D", "B2.C", "B2.D", "B3.B"}},
      {Level::UPPER_SECONDARY, "D", 4, {"D4.A", "D4.B", "D5.A", "D5.B", "D4.C", "D4.D", "D5.C", "D5.D"}},
  };
  return table;
}

// "" is a free period.
constexpr std::array<std::array<std::string_view, 8>, 5> S3_PATTERN{{
    {"Ss", "Ma", "Sp", "", "Mu", "Ci", "Sc", "En"},
    {"Sc", "Sp", "Ma", "Ss", "It", "It", "En", ""},
    {"Pe", "Pe", "Sc", "", "Ss", "En", "Sp", "Ma"},
    {"Sp", "Sc", "En", "", "Ci", "Ma", "Mu", "Ss"},
    {"Ma", "En", "Ss", "Sp", "Sc", "Ar", "Ar", ""},
}};

// In S3_PATTERN each of these has exactly one pair of neighbouring cells, in one row, and no pair
// crosses the recess. make_s3 relies on that and does not check it.
constexpr std::array<std::string_view, 3> S3_DOUBLES{"Pe", "It", "Ar"};
// Each class has five periods a week of each of these, so one teacher takes just one half of a
// family: 5 x 5 = 25 periods, or 4 x 5 = 20 in family "D".
constexpr std::array<std::string_view, 5> S3_BIG{"Ma", "Sp", "En", "Sc", "Ss"};

// Half size to the groups of positions one hourly teacher of a double subject takes.
std::vector<std::vector<int>> s3_hourly_shifts(int half) {
  // Every position from 0 to half - 1 must appear in exactly one group. A gap would leave a class
  // without a teacher, and owner.at would throw.
  if (half == 5) return {{0, 1, 2}, {3, 4}};
  if (half == 4) return {{0, 1, 2, 3}};
  throw std::out_of_range("sample s3: no hourly shifts for a half of " + std::to_string(half));
}

// In this family one teacher takes "Ar" for all positions and gets no days off, in place of the
// hourly shifts.
constexpr std::string_view S3_FULL_TIME_ART = "B";

// Given out in order across the families. A full build uses 18 for "P", 17 for "B" and 15 for "D",
// which is all 50, so one more teacher makes make_s3 throw until a name is added.
constexpr std::array<std::string_view, 50> S3_NAMES{
    "Adriana Cojulún",   "Benjamín Ortiz",    "Cecilia Marroquín", "Domingo Salazar",   "Esperanza Leiva",
    "Federico Morán",    "Graciela Arriaga",  "Humberto Soto",     "Isabel Paredes",    "Joaquín Vásquez",
    "Leticia Ambrosio",  "Manuel Galindo",    "Norma Quezada",     "Octavio Reyes",     "Paola Escobar",
    "Rafael Monzón",     "Silvia Tello",      "Teodoro Aguilar",   "Úrsula Bran",       "Víctor Carías",
    "Ximena Duarte",     "Alfonso Ixcot",     "Brenda Maaz",       "César Noriega",     "Daniela Orellana",
    "Ernesto Portillo",  "Fabiola Rosales",   "Germán Sicán",      "Hilda Tuyuc",       "Ignacio Urrutia",
    "Jacinta Velasco",   "Lorenzo Zapata",    "María José Alvizures", "Nicolás Batres", "Olga Calderón",
    "Pedro Donis",       "Rebeca Enríquez",   "Santiago Flores",   "Tatiana Girón",     "Ulises Hernández",
    "Verónica Ixchop",   "Walter Jocol",      "Yesenia Keller",    "Zacarías López",    "Amanda Mazariegos",
    "Bruno Nij",         "Carolina Oxlaj",    "Diego Pirir",       "Elisa Quim",        "Francisco Recinos",
};

}  // namespace

// ---- the kit -----------------------------------------------------------------------------------

const Texts& text(std::string_view language) { return language == "es" ? TEXT_ES : TEXT_EN; }

// s1, s2 and s3 use this, and s4 through s1, so they all carry the same locked seed.
ProjectMeta meta() {
  ProjectMeta m;
  m.seed = SEED;
  m.seed_locked = true;
  return m;
}

// Replaces any hours already set, so it can be run again after lessons change. A lesson counts
// with its weekly periods whatever its block length: one double block adds 2.
void set_contract_hours(SchoolData& data) {
  std::map<std::string, std::int64_t> tally;
  for (const auto& lesson : data.lessons) {
    tally[lesson->teacher_id] += lesson->weekly_periods;
    // The second teacher of a split lesson is credited with the full periods, not half, since both
    // groups are taught at the same time.
    if (lesson->is_split && lesson->aux_teacher_id && !lesson->aux_teacher_id->empty())
      tally[*lesson->aux_teacher_id] += lesson->weekly_periods;
  }
  for (auto& teacher : data.teachers) {
    auto it = tally.find(teacher->id);
    // A teacher without lessons gets an explicit 0, not an unset value.
    const std::int64_t hours = it == tally.end() ? 0 : it->second;
    teacher = modified(teacher, [hours](Teacher& t) { t.contract_hours = hours; });
  }
}

// Entry i of a lesson's cells belongs to block i of that lesson, so the builders must record cells
// in block order. The result follows the order of data.lessons. Rooms are read from the data
// passed in, not from the cells, so a room changed on a lesson shows up in the placements.
std::vector<Ref<Placement>> reference_placements(const SchoolData& data, const ReferenceCells& cells) {
  std::vector<Ref<Placement>> out;
  for (const auto& lesson : data.lessons) {
    const auto* lesson_cells = cells.find(lesson->id);
    // A lesson unknown to the reference timetable, such as one added afterwards, simply gets no
    // placement.
    if (!lesson_cells) continue;
    const auto blocks = lesson->blocks();
    // The caller may have changed the weekly periods since the build. Blocks without a cell, or
    // cells without a block, are then left out and neither list is read past its end.
    const std::size_t n = std::min(blocks.size(), lesson_cells->size());
    for (std::size_t i = 0; i < n; ++i) {
      const Cell& cell = (*lesson_cells)[i];
      // For a double block the cell names its first period only. A lesson with no effective room
      // gets an empty room id, and a second room is passed on only when the lesson is split.
      out.push_back(make_ref(Placement{.block_id = blocks[i].id,
                                       .day = cell.first,
                                       .period_id = cell.second,
                                       .room_id = data.effective_room_id(*lesson).value_or(""),
                                       .aux_room_id = lesson->is_split ? lesson->aux_room_id : std::nullopt}));
    }
  }
  return out;
}

// ---- s1 and s4 ---------------------------------------------------------------------------------

SchoolData s1(std::string_view language) {
  const Texts& texts = text(language);
  SchoolData data;
  data.config.school_name = "Escuela Mini";
  data.config.school_year = "2026";
  data.config.school_days.assign(WEEK.begin(), WEEK.end());
  data.config.city = "Antigua Guatemala";
  data.config.institution_type = "Escuela";

  // Five boundaries for four periods: period n runs from entry n - 1 to entry n, so P1 is 07:30 to
  // 08:15.
  constexpr std::array<std::string_view, 5> times{"07:30", "08:15", "09:00", "09:45", "10:30"};
  for (int n = 1; n <= 4; ++n)
    data.periods.push_back(make_ref(Period{.id = "P" + std::to_string(n),
                                           .order = n,
                                           .label = format(texts.period, "n", n),
                                           .start_time = std::string(times[n - 1]),
                                           .end_time = std::string(times[n])}));
  // Four periods are the whole school day here, so this limit leaves the teachers unrestricted
  // within a day.
  for (const auto& t : S1_TEACHERS)
    data.teachers.push_back(make_ref(Teacher{.id = std::string(t.id),
                                             .name = std::string(t.name),
                                             .abbreviation = std::string(t.abbreviation),
                                             .max_periods_day = 4}));
  for (const auto& s : S1_SUBJECTS) data.subjects.push_back(subject_record(s, language));
  data.meta = meta();

  // Runs on across both classes: 4.A gets LEC_01 to LEC_04 and 4.B gets LEC_05 to LEC_08.
  int counter = 0;
  const std::string letters = "AB";
  for (std::size_t l = 0; l < letters.size(); ++l) {
    const std::string letter(1, letters[l]);
    const std::string section_id = "4." + letter;
    const std::string room_id = "AULA_4" + letter;
    data.rooms.push_back(make_ref(Room{.id = room_id,
                                       .name = format(texts.homeroom, "id", section_id),
                                       .abbreviation = "4" + letter,
                                       .room_type = RoomType::STANDARD,
                                       .capacity = 30}));
    data.sections.push_back(make_ref(Section{.id = section_id,
                                             .level = Level::PRIMARY,
                                             .grade_name = format(texts.grade, "n", 4),
                                             .section = letter,
                                             .homeroom_id = room_id,
                                             .student_count = 28,
                                             .homeroom_teacher_id = std::string(S1_TEACHERS[l].id)}));
    // Four subjects of five single periods make 20, exactly the 4 periods of 5 days, so neither
    // class has a free cell.
    for (std::size_t i = 0; i < 4; ++i)
      data.lessons.push_back(make_ref(Lesson{.id = numbered("LEC_", 2, ++counter),
                                             .section_id = section_id,
                                             .subject_id = std::string(S1_SUBJECTS[i].id),
                                             .teacher_id = std::string(S1_TEACHERS[i].id),
                                             .weekly_periods = 5,
                                             .block_length = 1}));
  }
  // Each teacher has five periods in each of the two classes, hence 10 hours.
  set_contract_hours(data);
  return finished(std::move(data));
}

// Makes s1 impossible to solve. The first teacher has 10 periods to give, but with four of the
// five days blocked only the 4 periods of the last day remain.
SchoolData s4(std::string_view language) {
  SchoolData data = s1(language);
  data.config.school_name = "Escuela Infactible";
  const std::string teacher = data.teachers.front()->id;
  // The wildcard stands in for a period id, so one row covers the whole day.
  for (std::size_t d = 0; d < 4; ++d)
    data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                      .entity_id = teacher,
                                                      .day = std::string(WEEK[d]),
                                                      .period_id = std::string(WILDCARD),
                                                      .reason = "Permiso"}));
  return data;
}

// ---- s2 ----------------------------------------------------------------------------------------

std::string s2_teacher(std::string_view subject, int grade_index, int section_index) {
  // A pool of four gives each teacher two neighbouring sections of one grade: for "Sp" in 6.C the
  // index is 2 * 1 + 2 / 2 = 3, which is teacher 8. A pool of two gives one teacher per grade, and
  // a single teacher takes all eight classes.
  for (const auto& [key, pool] : s2_teacher_of()) {
    if (key != subject) continue;
    std::size_t at = 0;
    if (pool.size() == 4)
      at = static_cast<std::size_t>(2 * grade_index + section_index / 2);
    else if (pool.size() == 2)
      at = static_cast<std::size_t>(grade_index);
    // Pool numbers start at 1 and the table at 0. The checked at() throws if a grade or section
    // index leads outside the pool.
    return std::string(S2_TEACHERS[static_cast<std::size_t>(pool.at(at) - 1)].id);
  }
  throw std::out_of_range("sample s2: no teachers for subject " + std::string(subject));
}

// Gives each class its own week from the one pattern without teacher clashes. No column of
// S2_PATTERN repeats a subject, and sections of a grade read different rows on the same day, so
// they do not need one teacher at the same time. The returned views point into constant tables and
// stay valid after the call.
std::vector<std::array<std::string_view, 8>> s2_week(int grade_index, int section_index) {
  std::vector<std::array<std::string_view, 8>> week;
  for (int d = 0; d < static_cast<int>(WEEK.size()); ++d) {
    // Section index 1 starts with row 1 on the first day and wraps round to row 0 on the last.
    const auto& row = S2_PATTERN[static_cast<std::size_t>((d + section_index) % static_cast<int>(WEEK.size()))];
    std::array<std::string_view, 8> day = row;
    // The second grade swaps morning and afternoon: what the first grade has in cell 0 comes in
    // cell 4. This keeps apart the two grades for teachers who take both. "Pe", for example, lies
    // in cells 4 and 5 for one grade and in 0 and 1 for the other.
    if (grade_index != 0)
      for (int c = 0; c < 8; ++c) day[static_cast<std::size_t>(c)] = row[static_cast<std::size_t>((c + HALF) % 8)];
    week.push_back(day);
  }
  return week;
}

namespace {

// The nine period rows of s2 and s3: eight teaching periods with the recess after the fourth.
void add_recess_day(SchoolData& data, const Texts& texts) {
  // Row i needs boundary i + 1 as well, so nine rows use up all ten times.
  for (int i = 0; i < 9; ++i) {
    const auto start = std::string(SCHOOL_DAY_TIMES[static_cast<std::size_t>(i)]);
    const auto end = std::string(SCHOOL_DAY_TIMES[static_cast<std::size_t>(i + 1)]);
    // The recess takes a place in the order but no period number, so its order is 5 and P5 follows
    // with order 6.
    if (i == HALF) {
      data.periods.push_back(make_ref(Period{.id = "REC_1",
                                             .order = i + 1,
                                             .label = std::string(texts.recess),
                                             .start_time = start,
                                             .end_time = end,
                                             .is_break = true}));
      continue;
    }
    // Behind the recess the row index is one ahead of the count of teaching periods: i = 3 gives
    // P4, and i = 5 gives P5.
    const int n = i < HALF ? i + 1 : i;
    data.periods.push_back(make_ref(Period{.id = "P" + std::to_string(n),
                                           .order = i + 1,
                                           .label = format(texts.period, "n", n),
                                           .start_time = start,
                                           .end_time = end}));
  }
}

// Says only that the subject may form doubles. Whether two cells do so is decided in make_s2 from
// their position.
bool is_double_subject(std::string_view key) {
  return std::find(DOUBLE_BLOCK_SUBJECTS.begin(), DOUBLE_BLOCK_SUBJECTS.end(), key) != DOUBLE_BLOCK_SUBJECTS.end();
}

// Lessons and cells come from the same walk over the class's week, which keeps the timetable in
// step with the lessons. The short names of the classes are not filled here; s2() does that on its
// copy.
Built make_s2(std::string_view language) {
  const Texts& texts = text(language);
  Built built;
  SchoolData& data = built.school;
  SchoolConfig& config = data.config;
  config.school_name = "Colegio Instituto Nacional";
  config.school_year = "2026";
  config.school_days.assign(WEEK.begin(), WEEK.end());
  config.city = "Ciudad de Guatemala";
  config.principal = "Licda. Carolina Arévalo";
  config.motto = "Ciencia y virtud";
  config.establishment_code = "00-01-0123-46";
  config.sector = "private";
  // The shift as the school form offers it in the demo's language.
  config.shift = language == "es" ? "Matutino" : "Morning";
  config.address = "5a. avenida 10-20, zona 1";
  config.department = "Guatemala";
  config.phone = "2231-0458";
  config.email = "direccion@colegio-nacional.example";
  config.website = "https://www.colegio-nacional.example";
  config.institution_type = "Colegio";
  config.principal_position = "Directora";
  config.vice_principal = "Lic. Ernesto Palacios";
  config.vice_principal_position = "Coordinador académico";
  config.valid_from = Date{2026, 1, 15};

  add_recess_day(data, texts);
  for (const auto& t : S2_TEACHERS)
    data.teachers.push_back(make_ref(Teacher{.id = std::string(t.id),
                                             .name = std::string(t.name),
                                             .abbreviation = std::string(t.abbreviation),
                                             .max_periods_day = 6,
                                             .max_gaps_day = 1}));
  // An empty room in the table becomes nullopt, so the subject does not carry an empty string as
  // its room id.
  for (const auto& s : S2_SUBJECTS)
    data.subjects.push_back(subject_record(
        s.subject, language,
        s.required_room.empty() ? std::nullopt : std::optional<std::string>(std::string(s.required_room))));
  for (const auto& r : S2_SPECIAL_ROOMS) {
    // Unlike text(), this tells three cases apart: a language that is neither "en" nor "es" gets
    // the short other_name, not the English one.
    const std::string_view name = language == "en" ? r.name.en : language == "es" ? r.name.es : r.other_name;
    data.rooms.push_back(make_ref(Room{.id = std::string(r.id),
                                       .name = std::string(name),
                                       .abbreviation = std::string(r.abbreviation),
                                       .room_type = r.type,
                                       .capacity = r.capacity,
                                       .simultaneous_groups = r.groups}));
  }
  data.meta = meta();

  // Not reset between classes, so lesson ids are unique in the school. Each class has 13 lessons,
  // one per subject plus a second for "Sc", and the last id is LEC_104.
  int counter = 0;
  for (int k = 0; k < 8; ++k) {
    // For k = 6 this gives grade index 1 and section index 2, which is 6.C.
    const int grade_index = k / 4, section_index = k % 4;
    const int grade = 5 + grade_index;
    const std::string letter(1, "ABCD"[section_index]);
    const std::string section_id = std::to_string(grade) + "." + letter;
    const std::string room_id = "AULA_" + std::to_string(grade) + letter;
    data.rooms.push_back(make_ref(Room{.id = room_id,
                                       .name = format(texts.homeroom, "id", section_id),
                                       .abbreviation = std::to_string(grade) + letter,
                                       .room_type = RoomType::STANDARD,
                                       .capacity = 35}));
    int students = 0;
    for (const auto& [id, count] : S2_STUDENTS)
      if (id == section_id) students = count;
    data.sections.push_back(make_ref(Section{.id = section_id,
                                             .level = Level::PRIMARY,
                                             .grade_name = format(texts.grade, "n", grade),
                                             .section = letter,
                                             .homeroom_id = room_id,
                                             .student_count = students,
                                             .homeroom_teacher_id = s2_teacher("Sp", grade_index, section_index)}));

    // Cells of the class's week, by subject: singles and the first cells of doubles.
    std::map<std::string_view, std::vector<std::pair<int, int>>> singles, doubles;
    // Cells are collected day by day and in period order, so each subject's list is already in the
    // order its blocks will be placed.
    const auto week = s2_week(grade_index, section_index);
    for (int d = 0; d < static_cast<int>(week.size()); ++d) {
      const auto& row = week[static_cast<std::size_t>(d)];
      // The step is taken in the body because a double uses up two cells. Advancing by one would
      // record its second half again as a single.
      for (int p = 0; p < 8;) {
        const std::string_view s = row[static_cast<std::size_t>(p)];
        // The bounds test comes before the look at the next cell, so cell 8 is not read. The last
        // test keeps a double from crossing the recess: a pair in cells 3 and 4 has (3 + 1) % 4 =
        // 0 and counts as two singles.
        const bool starts_double = is_double_subject(s) && p + 1 < 8 &&
                                   row[static_cast<std::size_t>(p + 1)] == s && (p + 1) % HALF != 0;
        (starts_double ? doubles : singles)[s].emplace_back(d, p);
        p += starts_double ? 2 : 1;
      }
    }

    for (const auto& entry : S2_SUBJECTS) {
      const std::string_view key = entry.subject.key;
      for (int length : {1, 2}) {
        // The lookup adds an empty list for a subject without such cells. Skipping it before the
        // counter moves keeps the lesson numbers free of gaps.
        const auto& cells = (length == 1 ? singles : doubles)[key];
        if (cells.empty()) continue;
        // The cell lists count blocks, so they are multiplied by the length: the two single "Sc"
        // cells give 2 weekly periods, and its one double also gives 2.
        Lesson lesson{.id = numbered("LEC_", 3, ++counter),
                      .section_id = section_id,
                      .subject_id = std::string(entry.subject.id),
                      .teacher_id = s2_teacher(key, grade_index, section_index),
                      .weekly_periods = static_cast<std::int64_t>(cells.size()) * length,
                      .block_length = length};
        // Single "Sc" lessons get no room of their own here; only the double goes to the lab.
        if (key == "Sc" && length == 2) lesson.room_id = "AULA_LAB1";
        // The second group has "MAT_ART" with the auxiliary teacher in another room during the
        // same periods. is_split has to be set too, since set_contract_hours and
        // reference_placements ignore the auxiliary fields without it.
        if (key == "Pe" && section_id == S2_SPLIT_SECTION) {
          lesson.is_split = true;
          lesson.group_1_label = "Varones";
          lesson.group_2_label = "Señoritas";
          lesson.aux_teacher_id = std::string(S2_TEACHERS[S2_AUX_TEACHER - 1].id);
          lesson.aux_subject_id = "MAT_ART";
          lesson.aux_room_id = "AULA_SUM";
        }
        // Must come before the lesson is moved into the list, because its id is the key here.
        auto& lesson_cells = built.cells[lesson.id];
        for (const auto& [d, p] : cells)
          lesson_cells.emplace_back(std::string(WEEK[static_cast<std::size_t>(d)]),
                                    std::string(S2_PERIOD_IDS[static_cast<std::size_t>(p)]));
        data.lessons.push_back(make_ref(std::move(lesson)));
      }
    }
  }
  set_contract_hours(data);
  return built;
}

// ---- s3 ----------------------------------------------------------------------------------------

bool is_s3_double(std::string_view key) {
  // Unlike is_double_subject this settles the matter: in s3 such a subject has a length of 2 in
  // every lesson.
  return std::find(S3_DOUBLES.begin(), S3_DOUBLES.end(), key) != S3_DOUBLES.end();
}

// An empty prefix list builds all families. Names and lesson numbers run on from one built family
// to the next, so they depend on the selection: the first lesson of "B" is LEC_0101 behind the 100
// lessons of "P", but LEC_0001 when "B" is built alone.
Built make_s3(std::string_view language, const std::vector<std::string>& prefixes) {
  const Texts& texts = text(language);
  Built built;
  SchoolData& data = built.school;
  data.config.school_name = "Complejo Educativo Grande";
  data.config.school_year = "2026";
  data.config.school_days.assign(WEEK.begin(), WEEK.end());
  data.config.city = "Quetzaltenango";
  data.config.institution_type = "Complejo educativo";
  add_recess_day(data, texts);
  for (const auto& s : S3_SUBJECTS) data.subjects.push_back(subject_record(s, language));
  data.meta = meta();

  // Double day of each double subject: the first pattern row that holds it.
  std::map<std::string_view, int> double_day;
  // Rows are walked from last to first, so the lowest row is written last and wins. The result is
  // 2 for "Pe", 1 for "It" and 4 for "Ar".
  for (std::string_view subject : S3_DOUBLES)
    for (int r = static_cast<int>(S3_PATTERN.size()) - 1; r >= 0; --r)
      for (std::string_view cell : S3_PATTERN[static_cast<std::size_t>(r)])
        if (cell == subject) double_day[subject] = r;

  // These labels have a third form for languages other than "en" and "es", while the shared texts
  // fall back to English.
  const std::string_view field_label = language == "en" ? "Sports Field" : language == "es" ? "Cancha" : "Field";
  const std::string_view lab_label = language == "en" ? "Computer Lab"
                                     : language == "es" ? "Laboratorio de Computación"
                                                        : "Lab";
  const std::string_view day_off_reason = language == "en"   ? "Does not work this day"
                                          : language == "es" ? "No labora este día"
                                                             : "";
  std::size_t next_name = 0;
  int lesson_number = 0;

  for (const Family& family : s3_families()) {
    // A prefix that matches no family is ignored without an error.
    if (!prefixes.empty() && std::find(prefixes.begin(), prefixes.end(), family.prefix) == prefixes.end()) continue;
    const std::string prefix(family.prefix);
    // Starts again in each family; the prefix in the id keeps DOC_P01 and DOC_B01 apart.
    int teacher_number = 0;

    // Each call uses up the next name, so the order of calls decides who teaches what.
    auto add_teacher = [&](const std::string& id, const std::string& abbreviation,
                           const std::optional<std::vector<int>>& working_days) {
      if (next_name >= S3_NAMES.size()) throw std::out_of_range("sample s3: more teachers than names");
      data.teachers.push_back(make_ref(Teacher{.id = id,
                                               .name = std::string(S3_NAMES[next_name++]),
                                               .abbreviation = abbreviation,
                                               .max_periods_day = 6,
                                               .max_gaps_day = 1}));
      // Without a list of days the teacher gets no availability rows at all. With one, each day
      // missing from it is blocked as a whole.
      if (working_days)
        for (int d = 0; d < 5; ++d)
          if (std::find(working_days->begin(), working_days->end(), d) == working_days->end())
            data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                              .entity_id = id,
                                                              .day = std::string(WEEK[static_cast<std::size_t>(d)]),
                                                              .period_id = std::string(WILDCARD),
                                                              .reason = std::string(day_off_reason)}));
      return id;
    };
    auto teacher = [&](const std::optional<std::vector<int>>& working_days = std::nullopt) {
      const std::string number = numbered("", 2, ++teacher_number);
      return add_teacher("DOC_" + prefix + number, prefix + number, working_days);
    };

    // One field and one lab are enough for a family. Positions have their double on different
    // days, and the two halves have it in opposite parts of the day.
    data.rooms.push_back(make_ref(Room{.id = "CANCHA_" + prefix,
                                       .name = std::string(field_label) + " " + prefix,
                                       .abbreviation = "CAN" + prefix,
                                       .room_type = RoomType::SPORTS,
                                       .capacity = 80}));
    data.rooms.push_back(make_ref(Room{.id = "COMP_" + prefix,
                                       .name = std::string(lab_label) + " " + prefix,
                                       .abbreviation = "COMP" + prefix,
                                       .room_type = RoomType::LAB,
                                       .capacity = 40}));

    // Owner table: (subject, half, position) -> teacher id.
    std::map<std::tuple<std::string_view, int, int>, std::string> owner;
    // The first ten teachers of a family, in pairs: 01 and 02 take "Ma" for the first and second
    // half, 03 and 04 take "Sp", and so on.
    for (std::string_view subject : S3_BIG)
      for (int h = 0; h < 2; ++h) {
        const std::string id = teacher();
        for (int p = 0; p < family.half; ++p) owner[{subject, h, p}] = id;
      }
    // With two periods per class, one teacher can take both halves: 20 periods in a family of ten
    // sections, 16 in one of eight. Swapping the parts of the day for the second half keeps these
    // lessons from colliding.
    for (std::string_view subject : {std::string_view("Mu"), std::string_view("Ci")}) {
      const std::string id = teacher();
      for (int h = 0; h < 2; ++h)
        for (int p = 0; p < family.half; ++p) owner[{subject, h, p}] = id;
    }
    // Has to follow the loops above, because teacher numbers and names are given out in the order
    // of the calls.
    for (std::string_view subject : S3_DOUBLES) {
      const bool full_time_art = subject == "Ar" && family.prefix == S3_FULL_TIME_ART;
      std::vector<std::vector<int>> shifts;
      if (full_time_art) {
        shifts.emplace_back();
        for (int p = 0; p < family.half; ++p) shifts.back().push_back(p);
      } else {
        shifts = s3_hourly_shifts(family.half);
      }
      for (const auto& shift : shifts) {
        std::optional<std::vector<int>> working_days;
        // The full-time teacher keeps an empty optional and so gets no blocked days.
        if (!full_time_art) {
          working_days.emplace();
          // A class at position p reads pattern row (day + p) % 5, so row r falls on day (r - p)
          // mod 5. For "Pe" in row 2, position 3 gives -1 and thus day 4, and position 4 gives day
          // 3. Plain % would leave the negative value, which matches no day, and a day the teacher
          // is needed would be blocked.
          for (int p : shift) working_days->push_back(static_cast<int>(numbers::floor_mod(std::int64_t{double_day[subject] - p}, std::int64_t{5})));
          std::sort(working_days->begin(), working_days->end());
        }
        const std::string id = teacher(working_days);
        for (int h = 0; h < 2; ++h)
          for (int p : shift) owner[{subject, h, p}] = id;
      }
    }

    for (std::size_t i = 0; i < family.sections.size(); ++i) {
      const std::string_view section_id = family.sections[i];
      // Index 9 in a family with halves of five is half 1, position 4.
      const int h = static_cast<int>(i) / family.half, p = static_cast<int>(i) % family.half;
      const std::string code = without_dots(section_id);
      // Splits "D4.A" into grade name "D4" and section "A". Every id in the family table needs its
      // dot for this.
      const std::size_t dot = section_id.find('.');
      data.rooms.push_back(make_ref(Room{.id = "AULA_" + code,
                                         .name = format(texts.homeroom, "id", section_id),
                                         .abbreviation = code,
                                         .room_type = RoomType::STANDARD,
                                         .capacity = 40}));
      // Class sizes run from 28 to 36 and then start again at 28. The homeroom teacher is the one
      // for "Sp", so all classes of a half share one; at() throws if the owner table has a gap.
      data.sections.push_back(make_ref(Section{.id = std::string(section_id),
                                               .level = family.level,
                                               .grade_name = std::string(section_id.substr(0, dot)),
                                               .section = std::string(section_id.substr(dot + 1)),
                                               .homeroom_id = "AULA_" + code,
                                               .student_count = 28 + static_cast<int>(i % 9),
                                               .homeroom_teacher_id = owner.at({"Sp", h, p})}));

      std::map<std::string_view, std::vector<std::pair<int, int>>> recorded;
      for (int d = 0; d < 5; ++d) {
        // Positions of one half read different rows on the same day. As no column of the pattern
        // repeats a subject, a teacher of several positions is not needed twice in one period.
        const auto& pattern_row = S3_PATTERN[static_cast<std::size_t>((d + p) % 5)];
        std::array<std::string_view, 8> row = pattern_row;
        // The second half of the family has morning and afternoon swapped, like the second grade
        // of s2.
        if (h == 1)
          for (int c = 0; c < 8; ++c) row[static_cast<std::size_t>(c)] = pattern_row[static_cast<std::size_t>((c + HALF) % 8)];
        for (int k = 0; k < 8;) {
          const std::string_view cell = row[static_cast<std::size_t>(k)];
          // A free period belongs to no subject. Recording it would create cells under an empty
          // key that no lesson reads.
          if (cell.empty()) {
            ++k;
            continue;
          }
          recorded[cell].emplace_back(d, k);
          // Jumps over the second cell of a double without looking at it, so the pattern must
          // really hold the same subject there.
          k += is_s3_double(cell) ? 2 : 1;
        }
      }

      // All ten subjects occur in the pattern, so there is no test for empty cells as in make_s2.
      // A subject added only to the table would get a lesson with 0 weekly periods.
      for (const auto& subject : S3_SUBJECTS) {
        const int length = is_s3_double(subject.key) ? 2 : 1;
        const auto& cells = recorded[subject.key];
        Lesson lesson{.id = numbered("LEC_", 4, ++lesson_number),
                      .section_id = std::string(section_id),
                      .subject_id = std::string(subject.id),
                      .teacher_id = owner.at({subject.key, h, p}),
                      .weekly_periods = static_cast<std::int64_t>(cells.size()) * length,
                      .block_length = length};
        // The room is set on the lesson because each family has its own, while the subject records
        // are shared by all families.
        if (subject.key == "Pe") lesson.room_id = "CANCHA_" + prefix;
        if (subject.key == "It") lesson.room_id = "COMP_" + prefix;
        // Filled while the lesson still owns its id; the move into the list comes after.
        auto& lesson_cells = built.cells[lesson.id];
        for (const auto& [d, k] : cells)
          lesson_cells.emplace_back(std::string(WEEK[static_cast<std::size_t>(d)]),
                                    std::string(S2_PERIOD_IDS[static_cast<std::size_t>(k)]));
        data.lessons.push_back(make_ref(std::move(lesson)));
      }
    }
  }

  // Must run before the daily limits below, which are worked out from these hours.
  set_contract_hours(data);
  // Teachers with blocked days keep the limit of 6, since their hours fall on fewer days. For the
  // others the limit follows the load: 25 hours give 6, 20 give 5 and 16 give 4.
  std::set<std::string> with_rows;
  for (const auto& row : data.availability) with_rows.insert(row->entity_id);
  for (auto& t : data.teachers) {
    if (with_rows.count(t->id)) continue;
    const int limit = capacity_days(static_cast<int>(t->contract_hours.value_or(0)));
    t = modified(t, [limit](Teacher& r) { r.max_periods_day = limit; });
  }
  return built;
}

// Builds once per key and keeps the result for the life of the process.
template <class Key, class Make>
const Built& memoised(std::map<Key, Built>& memo, std::mutex& lock, const Key& key, Make make) {
  // The lock is held during the build too, so a second caller waits and does not build the same
  // school again. For that reason make must not ask the same memo for another school. If it
  // throws, nothing is stored and the next call tries again. The returned reference stays valid
  // because later insertions do not move the entries of a std::map.
  std::lock_guard<std::mutex> guard(lock);
  auto it = memo.find(key);
  if (it == memo.end()) it = memo.emplace(key, make()).first;
  return it->second;
}

}  // namespace

// Returns the shared build itself, without short names filled in here. Whoever wants to change the
// school should start from s2().
const Built& build_s2(std::string_view language) {
  static std::map<std::string, Built> memo;
  static std::mutex lock;
  return memoised(memo, lock, std::string(language), [&] { return make_s2(language); });
}

// The deep copy comes first, so neither the short names nor later edits by the caller reach the
// kept build.
SchoolData s2(std::string_view language) { return finished(build_s2(language).school.deep_copy()); }

// Lesson ids do not depend on the language; it only selects which kept build the cells are read
// from.
std::vector<Ref<Placement>> s2_reference_placements(const SchoolData& data, std::string_view language) {
  return reference_placements(data, build_s2(language).cells);
}

// ---- s3 ----------------------------------------------------------------------------------------

int capacity_days(int load) {
  // The first limit that fits wins, so the smallest is returned. The bounds are 17, 21.25 and
  // 25.5: a load of 17 gives 4, 18 gives 5, 22 gives 6, and 26 throws.
  for (int limit : {4, 5, 6})
    if (load <= 4.25 * limit) return limit;
  throw std::out_of_range("sample s3: no daily limit fits a load of " + std::to_string(load));
}

// The prefixes are part of the key in the order given, so the same families listed in another
// order are built and kept a second time, with equal content.
const Built& build_s3(std::string_view language, const std::vector<std::string>& prefixes) {
  static std::map<std::pair<std::string, std::vector<std::string>>, Built> memo;
  static std::mutex lock;
  return memoised(memo, lock, std::pair{std::string(language), prefixes}, [&] { return make_s3(language, prefixes); });
}

SchoolData s3(std::string_view language) { return finished(build_s3(language).school.deep_copy()); }

// Reads the cells from the same build that s3() copies, so the lesson ids agree. A school built
// from selected families numbers its lessons differently and needs the cells of its own build.
std::vector<Ref<Placement>> s3_reference_placements(const SchoolData& data, std::string_view language) {
  return reference_placements(data, build_s3(language).cells);
}

// ---- generated samples -------------------------------------------------------------------------

SchoolData& strictest(SchoolData& data) {
  // Changes the school it is given and returns that same object, so callers must pass a copy and
  // not a kept build.
  data.meta.global_max_gaps_day = 1;
  data.meta.global_max_consecutive_gaps = 1;
  data.meta.global_max_section_gaps = 0;
  return data;
}

// The language is ignored: the school is the same for every value. The limits are set on the copy
// before it is moved into finished.
SchoolData s6(std::string_view) {
  SchoolData data = sample_s6::build().school.deep_copy();
  strictest(data);
  return finished(std::move(data));
}

std::vector<Ref<Placement>> s6_reference_placements(const SchoolData& data, std::string_view) {
  return reference_placements(data, sample_s6::build().cells);
}

// Returns the groups by value, so a caller can change them without touching the build.
OrderedMap<std::string, std::vector<std::string>> s6_simultaneous_groups() { return sample_s6::build().groups; }

// Follows the same steps as s6, and ignores the language in the same way.
SchoolData s7(std::string_view) {
  SchoolData data = sample_s7::build().school.deep_copy();
  strictest(data);
  return finished(std::move(data));
}

std::vector<Ref<Placement>> s7_reference_placements(const SchoolData& data, std::string_view) {
  return reference_placements(data, sample_s7::build().cells);
}

}  // namespace core::sample_data
