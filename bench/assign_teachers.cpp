// The assign-teachers command on the large demo with every class's teacher set to any teacher: the
// proposals, the teachers' loads and the dialog's rows, all computed again at each press of the
// button before the dialog opens. Wanted: well under 200 ms.
#include <benchmark/benchmark.h>

#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/teacher_assign.hpp"
#include "core/i18n/i18n.hpp"
#include "core/samples/demos.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/views/grades_classes/assign_teachers_logic.hpp"

namespace {

using namespace core;
namespace at = ui::views::assign_teachers;

const SchoolData& school() {
  static const SchoolData data = [] {
    i18n::set_language("en");
    SchoolData d = demos::build(demos::LARGE, "en");
    for (auto& lesson : d.lessons) {
      lesson = modified(lesson, [](Lesson& l) {
        l.teacher_id = std::string(ANY_TEACHER);
        if (l.is_split) l.aux_teacher_id = std::string(ANY_TEACHER);
      });
    }
    return d;
  }();
  return data;
}

void BM_ProposeAndRows(benchmark::State& state) {
  const SchoolData& data = school();
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto proposals = teacher_assign::propose(data);
    const auto built = at::assign_rows(data, proposals, catalog_stats::teacher_load(data), [&data](const std::string& id) {
      return ui::views::class_editing::grade_name_of(&data, id);
    });
    rows = built.size();
    benchmark::DoNotOptimize(built);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ProposeAndRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
