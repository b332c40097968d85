#include "core/samples/sample_s7.hpp"

#include "core/base/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace core::sample_s7 {

namespace {

using namespace std::string_view_literals;

// ---- tables ---------------------------------------------------------------------------------

const std::vector<SubjectRow>& subject_table() {
  static const std::vector<SubjectRow> table{
      {"DES", "MAT_DES", "Destrezas de Aprendizaje", "Des", "#F59E0B", CognitiveLoad::NORMAL},
      {"LEN", "MAT_LEN", "Comunicación y Lenguaje", "Len", "#FF8C00", CognitiveLoad::HIGH},
      {"MAT", "MAT_MAT", "Matemáticas", "Mat", "#2563EB", CognitiveLoad::HIGH},
      {"MSN", "MAT_MSN", "Medio Social y Natural", "Msn", "#84CC16", CognitiveLoad::NORMAL},
      {"CNA", "MAT_CNA", "Ciencias Naturales", "Cna", "#22C55E", CognitiveLoad::HIGH},
      {"LAB", "MAT_LAB", "Laboratorio de Ciencias", "Lab", "#059669", CognitiveLoad::NORMAL},
      {"CSO", "MAT_CSO", "Ciencias Sociales", "Cso", "#FFC107", CognitiveLoad::NORMAL},
      {"FCI", "MAT_FCI", "Formación Ciudadana", "Fci", "#EF4444", CognitiveLoad::NORMAL},
      {"ING", "MAT_ING", "Inglés", "Ing", "#A020F0", CognitiveLoad::NORMAL},
      {"COM", "MAT_COM", "Computación", "Com", "#0EA5E9", CognitiveLoad::NORMAL},
      {"EFI", "MAT_EFI", "Educación Física", "Efi", "#FF3E8A", CognitiveLoad::NORMAL},
      {"ART", "MAT_ART", "Expresión Artística", "Art", "#14B8A6", CognitiveLoad::NORMAL},
      {"MUS", "MAT_MUS", "Educación Musical", "Mus", "#6366F1", CognitiveLoad::NORMAL},
      {"KIC", "MAT_KIC", "Idioma K'iche'", "Kic", "#B45309", CognitiveLoad::NORMAL},
      {"VAL", "MAT_VAL", "Formación en Valores", "Val", "#A3A3A3", CognitiveLoad::NORMAL},
      {"PRO", "MAT_PRO", "Productividad y Desarrollo", "Pro", "#78716C", CognitiveLoad::NORMAL},
      {"CON", "MAT_CON", "Contabilidad", "Con", "#0D9488", CognitiveLoad::HIGH},
      {"EMP", "MAT_EMP", "Emprendimiento", "Emp", "#DB2777", CognitiveLoad::NORMAL},
      {"HOG", "MAT_HOG", "Educación para el Hogar", "Hog", "#F472B6", CognitiveLoad::NORMAL},
      {"IND", "MAT_IND", "Artes Industriales", "Ind", "#64748B", CognitiveLoad::NORMAL},
      {"LIT", "MAT_LIT", "Lengua y Literatura", "Lit", "#EA580C", CognitiveLoad::HIGH},
      {"FIS", "MAT_FIS", "Física", "Fis", "#1D4ED8", CognitiveLoad::HIGH},
      {"FLB", "MAT_FLB", "Laboratorio de Física", "Flb", "#3B82F6", CognitiveLoad::NORMAL},
      {"QUI", "MAT_QUI", "Química", "Qui", "#16A34A", CognitiveLoad::HIGH},
      {"QLB", "MAT_QLB", "Laboratorio de Química", "Qlb", "#4ADE80", CognitiveLoad::NORMAL},
      {"BIO", "MAT_BIO", "Biología", "Bio", "#65A30D", CognitiveLoad::NORMAL},
      {"FIL", "MAT_FIL", "Filosofía", "Fil", "#9333EA", CognitiveLoad::NORMAL},
      {"PSI", "MAT_PSI", "Psicología", "Psi", "#C026D3", CognitiveLoad::NORMAL},
      {"EST", "MAT_EST", "Estadística", "Est", "#0891B2", CognitiveLoad::HIGH},
      {"CTB", "MAT_CTB", "Contabilidad General", "Ctb", "#0F766E", CognitiveLoad::HIGH},
      {"LEG", "MAT_LEG", "Legislación Mercantil", "Leg", "#7C2D12", CognitiveLoad::NORMAL},
      {"ECO", "MAT_ECO", "Economía", "Eco", "#CA8A04", CognitiveLoad::NORMAL},
      {"MEC", "MAT_MEC", "Mecanografía y Computación", "Mec", "#0284C7", CognitiveLoad::NORMAL},
      {"OFI", "MAT_OFI", "Organización de Oficinas", "Ofi", "#4D7C0F", CognitiveLoad::NORMAL},
      {"CAL", "MAT_CAL", "Cálculo Mercantil", "Cal", "#1E40AF", CognitiveLoad::HIGH},
      {"PED", "MAT_PED", "Pedagogía", "Ped", "#BE185D", CognitiveLoad::NORMAL},
      {"DID", "MAT_DID", "Didáctica", "Did", "#DB2777", CognitiveLoad::NORMAL},
      {"PRA", "MAT_PRA", "Práctica Docente", "Pra", "#E11D48", CognitiveLoad::NORMAL},
  };
  return table;
}

const std::vector<Department>& department_table() {
  static const std::vector<Department> table{
      {"ciencias", {"CNA", "LAB", "BIO", "QUI", "QLB"}, false},
      {"fisica", {"FIS", "FLB", "EST"}, true},
      {"matematica", {"MAT", "CAL"}, false},
      {"lenguaje", {"LEN", "LIT"}, false},
      {"sociales", {"CSO", "FCI", "FIL", "VAL"}, false},
      {"ingles", {"ING"}, true},
      {"computacion", {"COM", "MEC", "PRO"}, false},
      {"deporte", {"EFI"}, true},
      {"artes", {"ART", "MUS"}, true},
      {"idioma", {"KIC"}, true},
      {"comercio", {"CON", "CTB", "LEG", "ECO", "OFI", "EMP"}, true},
      {"talleres", {"HOG", "IND"}, true},
      {"pedagogia", {"PED", "DID", "PRA", "PSI"}, true},
  };
  return table;
}

const std::vector<Grade>& grade_table() {
  static const std::vector<std::string_view> four{"A", "B", "C", "D"};
  static const std::vector<std::string_view> two{"A", "B"};
  static const std::vector<Grade> table{
      {"K", "Kinder", Level::PREPRIMARY, four},
      {"PR", "Preparatoria", Level::PREPRIMARY, four},
      {"1", "Primero Primaria", Level::PRIMARY, four},
      {"2", "Segundo Primaria", Level::PRIMARY, four},
      {"3", "Tercero Primaria", Level::PRIMARY, four},
      {"4", "Cuarto Primaria", Level::PRIMARY, four},
      {"5", "Quinto Primaria", Level::PRIMARY, four},
      {"6", "Sexto Primaria", Level::PRIMARY, four},
      {"B1", "Primero Básico", Level::LOWER_SECONDARY, four},
      {"B2", "Segundo Básico", Level::LOWER_SECONDARY, four},
      {"B3", "Tercero Básico", Level::LOWER_SECONDARY, four},
      {"CL4", "Cuarto Bachillerato en Ciencias y Letras", Level::UPPER_SECONDARY, two},
      {"CL5", "Quinto Bachillerato en Ciencias y Letras", Level::UPPER_SECONDARY, two},
      {"PC4", "Cuarto Perito Contador", Level::UPPER_SECONDARY, two},
      {"PC5", "Quinto Perito Contador", Level::UPPER_SECONDARY, two},
      {"PC6", "Sexto Perito Contador", Level::UPPER_SECONDARY, two},
      {"MG4", "Cuarto Magisterio", Level::UPPER_SECONDARY, two},
      {"MG5", "Quinto Magisterio", Level::UPPER_SECONDARY, two},
      {"MG6", "Sexto Magisterio", Level::UPPER_SECONDARY, two},
  };
  return table;
}

constexpr std::string_view SCHOOL_NAME = "Colegio Internacional Vivaz Ivivu";
constexpr std::string_view PRINCIPAL = "Licda. Aurora Ixcot de Valdeflores";  // an invented person
constexpr std::string_view ASSEMBLY_REASON = "Acto cívico";
constexpr std::string_view DAY_OFF_REASON = "No labora este día";
constexpr std::string_view UNAVAILABLE_REASON = "No disponible";

constexpr std::string_view GYM = "GIMNASIO";
constexpr std::string_view FIELD = "CANCHA";
constexpr std::string_view LAB_SCIENCE = "LAB_CIENCIAS";
constexpr std::string_view LAB_PHYSICS = "LAB_FISICA";
constexpr std::string_view LAB_COMP_1 = "LAB_COMP_1";
constexpr std::string_view LAB_COMP_2 = "LAB_COMP_2";
constexpr std::string_view LAB_COMP_3 = "LAB_COMP_3";
constexpr std::string_view WORKSHOP = "TALLER";
constexpr std::string_view HOME_ROOM = "AULA_HOGAR";

const std::vector<SharedRoom>& room_table() {
  static const std::vector<SharedRoom> table{
      {GYM, "Gimnasio", "Gim", RoomType::SPORTS, 90, 2},
      {FIELD, "Cancha deportiva", "Cancha", RoomType::SPORTS, 120, 3},
      {LAB_SCIENCE, "Laboratorio de Ciencias", "LabCi", RoomType::LAB, 36, 1},
      {LAB_PHYSICS, "Laboratorio de Física", "LabFi", RoomType::LAB, 36, 1},
      {LAB_COMP_1, "Laboratorio de Computación 1", "LabC1", RoomType::LAB, 40, 2},
      {LAB_COMP_2, "Laboratorio de Computación 2", "LabC2", RoomType::LAB, 40, 2},
      {LAB_COMP_3, "Laboratorio de Computación 3", "LabC3", RoomType::LAB, 40, 2},
      {WORKSHOP, "Taller de Artes Industriales", "Taller", RoomType::SPECIAL, 36, 1},
      {HOME_ROOM, "Aula de Hogar", "Hogar", RoomType::SPECIAL, 36, 1},
  };
  return table;
}

// Invented sample names: one word each, capital initial; some accented.
const std::vector<std::string_view>& given_table() {
  static const std::vector<std::string_view> table{
      "Ana",    "Carlos",  "Elena",    "Diego",   "Laura",    "Marco",   "Rosa",    "Pablo",  "Silvia",
      "Hugo",   "Teresa",  "Felipe",   "Carmen",  "Jorge",    "Lorena",  "Mateo",   "Gloria", "Rodrigo",
      "Paula",  "Sergio",  "Irene",    "Emilio",  "Beatriz",  "Gabriel", "Marta",   "Alberto", "Claudia",
      "Daniel", "Sandra",  "Ernesto",  "Vilma",   "Rafael",   "Olga",    "Manuel",  "Patricia", "Ricardo",
      "Norma",  "Fernando", "Luisa",   "Enrique", "Julia",    "Inés",    "Raúl",    "Andrés", "Sofía",
      "Lucía",  "Julián",  "Mónica",   "Óscar",   "Martín",
  };
  return table;
}

const std::vector<std::string_view>& family_table() {
  static const std::vector<std::string_view> table{
      "Morales", "Castillo", "Herrera",  "Mendoza",   "Ruiz",     "Vargas",  "Ortega",  "Santos",   "Reyes",
      "Cruz",    "Flores",   "Rivas",    "Soto",      "Aguilar",  "Navarro", "Estrada", "Cabrera",  "Salazar",
      "Orellana", "Barrios", "Paredes",  "Quintana",  "Villeda",  "Figueroa", "Toledo", "Zamora",   "Lemus",
      "Cifuentes", "Arriola", "Ávila",   "Gómez",     "Pérez",    "López",   "Martínez", "Hernández", "Sánchez",
      "Díaz",    "Ramírez",  "Jiménez",  "Méndez",    "Velásquez", "Guzmán", "Monzón",
  };
  return table;
}

std::string zero_padded(int number, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", digits, number);
  return buf;
}

bool contains_day(const std::optional<std::vector<int>>& days, int day) {
  return std::find(days->begin(), days->end(), day) != days->end();
}

const Department* department_of(std::string_view subject) {
  for (const auto& dep : department_table())
    if (std::find(dep.subjects.begin(), dep.subjects.end(), subject) != dep.subjects.end()) return &dep;
  return nullptr;
}

}  // namespace

// ---- tables ---------------------------------------------------------------------------------

int day_length(Level level) {
  switch (level) {
    case Level::PREPRIMARY: return 6;
    case Level::PRIMARY: return 8;
    case Level::LOWER_SECONDARY: return 9;
    case Level::UPPER_SECONDARY: return 10;
  }
  throw std::invalid_argument("unknown level");
}

const std::vector<ClosedSlot>& level_closed(Level level) {
  static const std::vector<ClosedSlot> pre{{4, 5, "Salida temprana"}};
  static const std::vector<ClosedSlot> pri{{4, 7, "Salida temprana"}};
  static const std::vector<ClosedSlot> none;
  static const std::vector<ClosedSlot> up{{2, 9, "Orientación de carrera"}};
  switch (level) {
    case Level::PREPRIMARY: return pre;
    case Level::PRIMARY: return pri;
    case Level::LOWER_SECONDARY: return none;
    case Level::UPPER_SECONDARY: return up;
  }
  throw std::invalid_argument("unknown level");
}

const std::vector<SubjectRow>& subjects() { return subject_table(); }

const SubjectRow& subject(std::string_view key) {
  for (const auto& row : subject_table())
    if (row.key == key) return row;
  throw std::out_of_range("unknown subject key " + std::string(key));
}

const std::vector<Department>& departments() { return department_table(); }
const std::vector<Grade>& grades() { return grade_table(); }

const std::vector<std::string>& sections() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const auto& grade : grade_table())
      for (auto letter : grade.letters) out.push_back(std::string(grade.key) + "." + std::string(letter));
    return out;
  }();
  return list;
}

int section_index(std::string_view section) {
  const auto& list = sections();
  auto it = std::find(list.begin(), list.end(), section);
  if (it == list.end()) throw std::out_of_range("unknown section " + std::string(section));
  return static_cast<int>(it - list.begin());
}

const std::vector<SharedRoom>& shared_rooms() { return room_table(); }

int shared_room_index(std::string_view id) {
  const auto& rooms = room_table();
  for (std::size_t i = 0; i < rooms.size(); ++i)
    if (rooms[i].id == id) return static_cast<int>(i);
  return -1;
}

const std::vector<std::string_view>& given_names() { return given_table(); }
const std::vector<std::string_view>& family_names() { return family_table(); }

Level level_of(std::string_view section) {
  const auto grade = section.substr(0, section.find('.'));
  for (const auto& row : grade_table())
    if (row.key == grade) return row.level;
  throw std::out_of_range("unknown grade " + std::string(grade));
}

// ---- slots, curriculum and lesson plan ------------------------------------------------------

SlotSet closed(Level level) {
  SlotSet out;
  out.set(slot_number(ASSEMBLY.first, ASSEMBLY.second));
  for (const auto& entry : level_closed(level)) out.set(slot_number(entry.day, entry.period));
  return out;
}

std::vector<Slot> open_slots(Level level) {
  const SlotSet shut = closed(level);
  std::vector<Slot> out;
  for (int d = 0; d < DAYS; ++d)
    for (int p = 0; p < day_length(level); ++p)
      if (!shut.test(slot_number(d, p))) out.emplace_back(d, p);
  return out;
}

std::vector<int> double_starts(Level level) {
  std::vector<int> out;
  for (int p = 0; p <= day_length(level) - 2; ++p)
    if (std::find(BREAK_AFTER.begin(), BREAK_AFTER.end(), p + 1) == BREAK_AFTER.end()) out.push_back(p);
  return out;
}

std::vector<Spec> curriculum(std::string_view section) {
  const auto dot = section.find('.');
  const std::string grade(section.substr(0, dot));
  const std::string letter(dot == std::string_view::npos ? std::string_view{} : section.substr(dot + 1));
  const Level level = level_of(section);

  std::vector<Spec> out;
  const std::optional<std::string> none;
  auto add = [&](std::string_view subject, int weekly, int length = 1, std::optional<std::string> room = {},
                 std::optional<std::string_view> owner = {}, std::optional<Aux> aux = {}) {
    Spec spec;
    spec.section = std::string(section);
    spec.subject = std::string(subject);
    spec.weekly = weekly;
    spec.length = length;
    spec.room = std::move(room);
    if (owner) {
      spec.owner = std::string(*owner);
    } else {
      const Department* dep = department_of(subject);
      if (!dep) throw std::logic_error("no department teaches " + std::string(subject));
      spec.owner = std::string(dep->key);
    }
    spec.aux = std::move(aux);
    out.push_back(std::move(spec));
  };
  auto room = [](std::string_view id) { return std::optional<std::string>(std::string(id)); };

  if (level == Level::PREPRIMARY) {
    add("LEN", 6, 1, none, HOMEROOM);
    add("DES", 6, 1, none, HOMEROOM);
    add("MSN", 5, 1, none, HOMEROOM);
    add("ART", 3, 1, none, HOMEROOM);
    add("ING", 4);
    add("EFI", 2, 2, room(FIELD));
    add("MUS", 2);
  } else if (level == Level::PRIMARY && std::stoi(grade) <= 3) {
    add("LEN", 8, 1, none, HOMEROOM);
    add("MAT", 8, 1, none, HOMEROOM);
    add("MSN", 6, 1, none, HOMEROOM);
    add("FCI", 2, 1, none, HOMEROOM);
    add("ING", 4);
    add("EFI", 2, 2, room(FIELD));
    add("ART", 2);
    add("MUS", 2);
    add("COM", 2, 2, room(LAB_COMP_1));
    add("KIC", 2);
  } else if (level == Level::PRIMARY) {
    add("LEN", 7, 1, none, HOMEROOM);
    add("MAT", 7, 1, none, HOMEROOM);
    add("CNA", 5, 1, none, HOMEROOM);
    add("CSO", 5, 1, none, HOMEROOM);
    add("ING", 2, 1, none, {}, Aux{"COM", std::string(LAB_COMP_2)});
    add("COM", 2, 1, room(LAB_COMP_2), {}, Aux{"ING", std::string(OWN_ROOM)});
    add("ING", 2);
    add("EFI", 2, 2, room(FIELD));
    add("ART", 2);
    add("KIC", 2);
    add("PRO", 2);
  } else if (level == Level::LOWER_SECONDARY) {
    add("MAT", 5);
    add("LEN", 5);
    add("CNA", 3);
    add("LAB", 2, 2, room(LAB_SCIENCE));
    add("CSO", 4);
    add("ING", 4);
    add("EFI", 2, 2, room(GYM));
    add("COM", 2, 2, room(LAB_COMP_3));
    add("ART", 2, 2);
    if (letter == "A" || letter == "C")
      add("IND", 2, 2, room(WORKSHOP));
    else
      add("HOG", 2, 2, room(HOME_ROOM));
    add("CON", 3);
    add("KIC", 2);
    add("FCI", 2);
    add("EMP", 2);
    add("MUS", 2);
    add("VAL", 2);
  } else {
    add("MAT", 5);
    add("LIT", 4);
    add("ING", 4);
    add("EFI", 2, 2, room(GYM));
    add("COM", 2, 2, room(LAB_COMP_3));
    const std::string track = grade.substr(0, 2);
    if (track == "CL") {
      add("FIS", 4);
      add("FLB", 2, 2, room(LAB_PHYSICS));
      add("QUI", 4);
      add("QLB", 2, 2, room(LAB_SCIENCE));
      add("BIO", 4);
      add("FIL", 3);
      add("CSO", 4);
      add("PSI", 3);
      add("EST", 3);
      add("FCI", 2);
    } else if (track == "PC") {
      add("CTB", 6);
      add("LEG", 3);
      add("ECO", 3);
      add("EST", 3);
      add("MEC", 4, 2, room(LAB_COMP_1));
      add("OFI", 3);
      add("CAL", 3);
      add("FIS", 3);
      add("BIO", 3);
    } else {
      add("PSI", 4);
      add("PED", 4);
      add("DID", 4);
      add("PRA", 4);
      add("FIL", 3);
      add("BIO", 3);
      add("CSO", 3);
      add("MUS", 2);
      add("ART", 2);
      add("KIC", 2);
    }
  }

  int total = 0;
  for (const auto& spec : out) total += spec.weekly;
  if (total != static_cast<int>(open_slots(level).size()))
    throw std::logic_error("curriculum of " + std::string(section) + " has " + std::to_string(total) +
                           " weekly periods");
  return out;
}

Plan specs() {
  Plan plan;
  const auto& section_list = sections();
  for (const auto& section : section_list)
    for (auto& spec : curriculum(section)) plan.specs.push_back(std::move(spec));

  for (const auto& section : section_list) {
    const Level level = level_of(section);
    if (level == Level::PREPRIMARY || level == Level::PRIMARY) {
      plan.teachers.push_back("G_" + section);
      plan.days.emplace_back();
    }
  }
  for (auto& spec : plan.specs)
    if (spec.owner == HOMEROOM) spec.teacher = "G_" + spec.section;

  SampleRandom rng(SEED);
  int hourly_left = HOURLY;
  struct Unit {
    Spec* spec;
    bool aux;
    int section;
  };
  for (const auto& dep : department_table()) {
    std::vector<Unit> units;
    for (auto& spec : plan.specs) {
      if (spec.aux && spec.owner != HOMEROOM) {
        const Department* aux_dep = department_of(spec.aux->subject);
        if (!aux_dep) throw std::logic_error("no department teaches " + spec.aux->subject);
        if (aux_dep == &dep) units.push_back({&spec, true, section_index(spec.section)});
      }
      if (spec.owner == dep.key) units.push_back({&spec, false, section_index(spec.section)});
    }
    // "aux" sorts before "main".
    std::stable_sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
      if (a.section != b.section) return a.section < b.section;
      if (a.spec->subject != b.spec->subject) return a.spec->subject < b.spec->subject;
      return a.aux && !b.aux;
    });
    if (units.empty()) continue;

    int number = 0;
    std::size_t position = 0;
    while (position < units.size()) {
      ++number;
      const std::string key = std::string(dep.key) + "_" + std::to_string(number);
      const bool hourly = dep.hourly && hourly_left > 0 && number % 2 == 0;
      int target = hourly ? 10 + rng.pick(5) : 20 + rng.pick(7);
      int left = 0;
      for (std::size_t i = position; i < units.size(); ++i) left += units[i].spec->weekly;
      if (left - target < 8) target = left;
      int load = 0;
      while (position < units.size() && (load == 0 || load + units[position].spec->weekly <= target)) {
        Unit& unit = units[position];
        (unit.aux ? unit.spec->aux_teacher : unit.spec->teacher) = key;
        load += unit.spec->weekly;
        ++position;
      }
      plan.teachers.push_back(key);
      if (hourly) {
        --hourly_left;
        plan.days.push_back(load > 12 ? std::vector<int>{0, 2, 4} : std::vector<int>{0, 3});
      } else {
        plan.days.emplace_back();
      }
    }
  }
  return plan;
}

// ---- hidden-timetable search ----------------------------------------------------------------

Search::Search(std::vector<Block> blocks_, std::vector<std::optional<std::vector<int>>> teacher_days_,
               std::vector<int> capacities_, int sections_)
    : blocks(std::move(blocks_)),
      teacher_days(std::move(teacher_days_)),
      capacities(std::move(capacities_)),
      sections(sections_) {}

void Search::start() {
  teacher_who.assign(teacher_days.size(), {});
  teacher_day.assign(teacher_days.size(), {});
  room_who.assign(capacities.size(), {});
  grids.assign(static_cast<std::size_t>(sections), Grid{});
  cost = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Block& b = blocks[i];
    put(static_cast<int>(i), b.day, b.period);
  }
}

void Search::put(int index, int day, int period) {
  Block& b = blocks[index];
  if (day < 0 || day >= DAYS || period < 0 || period + b.length > PERIODS)
    throw std::logic_error("block put outside the week");
  b.day = day;
  b.period = period;
  Grid& grid = grids[b.section];
  for (int offset = 0; offset < b.length; ++offset) grid.set(slot_number(day, period + offset), index);
  count(index, 1);
}

void Search::lift(int index) { count(index, -1); }

void Search::count(int index, int sign) {
  const Block& b = blocks[index];
  const bool adding = sign > 0;
  const int day = b.day;
  const int length = b.length;
  for (int t : b.teachers) {
    const auto& days = teacher_days[t];
    if (days && !contains_day(days, day)) {
      cost += static_cast<long long>(sign) * length * 3;
      if (adding) hot.push_back(index);
    }
    const int before = teacher_day[t][day];
    const int after = before + sign * length;
    teacher_day[t][day] = after;
    const int over = std::max(0, after - DAILY_LIMIT) - std::max(0, before - DAILY_LIMIT);
    cost += over;
    if (over > 0) hot.push_back(index);
    for (int offset = 0; offset < length; ++offset) {
      auto& cell = teacher_who[t][slot_number(day, b.period + offset)];
      const int n = static_cast<int>(cell.size());
      if (adding) {
        cell.push_back(index);
        if (n >= 1) hot.insert(hot.end(), cell.begin(), cell.end());
      } else {
        auto it = std::find(cell.begin(), cell.end(), index);
        if (it == cell.end()) throw std::logic_error("lifting a block that is not counted");
        cell.erase(it);
      }
      cost += (std::max(0, n + sign - 1) - std::max(0, n - 1)) * 4;
    }
  }
  for (int r : b.rooms) {
    const int capacity = capacities[r];
    for (int offset = 0; offset < length; ++offset) {
      auto& cell = room_who[r][slot_number(day, b.period + offset)];
      const int n = static_cast<int>(cell.size());
      if (adding) {
        cell.push_back(index);
        if (n + 1 > capacity) hot.insert(hot.end(), cell.begin(), cell.end());
      } else {
        auto it = std::find(cell.begin(), cell.end(), index);
        if (it == cell.end()) throw std::logic_error("lifting a block that is not counted");
        cell.erase(it);
      }
      cost += (std::max(0, n + sign - capacity) - std::max(0, n - capacity)) * 4;
    }
  }
}

bool Search::clashing(int index) const {
  const Block& b = blocks[index];
  for (int t : b.teachers) {
    const auto& days = teacher_days[t];
    if (days && !contains_day(days, b.day)) return true;
    if (teacher_day[t][b.day] > DAILY_LIMIT) return true;
    for (int offset = 0; offset < b.length; ++offset)
      if (teacher_who[t][slot_number(b.day, b.period + offset)].size() > 1) return true;
  }
  for (int r : b.rooms)
    for (int offset = 0; offset < b.length; ++offset)
      if (static_cast<int>(room_who[r][slot_number(b.day, b.period + offset)].size()) > capacities[r]) return true;
  return false;
}

long long Search::gaps(const std::vector<int>& teachers) const {
  long long total = 0;
  for (int t : teachers) {
    for (int d = 0; d < DAYS; ++d) {
      int first = -1, last = -1, busy = 0;
      for (int p = 0; p < PERIODS; ++p) {
        if (teacher_who[t][slot_number(d, p)].empty()) continue;
        if (first < 0) first = p;
        last = p;
        ++busy;
      }
      if (busy == 0) continue;
      const int found = last - first + 1 - busy;
      total += found + 6 * std::max(0, found - 1);
    }
  }
  return total;
}

std::optional<Move> moves(const Search& search, SampleRandom& rng, int index,
                          const std::vector<std::vector<int>>& starts) {
  const Block& first = search.blocks[index];
  const Grid& grid = search.grids[first.section];
  if (first.length == 1) {
    const auto& slots = grid.order();
    const int other_index = grid.at(slots[rng.pick(static_cast<int>(slots.size()))]);
    const Block& other = search.blocks[other_index];
    if (other.length != 1 || other_index == index) return std::nullopt;
    return Move{{index, other.day, other.period}, {other_index, first.day, first.period}};
  }
  const auto& allowed = starts[first.section];
  const int day = rng.pick(DAYS);
  const int period = allowed[rng.pick(static_cast<int>(allowed.size()))];
  const int a = slot_number(day, period), b = slot_number(day, period + 1);
  if (!grid.contains(a) || !grid.contains(b)) return std::nullopt;
  const int left = grid.at(a), right = grid.at(b);
  if (index == left || index == right) return std::nullopt;
  if (left == right) return Move{{index, day, period}, {left, first.day, first.period}};
  if (search.blocks[left].length != 1 || search.blocks[right].length != 1) return std::nullopt;
  return Move{{index, day, period}, {left, first.day, first.period}, {right, first.day, first.period + 1}};
}

Move apply(Search& search, const Move& move) {
  Move undo;
  undo.reserve(move.size());
  for (const auto& m : move) undo.push_back({m.index, search.blocks[m.index].day, search.blocks[m.index].period});
  for (const auto& m : move) search.lift(m.index);
  for (const auto& m : move) search.put(m.index, m.day, m.period);
  return undo;
}

AnnealStats anneal(Search& search, SampleRandom& rng, const std::vector<std::vector<int>>& starts,
                   int repair_steps, int tidy_steps) {
  AnnealStats stats;
  const int count = static_cast<int>(search.blocks.size());

  // Repair: lower the clash cost, mostly from the blocks last seen clashing.
  double temperature = 2.0;
  long long step = 0;
  for (; step < repair_steps; ++step) {
    if (search.cost == 0) break;
    int index;
    if (!search.hot.empty() && rng.random() < 0.9) {
      const int position = rng.pick(static_cast<int>(search.hot.size()));
      index = search.hot[position];
      if (!search.clashing(index)) {
        search.hot[position] = search.hot.back();
        search.hot.pop_back();
        continue;
      }
    } else {
      index = rng.pick(count);
    }
    const auto move = moves(search, rng, index, starts);
    if (!move) continue;
    const long long before = search.cost;
    const Move undo = apply(search, *move);
    const long long delta = search.cost - before;
    if (delta > 0 && rng.random() >= std::exp(-static_cast<double>(delta) / temperature)) apply(search, undo);
    temperature = std::max(0.2, temperature * 0.99999);
    ++stats.repair_coolings;
  }
  stats.repair_steps = step;
  if (search.cost != 0)
    throw std::runtime_error("S7: the hidden timetable still has clashes (cost " + std::to_string(search.cost) +
                             ")");

  std::vector<int> all(search.teacher_days.size());
  for (std::size_t t = 0; t < all.size(); ++t) all[t] = static_cast<int>(t);
  stats.gaps_after_repair = search.gaps(all);

  // Tidy: shorten the teachers' idle periods without letting a clash back in.
  search.hot.clear();
  temperature = 1.0;
  std::vector<int> involved;
  for (int s = 0; s < tidy_steps; ++s) {
    const int index = rng.pick(count);
    const auto move = moves(search, rng, index, starts);
    if (!move) continue;
    involved.clear();
    for (const auto& m : *move)
      for (int t : search.blocks[m.index].teachers) involved.push_back(t);
    std::sort(involved.begin(), involved.end());
    involved.erase(std::unique(involved.begin(), involved.end()), involved.end());
    const long long before = search.gaps(involved);
    const Move undo = apply(search, *move);
    const long long delta = search.gaps(involved) - before;
    if (search.cost != 0)
      apply(search, undo);
    else if (delta > 0 && rng.random() >= std::exp(-static_cast<double>(delta) / temperature))
      apply(search, undo);
    temperature = std::max(0.05, temperature * 0.99999);
  }
  search.hot.clear();
  stats.gaps_after_tidy = search.gaps(all);
  return stats;
}

std::vector<Block> make_blocks(const Plan& plan) {
  auto index_of = [&plan](const std::string& key) {
    auto it = std::find(plan.teachers.begin(), plan.teachers.end(), key);
    if (it == plan.teachers.end()) throw std::out_of_range("unknown teacher key " + key);
    return static_cast<int>(it - plan.teachers.begin());
  };
  std::vector<Block> blocks;
  for (std::size_t lesson = 0; lesson < plan.specs.size(); ++lesson) {
    const Spec& spec = plan.specs[lesson];
    Block block;
    block.lesson = static_cast<int>(lesson);
    block.section = section_index(spec.section);
    block.length = spec.length;
    block.teachers.push_back(index_of(spec.teacher));
    if (spec.aux) block.teachers.push_back(index_of(spec.aux_teacher));
    for (const auto* room : {&spec.room, spec.aux ? &spec.aux->room : nullptr}) {
      if (!room || !*room) continue;
      const int r = shared_room_index(**room);
      if (r >= 0) block.rooms.push_back(r);
    }
    for (int i = 0; i < spec.weekly / spec.length; ++i) blocks.push_back(block);
  }
  return blocks;
}

void lay_out(std::vector<Block>& blocks, SampleRandom& rng) {
  const auto& section_list = sections();
  for (std::size_t s = 0; s < section_list.size(); ++s) {
    const Level level = level_of(section_list[s]);
    std::vector<Slot> free = open_slots(level);
    const std::vector<int> starts = double_starts(level);
    auto is_free = [&free](int d, int p) { return std::find(free.begin(), free.end(), Slot{d, p}) != free.end(); };
    std::vector<Block*> singles;
    for (auto& block : blocks) {
      if (block.section != static_cast<int>(s)) continue;
      if (block.length == 1) {
        singles.push_back(&block);
        continue;
      }
      std::vector<Slot> candidates;
      for (int d = 0; d < DAYS; ++d)
        for (int p : starts)
          if (is_free(d, p) && is_free(d, p + 1)) candidates.emplace_back(d, p);
      if (candidates.empty()) throw std::logic_error("no place for a double block of " + section_list[s]);
      const Slot chosen = candidates[rng.pick(static_cast<int>(candidates.size()))];
      block.day = chosen.first;
      block.period = chosen.second;
      free.erase(std::find(free.begin(), free.end(), chosen));
      free.erase(std::find(free.begin(), free.end(), Slot{chosen.first, chosen.second + 1}));
    }
    if (singles.size() != free.size())
      throw std::logic_error("section " + section_list[s] + " has " + std::to_string(singles.size()) +
                             " single blocks for " + std::to_string(free.size()) + " free slots");
    for (Block* block : singles) {
      const int at = rng.pick(static_cast<int>(free.size()));
      block->day = free[at].first;
      block->period = free[at].second;
      free.erase(free.begin() + at);
    }
  }
}

SolveResult solve(const Plan& plan) {
  std::vector<Block> blocks = make_blocks(plan);
  SampleRandom rng(SEED);
  lay_out(blocks, rng);
  std::vector<std::vector<int>> starts;
  for (const auto& section : sections()) starts.push_back(double_starts(level_of(section)));
  std::vector<int> capacities;
  for (const auto& room : room_table()) capacities.push_back(room.groups);

  Search search(std::move(blocks), plan.days, std::move(capacities), static_cast<int>(sections().size()));
  search.start();
  SolveResult result;
  result.initial_cost = search.cost;
  result.stats = anneal(search, rng, starts);
  result.blocks = std::move(search.blocks);
  return result;
}

// ---- teacher availability -------------------------------------------------------------------

int supply(const SlotSet& blocked, const SlotSet& closed_slots, int limit, int length) {
  int total = 0;
  for (int d = 0; d < DAYS; ++d) {
    int open = 0;
    for (int p = 0; p < length; ++p)
      if (!blocked.test(slot_number(d, p)) && !closed_slots.test(slot_number(d, p))) ++open;
    total += std::min(limit, open);
  }
  return total;
}

TeacherAvailability availability(const Taught& taught, const std::optional<std::vector<int>>& days,
                          const SlotSet& closed_slots, int length) {
  int load = 0, limit = 0;
  bool any = false;
  for (const auto& day : taught) {
    const int n = static_cast<int>(day.count());
    if (n > 0) any = true;
    load += n;
    limit = std::max(limit, n);
  }
  if (!any) throw std::invalid_argument("a teacher without lessons has no availability");

  TeacherAvailability out;
  std::vector<int> working;
  for (int d = 0; d < DAYS; ++d) {
    if (days && !contains_day(days, d)) {
      for (int p = 0; p < length; ++p) out.blocked.set(slot_number(d, p));
    } else {
      working.push_back(d);
    }
  }
  if (load > HIGH * supply(out.blocked, closed_slots, limit, length) && limit < length) ++limit;
  out.limit = limit;

  std::stable_sort(working.begin(), working.end(), [&taught](int a, int b) {
    const auto na = taught[a].count(), nb = taught[b].count();
    return na != nb ? na < nb : a < b;
  });
  for (int d : working) {
    int first = length, last = -1;
    for (int p = 0; p < PERIODS; ++p)
      if (taught[d].test(p)) {
        first = std::min(first, p);
        last = std::max(last, p);
      }
    std::vector<int> edge;
    for (int p = length - 1; p > last; --p) edge.push_back(p);
    for (int p = 0; p < first; ++p) edge.push_back(p);
    for (int p : edge) {
      if (load >= LOW * supply(out.blocked, closed_slots, limit, length)) return out;
      if (!closed_slots.test(slot_number(d, p))) out.blocked.set(slot_number(d, p));
    }
  }
  return out;
}

std::vector<Row> rows(const SlotSet& blocked, int length) {
  std::vector<Row> out;
  for (int d = 0; d < DAYS; ++d) {
    std::vector<int> periods;
    for (int p = 0; p < length; ++p)
      if (blocked.test(slot_number(d, p))) periods.push_back(p);
    if (static_cast<int>(periods.size()) == length) {
      out.emplace_back(std::string(WEEK[d]), "*");
    } else {
      for (int p : periods) out.emplace_back(std::string(WEEK[d]), std::string(PERIOD_IDS[p]));
    }
  }
  return out;
}

// ---- names and assembly ---------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> names(int count) {
  const auto& given = given_table();
  const auto& family = family_table();
  if (count > static_cast<int>(given.size() * family.size()))
    throw std::invalid_argument("more teachers than distinct names");
  SampleRandom rng(SEED + 1);
  std::vector<std::pair<std::string, std::string>> out;
  std::set<std::string> seen, used;
  while (static_cast<int>(out.size()) < count) {
    const std::string_view first = given[rng.pick(static_cast<int>(given.size()))];
    const std::string_view last = family[rng.pick(static_cast<int>(family.size()))];
    std::string full = std::string(first) + " " + std::string(last);
    if (!seen.insert(full).second) continue;
    const std::string prefix = text::left(first, 1) + text::left(last, 2);
    std::string abbreviation;
    for (char digit = '1'; digit <= '9'; ++digit) {
      std::string candidate = prefix + digit;
      if (!used.count(candidate)) {
        abbreviation = std::move(candidate);
        break;
      }
    }
    if (abbreviation.empty()) throw std::logic_error("no abbreviation left for " + full);
    used.insert(abbreviation);
    out.emplace_back(std::move(full), std::move(abbreviation));
  }
  return out;
}

std::string lesson_id(int lesson) { return "LEC_" + zero_padded(lesson + 1, 4); }
std::string teacher_id(int index) { return "DOC_" + zero_padded(index + 1, 3); }

Result generate() {
  Result result;
  result.plan = specs();
  const Plan& plan = result.plan;
  SolveResult solved = solve(plan);
  result.initial_cost = solved.initial_cost;
  result.figures = solved.stats;
  SchoolData& data = result.school;

  // The day: ten teaching periods with recesses after the third and the sixth. A teaching period
  // serves the levels whose day is long enough; one that serves every level names none.
  constexpr std::array<std::string_view, PERIODS + 3> times{"07:00", "07:40", "08:20", "09:00", "09:20",
                                                            "10:00", "10:40", "11:20", "11:40", "12:20",
                                                            "13:00", "13:40", "14:20"};
  int number = 0, recess = 0;
  for (int i = 0; i < PERIODS + 2; ++i) {
    Period period{.id = "", .order = i + 1, .label = "", .start_time = std::string(times[i]),
                  .end_time = std::string(times[i + 1])};
    if (i == 3 || i == 7) {
      period.id = "REC_" + std::to_string(++recess);
      period.label = "Receso";
      period.is_break = true;
    } else {
      ++number;
      period.id = "P" + std::to_string(number);
      period.label = "Periodo " + std::to_string(number);
      for (Level level : members<Level>())
        if (day_length(level) >= number) period.applies_to.push_back(level);
      if (period.applies_to.size() == members<Level>().size()) period.applies_to.clear();
    }
    data.periods.push_back(make_ref(std::move(period)));
  }

  data.config.school_name = std::string(SCHOOL_NAME);
  data.config.school_year = "2026";
  data.config.school_days.assign(WEEK.begin(), WEEK.end());
  data.config.city = "Guatemala";
  data.config.principal = std::string(PRINCIPAL);
  data.config.department = "Guatemala";
  data.config.shift = "Matutina";
  data.config.principal_position = "Directora General";
  data.config.institution_type = "Colegio";
  for (const auto& row : subject_table())
    data.subjects.push_back(make_ref(Subject{.id = std::string(row.id),
                                             .name = std::string(row.name),
                                             .abbreviation = std::string(row.abbreviation),
                                             .color_hex = std::string(row.color),
                                             .cognitive_load = row.load}));
  data.meta.seed = static_cast<std::int64_t>(SEED);
  data.meta.seed_locked = true;

  for (const auto& row : room_table())
    data.rooms.push_back(make_ref(Room{.id = std::string(row.id),
                                       .name = std::string(row.name),
                                       .abbreviation = std::string(row.abbreviation),
                                       .room_type = row.type,
                                       .capacity = row.capacity,
                                       .simultaneous_groups = row.groups}));

  // Teacher keys become DOC_001, DOC_002, ... in the plan's teacher order (the search's order too).
  OrderedMap<std::string, std::string> teacher_ids;
  for (std::size_t t = 0; t < plan.teachers.size(); ++t)
    teacher_ids.insert_or_assign(plan.teachers[t], teacher_id(static_cast<int>(t)));

  const auto& section_list = sections();
  for (std::size_t k = 0; k < section_list.size(); ++k) {
    const std::string& section = section_list[k];
    const std::size_t dot = section.find('.');
    const std::string grade = section.substr(0, dot);
    std::string code = section;
    code.erase(dot, 1);
    data.rooms.push_back(make_ref(Room{.id = "AULA_" + code,
                                       .name = "Aula " + section,
                                       .abbreviation = text::slice(code, -6, static_cast<std::int64_t>(code.size())),
                                       .room_type = RoomType::STANDARD,
                                       .capacity = 36}));
    std::optional<std::string> homeroom_teacher;
    if (const std::string* id = teacher_ids.find("G_" + section)) homeroom_teacher = *id;
    const auto& grades = grade_table();
    const auto row = std::find_if(grades.begin(), grades.end(), [&](const Grade& g) { return g.key == grade; });
    data.sections.push_back(make_ref(Section{.id = section,
                                             .level = level_of(section),
                                             .grade_name = std::string(row->name),
                                             .section = section.substr(dot + 1),
                                             .homeroom_id = "AULA_" + code,
                                             .student_count = 22 + static_cast<std::int64_t>(k * 7 % 13),
                                             .homeroom_teacher_id = homeroom_teacher}));
  }

  for (std::size_t n = 0; n < plan.specs.size(); ++n) {
    const Spec& spec = plan.specs[n];
    Lesson lesson{.id = lesson_id(static_cast<int>(n)),
                  .section_id = spec.section,
                  .subject_id = std::string(subject(spec.subject).id),
                  .teacher_id = teacher_ids.at(spec.teacher),
                  .weekly_periods = spec.weekly,
                  .block_length = spec.length,
                  .room_id = spec.room};
    if (spec.aux) {
      lesson.is_split = true;
      lesson.group_1_label = "Grupo A";
      lesson.group_2_label = "Grupo B";
      lesson.aux_teacher_id = teacher_ids.at(spec.aux_teacher);
      lesson.aux_subject_id = std::string(subject(spec.aux->subject).id);
      if (spec.aux->room == OWN_ROOM) {
        std::string code = spec.section;
        code.erase(code.find('.'), 1);
        lesson.aux_room_id = "AULA_" + code;
      } else {
        lesson.aux_room_id = spec.aux->room;
      }
    }
    result.cells[lesson.id];
    data.lessons.push_back(make_ref(std::move(lesson)));
  }

  // Read the hidden timetable out, lesson by lesson and each lesson's blocks by day and period.
  std::vector<Taught> taught(plan.teachers.size());
  std::stable_sort(solved.blocks.begin(), solved.blocks.end(), [](const Block& a, const Block& b) {
    return std::tie(a.lesson, a.day, a.period) < std::tie(b.lesson, b.day, b.period);
  });
  for (const Block& block : solved.blocks) {
    result.cells.at(lesson_id(block.lesson))
        .emplace_back(std::string(WEEK[block.day]), std::string(PERIOD_IDS[block.period]));
    for (int t : block.teachers)
      for (int p = block.period; p < block.period + block.length; ++p) taught[t][block.day].set(p);
  }

  data.availability.push_back(make_ref(Availability{.entity_type = EntityType::SCHOOL,
                                                    .entity_id = std::string(WILDCARD),
                                                    .day = std::string(WEEK[ASSEMBLY.first]),
                                                    .period_id = std::string(PERIOD_IDS[ASSEMBLY.second]),
                                                    .reason = std::string(ASSEMBLY_REASON)}));
  for (Level level : members<Level>())
    for (const auto& entry : level_closed(level))
      data.availability.push_back(make_ref(Availability{.entity_type = EntityType::LEVEL,
                                                        .entity_id = std::string(to_text(level)),
                                                        .day = std::string(WEEK[entry.day]),
                                                        .period_id = std::string(PERIOD_IDS[entry.period]),
                                                        .reason = std::string(entry.reason)}));

  // Each teacher's limit and unavailable slots, within its longest level day and around the slots
  // that every one of its levels has closed.
  const auto drawn = names(static_cast<int>(plan.teachers.size()));
  for (std::size_t t = 0; t < plan.teachers.size(); ++t) {
    const std::string& key = plan.teachers[t];
    std::set<Level> levels;
    for (const auto& spec : plan.specs)
      if (spec.teacher == key || spec.aux_teacher == key) levels.insert(level_of(spec.section));
    if (levels.empty()) throw std::logic_error("teacher " + key + " teaches nothing");
    int length = 0;
    SlotSet shut;
    shut.set();
    for (Level level : levels) {
      length = std::max(length, day_length(level));
      SlotSet level_shut = closed(level);
      for (int d = 0; d < DAYS; ++d)
        for (int p = day_length(level); p < PERIODS; ++p) level_shut.set(slot_number(d, p));
      shut &= level_shut;
    }
    const TeacherAvailability found = availability(taught[t], plan.days[t], shut, length);
    std::int64_t load = 0;
    for (const auto& day : taught[t]) load += static_cast<std::int64_t>(day.count());
    const std::string& id = teacher_ids.at(key);
    data.teachers.push_back(make_ref(Teacher{.id = id,
                                             .name = drawn[t].first,
                                             .abbreviation = drawn[t].second,
                                             .max_periods_day = found.limit,
                                             .contract_hours = load}));
    for (auto& [day, period] : rows(found.blocked, length)) {
      const std::string_view reason = period == WILDCARD ? DAY_OFF_REASON : UNAVAILABLE_REASON;
      data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                        .entity_id = id,
                                                        .day = std::move(day),
                                                        .period_id = std::move(period),
                                                        .reason = std::string(reason)}));
    }
  }
  return result;
}

const Result& build() {
  static std::mutex mutex;
  static std::unique_ptr<const Result> kept;
  std::lock_guard lock(mutex);
  if (!kept) kept = std::make_unique<const Result>(generate());
  return *kept;
}

}  // namespace core::sample_s7
