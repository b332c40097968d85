#pragma once
// What the benchmarks set up before they time anything: a data folder of their own, the large demo
// open in English (solved by the fast solver when they need a timetable), and for those that draw,
// the themed interpreter with one window of a given size. Catalog screens get a host that does
// nothing.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/i18n/i18n.hpp"
#include "core/project/project.hpp"
#include "core/solver/solver.hpp"
#include "ui/tk/interp.hpp"
#include "ui/tk/widget.hpp"
#include "ui/views/catalog_base.hpp"
#include "ui/views/catalog_model.hpp"
#include "ui/views/constraints_presenter.hpp"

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

// A catalog screen's host that shows the screen and does nothing else.
struct QuietCatalogHost : ui::views::catalog::CatalogHost {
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
  QuietCatalogHost host;
  core::project::Project project;

  CatalogDemo(std::string_view name, std::string_view geometry, bool solved = false) : DemoWindow(name, geometry) {
    open_demo(project, solved);
  }
};

// The rules tab's host with a file that needs nothing and runs no test run.
struct QuietRulesHost : ui::views::constraints_presenter::RulesHost {
  std::string needs_file_reason() const override { return {}; }
  std::string solver_blocked_reason() const override { return {}; }
  void after_data_edit() override {}
  void changed_outside() override {}
  bool start_trial(std::function<void(const core::project::Solution*)>) override { return false; }
  void stop_solver() override {}
};

// The `T` that every benchmark of the program shares (see once); a program whose `T` must go before
// the program's statics (a screen with its interpreter) resets it at the end of main.
template <class T>
std::unique_ptr<T>& kept() {
  static std::unique_ptr<T> made;
  return made;
}
// That `T`, made by the first benchmark that asks.
template <class T>
T& once() {
  std::unique_ptr<T>& made = kept<T>();
  if (!made) made = std::make_unique<T>();
  return *made;
}

}  // namespace bench
