// build_problem on a large generated school: 60 sections, about 2000 blocks. The project compiles
// the problem on the GUI thread after every edit, so this is the latency of an edit.
#include <benchmark/benchmark.h>

#include "core/base/rng.hpp"
#include "core/school/models.hpp"
#include "core/solver/problem.hpp"

namespace {

using namespace core;

// Builds one fixed synthetic school in memory, and the benchmark below hands it to build_problem
// on each iteration. The generator's seed is a constant and the loops are plain counters, so every
// run times the same input. Records refer to each other by ids assembled from loop indices, so the
// id patterns and the counts have to change together.
SchoolData large_school() {
  Rng rng(20270101);
  SchoolData data;
  data.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
  // Eight teaching rows, a recess after the fourth, and a ninth row for upper secondary only.
  for (int r = 1; r <= 9; ++r) {
    // The recess takes order 5 under the id REC, so no P5 exists: the ids run P4, REC, P6. The
    // availability rows below name P7 and P8 by these ids.
    const bool recess = r == 5;
    std::vector<Level> only;
    if (r == 9) only = {Level::UPPER_SECONDARY};
    data.periods.push_back(make_ref(Period{.id = recess ? "REC" : "P" + std::to_string(r), .order = r,
                                           .label = "", .start_time = "", .end_time = "", .is_break = recess,
                                           .applies_to = only}));
  }
  const int n_subjects = 12, n_teachers = 90, n_sections = 60;
  for (int s = 0; s < n_subjects; ++s)
    data.subjects.push_back(make_ref(Subject{
        .id = "SUB" + std::to_string(s), .name = "Subject", .abbreviation = "S",
        .cognitive_load = s < 4 ? std::optional(CognitiveLoad::HIGH) : std::nullopt,
        .required_room_id = s == 10 ? std::optional<std::string>("GYM")
                                    : s == 11 ? std::optional<std::string>("LAB1") : std::nullopt}));
  for (int t = 0; t < n_teachers; ++t) {
    Teacher teacher{.id = "T" + std::to_string(t), .name = "Teacher", .abbreviation = "T"};
    // The two limits overlap on multiples of 15: T0 has both, T3 only the first, T5 only the
    // second, T1 neither.
    if (t % 3 == 0) teacher.max_gaps_day = 2;
    if (t % 5 == 0) teacher.max_consecutive_gaps = 1;
    data.teachers.push_back(make_ref(std::move(teacher)));
  }
  // One room a section, since section s takes ROOMs as its homeroom.
  for (int r = 0; r < n_sections; ++r)
    data.rooms.push_back(make_ref(Room{.id = "ROOM" + std::to_string(r), .name = "Room", .abbreviation = "R"}));
  data.rooms.push_back(make_ref(Room{.id = "GYM", .name = "Gym", .abbreviation = "GYM",
                                     .room_type = RoomType::SPORTS, .simultaneous_groups = 3}));
  data.rooms.push_back(make_ref(Room{.id = "LAB1", .name = "Lab", .abbreviation = "LAB", .room_type = RoomType::LAB}));
  const Level levels[] = {Level::PRIMARY, Level::LOWER_SECONDARY, Level::UPPER_SECONDARY};
  // 33 weekly periods a section in 11 subjects: 60 x 33 = 1980 periods, mostly single blocks.
  const int weekly[] = {5, 5, 4, 4, 3, 3, 3, 2, 2, 1, 1};
  int lesson = 0;
  for (int s = 0; s < n_sections; ++s) {
    const std::string id = "SEC" + std::to_string(s);
    // s / 20 gives three bands of 20 sections; a 61st section would read past the end of levels.
    data.sections.push_back(make_ref(Section{.id = id, .level = levels[s / 20], .grade_name = "Grade",
                                             .section = "A", .homeroom_id = "ROOM" + std::to_string(s)}));
    for (int k = 0; k < 11; ++k) {
      // The index skips SUB9, so k = 9 gives SUB10, which requires GYM, and k = 10 gives SUB11,
      // which requires LAB1. Teachers are drawn in lesson order, so an extra draw anywhere changes
      // every later one.
      Lesson l{.id = "L" + std::to_string(lesson++), .section_id = id, .subject_id = "SUB" + std::to_string(k + (k >= 9 ? 1 : 0)),
               .teacher_id = "T" + std::to_string(static_cast<int>(rng.below(n_teachers))), .weekly_periods = weekly[k]};
      // Subject 7 has two weekly periods, which one block of length 2 fills exactly; this touches
      // 15 sections.
      if (k == 7 && s % 4 == 0) l.block_length = 2;
      if (k == 8 && s % 6 == 0) {
        l.is_split = true;
        l.aux_teacher_id = "T" + std::to_string(static_cast<int>(rng.below(n_teachers)));
        l.aux_room_id = "LAB1";
      }
      data.lessons.push_back(make_ref(std::move(l)));
    }
  }
  const char* days[] = {"mon", "tue", "wed", "thu", "fri"};
  // Every second teacher gets one entry: T2 has P1 on wed, T4 has "*" on fri.
  for (int t = 0; t < n_teachers; t += 2)
    data.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                      .entity_id = "T" + std::to_string(t),
                                                      .day = days[t % 5], .period_id = t % 4 ? "P1" : "*"}));
  data.availability.push_back(make_ref(Availability{.entity_type = EntityType::SCHOOL, .entity_id = "*",
                                                    .day = "fri", .period_id = "P8", .reason = "Assembly"}));
  data.availability.push_back(make_ref(Availability{.entity_type = EntityType::LEVEL, .entity_id = "primary",
                                                    .day = "wed", .period_id = "P7", .reason = "Choir"}));
  data.meta.global_max_section_gaps = 1;
  // With 11 lessons a section, L0 to L199 reach into SEC18. Every tenth placement is pinned, 20 in
  // all.
  for (int b = 0; b < 200; ++b)
    data.placements.push_back(make_ref(Placement{.block_id = "L" + std::to_string(b) + "#1", .day = "mon",
                                                 .period_id = "P2", .room_id = "", .pinned = b % 10 == 0}));
  return data;
}

void BM_BuildProblem(benchmark::State& state) {
  // Built before the loop, so generating the school is not timed.
  const SchoolData data = large_school();
  std::size_t blocks = 0;
  for (auto _ : state) {
    auto problem = problem::build_problem(data);
    blocks = problem->blocks.size();
    benchmark::DoNotOptimize(problem);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["sections"] = static_cast<double>(data.sections.size());
}
BENCHMARK(BM_BuildProblem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
