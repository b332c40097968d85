// The input hash of a loaded school, current and legacy: a school of 20 000 lessons shaped like the
// 20 000-row class plan (every lesson column filled as a coordinator fills them), and the large demo
// school. Every allocation is counted: how many a hash makes and the most bytes it holds at once.
#include <benchmark/benchmark.h>

#include <string>

#include "core/samples/demos.hpp"
#include "core/school/input_hash.hpp"

#include "bench/counting_heap.hpp"

namespace {

using namespace core;

// The counts shape the references below. ROOMS must not fall under SECTIONS, because section
// number s takes room number s as its homeroom.
constexpr int MANY_LESSONS = 20'000;
constexpr int SECTIONS = 80;
constexpr int TEACHERS = 90;
constexpr int SUBJECTS = 25;
constexpr int ROOMS = 90;

// Made on the first call and kept, so the current and the legacy hash are measured on the same
// object and neither loop includes building it.
const SchoolData& many_lessons() {
  static const SchoolData school = [] {
    SchoolData d;
    d.config.school_name = "Bench school";
    d.config.school_days = {"mon", "tue", "wed", "thu", "fri"};
    // Eight periods, P1 from "7:00" to "7:45" up to P8 from "14:00" to "14:45".
    for (int p = 0; p < 8; ++p)
      d.periods.push_back(make_ref(Period{.id = "P" + std::to_string(p + 1), .order = p + 1,
                                          .label = "Period " + std::to_string(p + 1),
                                          .start_time = std::to_string(7 + p) + ":00",
                                          .end_time = std::to_string(7 + p) + ":45"}));
    // Subjects whose number divides by 3 are the heavy ones: S0, S3 and so on to S24, nine of the
    // 25.
    for (int s = 0; s < SUBJECTS; ++s)
      d.subjects.push_back(make_ref(Subject{.id = "S" + std::to_string(s), .name = "Subject " + std::to_string(s),
                                            .abbreviation = "S" + std::to_string(s), .color_hex = "#2E86DE",
                                            .cognitive_load = s % 3 ? CognitiveLoad::NORMAL : CognitiveLoad::HIGH}));
    // One subject per teacher, so T30 lists S5. The lessons below do not follow this list: lesson
    // 90 gives T0 the subject S15. The school is only hashed here, never solved.
    for (int t = 0; t < TEACHERS; ++t)
      d.teachers.push_back(make_ref(Teacher{.id = "T" + std::to_string(t), .name = "Teacher " + std::to_string(t),
                                            .abbreviation = "T" + std::to_string(t), .max_periods_day = 6,
                                            .subjects_taught = {"S" + std::to_string(t % SUBJECTS)}}));
    for (int m = 0; m < ROOMS; ++m)
      d.rooms.push_back(make_ref(Room{.id = "R" + std::to_string(m), .name = "Room " + std::to_string(m),
                                      .abbreviation = "R" + std::to_string(m), .capacity = 35}));
    // Four sections to a grade, lettered A to D: G5 is section B of "Grade 1" with homeroom R5.
    for (int s = 0; s < SECTIONS; ++s)
      d.sections.push_back(make_ref(Section{.id = "G" + std::to_string(s), .level = Level::PRIMARY,
                                            .grade_name = "Grade " + std::to_string(s / 4),
                                            .section = std::string(1, static_cast<char>('A' + s % 4)),
                                            .homeroom_id = "R" + std::to_string(s)}));
    // Plain remainders spread the lessons, so section, subject and teacher come round together
    // only after 3 600 lessons, while id and notes stay unique. Lesson 22 gets G22, S22, T22, 3
    // weekly periods and block length 1; as 22 divides by 11 it is split, with T23 as second
    // teacher. The next number modulo TEACHERS cannot equal the teacher's own: lesson 539 has T89
    // and wraps to T0.
    for (int l = 0; l < MANY_LESSONS; ++l)
      d.lessons.push_back(make_ref(Lesson{
          .id = "L" + std::to_string(l), .section_id = "G" + std::to_string(l % SECTIONS),
          .subject_id = "S" + std::to_string(l % SUBJECTS), .teacher_id = "T" + std::to_string(l % TEACHERS),
          .weekly_periods = l % 5 + 1, .block_length = l % 7 == 0 ? 2 : 1, .room_id = "R" + std::to_string(l % ROOMS),
          .is_split = l % 11 == 0, .group_1_label = "G1",
          .aux_teacher_id = l % 11 == 0 ? std::optional("T" + std::to_string((l + 1) % TEACHERS)) : std::nullopt,
          .notes = "lesson " + std::to_string(l)}));
    // One Friday period for each teacher, in turn over the eight: T9 gets P2.
    for (int t = 0; t < TEACHERS; ++t)
      d.availability.push_back(make_ref(Availability{.entity_type = EntityType::TEACHER,
                                                     .entity_id = "T" + std::to_string(t), .day = "fri",
                                                     .period_id = "P" + std::to_string(t % 8 + 1)}));
    return d;
  }();
  return school;
}

const SchoolData& large_demo() {
  static const SchoolData school = demos::build(demos::LARGE, "en");
  return school;
}

// The hash is a template argument, so each instance calls one function fixed at compile time, and
// both hashes go through the same measuring code.
template <std::string (*Hash)(const SchoolData&)>
void run(benchmark::State& state, const SchoolData& data) {
  std::size_t allocations = 0, most = 0;
  for (auto _ : state) {
    // The peak is lowered to what is held now, so that the difference afterwards is what this hash
    // added; without it an earlier, higher peak, such as that of building the school, would be
    // reported. With 50 MB held before and a peak of 52 MB, the hash took 2 MB.
    const std::size_t before = heap::held.load(), counted = heap::count.load();
    heap::peak = before;
    benchmark::DoNotOptimize(Hash(data));
    most = heap::peak.load() - before;
    allocations = heap::count.load() - counted;
  }
  // The counters show the last round's figures, not a sum or an average over the rounds.
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["peak_KB"] = static_cast<double>(most) / 1024;
  state.counters["lessons"] = static_cast<double>(data.lessons.size());
}

void BM_InputHash20000Lessons(benchmark::State& state) { run<input_hash::compute_input_hash>(state, many_lessons()); }
BENCHMARK(BM_InputHash20000Lessons)->Unit(benchmark::kMillisecond);

void BM_LegacyInputHash20000Lessons(benchmark::State& state) {
  run<input_hash::legacy_input_hash>(state, many_lessons());
}
BENCHMARK(BM_LegacyInputHash20000Lessons)->Unit(benchmark::kMillisecond);

void BM_InputHashLargeDemo(benchmark::State& state) { run<input_hash::compute_input_hash>(state, large_demo()); }
// In microseconds, unlike the two above, so the figures need converting before they are compared.
BENCHMARK(BM_InputHashLargeDemo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
