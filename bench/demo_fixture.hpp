#pragma once
// What the benchmarks set up before they time anything: a data folder of their own, the large demo
// open in English (solved by the fast solver when they need a timetable), and for those that draw,
// the themed interpreter with one window of a given size and the screen they time. Screens get
// hosts that do nothing. The main window is in bench/main_window.hpp.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/samples/sample_data.hpp"
#include "core/school/entity_week.hpp"
#include "core/solver/solver.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/widget.hpp"
#include "ui/views/catalog/catalog_base.hpp"
#include "ui/views/catalog/catalog_logic.hpp"
#include "ui/views/rules/rules.hpp"
#include "ui/views/rules/rules_logic.hpp"
#include "ui/views/school_day/school_day_logic.hpp"

#include "bench/themed_interp.hpp"

namespace bench {

// A new folder, named after the benchmark, that is the program's data folder (PELANTRO_DATA_DIR)
// while this lives; removed with everything in it at the end. It is the folder's path.
class DataFolder : public std::filesystem::path {
 public:
  explicit DataFolder(std::string_view name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("pelantro-bench-" + std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
      throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
    std::filesystem::path::operator=(pattern);
    ::setenv("PELANTRO_DATA_DIR", c_str(), 1);
  }
  ~DataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(*this, ec);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
};

// The large demo (or `demo`) open in English; `solved` places its blocks with the fast solver.
inline void open_demo(core::project::Project& project, bool solved = false, const std::string& demo = "large") {
  core::i18n::set_language("en");
  project.open_demo(demo, "en");
  if (!solved) return;
  project.audit_before_solve();
  project.begin_solve();
  project.apply_solution(
      core::solver::solve(*project.data(), core::solver::SolverConfig::for_mode("fast", project.next_seed())));
  project.end_solve();
}

// A data folder of its own and the large demo open (solved when asked), for a benchmark that draws
// nothing.
struct DemoProject {
  DataFolder data;
  core::project::Project project;

  DemoProject(std::string_view name, bool solved) : data(name) { open_demo(project, solved); }
};

// How many placed lessons stand in the week of each entity of `kind` (entity_week::TEACHERS,
// SECTIONS or ROOMS), by id.
inline std::map<std::string, double> placed_blocks(const core::project::Project& project, std::string_view kind) {
  const core::SchoolData& data = *project.data();
  const auto placements = project.placements();
  std::map<std::string, double> blocks;
  const auto count = [&](const std::string& id) {
    double& placed = blocks[id];
    for (const auto& [slot, occupants] : core::entity_week::week(data, placements, kind, id))
      placed += static_cast<double>(occupants.size());
  };
  if (kind == core::entity_week::TEACHERS)
    for (const auto& teacher : data.teachers) count(teacher->id);
  else if (kind == core::entity_week::SECTIONS)
    for (const auto& section : data.sections) count(section->id);
  else
    for (const auto& room : data.rooms) count(room->id);
  return blocks;
}

// The id with the most placed lessons (the first of a tie), or "" for none.
inline std::string busiest(const std::map<std::string, double>& blocks) {
  std::string found;
  for (const auto& [id, count] : blocks)
    if (found.empty() || count > blocks.at(found)) found = id;
  return found;
}

// The `n` ids with the largest counts, largest first (a tie in the order of the ids).
template <class Counts>
std::vector<std::string> most(const Counts& counts, std::size_t n) {
  std::vector<std::pair<std::int64_t, std::string>> ranked;
  for (const auto& [id, count] : counts) ranked.emplace_back(-count, id);
  std::sort(ranked.begin(), ranked.end());
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < ranked.size() && i < n; ++i) ids.push_back(ranked[i].second);
  return ids;
}

// The large sample school (s7) with its known timetable placed.
inline core::SchoolData s7_placed() {
  core::SchoolData data = core::sample_data::s7();
  data.placements = core::sample_data::s7_reference_placements(data);
  return data;
}

// The school-day screen's port that draws nothing and answers every question with `go_on`.
struct QuietDayPort : ui::views::school_day::Port {
  explicit QuietDayPort(bool go_on) : go_on(go_on) {}
  bool confirm(const std::string&) override { return go_on; }
  void changed_outside() override {}
  void after_data_edit() override {}
  void inform(const std::string&) override {}
  void fill() override {}
  void reload() override {}
  bool go_on;
};

// A data folder of its own, the themed interpreter in English and one toplevel of `geometry`
// ("WxH+X+Y"; none keeps Tk's), in this order: the theme reads the settings of the data folder.
struct DemoWindow {
  DataFolder data;
  std::unique_ptr<ui::tk::Interp> interp;
  ui::tk::Toplevel window;

  explicit DemoWindow(std::string_view name, std::string_view geometry = {}) : data(name), interp(themed_interp()) {
    core::i18n::set_language("en");
    window = ui::tk::Toplevel::create(interp->root());
    if (!geometry.empty()) window.set_geometry(geometry);
  }
};

// A catalog screen's delegate that shows the screen and does nothing else.
struct QuietCatalogDelegate : ui::views::catalog::CatalogDelegate {
  bool in_view(std::string_view) const override { return true; }
  void after_data_edit() override {}
  void changed_outside() override {}
  void download_base() override {}
  void import_base(const std::string&) override {}
  void toast(const std::string&, std::string_view) override {}
  void show_in_matrix(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  bool show_export(const std::string&, const std::string&) override { return false; }
};

// A catalog screen of type S over `project` on `window`, filling it, with its first events run.
template <class S, class Host>
std::shared_ptr<S> show_screen(const ui::tk::Toplevel& window, core::project::Project& project, Host& host) {
  auto screen = ui::views::make_screen<S>(window, project, host);
  screen->widget().pack({.fill = ui::tk::Fill::Both, .expand = true});
  window.interp().update();
  return screen;
}

// A window, the large demo open (solved when asked) and a quiet host, for a catalog screen.
struct CatalogDemo : DemoWindow {
  QuietCatalogDelegate host;
  core::project::Project project;

  CatalogDemo(std::string_view name, std::string_view geometry, bool solved = false) : DemoWindow(name, geometry) {
    open_demo(project, solved);
  }
};

// A catalog demo with its screen of type S shown over a host of type H; the screen goes first.
template <class S, class H = QuietCatalogDelegate>
struct ScreenDemo : DemoWindow {
  H host;
  core::project::Project project;
  std::shared_ptr<S> view;

  ScreenDemo(std::string_view name, std::string_view geometry, bool solved) : DemoWindow(name, geometry) {
    open_demo(project, solved);
    view = show_screen<S>(window, project, host);
  }
  ~ScreenDemo() {
    view->widget().destroy();
    interp->update();
  }
};

// A catalog screen over the teachers, each row named after its teacher, with the settings of
// S::settings() (S is the benchmark's screen, which opens the members it times). With `hours` its
// other cells are the abbreviation and the contract periods (for settings whose columns are those
// two), else they stay empty.
template <class S, bool hours = false>
class TeacherCatalog : public ui::views::CatalogView {
 public:
  TeacherCatalog(Key key, const ui::tk::Widget& parent, core::project::Project& project,
                 ui::views::catalog::CatalogDelegate& host)
      : CatalogView(key, parent, project, host, S::settings()) {}

 protected:
  // The teachers' sheet with `columns` and `fields`, and the week panel.
  static ui::views::catalog::CatalogSettings teachers(std::vector<ui::views::catalog::Col> columns,
                                                     std::vector<ui::views::catalog::Field> fields) {
    return {.SHEET = "teachers", .NAME = "bench", .COLUMNS = std::move(columns), .FIELDS = std::move(fields),
            .HAS_AVAILABILITY = true};
  }
  // The name, abbreviation, colour and contract periods, then `more`, then the e-mail.
  static std::vector<ui::views::catalog::Field> teacher_fields(std::vector<ui::views::catalog::Field> more) {
    std::vector<ui::views::catalog::Field> fields{{.column = "name", .span = 2},
                                                  {.column = "abbreviation"},
                                                  {.column = "color_hex", .kind = "avatar"},
                                                  {.column = "contract_hours", .kind = "integer"}};
    fields.insert(fields.end(), more.begin(), more.end());
    fields.push_back({.column = "email", .span = 2});
    return fields;
  }
  FirstCell first_cell(const ui::views::catalog::Entity& entity) override {
    return {*ui::views::catalog::entity_name(entity)};
  }
  std::vector<std::string> row_cells(const ui::views::catalog::Entity& entity) override {
    if (!hours) return {};
    const auto& teacher = std::get<core::Ref<core::Teacher>>(entity);
    return {teacher->abbreviation, teacher->contract_hours ? std::to_string(*teacher->contract_hours) : ""};
  }
};

// The rules tab's delegate with a file that needs nothing and runs no test run.
struct QuietRulesDelegate : ui::views::rules_logic::RulesDelegate {
  std::string needs_file_reason() const override { return {}; }
  std::string solver_blocked_reason() const override { return {}; }
  void after_data_edit() override {}
  void changed_outside() override {}
  bool start_trial(std::function<void(const core::project::Solution*)>) override { return false; }
  void stop_solver() override {}
};

// The rules tab over a quiet host in a 1366x768 window, following the project, with the large demo
// opened after it (solved when asked).
struct RulesDemo : DemoWindow {
  core::project::Project project;
  QuietRulesDelegate host;
  std::shared_ptr<ui::views::RulesView> view;
  core::project::Unsubscribe unsubscribe;

  RulesDemo(std::string_view name, bool solved) : DemoWindow(name, "1366x768+0+0") {
    view = ui::tk::make<ui::views::RulesView>(window, project, host);
    view->widget().pack({.fill = ui::tk::Fill::Both, .expand = true});
    unsubscribe = project.subscribe([this](const core::project::Changes& changes) { view->on_project(changes); });
    open_demo(project, solved);
    interp->update();
  }
  ~RulesDemo() { unsubscribe(); }
};

// The `T` that every benchmark of the program shares (see once); a program whose `T` must go before
// the program's statics (a screen with its interpreter) resets it at the end of main.
template <class T>
std::unique_ptr<T>& kept() {
  static std::unique_ptr<T> made;
  return made;
}
// That `T`, made of `args` by the first benchmark that asks.
template <class T, class... Args>
T& once(Args&&... args) {
  std::unique_ptr<T>& made = kept<T>();
  if (!made) made = std::make_unique<T>(std::forward<Args>(args)...);
  return *made;
}

// The main of a benchmark program: runs the benchmarks the command line asks for, then drops the
// shared `T`s (see once) before the program's statics go.
template <class... T>
int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  (kept<T>().reset(), ...);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
