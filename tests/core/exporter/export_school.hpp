/*
 * Builds a complete school in memory and returns it by value, so a test may change its copy
 * freely. The records refer to each other by id text: a lesson names its section, subject, teacher
 * and perhaps a room, and a placement's block id begins with its lesson's id. An id changed in one
 * place must be changed in the others.
 */
#pragma once
// A small school for the export tests: two sections without homerooms, three teachers with
// lessons (one without), one room in use (and one unused), every lesson placed.
#include "core/school/models.hpp"

namespace export_fixture {

using namespace core;

// The parameter renames teacher T2, which lets a test make the name clash with a section id
// ("5.a") or fold like another teacher's ("Straße").
inline SchoolData school(std::string second_teacher = "Bruno") {
  SchoolData d;
  d.config.school_name = "Escuela Norte";
  d.config.city = "Antigua";
  // This text fills {year} in file names, hence the "_2026" that the plan tests expect.
  d.config.school_year = "2026";
  d.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  d.periods = {make_ref(Period{.id = "P1", .order = 1, .label = "1", .start_time = "07:30", .end_time = "08:15"}),
               make_ref(Period{.id = "P2", .order = 2, .label = "2", .start_time = "08:15", .end_time = "09:00"})};
  // T4 has no lesson, so the plan makes no sheet for it; the tests count three teachers, not four.
  d.teachers = {make_ref(Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN"}),
                make_ref(Teacher{.id = "T2", .name = second_teacher, .abbreviation = "BR"}),
                make_ref(Teacher{.id = "T3", .name = "Carla", .abbreviation = "CA"}),
                make_ref(Teacher{.id = "T4", .name = "Idle", .abbreviation = "ID"})};
  d.subjects = {make_ref(Subject{.id = "MAT", .name = "Maths", .abbreviation = "Mat", .color_hex = "#FF0000"}),
                make_ref(Subject{.id = "ENG", .name = "English", .abbreviation = "Eng"})};
  d.rooms = {make_ref(Room{.id = "LAB", .name = "Lab", .abbreviation = "LB"}),
             make_ref(Room{.id = "GYM", .name = "Gym", .abbreviation = "GY"})};
  d.sections = {make_ref(Section{.id = "5.A", .level = Level::PRIMARY, .grade_name = "Fifth", .section = "A", .homeroom_id = ""}),
                make_ref(Section{.id = "5.B", .level = Level::PRIMARY, .grade_name = "Fifth", .section = "B", .homeroom_id = ""})};
  // L1 is the one lesson with a room. L2 and L3 leave it out, and their placements carry an empty
  // room, so LAB alone gets a room sheet.
  d.lessons = {make_ref(Lesson{.id = "L1", .section_id = "5.A", .subject_id = "MAT", .teacher_id = "T1",
                               .weekly_periods = 1, .room_id = "LAB"}),
               make_ref(Lesson{.id = "L2", .section_id = "5.A", .subject_id = "ENG", .teacher_id = "T2",
                               .weekly_periods = 1}),
               make_ref(Lesson{.id = "L3", .section_id = "5.B", .subject_id = "MAT", .teacher_id = "T3",
                               .weekly_periods = 1})};
  d.placements = {make_ref(Placement{.block_id = "L1#1", .day = "mon", .period_id = "P1", .room_id = "LAB"}),
                  make_ref(Placement{.block_id = "L2#1", .day = "tue", .period_id = "P2", .room_id = ""}),
                  make_ref(Placement{.block_id = "L3#1", .day = "wed", .period_id = "P1", .room_id = ""})};
  return d;
}

}  // namespace export_fixture
