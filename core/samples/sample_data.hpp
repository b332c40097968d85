#pragma once
// The sample schools: complete schools built in code, from which the demo schools are made and on
// which the solver is measured. s1 to s4 are written as tables (s2 and s3 around a known clash-free
// timetable); s6 and s7 come from their generators (core/samples/sample_s6, core/samples/sample_s7).
//
// Every builder takes a language ("en" or "es"; any other gets the English texts) and returns a
// new school that the caller may change freely, its classes' short names filled.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/ordered_map.hpp"
#include "core/samples/reference_cells.hpp"
#include "core/school/models.hpp"

namespace core::sample_data {

// ---- the kit -----------------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 5> WEEK{"mon", "tue", "wed", "thu", "fri"};
inline constexpr std::int64_t SEED = 20261004;
// Teaching periods before the recess in s2 and s3; also the rotation of their weekly patterns.
inline constexpr int HALF = 4;
inline constexpr std::array<std::string_view, 8> S2_PERIOD_IDS{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};

// The four format strings of a sample language: "{n}" is a number, "{id}" a class id.
struct Texts {
  std::string_view period;    // label of a teaching period
  std::string_view recess;    // label of a recess
  std::string_view homeroom;  // name of a class's homeroom
  std::string_view grade;     // grade name of a class
};
// The texts of the language when the samples have them ("en", "es"), else the English ones.
const Texts& text(std::string_view language);

// A known timetable: lesson id to the (day key, first period id) of each of its blocks, in order.
using Cell = reference_cells::Cell;
using ReferenceCells = reference_cells::ReferenceCells;

// A new project meta with the kit's seed, locked.
ProjectMeta meta();
// Sets every teacher's contract hours to the weekly periods it teaches (aux teacher of a split
// lesson included); 0 for a teacher without lessons.
void set_contract_hours(SchoolData& data);
// The placements of a known timetable for the lessons of `data`: each lesson's blocks paired in
// order with its cells, as far as both go.
std::vector<Ref<Placement>> reference_placements(const SchoolData& data, const ReferenceCells& cells);

// ---- s1 and s4 ---------------------------------------------------------------------------------

// The smallest school: one grade of two classes, four subjects, four teachers, four periods a day.
SchoolData s1(std::string_view language = "es");
// s1 made infeasible: its first teacher is away Monday to Thursday.
SchoolData s4(std::string_view language = "es");

// ---- s2 ----------------------------------------------------------------------------------------

// Teacher id of a subject key for the class (grade_index 0 or 1, section_index 0 to 3).
std::string s2_teacher(std::string_view subject, int grade_index, int section_index);
// The subject keys of the class's week: five days of eight teaching periods.
std::vector<std::array<std::string_view, 8>> s2_week(int grade_index, int section_index);

struct Built {
  SchoolData school;
  ReferenceCells cells;
};
// s2 for the language, built once per language and kept; callers must not change it.
const Built& build_s2(std::string_view language);
SchoolData s2(std::string_view language = "es");
std::vector<Ref<Placement>> s2_reference_placements(const SchoolData& data, std::string_view language = "es");

// ---- s3 ----------------------------------------------------------------------------------------

// Daily limit of a full-time s3 teacher: the first of 4, 5, 6 whose 4.25-fold reaches the load.
// Throws std::out_of_range above 25.
int capacity_days(int load);
// s3 restricted to the families named by prefix ("P", "B", "D"; none: all three), built once per
// (language, prefixes) and kept; callers must not change it.
const Built& build_s3(std::string_view language, const std::vector<std::string>& prefixes = {});
SchoolData s3(std::string_view language = "es");
std::vector<Ref<Placement>> s3_reference_placements(const SchoolData& data, std::string_view language = "es");

// ---- generated samples -------------------------------------------------------------------------

// Sets the strictest gap limits in the meta of `data` and returns the same object.
SchoolData& strictest(SchoolData& data);
// The sixth sample school (the language is accepted and not used).
SchoolData s6(std::string_view language = "es");
std::vector<Ref<Placement>> s6_reference_placements(const SchoolData& data, std::string_view language = "es");
// Group name to the ids of the lessons that s6 holds at the same time.
OrderedMap<std::string, std::vector<std::string>> s6_simultaneous_groups();
// The large sample school (the language is accepted and not used).
SchoolData s7(std::string_view language = "es");
std::vector<Ref<Placement>> s7_reference_placements(const SchoolData& data, std::string_view language = "es");

}  // namespace core::sample_data
