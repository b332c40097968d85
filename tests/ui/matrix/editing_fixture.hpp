#pragma once
// The small school of the matrix editing tests: the project fixture's school with six periods a day
// (P4-P6 from 10:15 on), a third teacher T3 "Marta" with a double block of Art (L3#1, Monday P2-P3)
// and Sport in four single blocks (L5, only L5#1 placed, Monday P4).
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/core/project_fixture.hpp"

namespace editing_fixture {

namespace fs = std::filesystem;
using workbook_fixture::I;
using workbook_fixture::S;

inline fs::path write_school(const fs::path& path) {
  project_fixture::Variant variant;
  variant.grid = {{"L1#1", "mon", "P1", "R1"}, {"L1#2", "tue", "P1", "R1"}, {"L2#1", "tue", "P2", "R1"},
                  {"L3#1", "mon", "P2", "R1"}, {"L5#1", "mon", "P4", "R1"}};
  variant.tweak = [](workbook_fixture::Book& b) {
    b.setting("max_periods_day", I(6));
    const char* times[][2] = {{"10:15", "11:00"}, {"11:00", "11:45"}, {"11:45", "12:30"}};
    for (int i = 4; i <= 6; ++i)
      b.row("periods", 1 + i,
            {{"period_id", S(("P" + std::to_string(i)).c_str())}, {"order", I(i)},
             {"label", S(("Period " + std::to_string(i)).c_str())}, {"start_time", S(times[i - 4][0])},
             {"end_time", S(times[i - 4][1])}, {"is_break", S("No")}, {"applies_to", S("All levels")}});
    b.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Marta")}, {"abbreviation", S("MR")},
                          {"contract_hours", I(6)}});
    b.row("subjects", 4, {{"subject_id", S("ART")}, {"name", S("Art")}, {"abbreviation", S("AR")}});
    b.row("subjects", 5, {{"subject_id", S("PE")}, {"name", S("Sport")}, {"abbreviation", S("PE")}});
    b.row("lessons", 4, {{"lesson_id", S("L3")}, {"section_id", S("A")}, {"subject_id", S("ART")},
                         {"teacher_id", S("T3")}, {"weekly_periods", I(2)}, {"block_length", I(2)},
                         {"is_split", S("No")}});
    b.row("lessons", 5, {{"lesson_id", S("L5")}, {"section_id", S("A")}, {"subject_id", S("PE")},
                         {"teacher_id", S("T3")}, {"weekly_periods", I(4)}, {"block_length", I(1)},
                         {"is_split", S("No")}});
  };
  return project_fixture::write_school(path, variant);
}

}  // namespace editing_fixture
