/*
 * Writes the rows of one fixed school into a fixture workbook, sheet by sheet, linking them by ids
 * such as R1 or T1. Some ids point at nothing (GONE, NOPE, TX, ZZ), which lets tests see how
 * dangling references are shown. Several rows are written in two or three calls, so it counts on
 * Book::row adding cells to a row that already has some. Tests compare whole tables against these
 * values, so an edit here changes their expected results.
 */
#pragma once
// A small school for the class-plan paste and the base lists file: subjects with separators in
// their names, rooms with and without a capacity, teachers with and without subjects, sections of
// three grades, and a class plan with a split class, an any-teacher class and a class of a section
// that does not exist.
#include "tests/core/workbook_fixture.hpp"

namespace base_school {

using workbook_fixture::Book;
using workbook_fixture::I;
using workbook_fixture::S;

// Data starts at row 2 of each sheet. The caller loads the book afterwards and may add further
// rows first.
inline void fill(Book& book) {
  struct Subject {
    const char *id, *name, *abbreviation;
  };
  // The last two abbreviations hold a separator themselves, so neither name nor abbreviation can
  // stand in a comma list and the id has to. "Sci" has none and can replace "Science, Nature".
  const Subject subjects[] = {{"MAT", "Mathematics", "Mat"},
                              {"ART", "Art", "Ar"},
                              {"SCI", "Science, Nature", "Sci"},
                              {"SOC", "Social; Civic", "S,C"},
                              {"HIS", "History, Old", "H;O"}};
  std::uint32_t row = 2;
  for (const auto& s : subjects)
    book.row("subjects", row++, {{"subject_id", S(s.id)}, {"name", S(s.name)}, {"abbreviation", S(s.abbreviation)}});
  // Adds cells to the row of MAT; the other four subjects keep these columns empty.
  book.row("subjects", 2, {{"cognitive_load", S("High")}, {"required_room_id", S("R1")}, {"color_hex", S("#AA0000")},
                           {"notes", S("core")}});
  book.row("rooms", 2, {{"room_id", S("R1")}, {"name", S("Lab")}, {"abbreviation", S("Lab")}, {"type", S("Laboratory")},
                        {"capacity", I(0)}, {"simultaneous_groups", I(2)}});
  book.row("rooms", 3, {{"room_id", S("R2")}, {"name", S("Hall")}, {"abbreviation", S("Hall")}, {"type", S("Standard")}});
  // The phone number is text, which keeps its leading zeros.
  book.row("teachers", 2, {{"teacher_id", S("T1")}, {"name", S("Ana")}, {"abbreviation", S("AN")},
                           {"contract_hours", I(20)}, {"subjects_taught", S("MAT, SCI, GONE")},
                           {"phone", S("0042123456")}});
  book.row("teachers", 3, {{"teacher_id", S("T2")}, {"name", S("Bo")}, {"abbreviation", S("BO")}});
  book.row("teachers", 4, {{"teacher_id", S("T3")}, {"name", S("Cy")}, {"abbreviation", S("CY")},
                           {"subjects_taught", S("SOC, HIS")}});
  struct Section {
    const char *id, *grade, *section, *short_name, *homeroom, *teacher;
  };
  // "3rd " ends in a blank that has to be trimmed for 3B and 3C to share a grade.
  const Section sections[] = {{"3B", "3rd ", "B", "3.B", "R1", "T1"},
                              {"3C", "3rd", "C", "", "R2", ""},
                              {"5A", "5th", "A", "", "NOPE", ""},
                              {"4A", "4th", "A", "", "R2", "TX"}};
  row = 2;
  for (const auto& s : sections) {
    book.row("sections", row, {{"section_id", S(s.id)}, {"level", S("Primary")}, {"grade_name", S(s.grade)},
                               {"section", S(s.section)}, {"homeroom_id", S(s.homeroom)}});
    // An empty string means that no cell is written at all, so the loader meets a missing value,
    // not an empty text.
    if (*s.short_name) book.row("sections", row, {{"short_name", S(s.short_name)}});
    if (*s.teacher) book.row("sections", row, {{"homeroom_teacher_id", S(s.teacher)}});
    ++row;
  }
  book.row("sections", 2, {{"student_count", I(30)}});
  struct Lesson {
    const char *id, *section, *subject, *teacher;
    int periods, length;
    bool split;
    const char* room;
  };
  // L4 and L5 differ in block length but not in section, subject or teacher, which makes them one
  // class of 3 periods in mixed form. "*" stands for any teacher.
  const Lesson lessons[] = {{"L1", "4A", "MAT", "T1", 4, 1, false, "R1"},
                            {"L2", "4A", "ART", "T2", 2, 1, true, ""},
                            {"L3", "4A", "SCI", "*", 3, 1, false, ""},
                            {"L4", "3C", "ART", "TX", 2, 2, false, ""},
                            {"L5", "3C", "ART", "TX", 1, 1, false, ""},
                            {"L6", "ZZ", "MAT", "T1", 1, 1, false, ""}};
  row = 2;
  for (const auto& l : lessons) {
    book.row("lessons", row, {{"lesson_id", S(l.id)}, {"section_id", S(l.section)}, {"subject_id", S(l.subject)},
                              {"teacher_id", S(l.teacher)}, {"weekly_periods", I(l.periods)},
                              {"block_length", I(l.length)}, {"is_split", S(l.split ? "Yes" : "No")}});
    if (*l.room) book.row("lessons", row, {{"room_id", S(l.room)}});
    ++row;
  }
}

}  // namespace base_school
