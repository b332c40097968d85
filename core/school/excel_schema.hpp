/*
 * Describes a workbook as lookup tables that other code searches by text key. A SheetSpec views
 * one of the column arrays, and a column points to another sheet or to a value list by name alone,
 * so names must agree across the tables. The input hash joins them at run time: it picks columns
 * from a sheet, turns each into a record field through ColumnSpec::attribute, and writes the
 * values in column order. An edit to a column array or a hash list can therefore change the digest
 * of data that has not changed.
 */
#pragma once
// The layout of the project workbook as constant data: sheets, typed columns with limits and
// references, value vocabularies, configuration keys, the hidden reserved sheets, meta keys and
// the columns behind the input hash. Every value is constexpr, so it exists before any code runs.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/school/models.hpp"

namespace core::excel_schema {

// ---- sheets and columns ------------------------------------------------------------------------

enum class ColumnType { TEXT, ID, FK, INTEGER, TIME, BOOLEAN, ENUM, HEX, LEVEL_LIST, DAY, PERIOD_REF, ID_LIST };
// The input hash turns the rows of TABLE sheets into JSON arrays; of the KEY_VALUE sheet it takes
// only chosen settings, and README declares no columns at all.
enum class SheetKind { TABLE, KEY_VALUE, README };

}  // namespace core::excel_schema

namespace core {
// A specialization has to be declared in a namespace that encloses its primary template, so
// excel_schema is closed above and reopened after the two specializations.
template <>
struct EnumTexts<excel_schema::ColumnType> {
  using T = excel_schema::ColumnType;
  static constexpr std::string_view name = "ColumnType";
  // A new enumerator needs a pair here and a larger size. Too many pairs do not compile, but a
  // size left too large adds a pair of TEXT and an empty text at the end.
  static constexpr std::array<std::pair<T, std::string_view>, 12> items{{
      {T::TEXT, "text"},
      {T::ID, "id"},
      {T::FK, "fk"},
      {T::INTEGER, "integer"},
      {T::TIME, "time"},
      {T::BOOLEAN, "boolean"},
      {T::ENUM, "enum"},
      {T::HEX, "hex"},
      {T::LEVEL_LIST, "level_list"},
      {T::DAY, "day"},
      {T::PERIOD_REF, "period_ref"},
      {T::ID_LIST, "id_list"},
  }};
};
template <>
struct EnumTexts<excel_schema::SheetKind> {
  using T = excel_schema::SheetKind;
  static constexpr std::string_view name = "SheetKind";
  static constexpr std::array<std::pair<T, std::string_view>, 3> items{{
      {T::TABLE, "table"},
      {T::KEY_VALUE, "key_value"},
      {T::README, "readme"},
  }};
};
}  // namespace core

namespace core::excel_schema {

// The declaration of one column.
struct ColumnSpec {
  std::string_view key;
  // Entries that leave it out are free text. It also affects the hash: an empty ID_LIST is written
  // as null, while an empty list of another type is written as [].
  ColumnType type = ColumnType::TEXT;
  bool required = false;
  std::optional<std::string_view> attr{};      // the record field, when it differs from `key`
  std::optional<std::string_view> enum_{};     // ENUM: the name of its enumeration in ENUMS
  std::optional<std::string_view> fk{};        // FK, ID_LIST: the key of the sheet referred to
  // An absent bound leaves that side open: weekly_periods has a minimum of 1 and no maximum.
  std::optional<std::int64_t> minimum{};       // INTEGER bounds, inclusive
  std::optional<std::int64_t> maximum{};
  std::optional<std::int64_t> max_length{};    // longest text in characters (longer: a warning)

  // The record field the column fills: `attr` when present and not empty, else `key`.
  constexpr std::string_view attribute() const { return attr && !attr->empty() ? *attr : key; }
  // Texts compare by their characters, not by address, so two specs that spell the same column
  // from different storage are equal.
  constexpr bool operator==(const ColumnSpec&) const = default;
};

// The declaration of one sheet.
struct SheetSpec {
  std::string_view key;
  SheetKind kind = SheetKind::TABLE;
  // A view, not a copy: the array must outlive the spec, which holds for the constants in
  // namespace columns. std::span has no operator==, so SheetSpec cannot default its comparison as
  // ColumnSpec does.
  std::span<const ColumnSpec> columns{};
  // The key of the column that identifies a row, not the name of the record field; absent for
  // config, availability and readme.
  std::optional<std::string_view> pk{};

  // The first column whose key equals `key` exactly; throws std::out_of_range when none does.
  const ColumnSpec& column(std::string_view key) const;
  const ColumnSpec* find_column(std::string_view key) const;
  std::vector<std::string_view> column_keys() const;
  bool operator==(const SheetSpec& other) const;
};

namespace columns {
using CT = ColumnType;
// Both columns are plain text here because the kind and limits of a value depend on its key, and
// CONFIG_KEYS holds them. In these tables the designated initializers must follow the member order
// of ColumnSpec, and a member left out keeps its default.
inline constexpr std::array<ColumnSpec, 2> CONFIG{{
    {.key = "key", .required = true},
    {.key = "value"},
}};
// The column period_id fills the record field `id` through `attr`; the ID columns that lead the
// other tables with a primary key do the same. Code that looks up a column uses the first name,
// code that looks up a field uses the second.
inline constexpr std::array<ColumnSpec, 7> PERIODS{{
    {.key = "period_id", .type = CT::ID, .required = true, .attr = "id"},
    {.key = "order", .type = CT::INTEGER, .required = true, .minimum = 1},
    {.key = "label", .required = true},
    {.key = "start_time", .type = CT::TIME, .required = true},
    {.key = "end_time", .type = CT::TIME, .required = true},
    {.key = "is_break", .type = CT::BOOLEAN, .required = true},
    {.key = "applies_to", .type = CT::LEVEL_LIST, .required = true},
}};
// The two gap limits start at different values: max_gaps_day may be 0, while max_consecutive_gaps
// starts at 1. subjects_taught holds several identifiers in one field, so its `fk` applies to each
// element of the list.
inline constexpr std::array<ColumnSpec, 13> TEACHERS{{
    {.key = "teacher_id", .type = CT::ID, .required = true, .attr = "id"},
    {.key = "name", .required = true},
    {.key = "abbreviation", .required = true, .max_length = 4},
    {.key = "max_periods_day", .type = CT::INTEGER, .minimum = 1},
    {.key = "max_consecutive", .type = CT::INTEGER, .minimum = 1},
    {.key = "max_gaps_day", .type = CT::INTEGER, .minimum = 0},
    {.key = "max_consecutive_gaps", .type = CT::INTEGER, .minimum = 1},
    {.key = "contract_hours", .type = CT::INTEGER, .minimum = 0},
    {.key = "subjects_taught", .type = CT::ID_LIST, .fk = "subjects"},
    {.key = "email"},
    {.key = "phone"},
    {.key = "color_hex", .type = CT::HEX},
    {.key = "notes"},
}};
// required_room_id refers to rooms, which is declared further down. That works because `fk` is a
// sheet key in text form, so the order of these arrays does not matter to references.
inline constexpr std::array<ColumnSpec, 7> SUBJECTS{{
    {.key = "subject_id", .type = CT::ID, .required = true, .attr = "id"},
    {.key = "name", .required = true},
    {.key = "abbreviation", .required = true, .max_length = 3},
    {.key = "color_hex", .type = CT::HEX},
    {.key = "cognitive_load", .type = CT::ENUM, .enum_ = "cognitive_load"},
    {.key = "required_room_id", .type = CT::FK, .fk = "rooms"},
    {.key = "notes"},
}};
// For the column "type", `attr` and `enum_` hold the same text with different meanings: the first
// is the record field, the second a name in ENUMS. Renaming one does not call for renaming the
// other.
inline constexpr std::array<ColumnSpec, 6> ROOMS{{
    {.key = "room_id", .type = CT::ID, .required = true, .attr = "id"},
    {.key = "name", .required = true},
    {.key = "abbreviation", .required = true, .max_length = 6},
    {.key = "type", .type = CT::ENUM, .required = true, .attr = "room_type", .enum_ = "room_type"},
    {.key = "capacity", .type = CT::INTEGER, .minimum = 0},
    {.key = "simultaneous_groups", .type = CT::INTEGER, .minimum = 1},
}};
// Each section must name a homeroom, but its homeroom teacher may be missing. The 14 characters of
// short_name are a soft limit, unlike the integer bounds.
inline constexpr std::array<ColumnSpec, 8> SECTIONS{{
    {.key = "section_id", .type = CT::ID, .required = true, .attr = "id"},
    {.key = "level", .type = CT::ENUM, .required = true, .enum_ = "level"},
    {.key = "grade_name", .required = true},
    {.key = "section", .required = true},
    {.key = "student_count", .type = CT::INTEGER, .minimum = 0},
    {.key = "homeroom_id", .type = CT::FK, .required = true, .fk = "rooms"},
    {.key = "homeroom_teacher_id", .type = CT::FK, .fk = "teachers"},
    {.key = "short_name", .max_length = 14},
}};
// The aux_ columns refer to the same sheets as their main counterparts but are not required, so a
// lesson without a second group can leave them out. block_length is the one column in these tables
// with a maximum: 1 and 2 are within its range, 3 is not.
inline constexpr std::array<ColumnSpec, 14> LESSONS{{
    {.key = "lesson_id", .type = CT::ID, .required = true, .attr = "id"},
    {.key = "section_id", .type = CT::FK, .required = true, .fk = "sections"},
    {.key = "subject_id", .type = CT::FK, .required = true, .fk = "subjects"},
    {.key = "teacher_id", .type = CT::FK, .fk = "teachers"},
    {.key = "weekly_periods", .type = CT::INTEGER, .required = true, .minimum = 1},
    {.key = "block_length", .type = CT::INTEGER, .required = true, .minimum = 1, .maximum = 2},
    {.key = "room_id", .type = CT::FK, .fk = "rooms"},
    {.key = "is_split", .type = CT::BOOLEAN, .required = true},
    {.key = "group_1_label"},
    {.key = "aux_teacher_id", .type = CT::FK, .fk = "teachers"},
    {.key = "aux_subject_id", .type = CT::FK, .fk = "subjects"},
    {.key = "aux_room_id", .type = CT::FK, .fk = "rooms"},
    {.key = "group_2_label"},
    {.key = "notes"},
}};
// entity_id is an ID and not an FK because the sheet it points to depends on entity_type in the
// same row. ENTITY_SHEETS resolves it: "room" leads to rooms, while a type in SCOPE_TYPES, such as
// "school", names no row.
inline constexpr std::array<ColumnSpec, 5> AVAILABILITY{{
    {.key = "entity_type", .type = CT::ENUM, .required = true, .enum_ = "entity_type"},
    {.key = "entity_id", .type = CT::ID, .required = true},
    {.key = "day", .type = CT::DAY, .required = true},
    {.key = "period_id", .type = CT::PERIOD_REF, .required = true},
    {.key = "reason"},
}};
}  // namespace columns

// The `columns::` prefix is needed: inside its own initializer, a bare CONFIG would mean this spec
// and not the array of columns.
inline constexpr SheetSpec CONFIG{.key = "config", .kind = SheetKind::KEY_VALUE, .columns = columns::CONFIG};
// `pk` must repeat a key from the column array. The compiler does not compare the two texts, so
// renaming an ID column means editing both places, as well as the hash list that names it.
inline constexpr SheetSpec PERIODS{.key = "periods", .columns = columns::PERIODS, .pk = "period_id"};
inline constexpr SheetSpec TEACHERS{.key = "teachers", .columns = columns::TEACHERS, .pk = "teacher_id"};
inline constexpr SheetSpec SUBJECTS{.key = "subjects", .columns = columns::SUBJECTS, .pk = "subject_id"};
inline constexpr SheetSpec ROOMS{.key = "rooms", .columns = columns::ROOMS, .pk = "room_id"};
inline constexpr SheetSpec SECTIONS{.key = "sections", .columns = columns::SECTIONS, .pk = "section_id"};
inline constexpr SheetSpec LESSONS{.key = "lessons", .columns = columns::LESSONS, .pk = "lesson_id"};
// No single column identifies a row, so `pk` stays absent. The input hash manages without one
// because it orders rows by their whole text.
inline constexpr SheetSpec AVAILABILITY{.key = "availability", .columns = columns::AVAILABILITY};
// `columns` stays an empty span, so a loop over the columns of this sheet does nothing.
inline constexpr SheetSpec README{.key = "readme", .kind = SheetKind::README};

// Every sheet in workbook order, config first and readme last.
inline constexpr std::array<SheetSpec, 9> SHEETS{CONFIG, PERIODS, TEACHERS, SUBJECTS, ROOMS,
                                                 SECTIONS, LESSONS, AVAILABILITY, README};
// The sheets that are not README, in SHEETS order.
inline constexpr std::array<std::string_view, 8> DATA_SHEETS{"config", "periods", "teachers", "subjects",
                                                             "rooms", "sections", "lessons", "availability"};
// The sheets of kind TABLE, in SHEETS order.
inline constexpr std::array<std::string_view, 7> TABLE_SHEETS{"periods", "teachers", "subjects", "rooms",
                                                              "sections", "lessons", "availability"};

// The sheet of a key; throws std::out_of_range for a key that SHEETS lacks.
const SheetSpec& sheet(std::string_view key);
const SheetSpec* find_sheet(std::string_view key);

// ---- value vocabularies ------------------------------------------------------------------------

inline constexpr std::string_view ALL_LEVELS = "all";

namespace vocab {
// The neutral words. FIXED_BOOLEANS maps its accepted inputs to one of these two, for example "x"
// to "true" and "0" to "false".
inline constexpr std::array<std::string_view, 2> BOOLEAN{"true", "false"};
// Derived from the Level type instead of being typed out. The level_name_ and level_short_ entries
// in CONFIG_KEYS are typed out, so a new level needs two more entries there.
inline constexpr auto LEVEL = value_texts<Level>();
// Holds only the extra word that stands for all levels; the levels themselves are in LEVEL.
inline constexpr std::array<std::string_view, 1> APPLIES_TO{ALL_LEVELS};
inline constexpr auto ROOM_TYPE = value_texts<RoomType>();
inline constexpr auto COGNITIVE_LOAD = value_texts<CognitiveLoad>();
inline constexpr auto ENTITY_TYPE = value_texts<EntityType>();
// Typed out by hand, with no enumeration type behind it; the configuration key "sector" reaches it
// through ENUMS.
inline constexpr std::array<std::string_view, 4> SECTOR{"public", "private", "cooperative", "municipal"};
// The country codes, "custom" last.
inline constexpr std::array<std::string_view, 18> COUNTRY{"gt", "sv", "hn", "ni", "mx", "cr", "pa", "co", "ec",
                                                          "pe", "bo", "cl", "ar", "do", "es", "us", "br", "custom"};
}  // namespace vocab

// `name` is what `enum_` holds in both ColumnSpec and ConfigKeySpec. A misspelt `enum_` still
// compiles, and the mistake shows only when enum_values throws for it. `values` is a view, so it
// must refer to storage that lasts, as the constants in vocab do.
struct EnumVocabulary {
  std::string_view name;
  std::span<const std::string_view> values;
};

// Enumeration name -> its values, in this order.
inline constexpr std::array<EnumVocabulary, 9> ENUMS{{
    {"boolean", vocab::BOOLEAN},
    {"day", DAYS},
    {"level", vocab::LEVEL},
    {"applies_to", vocab::APPLIES_TO},
    {"room_type", vocab::ROOM_TYPE},
    {"cognitive_load", vocab::COGNITIVE_LOAD},
    {"entity_type", vocab::ENTITY_TYPE},
    {"sector", vocab::SECTOR},
    {"country", vocab::COUNTRY},
}};

// The values of an enumeration; throws std::out_of_range for a name that ENUMS lacks.
std::span<const std::string_view> enum_values(std::string_view name);

// Words accepted as booleans in every language, with the value they stand for.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> FIXED_BOOLEANS{{
    {"true", "true"}, {"false", "false"}, {"1", "true"}, {"0", "false"}, {"x", "true"}}};

// Availability entity type -> the sheet whose rows its entity_id names.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> ENTITY_SHEETS{{
    {"teacher", "teachers"}, {"room", "rooms"}, {"section", "sections"}}};

// Availability entity types that name a scope rather than a row.
inline constexpr std::array<std::string_view, 2> SCOPE_TYPES{"school", "level"};

// ---- configuration keys ------------------------------------------------------------------------

inline constexpr std::string_view SCHEMA_VERSION = "1.5";

// The kinds are plain texts, so the compiler does not check that an entry in CONFIG_KEYS uses one
// of them; writing the constant instead of a literal guards against misspelling.
inline constexpr std::string_view CONFIG_TEXT = "text";
inline constexpr std::string_view CONFIG_ENUM = "enum";
inline constexpr std::string_view CONFIG_DATE = "date";
// Used by school_days alone. The input hash writes that list in its stored order without sorting
// it, so the same days in another order give another digest.
inline constexpr std::string_view CONFIG_DAYS = "days";
// Used by logo_path alone. The legacy hash writes an absent path as an empty text and not as null,
// so absent and empty give the same digest.
inline constexpr std::string_view CONFIG_PATH = "path";
inline constexpr std::string_view CONFIG_INTEGER = "integer";

// The declaration of one configuration key (also the name of the SchoolConfig field it fills).
struct ConfigKeySpec {
  std::string_view key;
  bool required = false;
  std::string_view kind = CONFIG_TEXT;
  // For kind CONFIG_ENUM, a name in ENUMS. The trailing underscore, as in `template_`, keeps the
  // name from being a C++ keyword.
  std::optional<std::string_view> enum_{};
  bool template_ = true;  // a new workbook gets a row for the key
  // Both bounds are set on each CONFIG_INTEGER entry and on no other kind.
  std::optional<std::int64_t> minimum{};
  std::optional<std::int64_t> maximum{};

  constexpr bool operator==(const ConfigKeySpec&) const = default;
};

// The size must grow with each new entry: one too small does not compile, and one too large leaves
// a last entry with an empty key. The three required keys, school_name, school_year and
// school_days, all keep `template_` true, so a new workbook has a row for each of them.
inline constexpr std::array<ConfigKeySpec, 39> CONFIG_KEYS{{
    {.key = "school_name", .required = true},
    {.key = "motto"},
    {.key = "institution_type", .template_ = false},
    {.key = "country", .kind = CONFIG_ENUM, .enum_ = "country", .template_ = false},
    {.key = "establishment_code"},
    {.key = "sector", .kind = CONFIG_ENUM, .enum_ = "sector"},
    {.key = "shift"},
    {.key = "address"},
    {.key = "city"},
    {.key = "department"},
    {.key = "division_3", .template_ = false},
    {.key = "division_1_label", .template_ = false},
    {.key = "division_2_label", .template_ = false},
    {.key = "division_3_label", .template_ = false},
    {.key = "code_label", .template_ = false},
    // "level_" + form + "_" + level, for each level and the forms "name" and "short"
    {.key = "level_name_preprimary", .template_ = false},
    {.key = "level_short_preprimary", .template_ = false},
    {.key = "level_name_primary", .template_ = false},
    {.key = "level_short_primary", .template_ = false},
    {.key = "level_name_lower_secondary", .template_ = false},
    {.key = "level_short_lower_secondary", .template_ = false},
    {.key = "level_name_upper_secondary", .template_ = false},
    {.key = "level_short_upper_secondary", .template_ = false},
    {.key = "phone"},
    {.key = "email"},
    {.key = "website"},
    {.key = "principal"},
    {.key = "principal_position"},
    {.key = "vice_principal"},
    {.key = "vice_principal_position"},
    {.key = "school_year", .required = true},
    {.key = "valid_from", .kind = CONFIG_DATE},
    {.key = "school_days", .required = true, .kind = CONFIG_DAYS},
    {.key = "logo_path", .kind = CONFIG_PATH, .template_ = false},
    {.key = "solver_attempts", .kind = CONFIG_INTEGER, .template_ = false, .minimum = 1, .maximum = 5},
    {.key = "max_periods_day", .kind = CONFIG_INTEGER, .minimum = 1, .maximum = 12},
    {.key = "max_gaps_day", .kind = CONFIG_INTEGER, .minimum = 0, .maximum = 6},
    {.key = "max_consecutive_gaps", .kind = CONFIG_INTEGER, .minimum = 1, .maximum = 6},
    {.key = "max_section_gaps", .kind = CONFIG_INTEGER, .minimum = 0, .maximum = 6},
}};

// The declaration of a configuration key (CONFIG_KEY); throws std::out_of_range for an unknown key.
const ConfigKeySpec& config_key(std::string_view key);
const ConfigKeySpec* find_config_key(std::string_view key);

// Configuration key -> the ProjectMeta field that holds its value after reading.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 4> GLOBAL_LIMITS{{
    {"max_periods_day", "global_max_periods_day"},
    {"max_gaps_day", "global_max_gaps_day"},
    {"max_consecutive_gaps", "global_max_consecutive_gaps"},
    {"max_section_gaps", "global_max_section_gaps"},
}};

// ---- hidden reserved sheets --------------------------------------------------------------------

inline constexpr std::string_view META_SHEET = "_PELANTRO_META";
// The reserved names are not keys in SHEETS, so sheet() throws for them. The input hash walks
// TABLE_SHEETS and leaves these sheets out.
inline constexpr std::string_view GRID_SHEET = "_PELANTRO_SOLVED_GRID";
inline constexpr std::string_view ASSETS_SHEET = "_PELANTRO_ASSETS";
// The reserved sheets list bare column names without a ColumnSpec, so no types, limits or
// references are declared for them here.
inline constexpr std::array<std::string_view, 2> META_COLUMNS{"key", "value"};
inline constexpr std::array<std::string_view, 8> GRID_COLUMNS{"block_id",    "day",    "start_period_id", "room_id",
                                                              "aux_room_id", "pinned", "origin",          "displaced"};
inline constexpr std::array<std::string_view, 3> ASSET_COLUMNS{"asset", "part", "data"};

// ---- meta keys ---------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 4> SOFT_RULES{"soft_01", "soft_02", "soft_03", "soft_04"};
// META_KEYS spells out the same ten texts, so a new option must be added there too. PRINT_DEFAULTS
// reads this array, but its own size has to be raised as well: otherwise its loop would write past
// the end, which a constant expression rejects at compile time.
inline constexpr std::array<std::string_view, 10> PRINT_KEYS{
    "print_logo",     "print_motto",           "print_school_data",     "print_principal_signature",
    "print_stamp_box", "print_date_line",      "print_homeroom",        "print_teacher_contact",
    "print_valid_from", "print_footer"};
// Options are on by default except print_teacher_contact. The lambda runs at compile time and
// keeps the order of PRINT_KEYS: index 0, "print_logo", gives true, and index 7,
// "print_teacher_contact", gives false.
inline constexpr std::array<std::pair<std::string_view, bool>, 10> PRINT_DEFAULTS = [] {
  std::array<std::pair<std::string_view, bool>, 10> out{};
  for (std::size_t i = 0; i < PRINT_KEYS.size(); ++i) out[i] = {PRINT_KEYS[i], PRINT_KEYS[i] != "print_teacher_contact"};
  return out;
}();
// The weight keys are "weight_" followed by a text from SOFT_RULES, as in "weight_soft_01". They
// are written out, so a further rule needs an entry in both arrays.
inline constexpr std::array<std::string_view, 22> META_KEYS{
    "schema_version", "workbook_language", "app_version", "seed", "seed_locked", "input_hash", "solved_at",
    "weight_soft_01", "weight_soft_02", "weight_soft_03", "weight_soft_04", "quality_score",
    "print_logo", "print_motto", "print_school_data", "print_principal_signature", "print_stamp_box",
    "print_date_line", "print_homeroom", "print_teacher_contact", "print_valid_from", "print_footer"};
// Kept apart from META_KEYS, so a loop over META_KEYS alone does not meet these four.
inline constexpr std::array<std::string_view, 4> GUIDE_META_KEYS{"guide_mode", "guide_step", "guide_flags",
                                                                 "guide_passed"};
// These texts equal two of the field names in GLOBAL_LIMITS. They are not in META_KEYS, so code
// that handles them has to use this list.
inline constexpr std::array<std::string_view, 2> LEGACY_META_LIMITS{"global_max_periods_day", "global_max_gaps_day"};

// ---- input hash --------------------------------------------------------------------------------

struct SheetColumns {
  // The hash writes its members in sorted key order, so the order of entries in HASH_COLUMNS does
  // not matter. A table sheet without an entry there would add only an empty [] for each row.
  std::string_view sheet;
  // Column keys, not field names. In HASH_COLUMNS they are the columns to take, and a key that the
  // sheet lacks throws when the hash is computed; in LEGACY_HASH_EXCLUDED they are the columns to
  // drop, and their order has no effect.
  std::span<const std::string_view> columns;
};

namespace hash_columns {
// The order of names is part of the digest, since a row becomes a JSON array in this order. A
// period "p1" with order 1, no break and an empty level list becomes ["p1", 1, false, []]. The
// label and the times are left out, so changing them keeps the current digest.
inline constexpr std::array<std::string_view, 4> PERIODS{"period_id", "order", "is_break", "applies_to"};
// Renaming a teacher keeps the current digest but changes the legacy one, which takes each column
// of the sheet except notes. A limit held as an empty optional is written as null, which differs
// from 0.
inline constexpr std::array<std::string_view, 4> TEACHERS{"teacher_id", "max_periods_day", "max_consecutive",
                                                          "max_gaps_day"};
// cognitive_load is hashed as its value text, so changing that text in the enumeration changes the
// digest of existing data.
inline constexpr std::array<std::string_view, 3> SUBJECTS{"subject_id", "cognitive_load", "required_room_id"};
inline constexpr std::array<std::string_view, 2> ROOMS{"room_id", "simultaneous_groups"};
// homeroom_id is hashed as the identifier only; what the room itself allows enters through the row
// for that room.
inline constexpr std::array<std::string_view, 3> SECTIONS{"section_id", "level", "homeroom_id"};
// The order comes from this list and not from the sheet. A column added to columns::LESSONS leaves
// the current digest alone until it is named here, but enters the legacy digest at once.
inline constexpr std::array<std::string_view, 11> LESSONS{
    "lesson_id", "section_id", "subject_id", "teacher_id",     "weekly_periods", "block_length",
    "room_id",   "is_split",   "aux_teacher_id", "aux_subject_id", "aux_room_id"};
// Rows are sorted by their text before hashing, so moving a row within the sheet has no effect. A
// repeated row is written twice and does change the digest.
inline constexpr std::array<std::string_view, 4> AVAILABILITY{"entity_type", "entity_id", "day", "period_id"};
// Unlike its neighbours, this is a list of columns to leave out. It applies to teachers and
// subjects; the notes of lessons stay in the legacy hash.
inline constexpr std::array<std::string_view, 1> NOTES{"notes"};
}  // namespace hash_columns

// Table sheet -> the columns the current input hash covers (besides the school days), in order.
inline constexpr std::array<SheetColumns, 7> HASH_COLUMNS{{
    {"periods", hash_columns::PERIODS},
    {"teachers", hash_columns::TEACHERS},
    {"subjects", hash_columns::SUBJECTS},
    {"rooms", hash_columns::ROOMS},
    {"sections", hash_columns::SECTIONS},
    {"lessons", hash_columns::LESSONS},
    {"availability", hash_columns::AVAILABILITY},
}};

// The configuration keys of the legacy input hash, in order.
inline constexpr std::array<std::string_view, 6> LEGACY_HASH_CONFIG{"school_name", "city",      "school_year",
                                                                    "principal",   "logo_path", "school_days"};
// Table sheet -> the columns the legacy input hash leaves out.
inline constexpr std::array<SheetColumns, 2> LEGACY_HASH_EXCLUDED{{
    {"teachers", hash_columns::NOTES},
    {"subjects", hash_columns::NOTES},
}};

}  // namespace core::excel_schema
