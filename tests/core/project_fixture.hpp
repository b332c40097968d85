#pragma once
// The small project workbook of the project and tool tests: three teaching periods on Monday and
// Tuesday, two teachers, one class of two lessons (three single blocks) and the stored placements
// given.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/school/excel_schema.hpp"
#include "core/workbook/excel_io.hpp"
#include "tests/core/workbook_fixture.hpp"

namespace project_fixture {

namespace fs = std::filesystem;
using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;

// A stored placement row of the solved-grid sheet: block, day, start period, room.
struct GridRow {
  const char* block;
  const char* day;
  const char* period;
  const char* room;
};

// What varies between the tests' copies of the school.
struct Variant {
  std::vector<GridRow> grid{};  // the stored placements
  bool broken = false;          // L1 names an unknown section (a structural error)
  bool lab = false;             // a second room R2 "Lab", where L2 is taught
  bool stamp_hash = true;       // with a grid: store the input hash of exactly this data
  std::function<void(Book&)> tweak{};  // changes the book before the rows are written
};

// A small school: three teaching periods on two days, one class of two lessons (three blocks).
inline fs::path write_school(const fs::path& path, const Variant& variant) {
  Book b;
  b.setting("school_name", S("Escuela Uno")).setting("school_year", I(2026)).setting("school_days", S("mon, tue"));
  if (variant.tweak) variant.tweak(b);
  const char* times[][2] = {{"08:00", "08:45"}, {"08:45", "09:30"}, {"09:30", "10:15"}};
  for (int i = 0; i < 3; ++i)
    b.row("periods", 2 + i,
          {{"period_id", S(("P" + std::to_string(i + 1)).c_str())}, {"order", I(i + 1)},
           {"label", S(("Period " + std::to_string(i + 1)).c_str())}, {"start_time", S(times[i][0])},
           {"end_time", S(times[i][1])}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
  b.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")}, {"contract_hours", I(2)}});
  b.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Luis")}, {"abbreviation", S("LU")}, {"contract_hours", I(1)}});
  b.row("subjects", 2, {{"subject_id", S("MAT")}, {"name", S("Maths")}, {"abbreviation", S("MA")}});
  b.row("subjects", 3, {{"subject_id", S("LEN")}, {"name", S("Language")}, {"abbreviation", S("LE")}});
  b.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Room 1")}, {"abbreviation", S("R1")}, {"type", S("Standard")}});
  if (variant.lab)
    b.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Lab")}, {"abbreviation", S("LAB")}, {"type", S("Standard")}});
  b.row("sections", 2, {{"section_id", S("A")}, {"level", S("Primary")}, {"grade_name", S("First")},
                        {"section", S("A")}, {"homeroom_id", S("R1")}});
  b.row("lessons", 2, {{"lesson_id", S("L1")}, {"section_id", S(variant.broken ? "ZZ" : "A")}, {"subject_id", S("MAT")},
                       {"teacher_id", S("T1")}, {"weekly_periods", I(2)}, {"block_length", I(1)}, {"is_split", S("No")}});
  workbook_fixture::Cells second{{"lesson_id", S("L2")},    {"section_id", S("A")},   {"subject_id", S("LEN")},
                                  {"teacher_id", S("T2")},   {"weekly_periods", I(1)}, {"block_length", I(1)},
                                  {"is_split", S("No")}};
  if (variant.lab) second.push_back({"room_id", S("R2")});
  b.row("lessons", 3, second);
  core::xlsx::Sheet& sheet = *b.workbook().find_sheet(core::excel_schema::GRID_SHEET);
  std::uint32_t row = 2;
  for (const auto& g : variant.grid) {
    sheet.set_value(row, 1, S(g.block));
    sheet.set_value(row, 2, S(g.day));
    sheet.set_value(row, 3, S(g.period));
    sheet.set_value(row, 4, S(g.room));
    ++row;
  }
  fs::create_directories(path.parent_path());
  b.workbook().save(path);
  if (variant.grid.empty() || !variant.stamp_hash) return path;
  // The stored timetable was saved for exactly this data.
  const std::string hash = core::excel_io::load_workbook(path).source.current_hash;
  core::xlsx::Sheet& meta = *b.workbook().find_sheet(core::excel_schema::META_SHEET);
  std::uint32_t key_row = 1;
  for (; key_row <= meta.extent().last_row; ++key_row) {
    const core::xlsx::Value key = meta.value(key_row, 1);
    if (const auto* text = std::get_if<std::string>(&key); text && *text == "input_hash") break;
  }
  meta.set_value(key_row, 1, S("input_hash"));
  meta.set_value(key_row, 2, core::xlsx::Value{hash});
  b.workbook().save(path);
  return path;
}

// The school with the placements given; `broken` and `tweak` as in Variant.
inline fs::path write_school(const fs::path& path, const std::vector<GridRow>& grid = {}, bool broken = false,
                             const std::function<void(Book&)>& tweak = {}) {
  return write_school(path, Variant{.grid = grid, .broken = broken, .tweak = tweak});
}

// The school with the lab, stored on a solved grid without its input hash (as an older version saved
// it): L1#1 mon P1, L1#2 tue P1 (both in R1), L2#1 mon P2 in the lab R2.
inline fs::path write_lab_school(const fs::path& path) {
  return write_school(path, Variant{.grid = {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"},
                                             {"L2#1", "mon", "P2", "R2"}},
                                    .lab = true,
                                    .stamp_hash = false});
}

// The school with `rows` more teachers (W0001, W0002, ...), each with notes of 30 000 letters: the
// texts of a workbook near the most a save writes (excel_io::MAX_SAVED_TEXT_BYTES) in a file of less
// than a megabyte. Each note ends in 300 letters in no pattern, so that the sheet is not compressed
// more than a reading accepts.
inline fs::path write_wordy_school(const fs::path& path, int rows) {
  return write_school(path, Variant{.tweak = [&](Book& b) {
                                      std::uint32_t seed = 7;
                                      for (int i = 1; i <= rows; ++i) {
                                        std::string id = std::to_string(10'000 + i);
                                        id[0] = 'W';
                                        std::string notes(30'000, 'w');
                                        for (std::size_t c = notes.size() - 300; c < notes.size(); ++c)
                                          notes[c] = static_cast<char>('a' + (seed = seed * 1103515245u + 12345u) / 65536u % 26u);
                                        b.row("teachers", static_cast<std::uint32_t>(3 + i),
                                              {{"teacher_id", core::xlsx::Value{id}}, {"name", core::xlsx::Value{id}},
                                               {"notes", core::xlsx::Value{std::move(notes)}}});
                                      }
                                    }});
}

// How many teachers write_wordy_school adds for texts at most 1 000 bytes and less than one teacher's
// below the bound of a save.
inline int wordy_rows_below_bound(const fs::path& folder) {
  const auto held = [&](int rows) {
    return core::excel_io::held_text_bytes(
        core::excel_io::load_workbook(write_wordy_school(folder / "measure.pelantro.xlsx", rows)).source);
  };
  const std::size_t none = held(0), row = held(1) - none;
  return static_cast<int>((core::excel_io::MAX_SAVED_TEXT_BYTES - 1'000 - none) / row);
}

}  // namespace project_fixture
