#pragma once
// Workbooks for the developer-tool tests: a template made by pelantro-dev template, filled by
// openpyxl from a JSON plan as a user's spreadsheet program would fill it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_aliases.hpp"
#include "tests/support/support.hpp"

namespace school_plan {

using Json = nlohmann::json;
namespace schema = core::excel_schema;
using test_support::TempDir;

// Fills a workbook from a JSON plan: rows by sheet key and column key (a text beginning with "="
// becomes a formula, which openpyxl stores without a result), settings by key, solved-grid rows; then
// meta values by key, rows deleted (by sheet key and row) and sheets removed (by key), in that order.
inline const char* const FILL = R"PY(
import sys, json, openpyxl
path, plan = sys.argv[1], json.load(open(sys.argv[2]))
wb = openpyxl.load_workbook(path)
for item in plan["rows"]:
    sheet = plan["sheets"][item["sheet"]]
    ws = wb[sheet["title"]]
    header = {ws.cell(1, c).value: c for c in range(1, ws.max_column + 1)}
    for key, value in item["cells"].items():
        ws.cell(item["row"], header[sheet["headers"][key]]).value = value
ws = wb[plan["sheets"]["config"]["title"]]
for key, value in plan["config"].items():
    label = plan["config_labels"][key]
    row = next((r for r in range(2, ws.max_row + 1) if ws.cell(r, 1).value == label), ws.max_row + 1)
    ws.cell(row, 1).value = label
    ws.cell(row, 2).value = value
grid = wb["_PELANTRO_SOLVED_GRID"]
for values in plan["grid"]:
    grid.append(values)
meta = wb["_PELANTRO_META"]
for key, value in plan.get("meta", {}).items():
    row = next((r for r in range(1, meta.max_row + 1) if meta.cell(r, 1).value == key), meta.max_row + 1)
    meta.cell(row, 1).value = key
    meta.cell(row, 2).value = value
for item in plan.get("delete_rows", []):
    wb[plan["sheets"][item["sheet"]]["title"]].delete_rows(item["row"])
for key in plan.get("remove_sheets", []):
    wb.remove(wb[plan["sheets"][key]["title"]])
wb.save(path)
)PY";

// The titles and English headers of every sheet, and the labels of the settings.
inline Json vocabulary_plan() {
  const auto& a = core::excel_aliases::load_aliases();
  Json sheets = Json::object();
  for (const auto key : schema::DATA_SHEETS) {
    Json headers = Json::object();
    for (const auto& column : schema::sheet(key).columns)
      headers[std::string(column.key)] = a.column_table(key).alias(column.key, "en");
    sheets[std::string(key)] = {{"title", a.sheets.alias(key, "en")}, {"headers", headers}};
  }
  Json labels = Json::object();
  for (const auto& spec : schema::CONFIG_KEYS) labels[std::string(spec.key)] = a.config_keys.alias(spec.key, "en");
  return {{"sheets", sheets}, {"config_labels", labels}, {"rows", Json::array()}, {"config", Json::object()},
          {"grid", Json::array()}};
}

// A template workbook filled by the plan.
inline std::filesystem::path make_workbook(const TempDir& dir, const Json& plan) {
  const auto path = dir / "school.pelantro.xlsx";
  const auto made = test_support::run_dev({"template", path.string(), "--year", "2026"});
  EXPECT_EQ(made.status, 0) << made.err;
  test_support::write_file(dir / "plan.json", plan.dump());
  const auto filled = test_support::run_python(FILL, {path.string(), (dir / "plan.json").string()});
  EXPECT_EQ(filled.status, 0) << filled.err;
  return path;
}

inline Json dev_json(const std::vector<std::string>& args) {
  const auto r = test_support::run_dev(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? Json::parse(r.out) : Json();
}

inline void add_row(Json& plan, const char* sheet, int row, Json cells) {
  plan["rows"].push_back({{"sheet", sheet}, {"row", row}, {"cells", std::move(cells)}});
}

// Two grades, four sections, six teachers, eight subjects, six classrooms, a day of six periods and
// a break, the class plan of every section, three closed slots and two stored placements. The
// template's example rows (2 and 3 of every table) stay; the school starts at row 4.
inline Json small_school() {
  Json plan = vocabulary_plan();
  plan["config"] = {{"school_name", "Escuela Modelo"}, {"city", "Antigua"}};
  const char* times[][2] = {{"07:00", "07:45"}, {"07:45", "08:30"}, {"08:30", "09:15"}, {"09:15", "09:35"},
                            {"09:35", "10:20"}, {"10:20", "11:05"}, {"11:05", "11:50"}};
  for (int i = 0; i < 7; ++i) {
    const bool recess = i == 3;
    const int number = i < 3 ? i + 1 : i;
    add_row(plan, "periods", 4 + i,
            {{"period_id", recess ? "B1" : "P" + std::to_string(number)}, {"order", i + 1},
             {"label", recess ? "Recess" : "Period " + std::to_string(number)}, {"start_time", times[i][0]},
             {"end_time", times[i][1]}, {"is_break", recess ? "Yes" : "No"}, {"applies_to", "All levels"}});
  }
  const char* subjects[][3] = {{"MAT", "Mathematics", "MA"}, {"LEN", "Language", "LE"}, {"SCI", "Science", "SC"},
                               {"SOC", "Social studies", "SO"}, {"ENG", "English", "EN"}, {"ART", "Art", "AR"},
                               {"PE", "Physical education", "PE"}, {"MUS", "Music", "MU"}};
  for (int i = 0; i < 8; ++i)
    add_row(plan, "subjects", 4 + i, {{"subject_id", subjects[i][0]}, {"name", subjects[i][1]},
                                      {"abbreviation", subjects[i][2]}, {"cognitive_load", i < 3 ? "High" : "Normal"}});
  plan["rows"].back()["cells"]["notes"] = "choir";
  plan["rows"][plan["rows"].size() - 2]["cells"]["required_room_id"] = "GYM";
  // Subjects taught are written as abbreviations in any case; the loader resolves them.
  const char* teachers[][3] = {{"T1", "Ana Pérez", "ma, en"}, {"T2", "Ben Ruiz", "MA; EN"},
                               {"T3", "Carla Díaz", "le"},    {"T4", "Dan Solís", "SCI"},
                               {"T5", "Eva Mora", "so, mu"},  {"T6", "Fer Cano", "ar, pe"}};
  for (int i = 0; i < 6; ++i)
    add_row(plan, "teachers", 4 + i, {{"teacher_id", teachers[i][0]}, {"name", teachers[i][1]},
                                      {"abbreviation", std::string(teachers[i][0]) + "X"},
                                      {"subjects_taught", teachers[i][2]}, {"contract_hours", 16}});
  const char* rooms[][3] = {{"R1A", "Room 1A", "Standard"}, {"R1B", "Room 1B", "Standard"},
                            {"R2A", "Room 2A", "Standard"}, {"R2B", "Room 2B", "Standard"},
                            {"LAB", "Science lab", "Laboratory"}, {"GYM", "Gym", "Sports"}};
  for (int i = 0; i < 6; ++i)
    add_row(plan, "rooms", 4 + i, {{"room_id", rooms[i][0]}, {"name", rooms[i][1]}, {"abbreviation", rooms[i][0]},
                                   {"type", rooms[i][2]}, {"capacity", 30}});
  plan["rows"].back()["cells"]["simultaneous_groups"] = 2;
  const char* sections[][3] = {{"1A", "First grade", "A"}, {"1B", "First grade", "B"},
                               {"2A", "Second grade", "A"}, {"2B", "Second grade", "B"}};
  for (int i = 0; i < 4; ++i)
    add_row(plan, "sections", 4 + i, {{"section_id", sections[i][0]}, {"level", "Primary"},
                                      {"grade_name", sections[i][1]}, {"section", sections[i][2]},
                                      {"student_count", 28 + i}, {"homeroom_id", std::string("R") + sections[i][0]}});
  struct Plan {
    const char* subject;
    int periods;
    int block;
    const char* grade1;
    const char* grade2;
  };
  const Plan lessons[] = {{"MAT", 5, 1, "T1", "T2"}, {"LEN", 5, 1, "T3", "T3"}, {"SCI", 4, 1, "T4", "T4"},
                          {"SOC", 3, 1, "T5", "T5"}, {"ENG", 3, 1, "T1", "T2"}, {"ART", 2, 1, "T6", "T6"},
                          {"PE", 2, 2, "T6", "T6"},  {"MUS", 1, 1, "T5", "T5"}};
  int row = 4;
  for (int s = 0; s < 4; ++s)
    for (const auto& l : lessons) {
      char id[16];
      std::snprintf(id, sizeof id, "L%02d", row - 3);
      Json cells = {{"lesson_id", id}, {"section_id", sections[s][0]}, {"subject_id", l.subject},
                    {"teacher_id", s < 2 ? l.grade1 : l.grade2}, {"weekly_periods", l.periods},
                    {"block_length", l.block}, {"is_split", "No"}};
      if (std::string(l.subject) == "SCI") cells["room_id"] = "LAB";
      add_row(plan, "lessons", row++, std::move(cells));
    }
  add_row(plan, "availability", 4, {{"entity_type", "Teacher"}, {"entity_id", "T1"}, {"day", "Fri"}, {"period_id", "P6"}});
  add_row(plan, "availability", 5, {{"entity_type", "Room"}, {"entity_id", "GYM"}, {"day", "Mon"}, {"period_id", "*"}});
  add_row(plan, "availability", 6, {{"entity_type", "Section"}, {"entity_id", "2B"}, {"day", "Wed"}, {"period_id", "P6"}});
  plan["grid"] = {{"L01#1", "mon", "P1", "R1A", nullptr, "true", "manual"},
                  {"L02#1", "tue", "P2", "R1A", nullptr, "false", "solver"}};
  return plan;
}

}  // namespace school_plan
