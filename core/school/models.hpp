#pragma once
// The school in memory: `SchoolData`, its records, enumerations and derived operations.
//
// Records are plain structs with member defaults. A field without a default member initializer is
// required: an aggregate initializer that leaves it out draws -Wmissing-field-initializers (GCC,
// -Wextra), and `make_record` refuses it. Fields with a default may be left out. Nothing here
// checks values: identifiers may name nothing, integers may hold anything (the audit reports it).
//
// Identity. `SchoolData` holds every table record as `Ref<T>` (`std::shared_ptr<const T>`). A record
// is never changed in place: to change one, build a changed copy (`modified`) and put the new Ref in
// the list where the old one stood. "The same record" therefore means the same pointer:
//   - a record read from a workbook row stays the very object that row's source points to until it
//     is replaced, so the writer pairs rows with records by pointer, and a replaced record (even an
//     equal one) no longer pairs;
//   - a placement keeps its identity in the schedule state's displaced list and in the project's
//     placement lists as long as it is not replaced; a moved block gets a new Placement object;
//   - components that key records by identity use the pointer (`rec.get()`, or the Ref itself with
//     `std::hash<Ref<T>>`/`std::owner_less`), never the address of a vector element.
// Copying a `SchoolData` (plain copy) shares the records: that is safe, since no one changes them,
// and keeps every identity, so a copy can be handed to another thread as a snapshot. `deep_copy`
// makes new objects for every record (new identities), for copies that must share nothing.
// `config` and `meta` are plain values: they are compared by value and assigned field by field.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/ordered_map.hpp"

namespace core {

template <class T>
using Ref = std::shared_ptr<const T>;

template <class T>
Ref<T> make_ref(T value) {
  return std::make_shared<const T>(std::move(value));
}

// A new record equal to *record with `change` applied to it; the original is left untouched.
template <class T, class F>
Ref<T> modified(const Ref<T>& record, F&& change) {
  T copy = *record;
  std::forward<F>(change)(copy);
  return make_ref(std::move(copy));
}

// ---- module constants --------------------------------------------------------------------------

// The day keys, in week order from Monday.
inline constexpr std::array<std::string_view, 7> DAYS{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
inline constexpr std::string_view WILDCARD = "*";     // every day / every period in availability
inline constexpr std::string_view ANY_TEACHER = "*";  // a lesson whose teacher is still to be chosen
inline constexpr std::string_view DEFAULT_GROUP_1_LABEL = "G1";
inline constexpr std::string_view DEFAULT_GROUP_2_LABEL = "G2";
inline constexpr std::int64_t DEFAULT_MAX_PERIODS_DAY = 6;
inline constexpr std::int64_t DEFAULT_MAX_GAPS_DAY = 1;
inline constexpr std::int64_t DEFAULT_MAX_SECTION_GAPS = 0;
inline constexpr std::int64_t DEFAULT_SOLVER_ATTEMPTS = 3;
inline constexpr std::int64_t MAX_SOLVER_ATTEMPTS = 5;
// The default weights of the four soft rules, in rule order.
inline constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> DEFAULT_SOFT_WEIGHTS{
    {{"soft_01", 85}, {"soft_02", 90}, {"soft_03", 60}, {"soft_04", 75}}};

using SoftWeights = OrderedMap<std::string, std::int64_t>;  // rule id -> weight
using PrintOptions = OrderedMap<std::string, bool>;         // print key -> shown
using GuideState = OrderedMap<std::string, std::string>;    // guide meta key -> value

// New maps holding the defaults (never shared with the constants or between records).
SoftWeights default_soft_weights();
PrintOptions default_print_options();

// ---- string-valued enumerations ----------------------------------------------------------------
// Every member has its value text (`to_text`), can be found from it (`from_text`), compares equal
// to it (`Level::PRIMARY == "primary"`), and `members<E>()` lists the members in declared order.

enum class Level { PREPRIMARY, PRIMARY, LOWER_SECONDARY, UPPER_SECONDARY };
enum class RoomType { STANDARD, LAB, SPORTS, SPECIAL };
enum class CognitiveLoad { HIGH, NORMAL };
enum class EntityType { TEACHER, ROOM, SECTION, SCHOOL, LEVEL };
enum class Origin { SOLVER, MANUAL };

template <class E>
struct EnumTexts;

template <>
struct EnumTexts<Level> {
  static constexpr std::string_view name = "Level";
  static constexpr std::array<std::pair<Level, std::string_view>, 4> items{{
      {Level::PREPRIMARY, "preprimary"},
      {Level::PRIMARY, "primary"},
      {Level::LOWER_SECONDARY, "lower_secondary"},
      {Level::UPPER_SECONDARY, "upper_secondary"},
  }};
};
template <>
struct EnumTexts<RoomType> {
  static constexpr std::string_view name = "RoomType";
  static constexpr std::array<std::pair<RoomType, std::string_view>, 4> items{{
      {RoomType::STANDARD, "standard"},
      {RoomType::LAB, "lab"},
      {RoomType::SPORTS, "sports"},
      {RoomType::SPECIAL, "special"},
  }};
};
template <>
struct EnumTexts<CognitiveLoad> {
  static constexpr std::string_view name = "CognitiveLoad";
  static constexpr std::array<std::pair<CognitiveLoad, std::string_view>, 2> items{{
      {CognitiveLoad::HIGH, "high"},
      {CognitiveLoad::NORMAL, "normal"},
  }};
};
template <>
struct EnumTexts<EntityType> {
  static constexpr std::string_view name = "EntityType";
  static constexpr std::array<std::pair<EntityType, std::string_view>, 5> items{{
      {EntityType::TEACHER, "teacher"},
      {EntityType::ROOM, "room"},
      {EntityType::SECTION, "section"},
      {EntityType::SCHOOL, "school"},
      {EntityType::LEVEL, "level"},
  }};
};
template <>
struct EnumTexts<Origin> {
  static constexpr std::string_view name = "Origin";
  static constexpr std::array<std::pair<Origin, std::string_view>, 2> items{{
      {Origin::SOLVER, "solver"},
      {Origin::MANUAL, "manual"},
  }};
};

template <class E>
concept TextEnum = std::is_enum_v<E> && requires { EnumTexts<E>::items; };

template <TextEnum E>
constexpr std::string_view to_text(E value) {
  for (const auto& [member, text] : EnumTexts<E>::items)
    if (member == value) return text;
  return {};
}

template <TextEnum E>
constexpr std::optional<E> from_text(std::string_view text) {
  for (const auto& [member, t] : EnumTexts<E>::items)
    if (t == text) return member;
  return std::nullopt;
}

template <TextEnum E>
constexpr auto members() {
  std::array<E, EnumTexts<E>::items.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumTexts<E>::items[i].first;
  return out;
}

// Value texts of an enumeration, in declared order.
template <TextEnum E>
constexpr auto value_texts() {
  std::array<std::string_view, EnumTexts<E>::items.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumTexts<E>::items[i].second;
  return out;
}

template <TextEnum E>
constexpr bool operator==(E value, std::string_view text) {
  return to_text(value) == text;
}

// ---- other value types -------------------------------------------------------------------------

// A calendar date.
struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const Date&) const = default;
  std::string iso() const;  // "YYYY-MM-DD"
};

// ---- records -----------------------------------------------------------------------------------

// The school's identity and settings: one field per configuration key, named like it.
struct SchoolConfig {
  std::string school_name{};
  std::string school_year{};
  std::vector<std::string> school_days{};  // day keys in the school's order
  std::string city{};
  std::string principal{};
  std::optional<std::string> logo_path{};  // absolute or relative to the workbook's folder
  std::string motto{};
  std::string establishment_code{};
  std::string sector{};
  std::string institution_type{};
  std::string country{};
  std::string division_3{};
  std::string level_name_preprimary{};
  std::string level_short_preprimary{};
  std::string level_name_primary{};
  std::string level_short_primary{};
  std::string level_name_lower_secondary{};
  std::string level_short_lower_secondary{};
  std::string level_name_upper_secondary{};
  std::string level_short_upper_secondary{};
  std::string division_1_label{};
  std::string division_2_label{};
  std::string division_3_label{};
  std::string code_label{};
  std::string shift{};
  std::string address{};
  std::string department{};
  std::string phone{};
  std::string email{};
  std::string website{};
  std::string principal_position{};
  std::string vice_principal{};
  std::string vice_principal_position{};
  std::optional<Date> valid_from{};
  std::optional<std::int64_t> solver_attempts{};
  // The configuration sheet's limits; the reader moves them into ProjectMeta and clears them here.
  std::optional<std::int64_t> max_periods_day{};
  std::optional<std::int64_t> max_gaps_day{};
  std::optional<std::int64_t> max_consecutive_gaps{};
  std::optional<std::int64_t> max_section_gaps{};

  bool operator==(const SchoolConfig&) const = default;
};

// One period or break of the school day.
struct Period {
  std::string id;
  std::int64_t order;
  std::string label;
  std::string start_time;  // "HH:MM"
  std::string end_time;
  bool is_break = false;
  std::vector<Level> applies_to{};  // empty: every level

  bool applies_to_level(Level level) const;
  bool operator==(const Period&) const = default;
};

struct Teacher {
  std::string id;
  std::string name;
  std::string abbreviation;
  std::optional<std::int64_t> max_periods_day{};       // absent or 0: the global limit
  std::optional<std::int64_t> max_consecutive{};       // absent or 0: no limit
  std::optional<std::int64_t> max_gaps_day{};          // absent: the global limit (0 is a limit)
  std::optional<std::int64_t> max_consecutive_gaps{};  // absent: the global limit, else none
  std::optional<std::int64_t> contract_hours{};
  std::vector<std::string> subjects_taught{};
  std::string email{};
  std::string phone{};
  std::optional<std::string> color_hex{};
  std::string notes{};

  bool operator==(const Teacher&) const = default;
};

struct Subject {
  std::string id;
  std::string name;
  std::string abbreviation;
  std::optional<std::string> color_hex{};
  std::optional<CognitiveLoad> cognitive_load{};
  std::optional<std::string> required_room_id{};
  std::string notes{};

  CognitiveLoad effective_cognitive_load() const { return cognitive_load.value_or(CognitiveLoad::NORMAL); }
  bool operator==(const Subject&) const = default;
};

struct Room {
  std::string id;
  std::string name;
  std::string abbreviation;
  RoomType room_type = RoomType::STANDARD;
  std::optional<std::int64_t> capacity{};
  std::int64_t simultaneous_groups = 1;

  bool operator==(const Room&) const = default;
};

// A class of students.
struct Section {
  std::string id;
  Level level;
  std::string grade_name;
  std::string section;
  std::string homeroom_id;
  std::optional<std::int64_t> student_count{};
  std::optional<std::string> homeroom_teacher_id{};
  std::string short_name{};  // empty: the id is shown

  bool operator==(const Section&) const = default;
};

// One weekly occurrence of a lesson; made only by Lesson::blocks.
struct Block {
  std::string id;  // lesson id, "#", index
  std::string lesson_id;
  std::int64_t index;  // from 1
  std::int64_t duration;

  bool operator==(const Block&) const = default;
};

// A block id split into its lesson id and its number, when it has the form "<lesson id>#<n>" that
// Lesson::blocks gives (n from 1, without leading zeros); none otherwise. The lesson id points
// into `block_id`.
std::optional<std::pair<std::string_view, std::int64_t>> block_id_parts(std::string_view block_id);

// One line of the class plan: a subject taught to a section.
struct Lesson {
  std::string id;
  std::string section_id;
  std::string subject_id;
  std::string teacher_id;  // or ANY_TEACHER
  std::int64_t weekly_periods;
  std::int64_t block_length = 1;
  std::optional<std::string> room_id{};
  bool is_split = false;
  std::string group_1_label{};
  std::optional<std::string> aux_teacher_id{};
  std::optional<std::string> aux_subject_id{};
  std::optional<std::string> aux_room_id{};
  std::string group_2_label{};
  std::string notes{};

  std::string effective_group_1_label() const;
  std::string effective_group_2_label() const;
  // floor(weekly_periods / block_length) when block_length > 0, else 0.
  std::int64_t block_count() const;
  std::vector<Block> blocks() const;
  bool operator==(const Lesson&) const = default;
};

// One closed slot pattern of one entity.
struct Availability {
  EntityType entity_type;
  std::string entity_id;  // teacher/room/section id, a level's value text, or WILDCARD for the school
  std::string day;        // day key or WILDCARD
  std::string period_id;  // period id or WILDCARD
  std::string reason{};

  // Whether the entry closes that slot; the wildcard works on the entry's side only.
  bool covers(std::string_view day_key, std::string_view period) const;
  bool operator==(const Availability&) const = default;
};

// Where one block of the stored timetable lies.
struct Placement {
  std::string block_id;
  std::string day;
  std::string period_id;  // the block's first period
  std::string room_id;
  std::optional<std::string> aux_room_id{};
  bool pinned = false;
  Origin origin = Origin::SOLVER;
  // Saved while the timetable had set it aside (it no longer fitted): when the stored placements
  // are applied again it gives way to every other, so the timetable read back is the one saved.
  bool displaced = false;

  bool operator==(const Placement&) const = default;
};

// The project's meta data (the hidden meta sheet).
struct ProjectMeta {
  std::string schema_version{};
  std::string workbook_language{};
  std::string app_version{};
  std::optional<std::int64_t> seed{};
  bool seed_locked = false;
  std::string input_hash{};
  std::string solved_at{};
  SoftWeights soft_weights = default_soft_weights();
  std::int64_t global_max_periods_day = DEFAULT_MAX_PERIODS_DAY;
  std::int64_t global_max_gaps_day = DEFAULT_MAX_GAPS_DAY;
  std::optional<std::int64_t> global_max_consecutive_gaps{};
  std::optional<std::int64_t> global_max_section_gaps{};
  std::optional<double> quality_score{};
  PrintOptions print_options = default_print_options();
  GuideState guide{};  // left out of the printed form

  bool operator==(const ProjectMeta&) const = default;
};

// The whole school.
struct SchoolData {
  SchoolConfig config{};
  std::vector<Ref<Period>> periods{};
  std::vector<Ref<Teacher>> teachers{};
  std::vector<Ref<Subject>> subjects{};
  std::vector<Ref<Room>> rooms{};
  std::vector<Ref<Section>> sections{};
  std::vector<Ref<Lesson>> lessons{};
  std::vector<Ref<Availability>> availability{};
  std::vector<Ref<Placement>> placements{};
  ProjectMeta meta{};
  std::optional<std::vector<std::uint8_t>> logo{};  // the encoded logo picture

  // The periods sorted by (order, id), ids compared by code point; breaks included.
  std::vector<Ref<Period>> ordered_periods() const;
  // The blocks of every lesson, lesson by lesson.
  std::vector<Block> blocks() const;
  // The room group 1 of the lesson meets in: its own room, else its subject's required room, else
  // its section's homeroom as stored; absent when the section does not exist.
  std::optional<std::string> effective_room_id(const Lesson& lesson) const;
  // The room of group 2: absent unless split; its own aux room, else group 1's room.
  std::optional<std::string> effective_aux_room_id(const Lesson& lesson) const;
  // The most groups that can meet in one room in one slot: one per class, two for a class with a
  // lesson split in two groups (0 without classes). A room's "simultaneous groups" beyond it add
  // nothing.
  std::int64_t most_groups_at_once() const;

  // A copy that shares no record with this one (new identities everywhere).
  SchoolData deep_copy() const;
  // Equal by value: every record compared field by field, not by identity.
  bool operator==(const SchoolData& other) const;
};

// ---- fields by name ----------------------------------------------------------------------------
// Every record declares its fields in order (`RecordInfo<R>`), which gives the printed form and
// access by field name for the workbook reader and writer, the input hash and the catalog screens.

// A field's value in neutral form: absent, flag, integer, real, text, list of texts or date.
// Enumeration members are their value texts; a list of levels is a list of value texts.
using FieldValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<std::string>, Date>;

template <class R, class M>
struct FieldDef {
  std::string_view name;
  M R::*member;
  bool required = false;
};

template <class R>
struct RecordInfo;

namespace detail {
template <class R, class M>
constexpr FieldDef<R, M> field(std::string_view name, M R::*member, bool required = false) {
  return {name, member, required};
}
inline constexpr bool REQUIRED = true;
}  // namespace detail

#define PELANTRO_FIELD(R, name, ...) ::core::detail::field(#name, &R::name __VA_OPT__(, ) __VA_ARGS__)

template <>
struct RecordInfo<SchoolConfig> {
  static constexpr std::string_view name = "SchoolConfig";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(SchoolConfig, school_name), PELANTRO_FIELD(SchoolConfig, school_year),
      PELANTRO_FIELD(SchoolConfig, school_days), PELANTRO_FIELD(SchoolConfig, city),
      PELANTRO_FIELD(SchoolConfig, principal), PELANTRO_FIELD(SchoolConfig, logo_path),
      PELANTRO_FIELD(SchoolConfig, motto), PELANTRO_FIELD(SchoolConfig, establishment_code),
      PELANTRO_FIELD(SchoolConfig, sector), PELANTRO_FIELD(SchoolConfig, institution_type),
      PELANTRO_FIELD(SchoolConfig, country), PELANTRO_FIELD(SchoolConfig, division_3),
      PELANTRO_FIELD(SchoolConfig, level_name_preprimary), PELANTRO_FIELD(SchoolConfig, level_short_preprimary),
      PELANTRO_FIELD(SchoolConfig, level_name_primary), PELANTRO_FIELD(SchoolConfig, level_short_primary),
      PELANTRO_FIELD(SchoolConfig, level_name_lower_secondary),
      PELANTRO_FIELD(SchoolConfig, level_short_lower_secondary),
      PELANTRO_FIELD(SchoolConfig, level_name_upper_secondary),
      PELANTRO_FIELD(SchoolConfig, level_short_upper_secondary), PELANTRO_FIELD(SchoolConfig, division_1_label),
      PELANTRO_FIELD(SchoolConfig, division_2_label), PELANTRO_FIELD(SchoolConfig, division_3_label),
      PELANTRO_FIELD(SchoolConfig, code_label), PELANTRO_FIELD(SchoolConfig, shift),
      PELANTRO_FIELD(SchoolConfig, address), PELANTRO_FIELD(SchoolConfig, department),
      PELANTRO_FIELD(SchoolConfig, phone), PELANTRO_FIELD(SchoolConfig, email), PELANTRO_FIELD(SchoolConfig, website),
      PELANTRO_FIELD(SchoolConfig, principal_position), PELANTRO_FIELD(SchoolConfig, vice_principal),
      PELANTRO_FIELD(SchoolConfig, vice_principal_position), PELANTRO_FIELD(SchoolConfig, valid_from),
      PELANTRO_FIELD(SchoolConfig, solver_attempts), PELANTRO_FIELD(SchoolConfig, max_periods_day),
      PELANTRO_FIELD(SchoolConfig, max_gaps_day), PELANTRO_FIELD(SchoolConfig, max_consecutive_gaps),
      PELANTRO_FIELD(SchoolConfig, max_section_gaps));
};

template <>
struct RecordInfo<Period> {
  static constexpr std::string_view name = "Period";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Period, id, detail::REQUIRED), PELANTRO_FIELD(Period, order, detail::REQUIRED),
      PELANTRO_FIELD(Period, label, detail::REQUIRED), PELANTRO_FIELD(Period, start_time, detail::REQUIRED),
      PELANTRO_FIELD(Period, end_time, detail::REQUIRED), PELANTRO_FIELD(Period, is_break),
      PELANTRO_FIELD(Period, applies_to));
};

template <>
struct RecordInfo<Teacher> {
  static constexpr std::string_view name = "Teacher";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Teacher, id, detail::REQUIRED), PELANTRO_FIELD(Teacher, name, detail::REQUIRED),
      PELANTRO_FIELD(Teacher, abbreviation, detail::REQUIRED), PELANTRO_FIELD(Teacher, max_periods_day),
      PELANTRO_FIELD(Teacher, max_consecutive), PELANTRO_FIELD(Teacher, max_gaps_day),
      PELANTRO_FIELD(Teacher, max_consecutive_gaps), PELANTRO_FIELD(Teacher, contract_hours),
      PELANTRO_FIELD(Teacher, subjects_taught), PELANTRO_FIELD(Teacher, email), PELANTRO_FIELD(Teacher, phone),
      PELANTRO_FIELD(Teacher, color_hex), PELANTRO_FIELD(Teacher, notes));
};

template <>
struct RecordInfo<Subject> {
  static constexpr std::string_view name = "Subject";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Subject, id, detail::REQUIRED), PELANTRO_FIELD(Subject, name, detail::REQUIRED),
      PELANTRO_FIELD(Subject, abbreviation, detail::REQUIRED), PELANTRO_FIELD(Subject, color_hex),
      PELANTRO_FIELD(Subject, cognitive_load), PELANTRO_FIELD(Subject, required_room_id),
      PELANTRO_FIELD(Subject, notes));
};

template <>
struct RecordInfo<Room> {
  static constexpr std::string_view name = "Room";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Room, id, detail::REQUIRED), PELANTRO_FIELD(Room, name, detail::REQUIRED),
      PELANTRO_FIELD(Room, abbreviation, detail::REQUIRED), PELANTRO_FIELD(Room, room_type),
      PELANTRO_FIELD(Room, capacity), PELANTRO_FIELD(Room, simultaneous_groups));
};

template <>
struct RecordInfo<Section> {
  static constexpr std::string_view name = "Section";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Section, id, detail::REQUIRED), PELANTRO_FIELD(Section, level, detail::REQUIRED),
      PELANTRO_FIELD(Section, grade_name, detail::REQUIRED), PELANTRO_FIELD(Section, section, detail::REQUIRED),
      PELANTRO_FIELD(Section, homeroom_id, detail::REQUIRED), PELANTRO_FIELD(Section, student_count),
      PELANTRO_FIELD(Section, homeroom_teacher_id), PELANTRO_FIELD(Section, short_name));
};

template <>
struct RecordInfo<Lesson> {
  static constexpr std::string_view name = "Lesson";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Lesson, id, detail::REQUIRED), PELANTRO_FIELD(Lesson, section_id, detail::REQUIRED),
      PELANTRO_FIELD(Lesson, subject_id, detail::REQUIRED), PELANTRO_FIELD(Lesson, teacher_id, detail::REQUIRED),
      PELANTRO_FIELD(Lesson, weekly_periods, detail::REQUIRED), PELANTRO_FIELD(Lesson, block_length),
      PELANTRO_FIELD(Lesson, room_id), PELANTRO_FIELD(Lesson, is_split), PELANTRO_FIELD(Lesson, group_1_label),
      PELANTRO_FIELD(Lesson, aux_teacher_id), PELANTRO_FIELD(Lesson, aux_subject_id),
      PELANTRO_FIELD(Lesson, aux_room_id), PELANTRO_FIELD(Lesson, group_2_label), PELANTRO_FIELD(Lesson, notes));
};

template <>
struct RecordInfo<Availability> {
  static constexpr std::string_view name = "Availability";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Availability, entity_type, detail::REQUIRED),
      PELANTRO_FIELD(Availability, entity_id, detail::REQUIRED), PELANTRO_FIELD(Availability, day, detail::REQUIRED),
      PELANTRO_FIELD(Availability, period_id, detail::REQUIRED), PELANTRO_FIELD(Availability, reason));
};

template <>
struct RecordInfo<Block> {
  static constexpr std::string_view name = "Block";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Block, id, detail::REQUIRED), PELANTRO_FIELD(Block, lesson_id, detail::REQUIRED),
      PELANTRO_FIELD(Block, index, detail::REQUIRED), PELANTRO_FIELD(Block, duration, detail::REQUIRED));
};

template <>
struct RecordInfo<Placement> {
  static constexpr std::string_view name = "Placement";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(Placement, block_id, detail::REQUIRED), PELANTRO_FIELD(Placement, day, detail::REQUIRED),
      PELANTRO_FIELD(Placement, period_id, detail::REQUIRED), PELANTRO_FIELD(Placement, room_id, detail::REQUIRED),
      PELANTRO_FIELD(Placement, aux_room_id), PELANTRO_FIELD(Placement, pinned), PELANTRO_FIELD(Placement, origin));
};

template <>
struct RecordInfo<ProjectMeta> {
  static constexpr std::string_view name = "ProjectMeta";
  static constexpr auto fields = std::make_tuple(
      PELANTRO_FIELD(ProjectMeta, schema_version), PELANTRO_FIELD(ProjectMeta, workbook_language),
      PELANTRO_FIELD(ProjectMeta, app_version), PELANTRO_FIELD(ProjectMeta, seed),
      PELANTRO_FIELD(ProjectMeta, seed_locked), PELANTRO_FIELD(ProjectMeta, input_hash),
      PELANTRO_FIELD(ProjectMeta, solved_at), PELANTRO_FIELD(ProjectMeta, soft_weights),
      PELANTRO_FIELD(ProjectMeta, global_max_periods_day), PELANTRO_FIELD(ProjectMeta, global_max_gaps_day),
      PELANTRO_FIELD(ProjectMeta, global_max_consecutive_gaps), PELANTRO_FIELD(ProjectMeta, global_max_section_gaps),
      PELANTRO_FIELD(ProjectMeta, quality_score), PELANTRO_FIELD(ProjectMeta, print_options),
      PELANTRO_FIELD(ProjectMeta, guide));
};

#undef PELANTRO_FIELD

template <class R>
concept Record = requires { RecordInfo<R>::fields; };

// Calls f(name, value) for every field of the record, in field order.
template <Record R, class F>
void for_each_field(const R& record, F&& f) {
  std::apply([&](const auto&... def) { (f(def.name, record.*(def.member)), ...); }, RecordInfo<R>::fields);
}

// The names of a record's fields, in order.
template <Record R>
std::vector<std::string_view> field_names() {
  std::vector<std::string_view> out;
  std::apply([&](const auto&... def) { (out.push_back(def.name), ...); }, RecordInfo<R>::fields);
  return out;
}

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class M>
constexpr bool convertible_field() {
  if constexpr (is_optional<M>::value)
    return convertible_field<typename M::value_type>();
  else if constexpr (std::is_same_v<M, std::vector<Level>>)
    return true;
  else
    return std::is_same_v<M, std::string> || std::is_same_v<M, bool> || std::is_same_v<M, std::int64_t> ||
           std::is_same_v<M, double> || std::is_same_v<M, std::vector<std::string>> || std::is_same_v<M, Date> ||
           TextEnum<M>;
}

template <class M>
FieldValue to_field_value(const M& v) {
  if constexpr (is_optional<M>::value) {
    if (!v) return std::monostate{};
    return to_field_value(*v);
  } else if constexpr (TextEnum<M>) {
    return std::string(to_text(v));
  } else if constexpr (std::is_same_v<M, std::vector<Level>>) {
    std::vector<std::string> out;
    for (Level l : v) out.emplace_back(to_text(l));
    return out;
  } else {
    return v;
  }
}

[[noreturn]] void bad_field_value(std::string_view record, std::string_view field, std::string_view why);

template <class E>
E enum_from_field(std::string_view record, std::string_view field, const std::string& text) {
  auto m = from_text<E>(text);
  if (!m) bad_field_value(record, field, "\"" + text + "\" is no value of " + std::string(EnumTexts<E>::name));
  return *m;
}

// Stores a neutral value into a field. Absent goes into an optional field, and into a plain text,
// flag or list field as its empty value; anything else of the wrong kind is refused. A value given
// as an rvalue is taken over rather than copied.
template <class M, class V>
void from_field_value(std::string_view record, std::string_view field, M& out, V&& v) {
  constexpr bool take = !std::is_lvalue_reference_v<V>;
  if constexpr (is_optional<M>::value) {
    if (std::holds_alternative<std::monostate>(v)) {
      out.reset();
      return;
    }
    typename M::value_type inner{};
    from_field_value(record, field, inner, std::forward<V>(v));
    out = std::move(inner);
  } else if constexpr (TextEnum<M>) {
    if (const auto* s = std::get_if<std::string>(&v)) {
      out = enum_from_field<M>(record, field, *s);
      return;
    }
    bad_field_value(record, field, "expected a value text");
  } else if constexpr (std::is_same_v<M, std::vector<Level>>) {
    if (std::holds_alternative<std::monostate>(v)) {
      out.clear();
      return;
    }
    if (const auto* list = std::get_if<std::vector<std::string>>(&v)) {
      std::vector<Level> levels;
      for (const auto& s : *list) levels.push_back(enum_from_field<Level>(record, field, s));
      out = std::move(levels);
      return;
    }
    bad_field_value(record, field, "expected a list of levels");
  } else if constexpr (std::is_same_v<M, double>) {
    if (const auto* d = std::get_if<double>(&v)) {
      out = *d;
      return;
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
      out = static_cast<double>(*i);
      return;
    }
    bad_field_value(record, field, "expected a number");
  } else {
    if (auto* x = std::get_if<M>(&v)) {
      if constexpr (take) out = std::move(*x);
      else out = *x;
      return;
    }
    if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, bool> ||
                  std::is_same_v<M, std::vector<std::string>>) {
      if (std::holds_alternative<std::monostate>(v)) {
        out = M{};
        return;
      }
    }
    bad_field_value(record, field, "value of the wrong kind");
  }
}

}  // namespace detail

// The value of the named field in neutral form; nullopt when the record has no such field.
// Throws std::invalid_argument for a field that has no neutral form (the maps of ProjectMeta).
template <Record R>
std::optional<FieldValue> get_field(const R& record, std::string_view name) {
  std::optional<FieldValue> out;
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              using M = std::remove_cvref_t<decltype(record.*(def.member))>;
              if (out || def.name != name) return;
              if constexpr (detail::convertible_field<M>())
                out = detail::to_field_value(record.*(def.member));
              else
                detail::bad_field_value(RecordInfo<R>::name, name, "field has no neutral form");
            }(),
            ...);
      },
      RecordInfo<R>::fields);
  return out;
}

// Sets the named field from a neutral value. Returns false when the record has no such field;
// throws std::invalid_argument when the value does not suit the field (an unknown value text of
// an enumeration included).
template <Record R>
bool set_field(R& record, std::string_view name, const FieldValue& value) {
  bool found = false;
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              using M = std::remove_cvref_t<decltype(record.*(def.member))>;
              if (found || def.name != name) return;
              found = true;
              if constexpr (detail::convertible_field<M>())
                detail::from_field_value(RecordInfo<R>::name, name, record.*(def.member), value);
              else
                detail::bad_field_value(RecordInfo<R>::name, name, "field has no neutral form");
            }(),
            ...);
      },
      RecordInfo<R>::fields);
  return found;
}

// The place of the named field among the record's fields (in their order); nullopt when the record
// has no such field. With set_field_at, a field looked up once is set again without its name.
template <Record R>
std::optional<std::size_t> field_index(std::string_view name) {
  std::optional<std::size_t> out;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              if (!out && def.name == name) out = i;
              ++i;
            }(),
            ...);
      },
      RecordInfo<R>::fields);
  return out;
}

// Sets the field at a place that field_index gave from a neutral value, which it takes over.
// Throws as set_field does; a place beyond the fields changes nothing.
template <Record R>
void set_field_at(R& record, std::size_t index, FieldValue&& value) {
  std::size_t i = 0;
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              if (i++ != index) return;
              using M = std::remove_cvref_t<decltype(record.*(def.member))>;
              if constexpr (detail::convertible_field<M>())
                detail::from_field_value(RecordInfo<R>::name, def.name, record.*(def.member), std::move(value));
              else
                detail::bad_field_value(RecordInfo<R>::name, def.name, "field has no neutral form");
            }(),
            ...);
      },
      RecordInfo<R>::fields);
}

// Makes a record from named fields; fields not named keep their defaults. Throws
// std::invalid_argument for an unknown field name, a value that does not suit its field, or a
// required field left out.
template <Record R>
R make_record(const std::vector<std::pair<std::string, FieldValue>>& values) {
  R record{};
  for (const auto& [name, value] : values)
    if (!set_field(record, name, value))
      detail::bad_field_value(RecordInfo<R>::name, name, "no such field");
  std::apply(
      [&](const auto&... def) {
        (
            [&] {
              if (!def.required) return;
              for (const auto& nv : values)
                if (nv.first == def.name) return;
              detail::bad_field_value(RecordInfo<R>::name, def.name, "required field not given");
            }(),
            ...);
      },
      RecordInfo<R>::fields);
  return record;
}

// Calls `f` with the record list of a table sheet ("periods" ... "availability"); throws
// std::out_of_range for any other key.
template <class F>
decltype(auto) with_table(const SchoolData& data, std::string_view sheet, F&& f) {
  if (sheet == "periods") return f(data.periods);
  if (sheet == "teachers") return f(data.teachers);
  if (sheet == "subjects") return f(data.subjects);
  if (sheet == "rooms") return f(data.rooms);
  if (sheet == "sections") return f(data.sections);
  if (sheet == "lessons") return f(data.lessons);
  if (sheet == "availability") return f(data.availability);
  throw std::out_of_range("not a table sheet: " + std::string(sheet));
}

// The printed form: the record's name and each field's name and value, in field order, such as
// Room(id='R1', name='Lab', abbreviation='LAB', room_type=lab, capacity=None, simultaneous_groups=1).
// Reals are written in shortest round-trip form; ProjectMeta.guide is left out.
std::string printed(const SchoolConfig& r);
std::string printed(const Period& r);
std::string printed(const Teacher& r);
std::string printed(const Subject& r);
std::string printed(const Room& r);
std::string printed(const Section& r);
std::string printed(const Lesson& r);
std::string printed(const Availability& r);
std::string printed(const Block& r);
std::string printed(const Placement& r);
std::string printed(const ProjectMeta& r);

}  // namespace core

template <>
struct std::hash<core::Block> {
  std::size_t operator()(const core::Block& b) const noexcept;
};
