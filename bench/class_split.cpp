// One pick in the split-class dialog over the large demo solved by the fast solver, without a
// display: the dialog's presenter refills after the pick, asking the class editor for both
// groups' teacher options, both room lists and the preview of what the split would cost (the
// lessons it takes from the timetable and the subjects it grants). The pick alternates group 2's
// teacher between two teachers so that every pick is a change. The class split is the one with the
// most placed blocks among those that can be split.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/catalog/catalog_stats.hpp"
#include "core/catalog/class_plan.hpp"
#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "ui/views/class_editing/class_editing_logic.hpp"
#include "ui/views/class_editing/split_class_logic.hpp"

#include "bench/demo_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace cp = core::class_plan;
namespace ce = ui::views::class_editing;
namespace sl = ui::views::split_class_logic;

// The dialog's controls, doing nothing.
class NoView : public sl::View {
 public:
  void set_names(const std::string&, const std::string&) override {}
  std::pair<std::string, std::string> names() const override { return {}; }
  void set_options(std::string_view, int, const sl::Options&, const sl::Value&, const sl::Legend*) override {}
  void set_label(std::string_view, int, const std::string&) override {}
  sl::Value picked(std::string_view, int) const override { return std::nullopt; }
  void set_header(int, const std::string&) override {}
  void show_preview(const sl::Preview&) override {}
  void close() override {}
};

struct Demo {
  bench::DataFolder data{"split"};
  core::project::Project project;
  cp::SchoolClass item;
  std::vector<std::string> teachers;  // two teachers for group 2, neither the class's

  Demo() {
    bench::open_demo(project, true);
    std::map<std::string, std::size_t> placed;
    for (const auto& placement : project.placements()) {
      const std::string& block = placement->block_id;
      ++placed[block.substr(0, block.rfind('#'))];
    }
    std::size_t best = 0;
    for (const auto& candidate : cp::classes(*project.data()))
      if (cp::can_split(candidate) && placed[candidate.first_row] >= best) {
        best = placed[candidate.first_row];
        item = candidate;
      }
    for (const auto& teacher : project.data()->teachers)
      if (teacher->id != item.teacher_id && teachers.size() < 2) teachers.push_back(teacher->id);
  }
};

void BM_SplitDialogPick(benchmark::State& state) {
  Demo demo;
  const core::SchoolData& data = *demo.project.data();
  const cp::SchoolClass item = demo.item;
  ce::SplitSource source{*demo.project.result(), demo.project.aliases()};
  for (const auto& placement : demo.project.displaced()) source.displaced.insert(placement->block_id);
  // As the class editor builds the dialog's input, loads read at each call.
  // Group 2 in a room of its own, so that the preview gets past the room check to the cost.
  cp::Groups start = *ce::split_start(data, item);
  const std::optional<std::string> first = ce::_first_room(data, item, start);
  for (const auto& room : data.rooms)
    if (room->id != first) {
      start.room_2 = room->id;
      break;
    }
  sl::SplitModel model = ce::split_model(data, item, start);
  model.teachers = [&](const std::string& subject, const std::string& other) {
    return ce::_split_teachers(data, item, subject, other, core::catalog_stats::teacher_load(data));
  };
  model.rooms = [&](int group, const cp::Groups& groups) { return ce::_split_rooms(data, item, group, groups); };
  model.preview = [&](const cp::Groups& groups) { return ce::_split_preview(source, item, groups); };
  model.swap = [&](const cp::Groups& groups) { return ce::_swapped(data, item, groups); };
  NoView view;
  sl::SplitPresenter presenter(std::move(model), view);
  presenter.fill();
  std::size_t pick = 0;
  std::size_t warned = 0;
  for (auto _ : state) {
    presenter.choose(sl::TEACHER, 2, demo.teachers[pick++ % demo.teachers.size()]);
    warned += presenter.blocked().empty() ? 0 : 1;
  }
  if (warned) state.SkipWithError("the preview stopped at a warning: the split's cost was not measured");
  state.counters["blocks_of_class"] = static_cast<double>(item.block_ids().size());
}
BENCHMARK(BM_SplitDialogPick)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
