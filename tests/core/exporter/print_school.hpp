#pragma once
// A small school for the printing tests: two sections of two levels, a double, a split lesson with
// a second teacher, subject and room, two lessons sharing a slot, a double in the last row,
// placements that no page can show (unknown period, a break, a day off), a school-wide closure, a
// level closure, a teacher's own time off and a period for one level only.
#include "core/school/models.hpp"

namespace print_fixture {

using namespace core;

inline Ref<Period> period(std::string id, std::int64_t order, std::string label, std::string start, std::string end,
                          bool is_break = false, std::vector<Level> levels = {}) {
  return make_ref(Period{.id = std::move(id), .order = order, .label = std::move(label), .start_time = std::move(start),
                         .end_time = std::move(end), .is_break = is_break, .applies_to = std::move(levels)});
}

inline Ref<Placement> at(std::string block, std::string day, std::string period, std::string room = "",
                         std::optional<std::string> aux_room = std::nullopt) {
  return make_ref(Placement{.block_id = std::move(block), .day = std::move(day), .period_id = std::move(period),
                            .room_id = std::move(room), .aux_room_id = std::move(aux_room)});
}

inline SchoolData school() {
  SchoolData d;
  d.config.school_name = "Escuela Las Palmas";
  d.config.city = "Antigua";
  d.config.school_year = "2027";
  d.config.principal = "Marta Ruiz";
  d.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  d.periods = {period("P1", 1, "First", "07:30", "08:15"),
               period("P2", 2, "Second", "08:15", "09:00"),
               period("B", 3, "Recess", "09:00", "09:20", true),
               period("P3", 4, "Third", "09:20", "10:05"),
               period("P4", 5, "Fourth", "10:05", "10:50", false, {Level::LOWER_SECONDARY}),
               period("P5", 6, "Fifth", "10:50", "11:35")};
  d.teachers = {make_ref(Teacher{.id = "T1", .name = "Ana", .abbreviation = "AN", .contract_hours = 20,
                                 .email = "ana@example.org", .phone = "5555-0101"}),
                make_ref(Teacher{.id = "T2", .name = "Bruno", .abbreviation = "BR"}),
                make_ref(Teacher{.id = "T3", .name = "Zed", .abbreviation = "ZE", .contract_hours = 0}),
                make_ref(Teacher{.id = "T4", .name = "adam", .abbreviation = "AD"}),
                make_ref(Teacher{.id = "TX", .name = "Only aux", .abbreviation = "OA"})};
  d.subjects = {make_ref(Subject{.id = "MAT", .name = "Maths", .abbreviation = "Mat", .color_hex = "#ff0000"}),
                make_ref(Subject{.id = "ENG", .name = "English", .abbreviation = "Eng"}),
                make_ref(Subject{.id = "SCI", .name = "Science", .abbreviation = "Sci", .color_hex = "#3366CC"}),
                make_ref(Subject{.id = "PE", .name = "Sport", .abbreviation = "PE", .color_hex = "#00AA00"})};
  d.rooms = {make_ref(Room{.id = "LAB", .name = "Lab", .abbreviation = "LB", .capacity = 0}),
             make_ref(Room{.id = "R1", .name = "Room one", .abbreviation = "R1", .capacity = 30}),
             make_ref(Room{.id = "R2", .name = "Room two", .abbreviation = "R2"}),
             make_ref(Room{.id = "GYM", .name = "Gym", .abbreviation = "GY"})};
  d.sections = {make_ref(Section{.id = "S1", .level = Level::PRIMARY, .grade_name = "First", .section = "A",
                                 .homeroom_id = "R1", .homeroom_teacher_id = "T1", .short_name = "1A"}),
                make_ref(Section{.id = "S2", .level = Level::LOWER_SECONDARY, .grade_name = "Seventh", .section = "",
                                 .homeroom_id = "R2"})};
  d.lessons = {
      make_ref(Lesson{.id = "L1", .section_id = "S1", .subject_id = "MAT", .teacher_id = "T1", .weekly_periods = 4,
                      .block_length = 2}),
      make_ref(Lesson{.id = "L2", .section_id = "S1", .subject_id = "ENG", .teacher_id = "T2", .weekly_periods = 2,
                      .is_split = true, .aux_teacher_id = "T3", .aux_subject_id = "SCI", .aux_room_id = "LAB"}),
      make_ref(Lesson{.id = "L3", .section_id = "S2", .subject_id = "SCI", .teacher_id = "T3", .weekly_periods = 1,
                      .room_id = "LAB"}),
      make_ref(Lesson{.id = "L4", .section_id = "S2", .subject_id = "MAT", .teacher_id = "T1", .weekly_periods = 1,
                      .aux_teacher_id = "TX"}),
      make_ref(Lesson{.id = "L5", .section_id = "S1", .subject_id = "PE", .teacher_id = "T4", .weekly_periods = 4}),
  };
  d.availability = {
      make_ref(Availability{.entity_type = EntityType::SCHOOL, .entity_id = "*", .day = "fri", .period_id = "P1",
                            .reason = "Assembly"}),
      make_ref(Availability{.entity_type = EntityType::LEVEL, .entity_id = "primary", .day = "thu", .period_id = "P3",
                            .reason = "Choir"}),
      make_ref(Availability{.entity_type = EntityType::TEACHER, .entity_id = "T1", .day = "mon", .period_id = "P3"}),
      make_ref(Availability{.entity_type = EntityType::SECTION, .entity_id = "S1", .day = "fri", .period_id = "P2"}),
  };
  d.placements = {
      at("L1#1", "mon", "P1", "R1"),           // a double: P1 and P2
      at("L1#2", "tue", "P5", "R1"),           // a double starting in the last row
      at("L2#1", "wed", "P1", "R1", "LAB"),    // split: group 2 in the lab
      at("L2#2", "thu", "P99", "R1"),          // no such period
      at("L3#1", "wed", "P1", "LAB"),          // shares the lab with L2#1's second group
      at("L4#1", "tue", "P1", "R2"),
      at("L5#1", "thu", "B", "R1"),            // starts on a break
      at("L5#2", "sat", "P1", "R1"),           // not a school day
      at("L5#3", "mon", "P3", "R1"),
      at("L5#4", "tue", "P1", "R1"),
  };
  return d;
}

}  // namespace print_fixture
