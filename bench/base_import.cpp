// One re-plan of the base lists import preview, as a tick of a list makes it: the project workbook
// read again with its pending edits (`draft`), then the import plan of a base lists workbook of 300
// rows (200 teachers, 100 subjects) checked against it, sheet by sheet. Against the large demo.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/catalog/base_file.hpp"
#include "core/catalog/bulk.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"

namespace {

namespace fs = std::filesystem;
namespace base = core::base_file;

void BM_ReplanOnATick(benchmark::State& st) {
  core::i18n::set_language("en");
  core::project::Project project;
  project.open_demo("large", "en");

  const fs::path folder = fs::temp_directory_path() / ("pelantro_bench_base_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / "lists.pelantro-base.xlsx";
  base::SheetRows rows;
  for (const auto sheet : base::ORDER) rows.insert_or_assign(std::string(sheet), base::Table{});
  for (int i = 0; i < 100; ++i)
    rows.at("subjects").push_back({"Subject " + std::to_string(i), "", "", "", "", ""});
  for (int i = 0; i < 200; ++i)
    rows.at("teachers").push_back({"Teacher " + std::to_string(i), "", std::to_string(10 + i % 20),
                                   "Subject " + std::to_string(i % 100), "t" + std::to_string(i) + "@school.org", "",
                                   ""});
  base::write(path, "en", {}, &rows);
  const base::BaseFile file = base::read(path, project.aliases());
  const core::bulk::Shown shown = [](std::string_view enumeration, std::string_view value) {
    return core::i18n::t(std::string(enumeration) + "." + std::string(value));
  };

  std::int64_t added = 0;
  bool with_subjects = false;
  for (auto _ : st) {
    // Unticking and ticking the subjects again, as the user does.
    std::set<std::string> only{"teachers"};
    if (with_subjects) only.insert("subjects");
    with_subjects = !with_subjects;
    const base::ImportPlan plan = base::plan(project.draft(), file, project.aliases(), shown, "normal", only);
    added = plan.count(core::bulk::NEW);
  }
  st.counters["new_rows"] = static_cast<double>(added);
  fs::remove_all(folder);
}
BENCHMARK(BM_ReplanOnATick)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
