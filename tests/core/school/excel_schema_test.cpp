/*
 * Pins down the tables that describe the workbook: sheets and their columns, allowed values,
 * configuration keys, meta keys and the columns used for hashing. Most checks cross-reference one
 * table with another, so a name used in one place must resolve in the other, while fixed counts
 * and positions catch entries that are added, dropped or moved. Lookups come in two forms: sheet,
 * column, config_key and enum_values throw std::out_of_range on an unknown name, and the find_
 * functions return a null pointer.
 */
#include "core/school/excel_schema.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace excel_schema_test {

using namespace core::excel_schema;
using core::to_text;

// Copies each element into a std::string, so ranges of different text types compare with a plain
// vector. emplace_back also accepts std::string_view, whose conversion to std::string is explicit
// and would not compile with push_back.
std::vector<std::string> strings(auto range) {
  std::vector<std::string> out;
  for (const auto& s : range) out.emplace_back(s);
  return out;
}

TEST(ExcelSchema, ColumnLookupAndAttributes) {
  EXPECT_EQ(PERIODS.column("period_id").attribute(), "id");
  EXPECT_EQ(ROOMS.column("type").attribute(), "room_type");
  EXPECT_EQ(PERIODS.column("order").attribute(), "order");
  // An empty attr makes attribute() fall back to the key, here "k".
  EXPECT_EQ((ColumnSpec{.key = "k", .attr = ""}).attribute(), "k");
  // Lookup goes by key alone: "id" is the attribute of period_id, not a key of this sheet.
  EXPECT_THROW(PERIODS.column("id"), std::out_of_range);
  // Comparing addresses shows that column() returns a reference into the sheet's own columns, not
  // a copy, and fixes the column's position too.
  EXPECT_EQ(&TEACHERS.column("name"), &TEACHERS.columns[1]);
  EXPECT_EQ(&LESSONS.column("teacher_id"), &LESSONS.columns[3]);
  EXPECT_TRUE(README.column_keys().empty());
  EXPECT_FALSE(CONFIG.pk.has_value());
  EXPECT_FALSE(AVAILABILITY.pk.has_value());
  EXPECT_EQ(strings(CONFIG.column_keys()), (std::vector<std::string>{"key", "value"}));

  // One key, different columns in different sheets.
  EXPECT_EQ(TEACHERS.column("teacher_id").type, ColumnType::ID);
  EXPECT_EQ(TEACHERS.column("teacher_id").attribute(), "id");
  EXPECT_EQ(LESSONS.column("teacher_id").type, ColumnType::FK);
  EXPECT_EQ(LESSONS.column("teacher_id").attribute(), "teacher_id");
  EXPECT_EQ(PERIODS.column("period_id").type, ColumnType::ID);
  EXPECT_EQ(AVAILABILITY.column("period_id").type, ColumnType::PERIOD_REF);
  // Specs compare by value, so the same definition in two sheets is equal; the abbreviation
  // columns differ at least in max_length, 4 for teachers against 3 for subjects.
  EXPECT_EQ(TEACHERS.column("name"), SUBJECTS.column("name"));
  EXPECT_EQ(SUBJECTS.column("name"), ROOMS.column("name"));
  EXPECT_NE(TEACHERS.column("abbreviation"), SUBJECTS.column("abbreviation"));
}

TEST(ExcelSchema, SheetCollections) {
  EXPECT_EQ(SHEETS.front().key, "config");
  EXPECT_EQ(SHEETS.back().key, "readme");
  EXPECT_EQ(&sheet("lessons"), &SHEETS[6]);
  EXPECT_THROW(sheet("Lessons"), std::out_of_range);
  // DATA_SHEETS and TABLE_SHEETS are SHEETS filtered by kind.
  std::vector<std::string> data, table;
  // Both lists must keep the order of SHEETS, since the vectors are compared element by element.
  // The configuration sheet has no primary key and so cannot be among the tables, as the loop
  // below demands one.
  for (const auto& s : SHEETS) {
    if (s.kind != SheetKind::README) data.emplace_back(s.key);
    if (s.kind == SheetKind::TABLE) table.emplace_back(s.key);
  }
  EXPECT_EQ(strings(DATA_SHEETS), data);
  EXPECT_EQ(strings(TABLE_SHEETS), table);
  // Every table sheet but availability has a primary key, which is its first, required ID column.
  for (const auto& key : TABLE_SHEETS) {
    const auto& s = sheet(key);
    if (key == "availability") continue;
    ASSERT_TRUE(s.pk.has_value()) << key;
    EXPECT_EQ(&s.column(*s.pk), &s.columns[0]) << key;
    EXPECT_EQ(s.columns[0].type, ColumnType::ID);
    EXPECT_TRUE(s.columns[0].required);
  }
}

TEST(ExcelSchema, BoundsAndLengths) {
  // An empty bound means that the column has no limit on that side; "order", for example, starts
  // at 1 and is open above.
  struct Case { const char* sheet; const char* column; std::optional<std::int64_t> minimum, maximum; };
  const Case cases[] = {
      {"lessons", "block_length", 1, 2},         {"periods", "order", 1, {}},
      {"lessons", "weekly_periods", 1, {}},      {"teachers", "max_periods_day", 1, {}},
      {"teachers", "max_consecutive", 1, {}},    {"teachers", "max_consecutive_gaps", 1, {}},
      {"rooms", "simultaneous_groups", 1, {}},   {"teachers", "max_gaps_day", 0, {}},
      {"teachers", "contract_hours", 0, {}},     {"rooms", "capacity", 0, {}},
      {"sections", "student_count", 0, {}},
  };
  // Collects names such as "lessons.block_length" from the cases. A new INTEGER column in any
  // sheet fails the later loop until it gets a row above with its bounds.
  std::set<std::string> seen;
  for (const auto& c : cases) {
    const auto& col = sheet(c.sheet).column(c.column);
    EXPECT_EQ(col.type, ColumnType::INTEGER) << c.column;
    EXPECT_EQ(col.minimum, c.minimum) << c.sheet << "." << c.column;
    EXPECT_EQ(col.maximum, c.maximum) << c.sheet << "." << c.column;
    seen.insert(std::string(c.sheet) + "." + c.column);
  }
  // No other integer column, and only block_length has a maximum.
  for (const auto& s : SHEETS)
    for (const auto& col : s.columns)
      if (col.type == ColumnType::INTEGER) {
        EXPECT_TRUE(seen.count(std::string(s.key) + "." + std::string(col.key)));
      }
  EXPECT_EQ(TEACHERS.column("abbreviation").max_length, 4);
  EXPECT_EQ(SUBJECTS.column("abbreviation").max_length, 3);
  EXPECT_EQ(ROOMS.column("abbreviation").max_length, 6);
  EXPECT_EQ(SECTIONS.column("short_name").max_length, 14);
  for (const auto& col : PERIODS.columns) EXPECT_TRUE(col.required) << col.key;
}

TEST(ExcelSchema, ReferencesAndVocabulariesResolve) {
  for (const auto& s : SHEETS)
    for (const auto& col : s.columns) {
      if (col.type == ColumnType::FK || col.type == ColumnType::ID_LIST) {
        // ASSERT leaves the test here when the reference is missing, so the dereference on the
        // next line is reached only with a value.
        ASSERT_TRUE(col.fk.has_value()) << s.key << "." << col.key;
        EXPECT_NE(find_sheet(*col.fk), nullptr) << *col.fk;
      } else {
        EXPECT_FALSE(col.fk.has_value()) << s.key << "." << col.key;
      }
      // Comparing the two booleans checks both directions: an ENUM column must name a vocabulary,
      // and no other type may. The configuration keys below follow the same rule.
      EXPECT_EQ(col.type == ColumnType::ENUM, col.enum_.has_value()) << s.key << "." << col.key;
      if (col.enum_) {
        EXPECT_NO_THROW(enum_values(*col.enum_)) << *col.enum_;
      }
    }
  for (const auto& k : CONFIG_KEYS) {
    EXPECT_EQ(k.kind == CONFIG_ENUM, k.enum_.has_value()) << k.key;
    if (k.enum_) {
      EXPECT_NO_THROW(enum_values(*k.enum_));
    }
  }
  // Each pair must hold on both sides: the type text parses as an EntityType and the sheet key
  // exists.
  for (const auto& [type, sheet_key] : ENTITY_SHEETS) {
    EXPECT_TRUE(core::from_text<core::EntityType>(type).has_value());
    EXPECT_NE(find_sheet(sheet_key), nullptr);
  }
  // Order matters as well as content: these vocabularies must list their values just as the core
  // enums and DAYS do.
  EXPECT_EQ(strings(enum_values("level")), strings(core::value_texts<core::Level>()));
  EXPECT_EQ(strings(enum_values("entity_type")), strings(core::value_texts<core::EntityType>()));
  EXPECT_EQ(strings(enum_values("day")), strings(core::DAYS));
  EXPECT_EQ(strings(enum_values("applies_to")), std::vector<std::string>{"all"});
  EXPECT_EQ(enum_values("country").size(), 18u);
  EXPECT_EQ(enum_values("country").back(), "custom");
  EXPECT_THROW(enum_values("colour"), std::out_of_range);
  std::vector<std::string> to_false;
  for (const auto& [word, value] : FIXED_BOOLEANS)
    if (value == "false") to_false.emplace_back(word);
  // "false" and "0" are the only words that map to "false", in this order.
  EXPECT_EQ(to_false, (std::vector<std::string>{"false", "0"}));
  EXPECT_EQ(FIXED_BOOLEANS[4].first, "x");
  EXPECT_EQ(FIXED_BOOLEANS[4].second, "true");
}

TEST(ExcelSchema, ConfigurationKeys) {
  std::vector<std::string> required, no_template;
  std::set<std::string_view> distinct;
  for (const auto& k : CONFIG_KEYS) {
    distinct.insert(k.key);
    if (k.required) required.emplace_back(k.key);
    if (!k.template_) no_template.emplace_back(k.key);
  }
  EXPECT_EQ(distinct.size(), 39u);
  EXPECT_EQ(required, (std::vector<std::string>{"school_name", "school_year", "school_days"}));
  EXPECT_EQ(no_template.size(), 17u);
  // 17 keys without a template and 22 with one make 39 entries, equal to the number of distinct
  // keys above, so no key appears twice.
  EXPECT_EQ(CONFIG_KEYS.size() - no_template.size(), 22u);
  EXPECT_EQ(CONFIG_KEYS[7].key, "address");
  // Entries 16 to 23: "level_" + form + "_" + level, level by level, "name" before "short".
  std::size_t i = 15;
  for (auto level : core::value_texts<core::Level>())
    for (std::string form : {"name", "short"}) {
      const auto& k = CONFIG_KEYS[i++];
      EXPECT_EQ(k.key, "level_" + form + "_" + std::string(level));
      EXPECT_EQ(k.kind, CONFIG_TEXT);
      EXPECT_FALSE(k.template_);
      EXPECT_FALSE(k.required);
    }
  // With 39 keys, 39 - 4 + j starts at index 35, so the end of CONFIG_KEYS must follow the order
  // of GLOBAL_LIMITS. A key appended after them shifts this and fails.
  for (std::size_t j = 0; j < GLOBAL_LIMITS.size(); ++j)
    EXPECT_EQ(CONFIG_KEYS[CONFIG_KEYS.size() - 4 + j].key, GLOBAL_LIMITS[j].first);
  struct Case { const char* key; std::int64_t lo, hi; };
  // The limits have an upper bound here though the teacher columns of the same name have none:
  // max_periods_day is 1 to 12 as a configuration key but only at least 1 in the teachers sheet.
  for (const auto& c : {Case{"solver_attempts", 1, 5}, Case{"max_periods_day", 1, 12}, Case{"max_gaps_day", 0, 6},
                        Case{"max_section_gaps", 0, 6}, Case{"max_consecutive_gaps", 1, 6}}) {
    EXPECT_EQ(config_key(c.key).kind, CONFIG_INTEGER);
    EXPECT_EQ(config_key(c.key).minimum, c.lo) << c.key;
    EXPECT_EQ(config_key(c.key).maximum, c.hi) << c.key;
  }
  EXPECT_FALSE(config_key("country").template_);
  EXPECT_TRUE(config_key("sector").template_);
  EXPECT_EQ(config_key("sector").kind, CONFIG_ENUM);
  // Keys are case sensitive; "school_name" is the one that exists.
  EXPECT_THROW(config_key("School_Name"), std::out_of_range);
}

TEST(ExcelSchema, MetaKeysAndPrintDefaults) {
  // META_KEYS: seven fixed keys, "weight_" + each soft rule, quality_score, then the print keys.
  std::vector<std::string> expected{"schema_version", "workbook_language", "app_version", "seed",
                                    "seed_locked",    "input_hash",        "solved_at"};
  for (auto rule : SOFT_RULES) expected.push_back("weight_" + std::string(rule));
  expected.push_back("quality_score");
  for (auto key : PRINT_KEYS) expected.emplace_back(key);
  EXPECT_EQ(strings(META_KEYS), expected);
  // The seven fixed keys take indexes 0 to 6, so the first weight sits at 7.
  EXPECT_EQ(META_KEYS[7], "weight_soft_01");
  // Guide keys and the legacy limits must stay out of META_KEYS.
  for (auto k : GUIDE_META_KEYS) EXPECT_EQ(std::count(META_KEYS.begin(), META_KEYS.end(), k), 0);
  for (auto k : LEGACY_META_LIMITS) EXPECT_EQ(std::count(META_KEYS.begin(), META_KEYS.end(), k), 0);
  // Every print option defaults to shown except print_teacher_contact.
  for (const auto& [key, shown] : PRINT_DEFAULTS) EXPECT_EQ(shown, key != "print_teacher_contact") << key;
  EXPECT_EQ(strings(GRID_COLUMNS).size(), 8u);
  EXPECT_EQ(GRID_COLUMNS[2], "start_period_id");
}

TEST(ExcelSchema, HashColumnsNameColumnsOfTheirSheets) {
  std::size_t total = 0;
  // The loop uses one index for both lists, so unequal sizes must stop the test before
  // TABLE_SHEETS is read past its end.
  ASSERT_EQ(HASH_COLUMNS.size(), TABLE_SHEETS.size());
  for (std::size_t i = 0; i < HASH_COLUMNS.size(); ++i) {
    EXPECT_EQ(HASH_COLUMNS[i].sheet, TABLE_SHEETS[i]);
    for (auto col : HASH_COLUMNS[i].columns)
      EXPECT_NE(sheet(HASH_COLUMNS[i].sheet).find_column(col), nullptr) << HASH_COLUMNS[i].sheet << "." << col;
    total += HASH_COLUMNS[i].columns.size();
  }
  // Hashing a further column, or dropping one, changes this sum and has to be matched here.
  EXPECT_EQ(total, 31u);
  for (const auto& ex : LEGACY_HASH_EXCLUDED)
    for (auto col : ex.columns) EXPECT_NE(sheet(ex.sheet).find_column(col), nullptr);
  // Legacy names must still resolve in today's tables, so renaming a column or key listed there
  // fails here.
  for (auto key : LEGACY_HASH_CONFIG) EXPECT_NE(find_config_key(key), nullptr) << key;
}

}  // namespace excel_schema_test
