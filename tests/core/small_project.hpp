#pragma once
// A small project workbook on disk for the project and tool tests.
#include <filesystem>
#include <string>

#include "core/excel_schema.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace small_project {

namespace fs = std::filesystem;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;

// Two days of three periods; one class (homeroom R1) with L1 (T1, two periods) and L2 (T2, one
// period in the lab R2), stored on the solved grid: L1#1 mon P1, L1#2 tue P1, L2#1 mon P2 in R2.
inline fs::path write_school(const fs::path& path) {
  Book b;
  b.setting("school_name", S("Escuela Dos")).setting("school_year", I(2026)).setting("school_days", S("mon, tue"));
  const char* times[][2] = {{"08:00", "08:45"}, {"08:45", "09:30"}, {"09:30", "10:15"}};
  for (int i = 0; i < 3; ++i)
    b.row("periods", 2 + i,
          {{"period_id", S(("P" + std::to_string(i + 1)).c_str())}, {"order", I(i + 1)},
           {"label", S(("Period " + std::to_string(i + 1)).c_str())}, {"start_time", S(times[i][0])},
           {"end_time", S(times[i][1])}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}, {"contract_hours", I(2)}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}, {"contract_hours", I(1)}});
  b.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
  b.row("subjects", 3, {{"subject_id", S("SCI")}, {"name", S("Science")}, {"abbreviation", S("SC")}});
  b.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("Standard")}});
  b.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Lab")}, {"abbreviation", S("LAB")}, {"type", S("Standard")}});
  b.row("sections", 2, {{"section_id", S("A")}, {"level", S("Primary")}, {"grade_name", S("First")},
                        {"section", S("A")}, {"homeroom_id", S("R1")}});
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S("A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T1")}, {"weekly_periods", I(2)}, {"block_length", I(1)}, {"is_split", S("No")}});
  b.row("lessons", 3, {{"lesson_id", S("L2")}, {"section_id", S("A")}, {"subject_id", S("SCI")},
                       {"teacher_id", S("T2")}, {"room_id", S("R2")}, {"weekly_periods", I(1)}, {"block_length", I(1)},
                       {"is_split", S("No")}});
  core::xlsx::Sheet& grid = *b.workbook().find_sheet(core::excel_schema::GRID_SHEET);
  const char* rows[][4] = {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "mon", "P2", "R2"}};
  for (std::uint32_t r = 0; r < 3; ++r)
    for (std::uint32_t c = 0; c < 4; ++c) grid.set_value(r + 2, c + 1, S(rows[r][c]));
  fs::create_directories(path.parent_path());
  b.workbook().save(path);
  return path;
}

}  // namespace small_project
