// The import audit of the large sample school s7, as it runs on the GUI thread after every edit,
// and the capacity figures the audit page shows. A second case gives every lesson "any teacher",
// as a freshly imported plan has it, so that every lesson asks for a choice of capable teachers.
#include <benchmark/benchmark.h>

#include "core/audit/audit_feasibility.hpp"
#include "core/audit/excel_auditor.hpp"
#include "core/samples/sample_data.hpp"
#include "core/school/excel_schema.hpp"

namespace {

using namespace core;
namespace ea = core::excel_auditor;

template <class R>
void rows_of(const std::vector<Ref<R>>& records, std::string_view sheet, ea::Provenance& source) {
  ea::SourceSheet found{std::string(sheet)};
  const auto& spec = excel_schema::sheet(sheet);
  std::int64_t number = 1;
  for (const auto& record : records) {
    ea::SourceRow row{++number};
    for (const auto& c : spec.columns)
      if (auto v = get_field(*record, c.attribute())) row.values.insert(std::string(c.key), *v);
    row.entity = record.get();
    found.rows.push_back(std::move(row));
  }
  source.sheets.insert(std::string(sheet), std::move(found));
}

// The provenance of a school written into a new workbook.
ea::Provenance provenance_of(const SchoolData& data) {
  ea::Provenance source;
  rows_of(data.periods, "periods", source);
  rows_of(data.teachers, "teachers", source);
  rows_of(data.subjects, "subjects", source);
  rows_of(data.rooms, "rooms", source);
  rows_of(data.sections, "sections", source);
  rows_of(data.lessons, "lessons", source);
  rows_of(data.availability, "availability", source);
  return source;
}

void BM_AuditS7(benchmark::State& state) {
  const SchoolData data = sample_data::s7("en");
  const ea::Provenance source = provenance_of(data);
  for (auto _ : state) benchmark::DoNotOptimize(ea::audit(&data, source));
  state.counters["lessons"] = static_cast<double>(data.lessons.size());
}
BENCHMARK(BM_AuditS7)->Unit(benchmark::kMillisecond);

void BM_AuditS7AnyTeacher(benchmark::State& state) {
  SchoolData data = sample_data::s7("en");
  for (auto& lesson : data.lessons) lesson = modified(lesson, [](Lesson& l) { l.teacher_id.assign(1, core::ANY_TEACHER[0]); });
  const ea::Provenance source = provenance_of(data);
  std::size_t findings = 0;
  for (auto _ : state) findings = ea::audit(&data, source).issues.size();
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_AuditS7AnyTeacher)->Unit(benchmark::kMillisecond);

void BM_CapacityS7(benchmark::State& state) {
  const SchoolData data = sample_data::s7("en");
  for (auto _ : state) benchmark::DoNotOptimize(audit_feasibility::capacity(data));
}
BENCHMARK(BM_CapacityS7)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
